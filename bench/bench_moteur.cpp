// The engine's interactive steps at one scale, each against its floor where
// one exists: the smallest hand-written SQL giving the same figures. Rows as
// described in mesure.h.

#include "generateur.h"
#include "mesure.h"

#include "moteur/documents/a_faire.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace factures = moteur::factures;
using moteur::Decimal;

namespace {

// Amounts in whole cents, as a hand-written query would add them.
#define CENTS(x) "CAST(ROUND((" x ") * 100) AS INTEGER)"
// The issued credit notes of invoice f: what it owes is net of them.
#define CREDITS_DE_F "n.facture_liee_id = f.id AND +n.type_doc = 'note_credit' AND +n.statut IN ('emise','payee')"

// Each total is rounded to whole cents before the sum, so SQLite adds integers: an invoice of
// 100.00 and a credit note of 20.00 give 10000 - 2000 = 8000. The end date is excluded. The unary
// + on statut keeps SQLite from choosing an index on that column.
constexpr char PLANCHER_ANNEE[] =
    "SELECT SUM(CASE type_doc WHEN 'note_credit' THEN -" CENTS("total") " ELSE " CENTS("total") " END) "
    "FROM facture WHERE type_doc IN ('facture','note_credit') AND date_emission >= ? AND date_emission < ? "
    "AND +statut IN ('emise','payee')";
// The inner query gives one balance per issued invoice, and the outer one adds them up. Both
// parameters take the same day, and an invoice due on that very day is not yet late. COALESCE is
// needed because SUM over no payment is NULL, which would make the whole balance NULL and drop it
// from the sums.
constexpr char PLANCHER_OUVERTES[] =
    "SELECT SUM(solde), SUM(CASE WHEN date_echeance < ? THEN solde END), "
    "COUNT(CASE WHEN date_echeance < ? THEN 1 END) FROM (SELECT f.date_echeance, " CENTS("f.total") " - "
    "COALESCE((SELECT SUM(" CENTS("p.montant") ") FROM paiement p WHERE p.facture_id = f.id), 0) - "
    "COALESCE((SELECT SUM(" CENTS("n.total") ") FROM facture n WHERE " CREDITS_DE_F "), 0) AS solde "
    "FROM facture f WHERE f.type_doc = 'facture' AND f.statut = 'emise')";
constexpr char PLANCHER_DEPENSES[] =
    "SELECT SUM(" CENTS("montant_total") ") FROM depense WHERE date_depense >= ? AND date_depense < ?";
// The same subtraction for a single invoice: 100.00 billed, 30.00 paid and 20.00 credited leave
// 10000 - 3000 - 2000 = 5000 cents.
constexpr char PLANCHER_SOLDE[] =
    "SELECT " CENTS("f.total") " - COALESCE((SELECT SUM(" CENTS("p.montant") ") FROM paiement p "
    "WHERE p.facture_id = f.id), 0) - COALESCE((SELECT SUM(" CENTS("n.total") ") FROM facture n "
    "WHERE " CREDITS_DE_F "), 0) FROM facture f WHERE f.id = ?";

// `nombre` document ids matching `condition`, spread over the whole history:
// the oldest pages count as much as the newest.
std::vector<std::int64_t> documents_repartis(bd::Connexion& conn, const std::string& condition, int nombre) {
    std::vector<std::int64_t> ids;
    conn.pour_chaque("SELECT id FROM facture WHERE " + condition + " ORDER BY id", {},
                     [&](const bd::Ligne& l) { ids.push_back(l[0].entier()); });
    // An empty list must stop here: the indexing below and the modulo in Tour both need at least
    // one id.
    if (ids.empty()) throw std::runtime_error("aucun document : " + condition);
    std::vector<std::int64_t> choisis;
    // Multiplying before dividing spreads the picks: with 200 ids and 50 wanted, the indexes are
    // 0, 4, 8 up to 196. With fewer ids than wanted, some are picked more than once.
    for (int i = 0; i < nombre; ++i) choisis.push_back(ids[ids.size() * static_cast<std::size_t>(i) / nombre]);
    return choisis;
}

// Cycles through a list of ids, one per run.
class Tour {
public:
    explicit Tour(std::vector<std::int64_t> ids) : ids_(std::move(ids)) {}
    // The count only grows and the modulo brings it back to the first id after the last. The list
    // must not be empty.
    std::int64_t suivant() { return ids_[n_++ % ids_.size()]; }

private:
    std::vector<std::int64_t> ids_;
    std::size_t n_ = 0;
};

void mesurer_ouverture(const fs::path& base) {
    banc::rapporter_interactif("ouvrir_et_migrer (base à jour)", banc::mediane_ms([&] {
        // The connection is local to the run, so its closing is timed with its opening.
        bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(base);
    }));
}

void mesurer_tableau_bord(bd::Connexion& conn) {
    const std::string jour = banc::AUJOURDHUI;
    // The first of January of this year and of the next, the half-open range that the yearly
    // floors expect: a day in 2025 gives 2025-01-01 and 2026-01-01.
    const bd::Parametres annee{jour.substr(0, 4) + "-01-01", std::to_string(std::stoi(jour.substr(0, 4)) + 1) + "-01-01"};
    const banc::Paire p = banc::mediane_paire({[&] { factures::tableau_bord(conn); }}, {[&] {
                                                  conn.valeur(PLANCHER_ANNEE, annee);
                                                  conn.premiere(PLANCHER_OUVERTES, {jour, jour});
                                                  conn.valeur(PLANCHER_DEPENSES, annee);
                                              }});
    banc::rapporter_contre_plancher("tableau_bord", p, "interactif,plancher=2");
}

void mesurer_resume(bd::Connexion& conn) {
    banc::rapporter_interactif("a_faire::resume", banc::mediane_ms([&] { moteur::a_faire::resume(conn); }));
}

void mesurer_solde(bd::Connexion& conn) {
    Tour tour(documents_repartis(conn, "type_doc='facture' AND statut IN ('emise','payee')", 50));
    std::int64_t id = 0;
    // The preparation step picks the next invoice into id, which both sides read through the
    // capture; the floor has no preparation of its own.
    const banc::Paire p = banc::mediane_paire({[&] { factures::solde(conn, id); }, [&] { id = tour.suivant(); }},
                                              {[&] { conn.valeur(PLANCHER_SOLDE, {id}); }});
    banc::rapporter_contre_plancher("solde", p, "interactif,plancher=2");
}

void mesurer_finaliser(bd::Connexion& conn) {
    std::int64_t brouillon = 0;
    auto preparer = [&] {
        // A new draft for each run, since a draft can be finalised only once. Client 2 and
        // articles 1 to 10 must exist in the base.
        brouillon = factures::creer_brouillon(conn, 2);
        for (int i = 1; i <= 10; ++i) {
            factures::ajouter_ligne(conn, brouillon, std::nullopt, Decimal(i), Decimal(), "taxable", i);
        }
        // Committed during the preparation, so that the draft's own writes are not left pending
        // when finaliser runs.
        conn.commit();
    };
    banc::rapporter_interactif("finaliser (10 lignes)",
                               banc::mediane_ms([&] { factures::finaliser(conn, brouillon); }, preparer));
}

void mesurer_marquer_payee(bd::Connexion& conn) {
    // Each run settles another invoice, provided the base holds at least this many issued ones;
    // with fewer, an invoice already settled would come back.
    Tour tour(documents_repartis(conn, "type_doc='facture' AND statut='emise'", banc::REPETITIONS + 2));
    banc::rapporter_interactif("marquer_payee (solde entier, avec commit)", banc::mediane_ms([&] {
        factures::marquer_payee(conn, tour.suivant(), std::nullopt, std::string("Interac"));
        conn.commit();
    }));
}

}  // namespace

int main(int argc, char** argv) {
    return banc::executer(argc, argv, "zelo_bench_moteur", [](const banc::Contexte& ctx) {
        // The last two measures write to the base, hence a copy. They also come after the reading
        // ones, whose figures they would change.
        const fs::path base = banc::copie_de_travail(ctx, "moteur.db");
        mesurer_ouverture(base);
        bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base);
        mesurer_tableau_bord(conn);
        mesurer_resume(conn);
        mesurer_solde(conn);
        mesurer_finaliser(conn);
        mesurer_marquer_payee(conn);
    });
}
