/*
 * Gathers a new company's settings in a seven-page wizard and hands them to the engine in one call
 * at Finish. The constructor builds the pages, then records the untouched state of their widgets.
 * From there the widgets themselves hold the answers: donnees() reads them for the engine, and
 * saisie() adds the year end, folders and boxes, so that Cancel can tell whether something
 * changed. accept() checks the vault password first and writes the configuration second; it
 * creates shortcuts and fills coffre_mdp only once that write has succeeded.
 */
#include "assistant.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"
#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/demarrage/raccourcis.h"
#include "moteur/securite/coffre.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

namespace app::assistant {

using moteur::Json;

PageValidee::PageValidee(std::function<bool()> validation, QWidget* parent)
    : QWizardPage(parent), validation_(std::move(validation)) {}

// QWizard calls this before it leaves the page forward; false keeps the user where they are.
bool PageValidee::validatePage() {
    // Starts false: only a check that ran to its end and answered true lets the page go.
    bool accepte = false;
    sous_filet([&] { accepte = validation_(); });
    return accepte;
}

// The page has no parent here; the wizard takes ownership when the caller passes it to addPage.
QWizardPage* _page(const QString& titre, const QString& sous_titre) {
    auto* page = new QWizardPage;
    page->setTitle(titre);
    page->setSubTitle(sous_titre);
    return page;
}

AssistantConfiguration::AssistantConfiguration(moteur::bd::Connexion& conn_, QWidget* parent)
    : QWizard(parent), conn(conn_) {
    setObjectName("AssistantConfiguration");
    setWindowTitle(tr("Configuration — première utilisation"));
    setWizardStyle(QWizard::ModernStyle);
    // Wide and tall enough for the longest page's hints and fields.
    style::ouvrir_a_l_echelle(this, QSize(820, 700));
    // French buttons even where the toolkit's own catalogue is missing.
    setButtonText(QWizard::BackButton, tr("< Précédent"));
    setButtonText(QWizard::NextButton, tr("Suivant >"));
    setButtonText(QWizard::FinishButton, tr("Terminer"));
    setButtonText(QWizard::CancelButton, tr("Annuler"));
    // addPage numbers pages in the order it receives them, so the order of these calls is the
    // order the user sees.
    _p_bienvenue();
    _p_entreprise();
    _p_regime();
    _p_numerotation();
    _p_textes();
    _p_annee_sauvegarde();
    _p_logo();
    // A page taller than a small screen scrolls under the wizard's title.
    for (const int id : pageIds()) ecran::faire_defiler(page(id));
    // Must come last: saisie() reads widgets from several pages, whose pointers stay null until
    // the _p_ methods have run. Defaults such as the 31 December year end are then part of the
    // baseline and do not count as typing.
    saisie_depart_ = saisie();
}

namespace {

// The text, or no value when it is empty.
Json texte_ou_rien(const QString& texte) { return texte.isEmpty() ? Json(nullptr) : Json(texte.toStdString()); }

}  // namespace

// Reads the table row by row as text; the rate is not converted here. The rows are read whichever
// regime is chosen.
Json AssistantConfiguration::taxes_perso() const {
    Json lignes = Json::array();
    for (int ligne = 0; ligne < table_perso->rowCount(); ++ligne) {
        const auto cellule = [&](int colonne) {
            // A cell never filled has no item at all, so it reads as an empty string.
            const QTableWidgetItem* item = table_perso->item(ligne, colonne);
            return item ? item->text().toStdString() : std::string();
        };
        // The fourth column holds a combo box instead of an item; a row without one falls back to
        // "sous_total".
        const auto* base = qobject_cast<const QComboBox*>(table_perso->cellWidget(ligne, 3));
        Json taxe = Json::object();
        taxe["code"] = cellule(0);
        taxe["nom"] = cellule(1);
        taxe["taux"] = cellule(2);
        taxe["base"] = base ? base->currentData().toString().toStdString() : std::string("sous_total");
        lignes.push_back(std::move(taxe));
    }
    return lignes;
}

Json AssistantConfiguration::donnees() const {
    Json entreprise = Json::object();
    entreprise["nom_legal"] = nom_legal->text().toStdString();
    // Left empty, the commercial name is the legal name, as its field shows.
    entreprise["nom_commercial"] = texte_ou_rien(nom_entreprise());
    entreprise["adresse"] = texte_ou_rien(adresse->text());
    entreprise["telephone"] = texte_ou_rien(telephone->text());
    entreprise["courriel"] = texte_ou_rien(courriel->text());
    entreprise["neq"] = texte_ou_rien(neq->text());

    Json textes = Json::object();
    textes["langue_defaut"] = langue->currentData().toString().toStdString();
    textes["conditions_paiement"] = texte_ou_rien(conditions->currentText().trimmed());
    textes["instructions_paiement"] = texte_ou_rien(instructions->text());
    textes["texte_pied"] = texte_ou_rien(pied->toPlainText());

    Json d = Json::object();
    d["entreprise"] = std::move(entreprise);
    // Neither of the first two buttons checked means custom taxes, so r_perso itself is not read.
    d["regime"] = r_sans->isChecked() ? "sans" : r_tpstvq->isChecked() ? "tps_tvq" : "personnalise";
    d["taux_tps"] = taux_tps->text().toStdString();
    d["taux_tvq"] = taux_tvq->text().toStdString();
    d["no_tps"] = no_tps->text().toStdString();
    d["no_tvq"] = no_tvq->text().toStdString();
    d["date_inscription"] = date_inscription->text().toStdString();
    d["taxes_perso"] = taxes_perso();
    d["numerotation"] = _cfg_numerotation();
    d["textes"] = std::move(textes);
    return d;
}

// Without the vault box ticked the fields are ignored, whatever they contain. Otherwise the
// engine's rule is applied to the first field before the two are compared, so a weak password
// typed twice alike is refused for its weakness. `fautif` may be null and is set only on a
// refusal.
std::optional<QString> AssistantConfiguration::refus_mot_de_passe(QLineEdit** fautif) const {
    if (!cb_coffre->isChecked()) return std::nullopt;
    std::string texte = coffre_m1->text().toStdString();
    const auto reproche = moteur::coffre::valider_mot_de_passe(texte);
    // The plain copy is wiped before either outcome returns.
    moteur::coffre::effacer_texte(texte);
    if (reproche) {
        if (fautif) *fautif = coffre_m1;
        return QString::fromStdString(*reproche);
    }
    if (coffre_m1->text() != coffre_m2->text()) {
        if (fautif) *fautif = coffre_m2;
        return tr("Les deux mots de passe ne concordent pas.");
    }
    return std::nullopt;
}

// Checked before anything is written, so a refused password never leaves
// half a configuration behind and a second Finish starts clean. Its page
// says it first; this holds for a Finish reached some other way.
bool AssistantConfiguration::mot_de_passe_accepte() {
    const std::optional<QString> refus = refus_mot_de_passe();
    if (!refus) return true;
    avertissement(this, tr("Coffre"), *refus);
    return false;
}

void AssistantConfiguration::accept() {
    sous_filet([this] {
        // A Finish that is refused below must not leave a password from an earlier attempt.
        coffre_mdp.reset();
        if (!mot_de_passe_accepte()) return;
        moteur::premier_demarrage::ReglagesDepart reglages;
        reglages.mois_fin = fin_mois->currentData().toInt();
        reglages.jour_fin = fin_jour->value();
        reglages.dossier_sauvegarde = dossier_sv->text().toStdString();
        reglages.dossier_sauvegarde2 = dossier_sv2->text().toStdString();
        // The engine writes all of it or, on a refusal, nothing.
        const bool applique = agir(this, conn, tr("Configuration"), [&] {
            moteur::premier_demarrage::appliquer_configuration(conn, donnees(), reglages);
        });
        // On a refusal the wizard stays open with its fields intact, and no shortcut has been
        // made.
        if (!applique) return;
        if (cb_raccourci->isChecked()) _creer_raccourci_bureau();
        if (cb_coffre->isChecked()) coffre_mdp = coffre_m1->text().toStdString();
        // The password now lives in `coffre_mdp` alone.
        coffre_m1->clear();
        coffre_m2->clear();
        if (cb_racc_dossier->isChecked()) moteur::raccourcis::creer_raccourci_dossier();
        QWizard::accept();
    });
}

Json AssistantConfiguration::saisie() const {
    Json s = donnees();
    // Added to donnees() because accept() passes the year end and folders separately, in
    // ReglagesDepart.
    s["fin"] = {fin_mois->currentIndex(), fin_jour->value()};
    s["dossiers"] = {dossier_sv->text().toStdString(), dossier_sv2->text().toStdString()};
    s["cases"] = {cb_raccourci->isChecked(), cb_coffre->isChecked(), cb_racc_dossier->isChecked()};
    // Only whether a password was typed is kept, so the password itself never enters the compared
    // states.
    s["coffre"] = !coffre_m1->text().isEmpty() || !coffre_m2->text().isEmpty();
    return s;
}

bool AssistantConfiguration::abandon_confirme() {
    if (saisie() == saisie_depart_) return true;
    Boite b;
    b.parent = this;
    b.icone = QMessageBox::Question;
    b.titre = tr("Configuration");
    b.texte = tr("Quitter la configuration?\n\nCe que vous avez saisi sera perdu : rien n'est enregistré avant "
                 "« Terminer ». Zelo se fermera, et la configuration recommencera au prochain démarrage.");
    b.boutons = {BoutonBoite::propre(tr("Continuer la configuration"), QMessageBox::RejectRole),
                 BoutonBoite::propre(tr("Quitter quand même"), QMessageBox::DestructiveRole)};
    // Both the default and the escape choice are button 0, which stays in the wizard; only an
    // explicit choice of button 1 discards the entries.
    b.defaut = 0;
    b.echappement = 0;
    return demandes().boite(b) == 1;
}

void AssistantConfiguration::reject() {
    // Starts true, so only an actual answer to stay keeps the wizard open.
    bool quitter = true;
    sous_filet([this, &quitter] { quitter = abandon_confirme(); });
    if (quitter) QWizard::reject();
}

QString AssistantConfiguration::nom_entreprise() const {
    // Trimmed before the test: a commercial name made of spaces counts as empty and gives way to
    // the legal name.
    const QString commercial = nom_commercial->text().trimmed();
    return commercial.isEmpty() ? nom_legal->text().trimmed() : commercial;
}

void AssistantConfiguration::_creer_raccourci_bureau() {
    moteur::raccourcis::creer_raccourci_logiciel(nom_entreprise().toStdString());
}

}  // namespace app::assistant
