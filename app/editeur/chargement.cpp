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

// A missing text, or one that names no real day such as 2023-02-30, gives an invalid QDate, and
// the field then keeps the date it already shows.
void poser_date(widgets_dates::ChampDate* champ, const std::optional<std::string>& texte) {
    const QDate d = QDate::fromString(depuis(texte), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) champ->setDate(d);
}

}  // namespace

// Needs `facture_id` set, as it is dereferenced unchecked. Fields are filled over what they hold
// and rows are added without clearing any, so a second call would double the lines.
void EditeurFacture::_charger() {
    _en_chargement = true;
    // Lowers the flag on every way out, including the throw for an unknown document or a failed
    // read; left raised, it would mark the window as still loading.
    struct Fin {
        bool& drapeau;
        ~Fin() { drapeau = false; }
    } fin{_en_chargement};

    const std::optional<moteur::document_lu::Entete> entete = moteur::document_lu::lire_entete(conn, *facture_id);
    if (!entete) throw moteur::ErreurValidation("Document inconnu");
    const moteur::document_lu::Entete& f = *entete;

    _charger_clients(f.client_id);
    po->setText(depuis(f.bon_commande));
    if (const QString t = depuis(f.condition_paiement); !t.isEmpty()) {
        const QSignalBlocker bloque(condition);
        condition->setCurrentText(t);
    }
    livre_note->setText(depuis(f.livre_note));
    nom_occ->setText(depuis(f.nom_occasionnel));
    if (f.a_livraison()) {
        cb_livraison->setChecked(true);
        livre_nom->setText(depuis(f.livre_a_nom));
        livre_adresse->setPlainText(depuis(f.livre_a_adresse));
        mode_liv->setCurrentText(depuis(f.mode_livraison));
    }
    // Set after the payment terms and the issue date, so a stored due date has the last word over
    // whatever the field held before.
    poser_date(date_em, f.date_emission);
    poser_date(date_ech, f.date_echeance);
    note_client->setPlainText(depuis(f.note_client));
    note_interne->setPlainText(depuis(f.note_interne));
    if (f.est_recurrente) {
        rec->setChecked(true);
        const int index = rec_freq->findData(depuis(f.frequence));
        // findData gives -1 for a frequency the list lacks; the current choice then stays.
        if (index >= 0) rec_freq->setCurrentIndex(index);
        poser_date(rec_date, f.prochaine_echeance);
    }
    for (const moteur::document_lu::Ligne& l : moteur::document_lu::lire_lignes(conn, *facture_id)) {
        _ajouter_rangee(depuis(l.description), depuis(l.quantite.texte()), prix_texte(l.prix_unitaire), l.article_id,
                        l.nature, l.type_ligne);
    }
}

}  // namespace app::editeur
