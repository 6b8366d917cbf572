// The dashboard's figures and the reminder's text, apart from the document
// life cycle they read.

#include "moteur/documents/factures.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/notes_credit.h"

#include <algorithm>
#include <map>

namespace moteur::factures {

namespace {

std::string date_ou_aujourdhui(const std::optional<std::string>& date) {
    return date && !date->empty() ? *date : horloge::aujourdhui_iso();
}

// Bounds [debut, fin) of the texts that begin with `prefixe`: a range the
// date indexes can serve, where LIKE 'prefixe%' would scan the table.
bd::Parametres bornes_prefixe(const std::string& prefixe) { return {prefixe, prefixe + "\xff"}; }

// The dashboard's sums are done by SQLite in whole cents, which is exact
// while every amount read holds at most two decimals and stays far from the
// integer limits; the same query counts the amounts that do not, and then
// the rows are added here one by one.
std::string cents(const std::string& x) { return "CAST(ROUND((" + x + ") * 100) AS INTEGER)"; }
// Not a number, too large, or not the double nearest to a two-decimal
// amount: for such an amount the cents divided by 100 give it back exactly.
std::string inexact(const std::string& x) {
    return "(typeof(" + x + ") NOT IN ('integer','real','null') OR ABS(" + x + ") >= 1e11 OR ROUND(" + x +
           " * 100) / 100 <> " + x + ")";
}
Decimal depuis_cents(const bd::Valeur& v) {
    return v.est_nul() ? Decimal() : (Decimal(v.entier()) / Decimal(100)).quantize(-2);
}

const std::string DOCUMENTS_ANNEE =
    "FROM facture WHERE type_doc IN ('facture','note_credit') AND date_emission >= ? AND date_emission < ? "
    "AND +statut IN ('emise','payee')";

Decimal facture_annee(bd::Connexion& conn, const std::string& annee) {
    static const std::string somme = "SELECT SUM(CASE type_doc WHEN 'note_credit' THEN -" + cents("total") +
                                     " ELSE " + cents("total") + " END), SUM(" + inexact("total") + ") " +
                                     DOCUMENTS_ANNEE;
    const auto r = conn.premiere(somme, bornes_prefixe(annee));
    if ((*r)[1].entier() == 0) return depuis_cents((*r)[0]);
    Decimal total;
    conn.pour_chaque("SELECT type_doc, total " + DOCUMENTS_ANNEE, bornes_prefixe(annee), [&](const bd::Ligne& l) {
        const Decimal montant = l["total"].decimal();
        total += l["type_doc"].texte() == "note_credit" ? -montant : montant;
    });
    return total;
}

// The issued credit notes that credit the open invoice f.
const std::string CREDITS_OUVERTE = "FROM facture n WHERE " + notes_credit::condition_credits("f.id");

// What is still owed on the issued invoices, and on those past due.
void ouvertes(bd::Connexion& conn, const std::string& jour, TableauBord& tb) {
    // Per invoice, one look at its payments and one at its credit notes; each
    // sum is null when one of its amounts is not exact in cents. "LIMIT -1"
    // keeps SQLite from flattening it into the sums below, which would look
    // again for each use of the balance.
    static const std::string par_facture =
        "SELECT echeance, " + cents("COALESCE(total, 0)") + " - paye - credite AS solde, " + inexact("total") +
        " + (paye IS NULL) + (credite IS NULL) AS inexacts FROM (SELECT f.date_echeance AS echeance, f.total AS total, "
        "(SELECT CASE WHEN SUM(" + inexact("p.montant") + ") THEN NULL ELSE COALESCE(SUM(" + cents("p.montant") +
        "), 0) END FROM paiement p WHERE p.facture_id = f.id) AS paye, "
        "(SELECT CASE WHEN SUM(" + inexact("n.total") + ") THEN NULL ELSE COALESCE(SUM(" + cents("n.total") +
        "), 0) END " + CREDITS_OUVERTE + ") AS credite "
        "FROM facture f WHERE f.statut='emise' AND f.type_doc='facture' LIMIT -1)";
    // An invoice paid or credited beyond its total owes nothing: what is owed
    // back to its client never nets what other invoices still owe, and one
    // that owes nothing is never counted late.
    static const std::string sommes =
        "SELECT SUM(MAX(solde, 0)), SUM(CASE WHEN echeance <> '' AND echeance < ? THEN MAX(solde, 0) END), "
        "COUNT(CASE WHEN echeance <> '' AND echeance < ? AND solde > 0 THEN 1 END), SUM(inexacts) FROM (" +
        par_facture + ")";
    const auto r = conn.premiere(sommes, {jour, jour});
    if ((*r)[3].entier() == 0) {
        tb.a_recevoir = depuis_cents((*r)[0]);
        tb.en_retard = depuis_cents((*r)[1]);
        tb.nb_retard = (*r)[2].entier();
        return;
    }
    // One row per payment (or one without), grouped here so that each balance
    // is exact.
    struct Ouverte {
        std::string echeance;
        Decimal solde;
    };
    std::map<std::int64_t, Ouverte> soldes;
    conn.pour_chaque(
        "SELECT f.id, f.date_echeance, f.total, p.montant FROM facture f "
        "LEFT JOIN paiement p ON p.facture_id = f.id WHERE f.statut='emise' AND f.type_doc='facture'",
        {}, [&](const bd::Ligne& l) {
            auto [it, nouvelle] = soldes.try_emplace(l["id"].entier());
            if (nouvelle) it->second = {l["date_echeance"].texte(), l["total"].decimal()};
            it->second.solde -= l["montant"].decimal();
        });
    conn.pour_chaque("SELECT f.id, n.total FROM facture f JOIN facture n ON " + notes_credit::condition_credits("f.id") +
                         " WHERE f.statut='emise' AND f.type_doc='facture'",
                     {}, [&](const bd::Ligne& l) { soldes[l[0].entier()].solde -= l[1].decimal(); });
    for (const auto& [id, facture] : soldes) {
        const Decimal du = std::max(facture.solde, Decimal());
        tb.a_recevoir += du;
        if (du > Decimal() && !facture.echeance.empty() && facture.echeance < jour) {
            tb.en_retard += du;
            ++tb.nb_retard;
        }
    }
}

Decimal depenses_annee(bd::Connexion& conn, const std::string& annee) {
    static const std::string somme = "SELECT SUM(" + cents("montant_total") + "), SUM(" + inexact("montant_total") +
                                     ") FROM depense WHERE date_depense >= ? AND date_depense < ?";
    const auto r = conn.premiere(somme, bornes_prefixe(annee));
    if ((*r)[1].entier() == 0) return depuis_cents((*r)[0]);
    Decimal total;
    conn.pour_chaque("SELECT montant_total FROM depense WHERE date_depense >= ? AND date_depense < ?",
                     bornes_prefixe(annee), [&](const bd::Ligne& l) { total += l[0].decimal(); });
    return total;
}

}  // namespace

TableauBord tableau_bord(bd::Connexion& conn, const std::optional<std::string>& aujourd_hui) {
    const std::string jour = date_ou_aujourdhui(aujourd_hui);
    TableauBord tb;
    tb.annee = jour.substr(0, 4);
    tb.facture_annee = facture_annee(conn, tb.annee);
    ouvertes(conn, jour, tb);
    tb.depenses_annee = depenses_annee(conn, tb.annee);
    return tb;
}

Relance corps_relance(const std::string& numero, const std::string& solde,
                      const std::optional<std::string>& date_echeance, const std::string& entreprise) {
    const std::string echue = date_echeance && !date_echeance->empty() ? ", échue le " + *date_echeance : "";
    return {"Rappel amical — facture " + numero,
            "Bonjour,\n\n"
            "Petit rappel amical concernant la facture " +
                numero + echue + ", dont le solde est de " + solde +
                ".\n\n"
                "Si le paiement a déjà été fait, merci — vous pouvez ignorer ce message. Sinon, n'hésitez pas à "
                "nous écrire pour toute question.\n\n"
                "Merci beaucoup,\n" +
                entreprise};
}

}  // namespace moteur::factures
