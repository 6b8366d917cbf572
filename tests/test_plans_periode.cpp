// The period reports read one year out of many: every query they run on the
// documents of a period must find them through the index by kind and issue
// date, never by reading the whole history. An invoice's credit notes are
// found through the link's index, whoever reads them. Checked on the plans of
// the very statements the engine runs, not on their time.

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace moteur;

namespace {

// The text of every statement the connection runs while `travail` does.
std::set<std::string> requetes_de(bd::Connexion& conn, const std::function<void()>& travail) {
    std::set<std::string> requetes;
    auto noter = [](unsigned, void* contexte, void* stmt, void*) -> int {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (sql) static_cast<std::set<std::string>*>(contexte)->insert(sql);
        return 0;
    };
    sqlite3_trace_v2(conn.brut(), SQLITE_TRACE_STMT, noter, &requetes);
    travail();
    sqlite3_trace_v2(conn.brut(), 0, nullptr, nullptr);
    return requetes;
}

// The lines of the query plan; parameters stay unbound, the plan does not
// depend on their values.
std::vector<std::string> plan(bd::Connexion& conn, const std::string& sql) {
    std::vector<std::string> lignes;
    sqlite3_stmt* stmt = nullptr;
    const std::string expliquee = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(conn.brut(), expliquee.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(conn.brut()) << " : " << sql;
        return lignes;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        lignes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    }
    sqlite3_finalize(stmt);
    return lignes;
}

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

// Every statement on the documents of a period searches them by kind and
// date, and reads no table of the history from end to end.
void verifier_plans(bd::Connexion& conn, const std::set<std::string>& requetes) {
    int periodiques = 0;
    for (const std::string& sql : requetes) {
        if (!contient(sql, "f.date_emission BETWEEN")) continue;
        ++periodiques;
        SCOPED_TRACE(sql);
        const std::vector<std::string> lignes = plan(conn, sql);
        bool par_index = false;
        for (const std::string& l : lignes) {
            par_index = par_index || contient(l, "idx_facture_type_date");
            for (const char* table : {"facture", "ligne_facture", "facture_taxe", "paiement"}) {
                EXPECT_FALSE(contient(l, std::string("SCAN TABLE ") + table + " ")) << l;
            }
        }
        EXPECT_TRUE(par_index) << (lignes.empty() ? std::string() : lignes.front());
    }
    EXPECT_GT(periodiques, 0);
}

class PlansPeriode : public test::EnvironnementTest {};

TEST_F(PlansPeriode, ClasseurEtPaquetCsvLisentLaPeriodeParTypeEtDate) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    c.commit();
    const std::vector<std::pair<const char*, std::function<void()>>> rapports{
        {"classeur", [&] { rapport_xlsx::generer(c, "2025-01-01", "2025-12-31", chemin("classeur")); }},
        {"paquet CSV", [&] { rapport::generer(c, "2025-01-01", "2025-12-31", chemin("paquet")); }},
    };
    for (const auto& [nom, generer] : rapports) {
        SCOPED_TRACE(nom);
        verifier_plans(c, requetes_de(c, generer));
    }
}

// Every statement that reads an invoice's credit notes finds them through
// the link's index: with no statistics, SQLite would otherwise walk every
// credit note, or every issued document, for each invoice.
TEST_F(PlansPeriode, LesNotesDeCreditDUneFactureSeLisentParLeLien) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // One payment not in whole cents sends the dashboard down its exact path,
    // which reads the credit notes by a query of its own.
    c.executer("INSERT INTO paiement (facture_id, date_paiement, montant) "
               "SELECT id, '2025-06-15', '0.005' FROM facture WHERE type_doc='facture' AND statut='emise' LIMIT 1");
    c.commit();
    const std::int64_t facture = c.valeur("SELECT MIN(id) FROM facture WHERE type_doc='facture' AND statut<>'brouillon'").entier();
    const std::set<std::string> requetes = requetes_de(c, [&] {
        notes_credit::credits(c, facture);
        factures::tableau_bord(c, std::string("2025-06-30"));
        vues_listes::FiltreDocuments filtre;
        filtre.periode = {"2025-01-01", "2025-12-31"};
        vues_listes::documents(c, filtre);
        rapport::generer(c, "2025-01-01", "2025-12-31", chemin("paquet"));
    });
    const std::string lien = notes_credit::condition_credits("");
    int lectures = 0;
    for (const std::string& sql : requetes) {
        if (!contient(sql, lien.substr(lien.find(" AND")))) continue;
        ++lectures;
        SCOPED_TRACE(sql);
        bool par_le_lien = false;
        for (const std::string& l : plan(c, sql)) {
            if (!contient(l, "AS n ")) continue;
            EXPECT_TRUE(contient(l, "USING INDEX idx_facture_liee ")) << l;
            par_le_lien = true;
        }
        EXPECT_TRUE(par_le_lien);
    }
    // At least the invoice's own, the dashboard's two, the list's and the
    // package's.
    EXPECT_GE(lectures, 5);
}

}  // namespace
