// Page 6: the fiscal year end, the backup places, the desktop shortcuts and
// the optional vault password.

#include "assistant.h"

#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/style.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace app::assistant {

namespace {

// Index 0 is January, while the combo box stores 1 to 12 as item data, hence the `mois - 1` where
// the list is filled.
const char* const MOIS[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                            "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Wrapped at the page's width: a narrow screen never cuts it.
QLabel* note(const QString& texte, const QString& style, Qt::TextFormat format = Qt::AutoText) {
    auto* label = new QLabel(texte);
    label->setTextFormat(format);
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

// A form's label that names its field, for the keyboard and screen readers.
QLabel* libelle(const QString& texte, QWidget* champ) {
    // Needed for rows whose field sits inside a layout: QFormLayout makes a buddy by itself only
    // when it is given the text and the widget directly, as for the password rows.
    auto* label = new QLabel(texte);
    label->setBuddy(champ);
    return label;
}

// The field takes all the spare width and the button keeps its own size. The layout has no parent
// until the form adopts it.
QHBoxLayout* rangee(QWidget* champ, QPushButton* bouton = nullptr) {
    auto* boite = new QHBoxLayout;
    boite->addWidget(champ, 1);
    if (bouton) boite->addWidget(bouton);
    return boite;
}

QLineEdit* champ_mot_de_passe(const char* nom, const QString& exemple) {
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setEchoMode(QLineEdit::Password);
    champ->setPlaceholderText(exemple);
    // Disabled from the start to match the vault box, which starts unticked; its toggled signal
    // enables both fields.
    champ->setEnabled(false);
    return champ;
}

}  // namespace

// Builds the page and leaves its values in the widgets, which accept() reads at Finish. The page's
// own check covers the vault password alone; the day is kept valid by the spin box's range, and
// the folders are taken as typed.
void AssistantConfiguration::_p_annee_sauvegarde() {
    auto* page = new PageValidee([this] { return _valide_mot_de_passe(); });
    page->setTitle(tr("Votre année et vos sauvegardes"));
    page->setSubTitle(tr("Deux réglages qui vous éviteront des soucis — modifiables dans ⚙."));
    page->setObjectName("page_annee_sauvegarde");
    auto* formulaire = new QFormLayout(page);

    fin_mois = new QComboBox;
    fin_mois->setObjectName("fin_mois");
    for (int mois = 1; mois <= 12; ++mois) fin_mois->addItem(QString::fromUtf8(MOIS[mois - 1]), mois);
    // Index 11 is December. It is set before the signal below is connected, and needs no
    // adjustment since the day's range already ends at 31.
    fin_mois->setCurrentIndex(11);
    fin_jour = new QSpinBox;
    fin_jour->setObjectName("fin_jour");
    fin_jour->setRange(1, 31);
    fin_jour->setValue(31);
    // Room for two digits beside the arrows.
    fin_jour->setMinimumWidth(style::a_l_echelle(72));
    // A day the month does not have ("31 avril") cannot be chosen.
    connect(fin_mois, &QComboBox::currentIndexChanged, this, garde([this] {
                // Lowering the maximum also lowers the value when it is too high: with 31 shown,
                // choosing "avril" sets the maximum to 30 and the day becomes 30. Going back to a
                // longer month raises the maximum but leaves the day at 30.
                fin_jour->setMaximum(moteur::premier_demarrage::jours_dans_mois(fin_mois->currentData().toInt()));
            }));
    auto* annee = new QHBoxLayout;
    annee->addWidget(fin_jour);
    annee->addWidget(fin_mois, 1);
    formulaire->addRow(libelle(tr("Fin de votre année"), fin_jour), annee);
    // The row's label can name only one buddy, the day, so each of the two widgets gets its own
    // name for screen readers.
    fin_jour->setAccessibleName(tr("Jour de la fin de votre année"));
    fin_mois->setAccessibleName(tr("Mois de la fin de votre année"));
    formulaire->addRow(note(tr("Travailleur autonome (non incorporé) : laissez le 31 décembre — c'est "
                                          "obligatoire.\nIncorporé : votre compagnie a sa propre date de fin d'exercice."),
                                       "color:#64748B;" + style::police(style::PETIT)));

    // Starts with the engine's default destination, so a user who changes nothing still hands over
    // a backup folder. The second place below starts empty and may stay so.
    dossier_sv = new QLineEdit(QString::fromStdString(moteur::chemins::destination_sauvegarde_defaut().string()));
    dossier_sv->setObjectName("dossier_sv");
    auto* parcourir = new QPushButton(tr("Parcourir…"));
    connect(parcourir, &QPushButton::clicked, this, garde([this] { _choisir_dossier_sv(); }));
    parcourir->setAccessibleName(tr("Parcourir — dossier de sauvegarde"));
    formulaire->addRow(libelle(tr("Dossier de sauvegarde"), dossier_sv), rangee(dossier_sv, parcourir));

    dossier_sv2 = new QLineEdit;
    dossier_sv2->setObjectName("dossier_sv2");
    dossier_sv2->setPlaceholderText(tr("branchez une clé USB et cliquez Parcourir — fortement recommandé"));
    largeur_ligne::indication_au_besoin(dossier_sv2, tr("une clé USB — fortement recommandé"));
    auto* parcourir2 = new QPushButton(tr("Parcourir…"));
    connect(parcourir2, &QPushButton::clicked, this, garde([this] { _choisir_dossier_sv2(); }));
    // Two buttons on this page read "Parcourir…"; the accessible names tell them apart.
    parcourir2->setAccessibleName(tr("Parcourir — 2e endroit"));
    formulaire->addRow(libelle(tr("2e endroit"), dossier_sv2), rangee(dossier_sv2, parcourir2));

    formulaire->addRow(
        note(tr("⚠ <b>Une seule copie, ce n'est pas une sauvegarde.</b> Un vol, un feu, un disque qui lâche — et "
                "tout part avec, y compris la copie. <b>Deux copies ne disparaissent presque jamais le même "
                "jour.</b><br><br>Une clé USB, un disque externe, un autre ordinateur ou votre nuage : n'importe "
                "quoi fait l'affaire, en autant que ce soit <b>ailleurs</b>.<br><br>Vous n'avez rien sous la main? "
                "Laissez vide et continuez — mais revenez-y : ⚙ Paramètres → Sauvegarde. Le logiciel vous le "
                "rappellera."),
             "color:#334155;border-left:3px solid #B42318;padding-left:8px;" + style::police(style::PETIT), Qt::RichText));

    cb_raccourci = new QCheckBox(tr("Raccourci du logiciel sur le Bureau — « Zelo — [votre compagnie] »"));
    cb_raccourci->setObjectName("cb_raccourci");
    // Both shortcuts are on by default, while the vault stays off until the user asks for it.
    cb_raccourci->setChecked(true);
    formulaire->addRow(cb_raccourci);
    // Right under the shortcut it adds to.
    cb_racc_dossier = new QCheckBox(tr("Un raccourci vers mon dossier Zelo aussi (factures, rapports, sauvegardes)"));
    cb_racc_dossier->setObjectName("cb_racc_dossier");
    cb_racc_dossier->setChecked(true);
    formulaire->addRow(cb_racc_dossier);
    cb_coffre = new QCheckBox(tr("🔐 Protéger mes données par mot de passe (recommandé)"));
    cb_coffre->setObjectName("cb_coffre");
    formulaire->addRow(cb_coffre);
    coffre_m1 = champ_mot_de_passe("coffre_m1", tr("Votre mot de passe"));
    coffre_m2 = champ_mot_de_passe("coffre_m2", tr("Le même, une 2e fois"));
    formulaire->addRow(tr("Mot de passe"), coffre_m1);
    formulaire->addRow(tr("Confirmez-le"), coffre_m2);
    formulaire->addRow(note(QString::fromUtf8(moteur::coffre::CONSIGNE_MOT_DE_PASSE), "color:#64748B;" + style::police(style::PETIT)));
    // A refused password is said here, under its fields, before the page is left.
    lbl_refus_mdp = note(QString(), "color:#B42318;font-weight:600");
    lbl_refus_mdp->setObjectName("lbl_refus_mdp");
    lbl_refus_mdp->setWordWrap(true);
    lbl_refus_mdp->hide();
    formulaire->addRow(lbl_refus_mdp);
    // Return in a password field moves on, as in every form: never to the next page.
    coffre_m1->installEventFilter(this);
    coffre_m2->installEventFilter(this);
    // textEdited fires on the user's typing and not on clear() or setText(), so an old refusal
    // vanishes as soon as either field is corrected, and a change made by code leaves it alone.
    for (QLineEdit* champ : {coffre_m1, coffre_m2}) {
        connect(champ, &QLineEdit::textEdited, lbl_refus_mdp, &QLabel::hide);
    }
    formulaire->addRow(note(tr("Vos factures contiennent les noms et adresses de vos clients : volé, "
                               "l'ordinateur les expose. Le coffre chiffre tout — en échange, personne "
                               "(pas même nous) ne peut récupérer ce mot de passe. Vous imprimerez "
                               "une feuille de secours. Activable plus tard dans ⚙ Sécurité.\n"
                               "💡 Pour tout l'ordinateur : le chiffrement du disque (voir l'aide)."),
                            "color:#64748B;" + style::police(style::PETIT)));

    // Unticking the box keeps the typed text but removes the refusal, since refus_mot_de_passe()
    // no longer looks at the fields. The page can then be left with them half filled.
    connect(cb_coffre, &QCheckBox::toggled, this, [this](bool coche) {
        coffre_m1->setEnabled(coche);
        coffre_m2->setEnabled(coche);
        if (!coche) lbl_refus_mdp->hide();
    });
    // The wizard takes ownership of the page, and with it of the widgets its form holds.
    addPage(page);
}

// Runs when the page is left through Next and when Return is pressed in the second password field.
// It shows the refusal in the page itself, whereas mot_de_passe_accepte() repeats the same check
// at Finish with a message box.
bool AssistantConfiguration::_valide_mot_de_passe() {
    QLineEdit* fautif = nullptr;
    const std::optional<QString> refus = refus_mot_de_passe(&fautif);
    if (!refus) {
        lbl_refus_mdp->hide();
        return true;
    }
    lbl_refus_mdp->setText(*refus);
    lbl_refus_mdp->show();
    // Set on each refusal, so it is not null here: the first field when the password breaks the
    // rule, the second when the two differ.
    fautif->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, typing replaces the refused password.
    fautif->selectAll();
    // The label was hidden and may lie below the visible part of a scrolled page, so it is brought
    // into view once it has its text and is shown.
    ecran::amener_en_vue(lbl_refus_mdp);
    return false;
}

// Installed on the two password fields only. Events of other objects, and keys other than the two
// Return keys, go to QWizard's own filter, which must keep receiving them.
bool AssistantConfiguration::eventFilter(QObject* objet, QEvent* evenement) {
    const bool champ = objet == coffre_m1 || objet == coffre_m2;
    if (!champ || evenement->type() != QEvent::KeyPress) return QWizard::eventFilter(objet, evenement);
    const int touche = static_cast<QKeyEvent*>(evenement)->key();
    if (touche != Qt::Key_Return && touche != Qt::Key_Enter) return QWizard::eventFilter(objet, evenement);
    if (objet == coffre_m1) {
        // Nothing is checked yet: the confirmation is still to be typed, and comparing now would
        // refuse a password the user has not finished entering.
        coffre_m2->setFocus(Qt::TabFocusReason);
    } else {
        // The second field checks both at once; accepted, the page is done:
        // nothing follows on it but "Suivant".
        sous_filet([this] {
            // Focuses "Suivant" without pressing it, so leaving the page takes a second,
            // deliberate key press. On a refusal the focus has already gone to the field at fault.
            if (_valide_mot_de_passe()) button(QWizard::NextButton)->setFocus(Qt::TabFocusReason);
        });
    }
    // Consumes the key; passed on, it would reach the dialog and trigger its default button.
    return true;
}

void AssistantConfiguration::_choisir_dossier_sv() {
    // The dialog opens on the folder now in the field. An empty answer means nothing was chosen,
    // and the field keeps its text.
    const QString choisi = demandes().dossier(this, tr("Dossier de sauvegarde"), dossier_sv->text());
    if (!choisi.isEmpty()) dossier_sv->setText(choisi);
}

void AssistantConfiguration::_choisir_dossier_sv2() {
    // No starting folder is given, since this place is meant to be elsewhere than the first.
    const QString choisi = demandes().dossier(this, tr("2e endroit (clé USB, disque externe…)"), QString());
    if (!choisi.isEmpty()) dossier_sv2->setText(choisi);
}

}  // namespace app::assistant
