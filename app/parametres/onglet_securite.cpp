// The "🔐 Sécurité" page: whether the vault really protects the data, and
// the vault's actions, handed to the main window once this dialog is closed.

#include "dialogue_parametres.h"

#include "app/aide/securite_contenu.h"
#include "app/commun/consultation.h"
#include "app/commun/filet.h"

#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace app::parametres {

namespace {

// Builds the vault page and passes its commands on to the window behind the dialog. The vault file
// and the encryption of the base together decide the state, which selects a message and a table of
// actions; each table row becomes one button. A click does no vault work here: it closes the
// dialog, then calls by name, on the parent window, the method held in the row. Those names are
// resolved at run time, so the compiler does not notice a misspelt or renamed one.
struct ActionCoffre {
    const char* libelle;
    // Bare method name, without parentheses: `_relais` adds "()" for its lookup. It must be a
    // string literal, because the pointer is still read after the dialog has closed.
    const char* methode;
};

// Table order is button order, left to right.
const ActionCoffre ACTIONS_ACTIF[] = {
    {QT_TRANSLATE_NOOP("DialogueParametres", "Changer le &mot de passe…"), "_coffre_changer_mdp"},
    {QT_TRANSLATE_NOOP("DialogueParametres", "&Nouvelle feuille de secours…"), "_coffre_nouvelle_feuille"},
    {QT_TRANSLATE_NOOP("DialogueParametres", "&Vérifier le journal"), "_coffre_verifier_journal"},
    {QT_TRANSLATE_NOOP("DialogueParametres", "&Désactiver…"), "_coffre_desactiver"},
};
const ActionCoffre ACTIONS_INACTIF[] = {
    {QT_TRANSLATE_NOOP("DialogueParametres", "🔐 &Activer le coffre…"), "_coffre_activer"},
};
// A vault file beside a plain base: the activation stopped before the
// encryption; finishing it asks the password, unlocks and encrypts.
const ActionCoffre ACTIONS_INACHEVE[] = {
    {QT_TRANSLATE_NOOP("DialogueParametres", "🔐 &Terminer l'activation…"), "_coffre_terminer_activation"},
    {QT_TRANSLATE_NOOP("DialogueParametres", "&Désactiver…"), "_coffre_desactiver"},
};
// A vault file beside a plain base that a deactivation already decrypted:
// finishing it removes the vault file.
const ActionCoffre ACTIONS_DESACTIVATION_INACHEVEE[] = {
    {QT_TRANSLATE_NOOP("DialogueParametres", "Terminer la &désactivation…"), "_coffre_desactiver"},
};

}  // namespace

QWidget* DialogueParametres::_onglet_securite() {
    const bool fichier_coffre = moteur::coffre::actif();
    // Either sign is enough: the open connection or the base file on disk.
    const bool base_chiffree = conn().est_chiffree() || moteur::bd::est_chiffree(moteur::chemins::chemin_bd());
    // Without a vault file the state is inactive whatever the base says. With one, an encrypted
    // base gives active and a plain base gives unfinished.
    _etat_coffre = !fichier_coffre ? EtatCoffre::inactif : base_chiffree ? EtatCoffre::actif : EtatCoffre::inacheve;

    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    QString texte;
    std::vector<ActionCoffre> actions;
    switch (_etat_coffre) {
    case EtatCoffre::actif:
        texte = tr("🔐 Coffre actif — vos données et vos sauvegardes sont chiffrées.\nJournal d'accès : %1")
                    .arg(QString::fromStdString(moteur::coffre::chemin_journal().string()));
        actions.assign(std::begin(ACTIONS_ACTIF), std::end(ACTIONS_ACTIF));
        break;
    case EtatCoffre::inacheve:
        // Both interrupted operations leave a vault file beside a plain base, so the state alone
        // cannot tell them apart. This test changes only the text and the buttons; `_etat_coffre`
        // stays `inacheve`.
        if (moteur::coffre::desactivation_inachevee()) {
            texte = tr("⚠ Désactivation inachevée — vos données sont déjà en clair, mais le fichier du coffre "
                       "existe encore.\nTerminez la désactivation : votre mot de passe (ou votre clé de secours).");
            actions.assign(std::begin(ACTIONS_DESACTIVATION_INACHEVEE), std::end(ACTIONS_DESACTIVATION_INACHEVEE));
            break;
        }
        texte = tr("⚠ Coffre inachevé — le fichier du coffre existe, mais vos données ne sont pas encore "
                   "chiffrées.\nTerminez l'activation : votre mot de passe, puis le chiffrement de vos données.");
        actions.assign(std::begin(ACTIONS_INACHEVE), std::end(ACTIONS_INACHEVE));
        break;
    case EtatCoffre::inactif:
        texte = tr("🔓 Coffre inactif — vos données sont lisibles par quiconque a accès à l'ordinateur. Recommandé si "
                   "vous facturez des particuliers (Loi 25).");
        actions.assign(std::begin(ACTIONS_INACTIF), std::end(ACTIONS_INACTIF));
        break;
    }
    auto* etat = new QLabel(texte);
    etat->setObjectName(QStringLiteral("lbl_coffre"));
    etat->setWordWrap(true);
    lay->addWidget(etat);

    auto* rangee = new QHBoxLayout;
    for (const ActionCoffre& a : actions) {
        // Each changes the company's vault.
        const char* methode = a.methode;
        // The lambda captures the pointer by value, since `a` refers into the local vector, which
        // is gone before any click.
        auto* b = consultation::relier(new QPushButton(tr(a.libelle)), &QPushButton::clicked, this,
                                       [this, methode] { _relais(methode); });
        b->setObjectName(QString::fromLatin1(a.methode));
        rangee->addWidget(b);
    }
    rangee->addStretch(1);
    lay->addLayout(rangee);

    auto* note = new QLabel(QString::fromUtf8(securite_contenu::TEXTE_CHIFFREMENT_DISQUE));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("background:#FFF7ED;border:1px solid #FDBA74;padding:8px;border-radius:6px"));
    lay->addWidget(note);
    lay->addStretch(1);
    return page;
}

// The parent is read before closing, and the queued lambda captures it rather than `this`, so
// nothing touches the dialog afterwards. Without a parent, the click just closes the dialog.
void DialogueParametres::_relais(const char* nom) {
    QWidget* parent = parentWidget();
    accept();
    if (parent == nullptr) return;
    // A zero delay lets the current click handler return to the event loop before the action
    // starts. With `parent` as context, Qt drops the call if that window is destroyed first.
    QTimer::singleShot(0, parent, [parent, nom] {
        // A window without that action is left alone: the click only closed
        // the settings.
        if (parent->metaObject()->indexOfMethod(QByteArray(nom) + "()") < 0) return;
        // For "_coffre_activer", the check above looks up "_coffre_activer()", while this call
        // takes the bare name.
        QMetaObject::invokeMethod(parent, nom, Qt::DirectConnection);
    });
}

}  // namespace app::parametres
