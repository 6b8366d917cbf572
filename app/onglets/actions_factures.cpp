// The actions of the invoices tab on the chosen document.

#include "onglet_factures.h"

#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/vues_listes.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableWidget>

namespace app::onglets {

namespace factures = moteur::factures;

// Id, type and status come from the data roles of the row's first cell, so the actions below work
// on what was recorded when the list was filled, not on a fresh read of the database. Empty when
// no row is chosen.
std::optional<OngletFactures::Selection> OngletFactures::fid_sel() {
    const std::optional<int> rangee = rangee_choisie(tbl_);
    if (!rangee) return std::nullopt;
    const QTableWidgetItem* tete = tbl_->item(*rangee, 0);
    return Selection{tete->data(ROLE_ID).toLongLong(), tete->data(ROLE_TYPE).toString(),
                     tete->data(ROLE_STATUT).toString()};
}

void OngletFactures::recharger_apres_action() {
    clavier::garder_rangees_de({tbl_}, [this] { recharger(); }, clavier::Rangee::apres_action);
}

// Returns false, leaving the current row as it was, when the list does not hold the document.
bool OngletFactures::choisir_document(qint64 id) {
    for (int r = 0; r < tbl_->rowCount(); ++r) {
        const QTableWidgetItem* tete = tbl_->item(r, 0);
        if (tete == nullptr || tete->data(ROLE_ID).toLongLong() != id) continue;
        // The id sits in column 0 but column 1 becomes the current cell; the Rows flag stretches
        // the selection over the whole row.
        const QModelIndex ici = tbl_->model()->index(r, 1);
        tbl_->selectionModel()->setCurrentIndex(ici, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tbl_->scrollTo(ici);
        if (clavier::se_montre(tbl_)) tbl_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

// Up to three tries, each wider or more precise than the last: the list as it stands, then with
// the filters reset and the dates stretched to reach the document, then with the dates set to its
// day alone. Filters and dates changed on the way stay changed.
bool OngletFactures::montrer_document(qint64 id) {
    assurer_a_jour();
    if (choisir_document(id)) return true;
    const std::optional<std::string> date = moteur::vues_listes::date_emission(conn(), id);
    // No known date gives an invalid QDate, which leaves the date range alone and rules out the
    // third try.
    const QDate jour = date ? QDate::fromString(QString::fromStdString(*date), Qt::ISODate) : QDate();
    {
        // The two combo boxes stay silent while they are reset, so they cannot start reloads of
        // their own; the blockers end with this scope, before the explicit reload.
        const QSignalBlocker statut(filtre_statut_);
        const QSignalBlocker client(filtre_client_);
        filtre_statut_->setCurrentIndex(0);
        filtre_client_->setCurrentIndex(0);
        // The range only grows here. With 1 to 31 March shown and a document of 10 February, the
        // start moves to 10 February and the end stays at 31 March.
        if (jour.isValid() && jour < f_du_->date()) f_du_->setDate(jour);
        if (jour.isValid() && jour > f_au_->date()) f_au_->setDate(jour);
    }
    recharger();
    if (choisir_document(id)) return true;
    if (!jour.isValid()) return false;
    // More documents since than the list reads: its own day shows it.
    f_du_->setDate(jour);
    f_au_->setDate(jour);
    recharger();
    return choisir_document(id);
}

// Drafts and quotes open in the editor, other documents in the preview.
void OngletFactures::ligne_facture(int rangee) {
    const QTableWidgetItem* tete = tbl_->item(rangee, 0);
    if (tete == nullptr) return;
    const qint64 id = tete->data(ROLE_ID).toLongLong();
    // A draft is known by the status it was listed with, never by a shown text.
    const bool editeur = tete->data(ROLE_STATUT).toString() == QStringLiteral("brouillon") ||
                         tete->data(ROLE_TYPE).toString() == QStringLiteral("soumission");
    if (editeur) {
        demander(&OngletFactures::ouvrir_editeur, id);
    } else {
        demander(&OngletFactures::ouvrir_apercu, id);
    }
}

void OngletFactures::visualiser_sel() {
    if (const std::optional<Selection> sel = fid_sel()) demander(&OngletFactures::ouvrir_apercu, sel->id);
}

void OngletFactures::copier_sel() {
    const std::optional<Selection> sel = fid_sel();
    if (!sel) return;
    std::int64_t copie = 0;
    // The new id comes out through the captured reference, so the lambda must have run by the time
    // ecrire returns: the editor is asked for with that id.
    ecrire("copie_document", [&] { copie = factures::dupliquer(conn(), sel->id); });
    // The list shows the new draft even when no editor takes it yet.
    recharger_apres_action();
    demander(&OngletFactures::ouvrir_editeur, copie);
}

void OngletFactures::choisir_conversion() {
    Boite boite;
    boite.parent = this;
    boite.titre = tr("Convertir en facture");
    boite.texte = tr("Convertir cette soumission en brouillon de facture?");
    boite.boutons = {BoutonBoite::propre(tr("Convertir et garder la soumission"), QMessageBox::ActionRole),
                     BoutonBoite::propre(tr("Convertir et supprimer la soumission"), QMessageBox::ActionRole),
                     BoutonBoite::standard_(QMessageBox::Cancel)};
    // The answer is the button's position in the list above: 0 keeps the quote, 1 deletes it, and
    // any other value converts nothing.
    const int choix = demandes().boite(boite);
    if (choix == 0 || choix == 1) convertir_sel(choix == 1);
}

// Checks the selection and the type itself, so a caller need not do so first. `supprimer` tells
// the engine whether the quote goes once converted.
void OngletFactures::convertir_sel(bool supprimer) {
    const std::optional<Selection> sel = fid_sel();
    if (!sel) return;
    if (sel->type_doc != QStringLiteral("soumission")) {
        information(this, tr("Convertir"), tr("Seules les soumissions se convertissent en facture."));
        return;
    }
    std::int64_t facture = 0;
    try {
        // Only a validation refusal is turned into a message here, and it stops before the reload
        // and the editor; any other exception goes on to the caller.
        ecrire("conversion_soumission", [&] { facture = factures::convertir_soumission(conn(), sel->id, supprimer); });
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Convertir"), QString::fromStdString(e.what()));
        return;
    }
    recharger_apres_action();
    demander(&OngletFactures::ouvrir_editeur, facture);
}

// An issued invoice is corrected by a credit note: a draft with its lines,
// linked to it, opened for the user to adjust before issuing it.
void OngletFactures::note_credit_sel() {
    const std::optional<Selection> sel = fid_sel();
    if (!sel) return;
    std::int64_t note = 0;
    try {
        // Neither type nor status is tested beforehand: a refusal comes from the engine as a
        // validation error, and its text is shown as is.
        ecrire("note_credit_document", [&] { note = moteur::notes_credit::creer(conn(), sel->id); });
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Note de crédit"), QString::fromStdString(e.what()));
        return;
    }
    recharger_apres_action();
    demander(&OngletFactures::ouvrir_editeur, note);
}

void OngletFactures::supprimer_sel() {
    const std::optional<Selection> sel = fid_sel();
    if (!sel) return;
    // Settled before the question, so the user is never asked to confirm a deletion that the
    // listed status already rules out.
    if (sel->statut != QStringLiteral("brouillon") && sel->statut != QStringLiteral("soumission")) {
        // The refusal sentence is asked for with one of two statuses: "annulee" stays itself, and
        // whatever else gets here, such as "en_retard", counts as "emise".
        const std::string statut = sel->statut == QStringLiteral("annulee") ? "annulee" : "emise";
        information(this, tr("Supprimer"),
                    QString::fromStdString(factures::refus_suppression(sel->type_doc.toStdString(), statut)) +
                        tr(" (le 🗑 vit pour les brouillons et les soumissions)."));
        return;
    }
    const QString nom = sel->type_doc == QStringLiteral("soumission") ? tr("cette soumission") : tr("ce brouillon");
    if (question(this, tr("Supprimer"), tr("Supprimer %1? Ce geste est définitif.").arg(nom),
                 {tr("Supprimer"), tr("Annuler")}) != QMessageBox::Yes) {
        return;
    }
    try {
        // The engine can still refuse after the user has confirmed; the list is then left as it
        // is.
        ecrire("suppression_document", [&] { factures::supprimer_document(conn(), sel->id); });
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Supprimer"), QString::fromStdString(e.what()));
        return;
    }
    // Its neighbour is the current row: the next action needs no new choice.
    recharger_apres_action();
}

void OngletFactures::relancer_sel() {
    const std::optional<Selection> sel = fid_sel();
    if (!sel) return;
    // The status the row was listed with decides: a list loaded before the
    // due date passed is reloaded first.
    if (sel->statut != QStringLiteral("en_retard")) {
        information(this, tr("Relancer"), tr("La relance sert aux factures 🛑 en retard — celle-ci n'en est pas une."));
        return;
    }
    // The engine writes the subject and body from the document; this method only passes them on
    // with its id.
    const factures::Relance r = moteur::vues_listes::relance(conn(), sel->id);
    demander(&OngletFactures::courriel_relance, sel->id, QString::fromStdString(r.sujet),
             QString::fromStdString(r.corps));
}

}  // namespace app::onglets
