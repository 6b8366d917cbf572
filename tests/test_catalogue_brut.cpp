// A base's catalogue read from its file's pages, plain or under the vault's
// cipher, is the one SQLite reads. A view or a virtual table that SQLite
// would run as it loads a schema (named like its statistics tables) is
// refused before any statement, whatever path opens the file, a journal or a
// write-ahead log played back first; pages that do not hold together are
// said damaged, never a crash or a hang.

#include "support/environnement.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/catalogue_brut.h"
#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/sqlite.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const std::string CLE(64, 'c');

// Ends the process when a read lasts: a view run by mistake never ends.
class ChienDeGarde {
public:
    ChienDeGarde()
        : fil_([this] {
              std::unique_lock verrou(m_);
              if (!cv_.wait_for(verrou, std::chrono::seconds(60), [this] { return fini_; })) {
                  std::cerr << "Lecture bloquée : une vue du fichier s'exécute." << std::endl;
                  std::abort();
              }
          }) {}
    ~ChienDeGarde() {
        {
            std::lock_guard verrou(m_);
            fini_ = true;
        }
        cv_.notify_all();
        fil_.join();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool fini_ = false;
    std::thread fil_;
};

// What SQLite itself lists, in the order the rows lie.
std::vector<catalogue_brut::Fiche> selon_sqlite(bd::Connexion& c) {
    std::vector<catalogue_brut::Fiche> r;
    for (const auto& l : c.executer("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")) {
        r.push_back({l[0].texte(), l[1].texte(), l[2].texte(), l[3].texte()});
    }
    return r;
}

// A catalogue row written by hand, as an SQLite tool can.
std::string inserer(const std::string& type, const std::string& nom, const std::string& sql) {
    std::string echappe;
    for (const char c : sql) echappe += c == '\'' ? std::string("''") : std::string(1, c);
    return "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('" + type + "', '" + nom + "', '" + nom +
           "', 0, '" + echappe + "'); PRAGMA writable_schema = OFF;";
}

// A view that never ends: run once, the process hangs.
std::string vue_sans_fin(const std::string& nom) {
    return "CREATE VIEW " + nom +
           " AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT 'client' AS tbl, NULL AS idx, "
           "count(*) AS stat FROM r";
}

class CatalogueBrut : public test::EnvironnementTest {};

}  // namespace

TEST_F(CatalogueBrut, LuCommeSQLiteLeLit) {
    struct Cas {
        const char* quoi;
        std::string preparation;  // run on an empty file before the scripts
        bool chiffree = false;
        int declencheurs = 0;  // long ones, added after: several levels and overflow pages
    };
    const std::vector<Cas> cas{
        {"base du programme", ""},
        {"sous le coffre", "", true},
        {"arbre à plusieurs niveaux", "", false, 400},
        {"arbre à plusieurs niveaux sous le coffre", "", true, 150},
        {"UTF-16 petit-boutiste", "PRAGMA encoding = 'UTF-16le'"},
        {"UTF-16 gros-boutiste", "PRAGMA encoding = 'UTF-16be'"},
        {"pages de 512 octets", "PRAGMA page_size = 512", false, 30},
        {"pages de 65536 octets", "PRAGMA page_size = 65536", false, 30},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        const fs::path p = chemin(std::string(k.quoi) + ".db");
        const std::optional<std::string> cle = k.chiffree ? std::optional(CLE) : std::nullopt;
        {
            bd::Connexion c = k.chiffree ? bd::connexion_chiffree(p, CLE) : bd::connexion(p);
            if (!k.preparation.empty()) c.script(k.preparation);
            migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
            c.script("BEGIN");
            c.script_dans_transaction("CREATE TABLE \"données à l''été\" (é TEXT)");
            for (int i = 0; i < k.declencheurs; ++i) {
                c.script_dans_transaction("CREATE TRIGGER long_" + std::to_string(i) + " AFTER INSERT ON client BEGIN SELECT '" +
                                          std::string(1500 + i, static_cast<char>('a' + i % 26)) + "'; END");
            }
            c.commit();
        }
        bd::Connexion c = bd::connexion(p, true, cle);
        const auto lue = catalogue_brut::lire(p, cle);
        ASSERT_TRUE(lue);
        EXPECT_EQ(lue->version, migrations_moteur::version_schema(c));
        const std::vector<catalogue_brut::Fiche> attendues = selon_sqlite(c);
        ASSERT_EQ(lue->fiches.size(), attendues.size());
        EXPECT_TRUE(lue->fiches == attendues);
        EXPECT_TRUE(catalogue_brut::executees_au_chargement(lue->fiches).empty());
        if (k.chiffree) {
            // Another key reads nothing; SQLite refuses it itself.
            EXPECT_FALSE(catalogue_brut::lire(p, std::string(64, 'd')));
            EXPECT_FALSE(catalogue_brut::lire(p, std::nullopt));
        }
    }
    // Nothing to read.
    EXPECT_FALSE(catalogue_brut::lire(chemin("absent.db"), std::nullopt));
    test::ecrire_fichier(chemin("vide.db"), "");
    EXPECT_FALSE(catalogue_brut::lire(chemin("vide.db"), std::nullopt));
    test::ecrire_fichier(chemin("court.db"), "SQLite format 3");
    EXPECT_FALSE(catalogue_brut::lire(chemin("court.db"), CLE));
}

// A view, or a virtual table, named like SQLite's statistics tables would
// run as SQLite loads the schema: every way the program opens a file refuses
// it first, plain or encrypted, read-only or not, and the file stays as it
// was, whatever name its row gives it. An ordinary statistics table
// (ANALYZE) is only figures.
TEST_F(CatalogueBrut, CeQueSQLiteExecuteraitEstRefuseAvantTouteInstruction) {
    const ChienDeGarde garde;
    struct Cas {
        std::string nom;
        std::string type;
        std::string sql;
        bool refuse;
    };
    const std::vector<Cas> cas{
        {"sqlite_stat1", "view", vue_sans_fin("sqlite_stat1"), true},
        {"SQLITE_STAT1", "view", vue_sans_fin("SQLITE_STAT1"), true},
        {"sqlite_stat4", "view", vue_sans_fin("sqlite_stat4"), true},
        {"Sqlite_Stat1", "table", "CREATE VIRTUAL TABLE Sqlite_Stat1 USING fts3(tbl, idx, stat)", true},
        {"sqlite_stat1", "table", "CREATE TABLE sqlite_stat1(tbl,idx,stat)", false},
        // SQLite names the object by its statement, not by its row.
        {"innocente", "view", vue_sans_fin("sqlite_stat1"), true},
        {"innocente", "table", vue_sans_fin("\"SQLITE_STAT1\""), true},
        {"innocente", "index", vue_sans_fin("/* */ [sqlite_stat4]"), true},
        {"innocente", "view", vue_sans_fin("IF NOT EXISTS `Sqlite_Stat1`"), true},
        {"innocente", "table", "CREATE VIRTUAL TABLE 'sqlite_stat1' USING fts3(tbl, idx, stat)", true},
        {"innocente", "table", "CREATE TABLE \"sqlite_stat1\" (tbl, idx, stat)", false},
        // A row's name of any size: the sentence keeps a line of it.
        {"innocente\n" + std::string(5000, 'x'), "view", vue_sans_fin("sqlite_stat1"), true},
    };
    for (const bool chiffree : {false, true}) {
        for (const Cas& k : cas) {
            SCOPED_TRACE(k.nom + " " + k.sql + (chiffree ? " sous le coffre" : ""));
            const fs::path p = chemin("plantee.db");
            fs::remove(p);
            const std::optional<std::string> cle = chiffree ? std::optional(CLE) : std::nullopt;
            {
                bd::Connexion c = chiffree ? bd::connexion_chiffree(p, CLE) : bd::connexion(p);
                migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
                c.script(inserer(k.type, k.nom, k.sql));
            }
            const std::string avant = test::lire_fichier(p);
            const auto ouvrir = [&](bool lecture_seule) { bd::Connexion c = bd::connexion(p, lecture_seule, cle); };
            for (const bool lecture_seule : {true, false}) {
                if (!k.refuse) {
                    EXPECT_NO_THROW(ouvrir(lecture_seule));
                    continue;
                }
                try {
                    ouvrir(lecture_seule);
                    ADD_FAILURE() << "ouverte";
                } catch (const bd::CatalogueDangereux& e) {
                    ASSERT_EQ(e.lecture().fiches.size(), 1U);
                    EXPECT_EQ(e.lecture().fiches[0].nom, k.nom);
                    EXPECT_EQ(e.lecture().version, migrations_moteur::version_max());
                    EXPECT_TRUE(std::string(e.what()).starts_with("Ce fichier contient ce que SQLite exécuterait dès "
                                                                  "qu'il en lit la structure ("))
                        << e.what();
                    EXPECT_LT(std::string(e.what()).size(), 400U);
                    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
                }
                EXPECT_EQ(test::lire_fichier(p), avant);
            }
            if (!k.refuse) continue;
            // The start's analysis and a copy's verification say it too.
            if (cle) bd::CLE_SESSION.definir(cle);
            const auto a = demarrage::analyser(p, "2.0", std::nullopt, cle);
            EXPECT_EQ(a.situation, demarrage::ETRANGERE);
            ASSERT_EQ(a.ecarts.etrangers.size(), 1U);
            EXPECT_EQ(a.ecarts.etrangers[0].nom, k.nom);
            EXPECT_THROW(bd::verifier_sauvegarde(p), bd::CatalogueDangereux);
            bd::CLE_SESSION.effacer();
            EXPECT_EQ(test::lire_fichier(p), avant);
        }
    }
}

// The same row written as blobs: SQLite reads them as text in the file's
// encoding when it loads the schema, and runs the view all the same.
TEST_F(CatalogueBrut, UneVueEcriteEnOctetsEstRefuseeDansChaqueCodage) {
    const ChienDeGarde garde;
    for (const char* codage : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(codage);
        const fs::path p = chemin(std::string("octets_") + codage + ".db");
        {
            bd::Connexion c = bd::connexion(p);
            c.script(std::string("PRAGMA encoding = '") + codage + "'");
            c.script("CREATE TABLE client (id INTEGER PRIMARY KEY)");
            std::string sql;
            for (const char ch : vue_sans_fin("sqlite_stat1")) sql += ch == '\'' ? std::string("''") : std::string(1, ch);
            c.script("PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('view', CAST('innocente' AS BLOB), "
                     "'innocente', 0, CAST('" + sql + "' AS BLOB)); PRAGMA writable_schema = OFF;");
        }
        for (const bool lecture_seule : {true, false}) {
            try {
                bd::Connexion c = bd::connexion(p, lecture_seule);
                ADD_FAILURE() << "ouverte";
            } catch (const bd::CatalogueDangereux& e) {
                ASSERT_EQ(e.lecture().fiches.size(), 1U);
                EXPECT_EQ(e.lecture().fiches[0].nom, "innocente");
            }
        }
    }
}

// However many such rows a file holds, the sentence names a few and counts
// the others.
TEST_F(CatalogueBrut, LaPhraseNommeQuelquesObjetsEtCompteLesAutres) {
    catalogue_brut::Lecture l;
    for (int i = 0; i < 20; ++i) l.fiches.push_back({"view", "v" + std::to_string(i), "v", "CREATE VIEW sqlite_stat1 AS SELECT 1"});
    const std::string phrase = bd::CatalogueDangereux(l).what();
    EXPECT_NE(phrase.find("la vue « v7 » et 12 autres) : Zelo ne l'ouvre pas"), std::string::npos) << phrase;
    EXPECT_EQ(phrase.find("« v8 »"), std::string::npos) << phrase;
}

// A journal a stopped program left is played back before the catalogue is
// read: what SQLite will see is what is checked, not the pages the stopped
// write left in the file.
TEST_F(CatalogueBrut, LeJournalEstRejoueAvantDeLire) {
    const fs::path p = chemin("journal.db");
    {
        bd::Connexion c = nouvelle_base("journal.db");
        // Short: the stopped program below runs it once.
        c.script(inserer("view", "sqlite_stat1",
                         "CREATE VIEW sqlite_stat1 AS SELECT 'client' AS tbl, NULL AS idx, '1' AS stat"));
    }
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Another tool takes the view out, spills its pages, and stops
        // before its commit.
        sqlite3* db = nullptr;
        sqlite3_open(p.string().c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA cache_size = 5; BEGIN; PRAGMA writable_schema = ON; "
                     "DELETE FROM sqlite_master WHERE name = 'sqlite_stat1';",
                     nullptr, nullptr, nullptr);
        for (int i = 0; i < 2000; ++i) {
            sqlite3_exec(db, ("INSERT INTO config (cle, valeur) VALUES ('k" + std::to_string(i) + "', '" +
                              std::string(300, 'x') + "')")
                                 .c_str(),
                         nullptr, nullptr, nullptr);
        }
        _exit(0);
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(fs::exists(chemin("journal.db-journal")));
    // The pages in the file no longer show the view; once the journal is
    // played back, they do again.
    const auto avant = catalogue_brut::lire(p, std::nullopt);
    ASSERT_TRUE(avant);
    EXPECT_TRUE(catalogue_brut::executees_au_chargement(avant->fiches).empty());
    EXPECT_THROW(bd::Connexion::ouvrir(p, false), bd::CatalogueDangereux);
    const auto apres = catalogue_brut::lire(p, std::nullopt);
    ASSERT_TRUE(apres);
    EXPECT_EQ(catalogue_brut::executees_au_chargement(apres->fiches).size(), 1U);
}

// A write-ahead log beside the file is put back into it before the
// catalogue is read, by a writing opening; one that cannot put it back
// cannot vouch for the pages, and says the file damaged.
TEST_F(CatalogueBrut, LeJournalAnticipeEstRemisDansLeFichier) {
    const ChienDeGarde garde;
    const fs::path p = chemin("anticipe.db");
    sqlite3* db = nullptr;
    {
        bd::Connexion c = nouvelle_base("anticipe.db");
        ASSERT_EQ(c.valeur("PRAGMA journal_mode = WAL").texte(), "wal");
    }
    // Another tool plants the view in the log and keeps the file open, so
    // the log stays beside it.
    ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, inserer("view", "sqlite_stat1", vue_sans_fin("sqlite_stat1")).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_GT(fs::file_size(chemin("anticipe.db-wal")), 0U);
    EXPECT_THROW(bd::connexion(p, true), ErreurBD);
    EXPECT_THROW(bd::connexion(p, false), bd::CatalogueDangereux);
    sqlite3_close(db);
}

// Pages cut short or scrambled at random: a catalogue, or the store's own
// refusal of a malformed file; nothing else, and never a hang.
// ZELO_CATALOGUE_BRUT_GRAINES=N runs N seeds rather than the suite's few.
TEST_F(CatalogueBrut, PagesAbimeesAuHasard) {
    const ChienDeGarde garde;
    const char* n = std::getenv("ZELO_CATALOGUE_BRUT_GRAINES");
    const int graines = n && *n ? std::atoi(n) : 200;
    for (const bool chiffree : {false, true}) {
        const fs::path modele = chemin(chiffree ? "modele_chiffre.db" : "modele.db");
        {
            bd::Connexion c = chiffree ? bd::connexion_chiffree(modele, CLE) : bd::connexion(modele);
            migrations_moteur::appliquer_migrations(c, migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
            c.script("BEGIN");
            for (int i = 0; i < 40; ++i) {
                c.script_dans_transaction("CREATE TRIGGER long_" + std::to_string(i) + " AFTER INSERT ON client BEGIN SELECT '" +
                                          std::string(2000, 'z') + "'; END");
            }
            c.commit();
        }
        const std::string propre = test::lire_fichier(modele);
        const std::optional<std::string> cle = chiffree ? std::optional(CLE) : std::nullopt;
        for (int g = 1; g <= graines; ++g) {
            SCOPED_TRACE("graine " + std::to_string(g) + (chiffree ? " chiffrée" : ""));
            std::mt19937_64 h(static_cast<std::uint64_t>(g));
            std::string o = propre;
            // Within the catalogue's first pages, where its tree and its
            // overflow pages lie.
            const std::size_t zone = std::min<std::size_t>(o.size(), 160 * 1024);
            const std::size_t combien = 1 + h() % 12;
            for (std::size_t i = 0; i < combien; ++i) o[h() % zone] = static_cast<char>(h());
            if (h() % 4 == 0) o.resize(h() % o.size());
            const fs::path p = chemin("abimee.db");
            test::ecrire_fichier(p, o);
            try {
                (void)catalogue_brut::lire(p, cle);
            } catch (const ErreurBD& e) {
                EXPECT_TRUE(bd::est_abimee(e)) << e.what();
            }
            try {
                bd::Connexion c = bd::connexion(p, true, cle);
            } catch (const ErreurBD&) {
            } catch (const ErreurValidation&) {
            }
        }
    }
}
