/*
 * Fills a form from a catalogue article, or leaves its defaults for a new one, then reads it back
 * into an engine record on saving. The widgets are built first, since loading writes straight into
 * them, and the optional id decides between a new article and an existing one. Combo boxes carry
 * the stored codes as item data beside their translated labels, so loading and saving go by the
 * code, not the label. Saving checks the required texts, then the numbers, and reaches the engine
 * only when all of them read.
 */
#include "fiche_article.h"

#include "fiche_cadre.h"

#include "app/aide/aide.h"
#include "app/commun/clavier.h"
#include "app/commun/accessibilite.h"
#include "app/commun/libelles.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "app/commun/montant_texte.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"
#include "app/commun/widgets_liste.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/texte.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/fournisseurs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

namespace app::fiches {

namespace catalogue = moteur::catalogue;

namespace {

// A stock figure as the field shows it: no trailing zeros (3.000 shows 3).
QString quantite_stockee(const moteur::bd::Valeur& v) {
    // A null stock figure gives an empty field, which is not the same as a stored zero: empty
    // means the stock is not followed.
    if (v.est_nul()) return {};
    return QString::fromStdString(moteur::nombres_qc::texte_nombre(v.decimal()));
}

// A code the list does not know leaves the current selection alone; setting the -1 that findData
// returns would blank the combo.
void choisir_donnee(QComboBox* combo, const QString& donnee) {
    const int i = combo->findData(donnee);
    if (i >= 0) combo->setCurrentIndex(i);
}

}  // namespace

DialogueArticle::DialogueArticle(moteur::bd::Connexion& conn, std::optional<std::int64_t> article_id,
                                 QWidget* parent)
    : QDialog(parent), conn_(conn) {
    setWindowTitle(tr("Article du catalogue"));
    QFormLayout* formulaire = cadre_fiche(this);
    construire(formulaire);
    aide::aligner_sur_les_infos(formulaire);
    // The zero delay puts this off until the event loop runs, after the loading below has filled
    // the fields, so the watch starts on a complete card. Having the dialog as context cancels the
    // call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    if (article_id && *article_id != 0) charger(*article_id);
}

// Creates every field before the rows that lay them out, with the defaults a new article starts
// from. Loading relies on the combo items, suppliers included, being in place by the end of this.
void DialogueArticle::construire(QFormLayout* form) {
    code_ = nomme(new QLineEdit(this), "code");
    libelle_ = nomme(new QLineEdit(this), "libelle");
    description_ = nomme(clavier::multiligne(new QTextEdit(this)), "description");
    // Pasted formatting is dropped, in keeping with the plain text that loading sets and saving
    // reads.
    description_->setAcceptRichText(false);
    description_->setMaximumHeight(style::a_l_echelle(70));
    type_art_ = nomme(new QComboBox(this), "type_art");
    // The second argument is the value stored for the article; it must stay as it is when the
    // label is reworded or translated.
    type_art_->addItem(tr("Service"), QStringLiteral("service"));
    type_art_->addItem(tr("Bien"), QStringLiteral("bien"));
    type_art_->addItem(tr("Texte (imprime un paragraphe, aucun montant)"), QStringLiteral("texte"));
    unite_ = nomme(new QLineEdit(QStringLiteral("unité"), this), "unite");
    prix_ = nomme(new QLineEdit(QStringLiteral("0.00"), this), "prix");
    nature_ = nomme(new QComboBox(this), "nature");
    nature_->addItem(tr("Taxable"), QStringLiteral("taxable"));
    nature_->addItem(tr("Détaxée (0 %)"), QStringLiteral("detaxee"));
    nature_->addItem(tr("Exonérée"), QStringLiteral("exoneree"));
    coutant_ = nomme(new QLineEdit(this), "coutant");
    coutant_->setPlaceholderText(tr("votre secret — jamais imprimé"));
    qte_stock_ = nomme(new QLineEdit(this), "qte_stock");
    qte_stock_->setPlaceholderText(tr("laissez vide si vous ne suivez pas le stock de cet article"));
    seuil_stock_ = nomme(new QLineEdit(this), "seuil_stock");
    seuil_stock_->setPlaceholderText(tr("ex. 3 — on vous avertit sous ce nombre"));
    fournisseur_art_ = nomme(new QComboBox(this), "fournisseur_art");
    widgets_liste::recherche_souple(fournisseur_art_);
    remplir_fournisseurs();
    cb_fourn_ = nomme(new QLineEdit(this), "cb_fourn");
    cb_interne_ = nomme(new QLineEdit(this), "cb_interne");
    rupture_ = nomme(new QCheckBox(tr("En rupture chez le fournisseur (pense-bête)"), this), "rupture");
    actif_ = nomme(new QCheckBox(tr("Actif (visible dans les listes)"), this), "actif");
    actif_->setChecked(true);

    for (QLineEdit* champ : {prix_, coutant_}) ecrire_a_la_sortie(champ, SorteNombre::montant);
    for (QLineEdit* champ : {qte_stock_, seuil_stock_}) ecrire_a_la_sortie(champ, SorteNombre::nombre);
    // The stock hints say what an empty field means: each field shows its hint whole.
    for (QLineEdit* champ : {qte_stock_, seuil_stock_}) {
        // The width is measured from the hint in the field's current font, plus a margin for what
        // surrounds the text.
        champ->setMinimumWidth(champ->fontMetrics().horizontalAdvance(champ->placeholderText()) + 24);
    }
    // With bigger text the alert goes under the quantity rather than widening the card.
    auto* stock = new RangeeSouple;
    stock->addWidget(qte_stock_);
    stock->addGroupe({accessibilite::libelle(tr("Alerte sous"), seuil_stock_), seuil_stock_});

    form->addRow(libelles::obligatoire(tr("Code"), code_), code_);
    form->addRow(libelles::obligatoire(tr("Libellé court"), libelle_), libelle_);
    form->addRow(tr("Description imprimée"), description_);
    form->addRow(tr("Type"), type_art_);
    form->addRow(tr("Unité"), unite_);
    form->addRow(tr("Prix unitaire"), prix_);
    form->addRow(tr("Nature fiscale"), avec_aide(nature_, "nature", this));
    form->addRow(tr("Prix coûtant"), avec_aide(coutant_, "prix_coutant", this));
    form->addRow(tr("Quantité en stock"), stock);
    form->addRow(tr("Fournisseur"), fournisseur_art_);
    form->addRow(tr("Code-barres fournisseur"), cb_fourn_);
    form->addRow(tr("Code-barres interne"), cb_interne_);
    form->addRow(QString(), avec_aide(rupture_, "rupture", this));
    form->addRow(QString(), actif_);
    // The result of the save is handed back to the footer, which can thus tell a refusal from a
    // success.
    pied_de_fiche(this, [this] { return _sauver(); });
}

// Living suppliers of the user's own (not the built-in one), by name.
void DialogueArticle::remplir_fournisseurs() {
    // This entry has no data and must stay first: loading falls back on index 0, and saving reads
    // the missing data as no supplier.
    fournisseur_art_->addItem(tr("(aucun)"));
    for (const moteur::fournisseurs::FournisseurOffert& f : moteur::fournisseurs::pour_article(conn_)) {
        // The id is held as a qlonglong, the same type that loading searches for and saving
        // converts back.
        fournisseur_art_->addItem(QString::fromStdString(f.nom), QVariant::fromValue<qlonglong>(f.id));
    }
}

// Copies the stored row into the widgets. The id is kept only once the row is found, so an article
// that has gone leaves the card without one.
void DialogueArticle::charger(std::int64_t id) {
    const std::optional<moteur::bd::Ligne> ligne = moteur::catalogue::lire(conn_, id);
    if (!ligne) return;  // gone since the list was shown: the card starts a new article
    const moteur::bd::Ligne& a = *ligne;
    article_id_ = id;
    code_->setText(texte_stocke(a["code"]));
    libelle_->setText(texte_stocke(a["libelle_court"]));
    description_->setPlainText(texte_stocke(a["description"]));
    unite_->setText(texte_stocke(a["unite"]));
    choisir_donnee(type_art_, a["type_art"].qtexte());
    choisir_donnee(nature_, a["nature"].qtexte());
    prix_->setText(nombre_stocke(a["prix_unitaire"]));
    actif_->setChecked(a["actif"].vrai());
    // These columns are read only if the row has them; otherwise the purchase fields keep their
    // initial state.
    if (a.contient("prix_coutant")) {
        coutant_->setText(nombre_stocke(a["prix_coutant"]));
        const int i = a["fournisseur_id"].est_nul()
                          ? 0
                          : fournisseur_art_->findData(QVariant::fromValue<qlonglong>(a["fournisseur_id"].entier()));
        // Both a null supplier and one absent from the list (findData gives -1) end on index 0,
        // "(aucun)". A supplier found at index 2 stays at 2.
        fournisseur_art_->setCurrentIndex(i > 0 ? i : 0);
        cb_fourn_->setText(texte_stocke(a["code_barre_fournisseur"]));
        cb_interne_->setText(texte_stocke(a["code_barre_interne"]));
        rupture_->setChecked(a["en_rupture"].vrai());
    }
    if (a.contient("quantite_stock")) qte_stock_->setText(quantite_stockee(a["quantite_stock"]));
    if (a.contient("seuil_reappro")) seuil_stock_->setText(quantite_stockee(a["seuil_reappro"]));
}

// Builds the whole record from the fields before anything is written, so a refused field returns
// false with the stored article untouched and the typed texts still on the card.
bool DialogueArticle::_sauver() {
    catalogue::Article a;
    a.code = code_->text().toStdString();
    a.libelle_court = libelle_->text().toStdString();
    // Only the test trims: a code made of spaces is refused, but a code typed with spaces around
    // it goes to the engine as typed.
    if (moteur::texte::rogner(a.code).empty() || moteur::texte::rogner(a.libelle_court).empty()) {
        avertissement(this, tr("Catalogue"), tr(catalogue::CODE_ET_LIBELLE_REQUIS));
        return false;
    }
    // The three reads are chained with ||, so the first refusal skips the rest and the user sees
    // one message at a time. An empty price becomes a default Decimal, whereas an empty cost,
    // quantity or threshold stays absent, which keeps "not followed" apart from zero.
    if (!lire_saisie(this, tr("Catalogue"),
                     [&] { a.prix_unitaire = nombre_ou_rien(*prix_, tr("Prix unitaire")).value_or(moteur::Decimal()); }) ||
        !lire_saisie(this, tr("Prix coûtant"), [&] { a.prix_coutant = nombre_ou_rien(*coutant_, tr("Prix coûtant")); }) ||
        !lire_saisie(this, tr("Stock"), [&] {
            a.quantite_stock = nombre_ou_rien(*qte_stock_, tr("Quantité en stock"));
            a.seuil_reappro = nombre_ou_rien(*seuil_stock_, tr("Alerte sous"));
        })) {
        return false;
    }
    a.description = description_->toPlainText().toStdString();
    a.type_art = type_art_->currentData().toString().toStdString();
    a.unite = unite_->text().toStdString();
    a.nature = nature_->currentData().toString().toStdString();
    a.actif = actif_->isChecked();
    // The supplier whose name the field shows; "(aucun)" carries none.
    const int i = fournisseur_art_->findText(fournisseur_art_->currentText(), Qt::MatchFixedString);
    // The text in the field can differ from the selected item, so it is looked up first, as a
    // whole name and without regard to case. With no match, the selected item is used instead.
    const QVariant fournisseur = fournisseur_art_->itemData(i >= 0 ? i : fournisseur_art_->currentIndex());
    if (fournisseur.isValid()) a.fournisseur_id = fournisseur.toLongLong();
    a.code_barre_fournisseur = cb_fourn_->text().toStdString();
    a.code_barre_interne = cb_interne_->text().toStdString();
    a.en_rupture = rupture_->isChecked();

    // The id is empty for a new article and set for a loaded one. The lambda works on the local
    // record by reference, so it must run before this method returns.
    return enregistrer_fiche(this, conn_, tr("Catalogue"), article_id_,
                             [&] { return catalogue::enregistrer_article(conn_, article_id_, a); });
}

}  // namespace app::fiches
