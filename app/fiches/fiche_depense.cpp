/*
 * Builds the entry card for one supplier expense and, when given an id, fills it from the stored
 * row. The constructor's order matters: the fields are created, the stored values loaded, the
 * category note refreshed, and only then is the date tied to the tax suggestion. The supplier,
 * category and payment lists are read from the database as the form is built, each after a blank
 * first entry. The category's text drives the explanatory note under it, whether it was typed,
 * picked or loaded.
 */
#include "fiche_depense.h"

#include "fiche_cadre.h"

#include "app/aide/aide.h"
#include "app/commun/libelles.h"
#include "app/commun/gestion.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"
#include "app/commun/widgets_dates.h"
#include "app/commun/widgets_liste.h"

#include "moteur/commun/horloge.h"
#include "moteur/fiches/depenses.h"
#include "moteur/fiches/fournisseurs.h"
#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace app::fiches {

namespace {

// Serves both to display the date and to parse the stored one, so changing it for looks alone
// would stop charger from reading dates such as 2025-03-04.
const char FORMAT_DATE[] = "yyyy-MM-dd";

}  // namespace

DialogueDepense::DialogueDepense(moteur::bd::Connexion& conn, std::optional<std::int64_t> depense_id, QWidget* parent)
    : QDialog(parent), conn_(conn) {
    style::agrandissable(this);
    setWindowTitle(tr("Facture fournisseur (dépense)"));
    QFormLayout* formulaire = cadre_fiche(this);
    construire(formulaire);
    aide::aligner_sur_les_infos(formulaire);
    // An id of 0 counts as no id, and the card starts a new expense.
    if (depense_id && *depense_id != 0) charger(*depense_id);
    // Called explicitly because a new card's category may never change, and without a change
    // signal the empty note's row would stay visible.
    _maj_cat_info();
    // Connected after charger, whose setDate would otherwise set off a tax suggestion over an
    // expense that already has its recorded taxes.
    connect(date_, &QDateEdit::dateChanged, this, garde([this] { _suggerer_taxes(); }));
}

void DialogueDepense::construire(QFormLayout* form) {
    fournisseur_ = nomme(new QComboBox(this), "fournisseur");
    widgets_liste::recherche_souple(fournisseur_);
    fournisseur_->setToolTip(tr("Obligatoire. Petite dépense sans vrai fournisseur (stationnement, café)? "
                                "Choisissez « Divers » — il est là pour ça."));
    remplir_fournisseurs();
    montant_ = nomme(new QLineEdit(this), "montant");
    date_ = nomme(new widgets_dates::ChampDate(moteur::horloge::aujourdhui(), this), "date");
    date_->setDisplayFormat(QString::fromLatin1(FORMAT_DATE));
    date_->setCalendarPopup(true);
    no_facture_ = nomme(new QLineEdit(this), "no_facture");
    description_ = nomme(new QLineEdit(this), "description");
    categorie_ = nomme(new QComboBox(this), "categorie");
    categorie_->setEditable(true);
    // Filled before currentTextChanged is connected further down: _maj_cat_info writes to
    // lbl_cat_info_, which does not exist yet at this point.
    remplir_categories();
    lbl_cat_info_ = nomme(new QLabel(this), "lbl_cat_info");
    lbl_cat_info_->setWordWrap(true);
    lbl_cat_info_->setTextFormat(Qt::PlainText);  // the category's own words, from the list the user keeps
    lbl_cat_info_->setStyleSheet("color:#64748B;" + style::police(style::PETIT));
    tps_ = nomme(new QLineEdit(this), "tps");
    tvq_ = nomme(new QLineEdit(this), "tvq");
    methode_ = nomme(new QComboBox(this), "methode");
    methode_->setEditable(true);
    // The blank entry makes « no method » the starting state, and the editable box accepts a
    // method that is not among the active ones.
    methode_->addItem(QString());
    methode_->addItems(en_qstrings(moteur::listes::actives_par_nom(conn_, "methode_paiement")));
    connect(categorie_, &QComboBox::currentTextChanged, this, garde([this] { _maj_cat_info(); }));

    form->addRow(tr("Fournisseur"), fournisseur_);
    form->addRow(libelles::obligatoire(tr("Montant total"), montant_), montant_);
    form->addRow(libelles::obligatoire(tr("Date"), date_), date_);
    form->addRow(tr("No de facture"), no_facture_);
    form->addRow(tr("Description"), description_);
    form->addRow(tr("Catégorie"), avec_aide(categorie_, "categorie_depense", this));
    form->addRow(QString(), lbl_cat_info_);
    form->addRow(tr("TPS payée (telle que sur le reçu)"), avec_aide(tps_, "taxes_depense", this));
    form->addRow(tr("TVQ payée (telle que sur le reçu)"), tvq_);
    form->addRow(tr("Méthode de paiement"), methode_);
    for (QLineEdit* champ : {montant_, tps_, tvq_}) ecrire_a_la_sortie(champ, SorteNombre::montant);
    // editingFinished comes when the user leaves the field or presses Enter, not at each
    // keystroke, and setText does not raise it. That is why this connection can be made before
    // charger fills the amount.
    connect(montant_, &QLineEdit::editingFinished, this, garde([this] { _suggerer_taxes(); }));

    form->addRow(QString(), aide::avis_fiscal(true, this));
    pied_de_fiche(this, [this] { return _sauver(); });
    // The zero delay postpones this until control returns to the event loop, after the constructor
    // has loaded any stored values, so the watch starts from a filled card.
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
}

// Living suppliers by name, the built-in "Divers" last.
void DialogueDepense::remplir_fournisseurs() {
    // The blank entry holds index 0, which charger relies on when it accepts only an index above 0
    // as a real supplier.
    fournisseur_->addItem(QString());
    for (const moteur::fournisseurs::FournisseurOffert& f : moteur::fournisseurs::pour_depense(conn_)) {
        fournisseur_->addItem(QString::fromStdString(f.nom), QVariant::fromValue<qlonglong>(f.id));
    }
}

// The chart of accounts: cost of goods sold first, then by account number
// and name; each entry explains itself in its tooltip.
void DialogueDepense::remplir_categories() {
    categorie_->addItem(QString());
    for (const moteur::depenses::Categorie& c : moteur::depenses::plan_comptable(conn_)) {
        const QString info = QString::fromStdString(c.info);
        const QString compte = QString::fromStdString(c.no_compte);
        categorie_->addItem(QString::fromStdString(c.nom));
        // Without an account number the dash is left out too: account 5400 with « Repas » gives «
        // 5400 — Repas », and no account gives « Repas ».
        const QString bulle = compte.isEmpty() ? info : tr("%1 — %2").arg(compte, info);
        // The tooltip goes on the last entry, the one just added, so this must stay after addItem.
        categorie_->setItemData(categorie_->count() - 1, style::bulle_brute(bulle), Qt::ToolTipRole);
    }
}

// Shows the category's account and explanation, a reassuring line when the typed name yields
// neither, or nothing when no name is entered.
void DialogueDepense::_maj_cat_info() {
    const QString nom = categorie_->currentText().trimmed();
    const std::optional<moteur::depenses::Categorie> c = moteur::depenses::categorie(conn_, nom.toStdString());
    const QString compte = c ? QString::fromStdString(c->no_compte) : QString();
    const QString info = c ? QString::fromStdString(c->info) : QString();
    if (compte.isEmpty() && info.isEmpty()) {
        lbl_cat_info_->setText(nom.isEmpty() ? QString()
                                             : tr("Votre comptable pourra toujours reclasser — l'important, "
                                                  "c'est de tout noter."));
    } else {
        lbl_cat_info_->setText((compte.isEmpty() ? QString() : tr("Compte %1 — ").arg(compte)) + info);
    }
    // No category yet: no empty row where its note will go.
    auto* form = qobject_cast<QFormLayout*>(lbl_cat_info_->parentWidget()->layout());
    // The label joins the form some time after it is created, and the signal is connected in
    // between; until then indexOf gives -1 and there is no row to hide.
    if (form != nullptr && form->indexOf(lbl_cat_info_) >= 0) {
        form->setRowVisible(lbl_cat_info_, !lbl_cat_info_->text().isEmpty());
    }
}

void DialogueDepense::charger(std::int64_t id) {
    const std::optional<moteur::bd::Ligne> ligne = moteur::depenses::lire(conn_, id);
    if (!ligne) return;  // gone since the list was shown: the card starts a new expense
    const moteur::bd::Ligne& d = *ligne;
    // Set only once the row has been found, so an expense that has disappeared does not leave its
    // id on the card.
    did_ = id;
    // A listed supplier wins over the text typed for it.
    const int i = d["fournisseur_id"].est_nul()
                      ? -1
                      : fournisseur_->findData(QVariant::fromValue<qlonglong>(d["fournisseur_id"].entier()));
    // The index is -1 when the expense has no supplier id or when that supplier is no longer
    // offered; the stored text is then used, if there is any.
    if (i > 0) {
        fournisseur_->setCurrentIndex(i);
    } else if (!texte_stocke(d["fournisseur_texte"]).isEmpty()) {
        fournisseur_->setCurrentText(texte_stocke(d["fournisseur_texte"]));
    }
    montant_->setText(nombre_stocke(d["montant_total"]));
    const QDate date = QDate::fromString(d["date_depense"].qtexte(), QString::fromLatin1(FORMAT_DATE));
    // An unreadable stored date leaves the field on today's date, set when the form was built.
    if (date.isValid()) date_->setDate(date);
    no_facture_->setText(texte_stocke(d["no_facture"]));
    description_->setText(texte_stocke(d["description"]));
    // A category missing from the chart of accounts is still shown, since the box is editable. The
    // change also refreshes the note through the connection made in construire.
    categorie_->setCurrentText(texte_stocke(d["categorie"]));
    tps_->setText(nombre_stocke(d["tps_payee"]));
    tvq_->setText(nombre_stocke(d["tvq_payee"]));
    methode_->setCurrentText(texte_stocke(d["methode"]));
}

}  // namespace app::fiches
