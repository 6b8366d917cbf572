/*
 * Builds the dialog that collects a new vault password and decides whether it may be accepted. The
 * activation button and Return in the last field both lead to _valider, which checks the password,
 * its confirmation, the three boxes and the typed phrase in that order and stops at the first
 * failure with one warning. Only when all of them pass is the password copied to mdp and the
 * dialog accepted. The two password fields keep their text until effacer_champs runs, either
 * called by the owner or from the destructor.
 */
#include "ceremonie.h"

#include "app/aide/securite_contenu.h"
#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/gestion.h"
#include "app/commun/style.h"

#include "moteur/securite/coffre.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app::coffre {

namespace {

// The object name lets the field be found by name; password echo hides what is typed on screen.
QLineEdit* champ_cache(const QString& nom) {
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setEchoMode(QLineEdit::Password);
    return champ;
}

QCheckBox* case_contrat(const QString& nom, const QString& texte) {
    auto* c = new QCheckBox(texte);
    c->setObjectName(nom);
    return c;
}

// Overwrites a field's text before clearing it, so its buffer keeps nothing.
void vider(QLineEdit* champ) {
    champ->setText(QString(champ->text().size(), QLatin1Char(' ')));
    champ->clear();
}

}  // namespace

DialogueCeremonie::DialogueCeremonie(QWidget* parent) : QDialog(parent) {
    style::agrandissable(this);
    setWindowTitle(tr("Protéger mes données — coffre"));
    // The explanation, the fields and the contract scroll on a small
    // screen; the buttons stay in view.
    const ecran::CorpsEtPied disposition = ecran::corps_et_pied(this);
    QVBoxLayout* contenu = disposition.corps;
    contenu->addWidget(new QLabel(
        tr("🔐 Vos factures contiennent les noms, adresses et achats de vos clients.\nLe coffre chiffre votre base : "
           "volée, elle est illisible — et vos sauvegardes aussi.\n\n⚠ En échange : personne, pas même Varnel, ne "
           "peut récupérer ce mot de passe.")));

    m1 = champ_cache(QStringLiteral("m1"));
    m2 = champ_cache(QStringLiteral("m2"));
    // One form for the three fields, so the password fields and the
    // "JE COMPRENDS" field line up; the tip and the contract span it.
    auto* form = new QFormLayout;
    form->addRow(tr("Mot de passe"), m1);
    form->addRow(tr("Confirmez-le"), m2);

    auto* astuce = new QLabel(QString::fromUtf8(moteur::coffre::CONSIGNE_MOT_DE_PASSE) + QLatin1Char('\n') +
                              tr("Astuce : quatre mots collés font une phrase plus solide qu'un mot compliqué."));
    astuce->setStyleSheet(QStringLiteral("color:#64748B"));
    form->addRow(astuce);

    c1 = case_contrat(QStringLiteral("c1"), tr("Personne, pas même Varnel, ne peut récupérer ce mot de passe."));
    c2 = case_contrat(QStringLiteral("c2"),
                      tr("Sans lui (ou la clé de secours), mes données et mes sauvegardes sont illisibles."));
    c3 = case_contrat(QStringLiteral("c3"), tr("J'imprimerai ma feuille de secours et je la rangerai en lieu sûr."));
    // A row with a single widget spans both columns, which gives the long contract sentences the
    // full width of the form.
    for (QCheckBox* c : {c1, c2, c3}) form->addRow(c);

    je = new QLineEdit;
    je->setObjectName(QStringLiteral("je"));
    je->setPlaceholderText(QStringLiteral("JE COMPRENDS"));
    form->addRow(tr("Tapez « JE COMPRENDS »"), je);
    contenu->addLayout(form);

    auto* note = new QLabel(QString::fromUtf8(securite_contenu::TEXTE_CHIFFREMENT_DISQUE));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("background:#FFF7ED;border:1px solid #FDBA74;padding:8px;border-radius:6px"));
    contenu->addWidget(note);
    QVBoxLayout* lay = disposition.pied;

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Activer le coffre"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    // The Ok button goes to _valider rather than straight to accept, so pressing it cannot close
    // the dialog while a check fails. Cancel goes to reject and leaves mdp empty.
    connect(boutons, &QDialogButtonBox::accepted, this, [this] { _valider(); });
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(boutons);

    // A form: Return moves on to the next field, and only the last one,
    // once everything above it is filled, asks for the vault.
    gestion::sans_bouton_par_defaut(this);
    // The Tab focus reason makes the move behave as if the user had pressed Tab, so text already
    // in the confirmation field is selected and typing replaces it.
    connect(m1, &QLineEdit::returnPressed, m2, [this] { m2->setFocus(Qt::TabFocusReason); });
    connect(m2, &QLineEdit::returnPressed, c1, [this] { c1->setFocus(Qt::TabFocusReason); });
    connect(je, &QLineEdit::returnPressed, this, garde([this] { _valider(); }));
}

// The fields are child widgets, deleted later by the base class destructor, so they are still
// valid here. This covers every way the dialog ends, including a cancel after a password was
// typed.
DialogueCeremonie::~DialogueCeremonie() { effacer_champs(); }

// Touches the two fields only; the copy in mdp is left to whoever took it.
void DialogueCeremonie::effacer_champs() {
    vider(m1);
    vider(m2);
}

void DialogueCeremonie::_valider() {
    // A working copy of the password in UTF-8. Each return below wipes it first, and a new exit
    // added here has to do the same.
    std::string texte = m1->text().toStdString();
    // A value means refusal and carries the sentence to show; no value means the password meets
    // the rules. This comes before the comparison, so an unsuitable password is reported as such
    // even when the confirmation differs too.
    const auto reproche = moteur::coffre::valider_mot_de_passe(texte);
    if (reproche) {
        moteur::coffre::effacer_texte(texte);
        avertissement(this, tr("Mot de passe"), QString::fromStdString(*reproche));
        return;
    }
    if (m1->text() != m2->text()) {
        moteur::coffre::effacer_texte(texte);
        avertissement(this, tr("Mot de passe"), tr("Les deux mots de passe ne concordent pas."));
        return;
    }
    if (!c1->isChecked() || !c2->isChecked() || !c3->isChecked()) {
        moteur::coffre::effacer_texte(texte);
        avertissement(this, tr("Coffre"), tr("Cochez les trois cases — c'est le contrat, en toutes lettres."));
        return;
    }
    // Case and surrounding spaces are forgiven, the wording is not: " je comprends " passes, while
    // "JECOMPRENDS" or two spaces between the words do not.
    if (je->text().trimmed().toUpper() != QStringLiteral("JE COMPRENDS")) {
        moteur::coffre::effacer_texte(texte);
        avertissement(this, tr("Coffre"), tr("Tapez exactement : JE COMPRENDS"));
        return;
    }
    // Assigned by copy before the wipe, since the other order would hand over an erased password.
    // It is set before accept so that the caller finds it as soon as the dialog closes.
    mdp = texte;
    moteur::coffre::effacer_texte(texte);
    accept();
}

}  // namespace app::coffre
