#include "moteur/documents/notes_credit.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/factures.h"

namespace moteur::notes_credit {

namespace {

Reference reference_de(const bd::Ligne& l) {
    return {l["id"].entier(), l["numero"].texte(), l["date_emission"].texte(), l["total"].decimal()};
}

// The credited invoice's row with the credit note's client beside it.
std::optional<bd::Ligne> lien(bd::Connexion& conn, std::int64_t note_id) {
    return conn.premiere(
        "SELECT f.id, f.numero, f.date_emission, f.total, f.statut, f.client_id, n.client_id AS client_note "
        "FROM facture n JOIN facture f ON f.id = n.facture_liee_id "
        "WHERE n.id=? AND n.type_doc='note_credit' AND f.type_doc='facture' AND f.statut IN ('emise','payee')",
        {note_id});
}

// What an invoice's issued credit notes already take off its subtotal.
Decimal sous_total_credite(bd::Connexion& conn, std::int64_t facture_id) {
    static const std::string sql = "SELECT n.sous_total FROM facture n WHERE " + condition_credits("?");
    Decimal total;
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) { total += l[0].decimal(); });
    return total;
}

std::string phrase_entierement_creditee(const std::string& numero) {
    return "La facture " + numero + " est déjà entièrement créditée";
}

// Nothing is credited beyond what was billed: compared before taxes, since
// each credit note rounds its own taxes and two halves may then add up to a
// cent more than the invoice's. `credit` is the credit note's subtotal; none
// before its draft exists, when only an invoice with nothing left is refused.
void verifier_reste(bd::Connexion& conn, std::int64_t facture_id, const std::optional<Decimal>& credit) {
    const bd::Ligne f = *conn.premiere("SELECT numero, sous_total FROM facture WHERE id=?", {facture_id});
    // An invoice without a frozen subtotal gives nothing to compare with: the
    // credit is then taken on the user's word rather than refused for nothing.
    if (f["sous_total"].est_nul()) return;
    const std::string numero = f["numero"].texte();
    const Decimal reste = f["sous_total"].decimal() - sous_total_credite(conn, facture_id);
    if (!credit) {
        if (reste <= Decimal()) throw ErreurValidation(phrase_entierement_creditee(numero) + ".");
        return;
    }
    if (*credit <= reste) return;
    if (reste <= Decimal())
        throw ErreurValidation(phrase_entierement_creditee(numero) +
                               " : supprimez ce brouillon de note de crédit plutôt que de l'émettre.");
    throw ErreurValidation("La facture " + numero + " n'a plus que " +
                           reste.quantize(-2, Arrondi::DemiEloigne).texte_fixe() +
                           " $ (avant taxes) à créditer : réduisez cette note de crédit avant de l'émettre.");
}

}  // namespace

std::int64_t creer(bd::Connexion& conn, std::int64_t facture_id) {
    const auto source = conn.premiere("SELECT type_doc, statut FROM facture WHERE id=?", {facture_id});
    if (!source) throw ErreurValidation("Facture inconnue");
    const std::string statut = (*source)["statut"].texte();
    if ((*source)["type_doc"].texte() != "facture" || (statut != "emise" && statut != "payee"))
        throw ErreurValidation("Une note de crédit se fait contre une facture émise.");
    verifier_reste(conn, facture_id, std::nullopt);
    bd::PointSauvegarde sp(conn, "note_credit");
    const std::int64_t note = factures::dupliquer(conn, facture_id, std::string("note_credit"));
    conn.executer("UPDATE facture SET facture_liee_id=? WHERE id=?", {facture_id, note});
    sp.valider();
    return note;
}

std::optional<Reference> facture_creditee(bd::Connexion& conn, std::int64_t note_id) {
    const std::optional<bd::Ligne> l = lien(conn, note_id);
    if (!l) return std::nullopt;
    return reference_de(*l);
}

std::string date_des_taxes(bd::Connexion& conn, std::int64_t document_id, const std::string& date) {
    const std::optional<bd::Ligne> l = lien(conn, document_id);
    return l ? (*l)["date_emission"].texte() : date;
}

std::string condition_credits(std::string_view facture) {
    // Issued credit notes never take a payment, so they stay `emise`; a paid
    // one would count all the same. The unary `+` keeps SQLite on the link's
    // index; without statistics it would walk every credit note through the
    // type's or the status's index instead.
    return "n.facture_liee_id = " + std::string(facture) + " AND +n.type_doc = 'note_credit' "
           "AND +n.statut IN ('emise','payee')";
}

Decimal montant_montre(std::string_view type_doc, const Decimal& montant) {
    return type_doc == "note_credit" && !montant.est_zero() ? -montant : montant;
}

std::string statut_montre() {
    return "CASE WHEN f.statut = 'payee' AND f.type_doc = 'facture' "
           "AND NOT EXISTS (SELECT 1 FROM paiement p WHERE p.facture_id = f.id) "
           "AND EXISTS (SELECT 1 FROM facture n WHERE " + condition_credits("f.id") + ") "
           "THEN 'creditee' ELSE f.statut END";
}

std::vector<Reference> credits(bd::Connexion& conn, std::int64_t facture_id) {
    static const std::string sql = "SELECT n.id, n.numero, n.date_emission, n.total FROM facture n WHERE " +
                                   condition_credits("?") + " ORDER BY n.date_emission, n.id";
    std::vector<Reference> r;
    conn.pour_chaque(sql, {facture_id}, [&](const bd::Ligne& l) { r.push_back(reference_de(l)); });
    return r;
}

void verifier_avant_emission(bd::Connexion& conn, std::int64_t note_id, const Decimal& sous_total) {
    const std::optional<bd::Ligne> l = lien(conn, note_id);
    if (!l) return;
    if ((*l)["client_id"].entier() != (*l)["client_note"].entier())
        throw ErreurValidation("Cette note de crédit crédite la facture " + (*l)["numero"].texte() +
                               ", d'un autre client : remettez-la au nom du client de la facture avant de l'émettre.");
    verifier_reste(conn, (*l)["id"].entier(), sous_total);
}

void regler(bd::Connexion& conn, std::int64_t note_id) {
    const std::optional<bd::Ligne> l = lien(conn, note_id);
    if (!l || (*l)["statut"].texte() != "emise") return;
    const std::int64_t facture = (*l)["id"].entier();
    // Settled, not paid: no payment row, so no report counts the credit as
    // money received. An invoice already paid stays so; what the credit
    // takes off it is then owed back to the client (a negative balance).
    if (factures::solde(conn, facture) <= Decimal())
        conn.executer("UPDATE facture SET statut='payee' WHERE id=?", {facture});
}

}  // namespace moteur::notes_credit
