// What an import of clients writes and what it holds while it runs: every
// client gets its province and the rows of the company's taxes that do not
// apply where it is; a long file costs each row its own writes only, SQLite
// keeping nothing more per row and preparing no statement again for it.

#include "support/environnement.h"

#include "moteur/documents/taxes.h"
#include "moteur/echange/echange.h"
#include "moteur/stockage/sqlite.h"

#include <algorithm>
#include <map>

using namespace moteur;
using Lignes = std::vector<std::vector<std::string>>;

namespace {

// SQLite counts the memory it holds only when told so before it starts:
// it is started again, counting, before the test's connection opens.
struct MemoireComptee {
    MemoireComptee() {
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
        sqlite3_initialize();
    }
};

class ImportClients : public test::EnvironnementTest {
protected:
    ImportClients() {
        conn.executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', 'inscrit')");
        std::int64_t ordre = 0;
        for (const char* code : {"TPS", "TVQ", "TVH"}) taxes::creer_taxe(conn, code, code, ++ordre);
        conn.commit();
    }

    // The client's province and its rows, each "code (genre) : reason", in
    // the order written.
    std::pair<std::string, std::vector<std::string>> situation(const std::string& nom) {
        const auto client = conn.premiere("SELECT id, province FROM client WHERE nom=?", {nom});
        if (!client) return {"(absent)", {}};
        std::vector<std::string> rangees;
        conn.pour_chaque("SELECT code_taxe, genre, motif FROM exemption_taxe WHERE portee='client' AND cible_id=? "
                         "ORDER BY id",
                         {(*client)[0]}, [&](const bd::Ligne& l) {
                             rangees.push_back(l[0].texte() + " (" + l[1].texte() + ") : " + l[2].texte());
                         });
        return {(*client)[1].texte(), rangees};
    }

    const MemoireComptee memoire_comptee;
    bd::Connexion conn = nouvelle_base();
};

// `n` clients of Ontario, each with its e-mail: every one gets two rows.
Lignes clients_de_l_ontario(int n) {
    Lignes lignes;
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        lignes.push_back({"Client " + s, s + " King Street", "Cornwall", "ON", "client" + s + "@exemple.ca"});
    }
    return lignes;
}

const std::vector<std::string> ENTETES_ONTARIO{"Nom", "Adresse", "Ville", "Province", "Courriel"};

// What SQLite holds beyond its page cache (whose size the connection
// bounds): the journals of open savepoints, the prepared statements.
std::int64_t memoire_hors_cache(bd::Connexion& conn) {
    int cache = 0, pointe = 0;
    sqlite3_db_status(conn.brut(), SQLITE_DBSTATUS_CACHE_USED, &cache, &pointe, 0);
    return sqlite3_memory_used() - cache;
}

}  // namespace

// Each client is where its address says, else where the company is; the
// taxes that do not apply there get their rows with where it is as reason.
TEST_F(ImportClients, ChaqueClientARangeesDeSaProvince) {
    const auto r = echange::importer_clients(conn, {"Nom", "Adresse", "Ville", "Province", "Code postal"},
                                             {{"Boucher", "12 rue du Pont", "Lévis", "QC", "g6v4z3"},
                                              {"Smith", "88 King Street", "Cornwall", "Ontario", ""},
                                              {"Lavoie", "300 8e Avenue", "Calgary", "", "T2P 1J9"},
                                              {"Doe", "1 Main Street, Boston", "", "USA", ""},
                                              {"Paquet", "5 rang Nord"}});
    EXPECT_EQ(r.importes, 5);
    using Situation = std::pair<std::string, std::vector<std::string>>;
    const std::map<std::string, Situation> attendus{
        {"Boucher", {"QC", {"TVH (non_applicable) : Client au Québec"}}},
        {"Smith", {"ON", {"TPS (non_applicable) : Client en Ontario", "TVQ (non_applicable) : Client en Ontario"}}},
        {"Lavoie",
         {"AB", {"TVQ (non_applicable) : Client en Alberta", "TVH (non_applicable) : Client en Alberta"}}},
        {"Doe",
         {"HC",
          {"TPS (non_applicable) : Client hors du Canada", "TVQ (non_applicable) : Client hors du Canada",
           "TVH (non_applicable) : Client hors du Canada"}}},
        // Nothing tells: no province is assumed, the report lists it.
        {"Paquet", {"", {}}},
    };
    for (const auto& [nom, attendu] : attendus) EXPECT_EQ(situation(nom), attendu) << nom;
    EXPECT_EQ(r.sans_province, std::vector<std::string>{"Paquet"});

    // A company of Ontario: a client whose address names no province is
    // there only when the user says so.
    conn.executer("UPDATE emetteur SET adresse='88 King Street, Cornwall ON K6H 1A1'");
    const auto seul = echange::importer_clients(conn, {"Nom", "Adresse"}, {{"Tremblay", "9 rue Principale"}});
    EXPECT_EQ(seul.sans_province, std::vector<std::string>{"Tremblay"});
    EXPECT_EQ(situation("Tremblay"), Situation("", {}));
    const auto choisi =
        echange::importer_clients(conn, {"Nom", "Adresse"}, {{"Gagnon", "9 rue Principale"}}, {}, true, {}, "ON");
    EXPECT_TRUE(choisi.sans_province.empty());
    EXPECT_EQ(situation("Gagnon"),
              Situation("ON", {"TPS (non_applicable) : Client en Ontario", "TVQ (non_applicable) : Client en Ontario"}));
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM exemption_taxe").entier(), 10);
}

// The province column says where the client is in any form a spreadsheet
// holds it; a country column, or a country ending the address, is outside
// Canada; a cell that names nothing leaves the address to tell.
TEST_F(ImportClients, LaColonneProvinceEtLePaysDisentOuEstLeClient) {
    const std::vector<std::string> entetes{"Nom", "Adresse", "Ville", "Province/État", "Code postal", "Pays"};
    struct Cas {
        std::vector<std::string> ligne;
        std::string province;  // empty: to choose
    };
    const Cas cas[] = {
        {{"A", "1 rue X", "Lévis", "qc", "", ""}, "QC"},
        {{"B", "1 rue X", "Ottawa", "Ont.", "", ""}, "ON"},
        {{"C", "1 rue X", "Halifax", "Nova Scotia", "", ""}, "NS"},
        {{"D", "1 rue X", "Moncton", "N.-B.", "", ""}, "NB"},
        {{"E", "1 Main St", "Boston", "MA", "02108", ""}, "HC"},
        {{"F", "1 Main St", "Albany", "New York", "", "USA"}, "HC"},
        {{"G", "8 rue de Rivoli", "Paris", "", "75001", "France"}, "HC"},
        {{"H", "1 rue X", "Lévis", "", "", "Canada"}, ""},
        {{"I", "1 rue X", "Lévis", "Hors du Canada", "", ""}, "HC"},
        {{"J", "1 rue X, Lévis QC", "", "?", "", ""}, "QC"},
        {{"K", "1 rue X", "", "", "K6H 1A1", ""}, "ON"},
    };
    std::vector<std::vector<std::string>> lignes;
    for (const Cas& c : cas) lignes.push_back(c.ligne);
    const auto lues = echange::provinces_lues(entetes, lignes);
    const auto r = echange::importer_clients(conn, entetes, lignes);
    ASSERT_EQ(lues.size(), std::size(cas));
    for (std::size_t i = 0; i < std::size(cas); ++i) {
        const std::string& nom = cas[i].ligne[0];
        EXPECT_EQ(situation(nom).first, cas[i].province) << nom;
        EXPECT_EQ(lues[i].nom, nom);
        EXPECT_EQ(lues[i].province.value_or(""), cas[i].province) << nom;
    }
    EXPECT_EQ(r.sans_province, std::vector<std::string>{"H"});
    EXPECT_EQ(conn.valeur("SELECT adresse FROM client WHERE nom='G'").texte(), "8 rue de Rivoli, Paris 75001, France");
}

// A stopped import leaves neither its clients nor their rows nor their
// e-mails, and no transaction open.
TEST_F(ImportClients, UnImportArreteNeLaisseAucuneRangee) {
    const auto arret = [](std::uint64_t fait, std::uint64_t) { return fait < 30; };
    EXPECT_THROW(echange::importer_clients(conn, ENTETES_ONTARIO, clients_de_l_ontario(50), {}, true, arret),
                 TravailAnnule);
    EXPECT_FALSE(conn.transaction_ouverte());
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client WHERE systeme IS NULL").entier(), 0);
    for (const char* table : {"exemption_taxe", "client_courriel"}) {
        EXPECT_EQ(conn.valeur(std::string("SELECT COUNT(*) FROM ") + table).entier(), 0) << table;
    }
}

// While the rows go in, what SQLite holds beyond its bounded page cache
// stays what it held after the first rows: no journal of a savepoint per
// row, no statement per row kept. A row that kept a single page would add
// megabytes over these rows.
TEST_F(ImportClients, UnLongImportNeGardeRienParLigne) {
    constexpr std::uint64_t LIGNES = 3000, DEBUT = 100;
    std::int64_t au_debut = 0, pointe = 0;
    const auto suivre = [&](std::uint64_t fait, std::uint64_t) {
        const std::int64_t m = memoire_hors_cache(conn);
        if (fait == DEBUT) au_debut = m;
        if (fait >= DEBUT) pointe = std::max(pointe, m);
        return true;
    };
    const auto r = echange::importer_clients(conn, ENTETES_ONTARIO, clients_de_l_ontario(LIGNES), {}, false, suivre);
    ASSERT_EQ(r.importes, static_cast<std::int64_t>(LIGNES));
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM exemption_taxe").entier(), 2 * static_cast<std::int64_t>(LIGNES));
    EXPECT_LT(pointe - au_debut, 64 * 1024) << "au début : " << au_debut << " octets, au plus : " << pointe;
}

// Every statement the import runs is prepared once for the whole file: as
// many statements are prepared for 200 rows as for 20.
TEST_F(ImportClients, ChaqueInstructionEstPrepareeUneFois) {
    static int preparees = 0;
    const auto compter = [&](int lignes, int premier) {
        Lignes l = clients_de_l_ontario(premier + lignes);
        l.erase(l.begin(), l.begin() + premier);
        preparees = 0;
        // A statement's first run is the one its steps counter finds at zero.
        sqlite3_trace_v2(
            conn.brut(), SQLITE_TRACE_STMT,
            [](unsigned, void*, void* p, void*) {
                if (sqlite3_stmt_status(static_cast<sqlite3_stmt*>(p), SQLITE_STMTSTATUS_VM_STEP, 0) == 0) ++preparees;
                return 0;
            },
            nullptr);
        const auto r = echange::importer_clients(conn, ENTETES_ONTARIO, l);
        sqlite3_trace_v2(conn.brut(), 0, nullptr, nullptr);
        EXPECT_EQ(r.importes, lignes);
        conn.commit();
        return preparees;
    };
    const int pour_20 = compter(20, 0);
    EXPECT_GT(pour_20, 0);
    EXPECT_EQ(compter(200, 20), pour_20);
}
