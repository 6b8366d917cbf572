/*
 * Builds the supplier card, fills it from a stored row and writes it back. The constructor creates
 * the fields, then loads the supplier when it gets a non-zero id. Loading sets fid_, which stays
 * empty for a new supplier and goes along with each save. The footer set up with the fields calls
 * the save, which gathers a complete record from what the card shows at that moment.
 */
#include "fiche_fournisseur.h"

#include "fiche_cadre.h"

#include "app/commun/style.h"
#include "app/commun/clavier.h"
#include "app/commun/libelles.h"
#include "app/commun/pluriel.h"
#include "app/commun/action.h"
#include "app/commun/gestion.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_liste.h"

#include "moteur/fiches/depenses.h"
#include "moteur/fiches/fournisseurs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

namespace app::fiches {

namespace fournisseurs = moteur::fournisseurs;

// The fields must exist before charger runs, because it writes straight into them.
DialogueFournisseur::DialogueFournisseur(moteur::bd::Connexion& conn, std::optional<std::int64_t> fournisseur_id,
                                         QWidget* parent)
    : QDialog(parent), conn_(conn) {
    setWindowTitle(tr("Fournisseur"));
    construire(cadre_fiche(this));
    // A zero delay runs this once control is back in the event loop, after the constructor has
    // finished, so the loading below is over before changes are watched.
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    if (fournisseur_id && *fournisseur_id != 0) charger(*fournisseur_id);
}

void DialogueFournisseur::construire(QFormLayout* form) {
    nom_ = nomme(new QLineEdit(this), "nom");
    tel_ = nomme(new QLineEdit(this), "tel");
    courriel_ = nomme(new QLineEdit(this), "courriel");
    adresse_ = nomme(new QLineEdit(this), "adresse");
    ville_ = nomme(new QLineEdit(this), "ville");
    // A new supplier starts in Québec; charger falls back to the same text for a stored supplier
    // without a province.
    province_ = nomme(new QLineEdit(tr("Québec"), this), "province");
    code_postal_ = nomme(new QLineEdit(this), "code_postal");
    code_postal_->setMaximumWidth(style::a_l_echelle(110));
    categorie_fourn_ =
        nomme(new widgets_liste::ComboListe(conn_, QStringLiteral("categorie_fournisseur"), this), "categorie_fourn");
    categorie_ = nomme(new QComboBox(this), "categorie");
    // Editable, so a category absent from the list can be typed, or shown when a stored supplier
    // has one. The blank first entry becomes the current one, and a new card therefore starts
    // without a default category.
    categorie_->setEditable(true);
    categorie_->addItem(QString());
    categorie_->addItems(en_qstrings(moteur::depenses::noms_categories(conn_)));
    notes_ = nomme(clavier::multiligne(new QTextEdit(this)), "notes");
    // Pasted formatting is dropped on entry, in keeping with the save, which reads the notes as
    // plain text.
    notes_->setAcceptRichText(false);
    notes_->setMinimumHeight(style::a_l_echelle(90));
    historique_ = nomme(new QLabel(this), "historique");
    historique_->setWordWrap(true);
    historique_->setStyleSheet(QStringLiteral("color:#475569"));
    actif_ = nomme(new QCheckBox(tr("Actif"), this), "actif");
    actif_->setChecked(true);

    form->addRow(libelles::obligatoire(tr("Nom"), nom_), nom_);
    form->addRow(tr("Téléphone"), tel_);
    form->addRow(tr("Courriel"), courriel_);
    form->addRow(tr("Adresse"), adresse_);
    form->addRow(tr("Ville"), ville_);
    form->addRow(tr("Province"), province_);
    form->addRow(tr("Code postal"), code_postal_);
    form->addRow(tr("Catégorie du fournisseur"), categorie_fourn_);
    form->addRow(tr("Catégorie de dépense par défaut\n(ex. Hydro → Électricité)"), categorie_);
    form->addRow(tr("Notes"), notes_);
    form->addRow(tr("Historique"), historique_);
    form->addRow(QString(), actif_);
    // The footer gets the result of _sauver, so it can tell a completed save from a refused one.
    pied_de_fiche(this, [this] { return _sauver(); });
}

// Copies the stored row into the fields, replacing the defaults set by construire.
void DialogueFournisseur::charger(std::int64_t id) {
    const std::optional<moteur::bd::Ligne> ligne = moteur::fournisseurs::lire(conn_, id);
    if (!ligne) return;  // gone since the list was shown: the card starts a new supplier
    const moteur::bd::Ligne& f = *ligne;
    // Set only once the row is found: with a vanished supplier fid_ stays empty, and the save
    // creates a supplier instead of aiming at a missing one.
    fid_ = id;
    nom_->setText(texte_stocke(f["nom"]));
    tel_->setText(texte_stocke(f["telephone"]));
    courriel_->setText(texte_stocke(f["courriel"]));
    adresse_->setText(texte_stocke(f["adresse"]));
    ville_->setText(texte_stocke(f["ville"]));
    const QString province = texte_stocke(f["province"]);
    // The fallback is more than display: saving reads this field, so a supplier stored without a
    // province gets "Québec" at its next save.
    province_->setText(province.isEmpty() ? QStringLiteral("Québec") : province);
    code_postal_->setText(texte_stocke(f["code_postal"]));
    categorie_fourn_->setCurrentText(texte_stocke(f["categorie"]));
    categorie_->setCurrentText(texte_stocke(f["categorie_defaut"]));
    notes_->setPlainText(texte_stocke(f["notes"]));
    actif_->setChecked(f["actif"].vrai());
    montrer_historique(id);
}

// Fills a read-only line with the number of expenses, their total and the number of catalogue
// articles, each count given its singular and plural words. A new supplier never gets here and its
// line stays blank.
void DialogueFournisseur::montrer_historique(std::int64_t id) {
    try {
        const fournisseurs::Historique h = fournisseurs::historique(conn_, id);
        // The three texts go in through a single arg call, which replaces all the markers in one
        // pass.
        historique_->setText(tr("%1 pour %2 · %3 au catalogue")
                                 .arg(nombre_de(h.depenses, tr("dépense"), tr("dépenses")), argent(h.total),
                                      nombre_de(h.articles, tr("article"), tr("articles"))));
    } catch (const moteur::Erreur&) {
        // The history is a courtesy: the card opens without it.
        historique_->clear();
    }
}

// Sends the fields as they stand, with no trimming or check at this level. The record is always
// complete, so clearing a field on the card sends an empty text for it rather than leaving it out.
bool DialogueFournisseur::_sauver() {
    fournisseurs::Fournisseur f;
    f.nom = nom_->text().toStdString();
    f.telephone = tel_->text().toStdString();
    f.courriel = courriel_->text().toStdString();
    f.adresse = adresse_->text().toStdString();
    f.ville = ville_->text().toStdString();
    f.province = province_->text().toStdString();
    f.code_postal = code_postal_->text().toStdString();
    f.categorie = categorie_fourn_->currentText().toStdString();
    f.categorie_defaut = categorie_->currentText().toStdString();
    f.notes = notes_->toPlainText().toStdString();
    f.actif = actif_->isChecked();
    // The same fid_ goes to the frame and to the write. The lambda refers to the local record f,
    // so it has to run before this method returns.
    return enregistrer_fiche(this, conn_, tr("Fournisseur"), fid_,
                             [&] { return fournisseurs::enregistrer_fournisseur(conn_, fid_, f); });
}

}  // namespace app::fiches
