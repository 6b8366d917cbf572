#include "moteur/documents/notes_credit.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/factures.h"

namespace moteur::notes_credit {

std::int64_t creer(bd::Connexion& conn, std::int64_t facture_id) {
    const auto source = conn.premiere("SELECT type_doc, statut FROM facture WHERE id=?", {facture_id});
    if (!source) throw ErreurValidation("Facture inconnue");
    const std::string statut = (*source)["statut"].texte();
    if ((*source)["type_doc"].texte() != "facture" || (statut != "emise" && statut != "payee"))
        throw ErreurValidation("Une note de crédit se fait contre une facture émise.");
    bd::PointSauvegarde sp(conn, "note_credit");
    const std::int64_t note = factures::dupliquer(conn, facture_id, std::string("note_credit"));
    conn.executer("UPDATE facture SET facture_liee_id=? WHERE id=?", {facture_id, note});
    sp.valider();
    return note;
}

}  // namespace moteur::notes_credit
