// Loading a stored document into the editor: the header widgets, then the
// lines, with the handlers that would change what was stored held still.

#include "editeur_facture.h"
#include "outils_editeur.h"

#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

namespace app::editeur {

namespace {

// The stored text of a column the row may lack; empty for NULL.
std::optional<QString> colonne(const moteur::bd::Ligne& f, const char* nom) {
    if (!f.contient(nom)) return std::nullopt;
    return f[nom].qtexte();
}

QDate date_iso(const QString& texte) { return QDate::fromString(texte, QStringLiteral("yyyy-MM-dd")); }

void poser_date(widgets_dates::ChampDate* champ, const QString& texte) {
    const QDate d = date_iso(texte);
    if (d.isValid()) champ->setDate(d);
}

}  // namespace

void EditeurFacture::_charger() {
    _en_chargement = true;
    struct Fin {
        bool& drapeau;
        ~Fin() { drapeau = false; }
    } fin{_en_chargement};

    const std::optional<moteur::bd::Ligne> ligne = conn.premiere("SELECT * FROM facture WHERE id=?", {*facture_id});
    if (!ligne) throw moteur::ErreurValidation("Document inconnu");
    const moteur::bd::Ligne& f = *ligne;

    _charger_clients(f["client_id"].entier_opt());
    if (const auto t = colonne(f, "bon_commande")) po->setText(*t);
    if (const auto t = colonne(f, "condition_paiement"); t && !t->isEmpty()) {
        const QSignalBlocker bloque(condition);
        condition->setCurrentText(*t);
    }
    if (const auto t = colonne(f, "livre_note")) livre_note->setText(*t);
    if (const auto t = colonne(f, "nom_occasionnel")) nom_occ->setText(*t);
    if (f.contient("livre_a_nom")) {
        const QString nom = f["livre_a_nom"].qtexte();
        const QString adresse = colonne(f, "livre_a_adresse").value_or(QString());
        const QString mode = colonne(f, "mode_livraison").value_or(QString());
        const QString note = colonne(f, "livre_note").value_or(QString());
        if (!nom.isEmpty() || !adresse.isEmpty() || !mode.isEmpty() || !note.isEmpty()) {
            cb_livraison->setChecked(true);
            livre_nom->setText(nom);
            livre_adresse->setPlainText(adresse);
            mode_liv->setCurrentText(mode);
        }
    }
    if (const QString d = f["date_emission"].qtexte(); !d.isEmpty()) poser_date(date_em, d);
    if (const QString d = f["date_echeance"].qtexte(); !d.isEmpty()) poser_date(date_ech, d);
    if (f.contient("note_client")) {
        note_client->setPlainText(f["note_client"].qtexte());
        note_interne->setPlainText(colonne(f, "note_interne").value_or(QString()));
    }
    if (f.contient("est_recurrente") && f["est_recurrente"].vrai()) {
        rec->setChecked(true);
        const int index = rec_freq->findData(colonne(f, "frequence").value_or(QString()));
        if (index >= 0) rec_freq->setCurrentIndex(index);
        if (const auto d = colonne(f, "prochaine_echeance"); d && !d->isEmpty()) poser_date(rec_date, *d);
    }
    conn.pour_chaque("SELECT * FROM ligne_facture WHERE facture_id=? ORDER BY position", {*facture_id},
                     [this](const moteur::bd::Ligne& l) {
                         const std::string type = l["type_fige"].est_nul() ? std::string("service") : l["type_fige"].texte();
                         const std::string nature = l["nature"].est_nul() ? std::string("taxable") : l["nature"].texte();
                         _ajouter_rangee(l["description"].qtexte(), depuis(l["quantite"].decimal().texte()),
                                         _prix_montre(l["prix_unitaire"].decimal()), l["article_id"].entier_opt(),
                                         nature, type);
                     });
}

}  // namespace app::editeur
