// The editor's content as saving writes it, read from the widgets.

#include "editeur_facture.h"
#include "outils_editeur.h"

#include "app/commun/widgets_dates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

namespace app::editeur {

namespace {
// An invalid QDate turns into an empty string here, not an error; 5 March 2024 gives "2024-03-05".
std::string iso(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }
}  // namespace

ContenuEditeur EditeurFacture::contenu() const {
    ContenuEditeur c;
    c.facture_id = facture_id;
    c.type_doc = type_doc;
    c.statut = statut;
    c.client_id = _client_id();
    c.client_occasionnel = _est_occasionnel();
    // The typed name is read only in the occasional case, so text left in the box under a listed
    // client stays out of the result.
    if (c.client_occasionnel) c.nom_occasionnel = rogne_ou_rien(nom_occ->text());
    c.bon_commande = rogne_ou_rien(po->text());
    c.condition_paiement = rogne_ou_rien(condition->currentText());
    c.date_emission = iso(date_em->date());
    c.date_echeance = iso(date_ech->date());
    c.livraison = cb_livraison->isChecked();
    if (c.livraison) {
        c.livre_a_nom = rogne_ou_rien(livre_nom->text());
        c.livre_a_adresse = rogne_ou_rien(livre_adresse->toPlainText());
        c.mode_livraison = rogne_ou_rien(mode_liv->currentText());
        c.livre_note = rogne_ou_rien(livre_note->text());
    }
    c.note_client = rogne_ou_rien(note_client->toPlainText());
    c.note_interne = rogne_ou_rien(note_interne->toPlainText());
    // The kind is tested first: a box left ticked on a quote still gives false, and both
    // recurrence values stay absent.
    c.est_recurrente = type_doc == "facture" && rec->isChecked();
    if (c.est_recurrente) {
        // The item's data is kept, not the label shown in the list.
        c.frequence = rec_freq->currentData().toString().toStdString();
        c.prochaine_echeance = iso(rec_date->date());
    }
    c.po_obligatoire = _po_obligatoire;
    // A quantity or price that does not read throws here, so the caller gets no partial content.
    c.lignes = _lignes_saisies();
    return c;
}

}  // namespace app::editeur
