// The references an upgrade's script checks are those of the tables it may
// have broken one of: on random scripts over a small base (rows written
// through triggers, conflicts resolved by replacing, keys changed, columns
// added that reference a row, tables rebuilt), the tables named find a
// broken reference whenever the check of every reference finds one; and an
// upgrade whose later script breaks one is refused before its commit.
// ZELO_REFERENCES_GRAINES names more seeds.

#include "support/environnement.h"
#include "support/graines.h"

#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/references_suivies.h"

#include <QString>

#include <numeric>
#include <random>

using namespace moteur;
namespace fs = std::filesystem;
namespace rs = moteur::references_suivies;

namespace {

// Parents `p` (by id and by code) and `q` (by id, its name unique among
// the active ones), children `c` and `d` (of `c`), and `libre`, which
// references nothing but whose trigger removes parents.
constexpr char SCHEMA[] = R"(
CREATE TABLE p (id INTEGER PRIMARY KEY, code TEXT UNIQUE, note TEXT);
CREATE TABLE q (id INTEGER PRIMARY KEY, nom TEXT, actif INTEGER);
CREATE UNIQUE INDEX q_nom_actif ON q (nom) WHERE actif = 1;
CREATE TABLE c (id INTEGER PRIMARY KEY, p_id INTEGER REFERENCES p (id), p_code TEXT REFERENCES p (code),
                q_id INTEGER REFERENCES q, texte TEXT);
CREATE TABLE d (id INTEGER PRIMARY KEY, c_id INTEGER REFERENCES c (id), x TEXT);
CREATE TABLE libre (id INTEGER PRIMARY KEY, y TEXT);
CREATE TRIGGER libre_efface AFTER UPDATE OF y ON libre WHEN NEW.y = 'efface'
BEGIN DELETE FROM p WHERE id = NEW.id; END;
INSERT INTO p VALUES (1, 'c1', ''), (2, 'c2', ''), (3, 'c3', ''), (4, 'c4', ''), (5, 'c5', ''), (6, 'c6', '');
INSERT INTO q VALUES (1, 'n1', 1), (2, 'n1', 0), (3, 'n2', 1), (4, 'n2', 0);
INSERT INTO c VALUES (1, 1, 'c1', 1, 'a'), (2, 2, NULL, 3, 'b'), (3, NULL, 'c3', NULL, 'c'), (4, 4, 'c4', 2, 'd'),
                     (5, NULL, NULL, 4, 'e'), (6, 5, 'c2', NULL, 'f');
INSERT INTO d VALUES (1, 1, ''), (2, 2, ''), (3, 4, ''), (4, NULL, '');
INSERT INTO libre VALUES (1, ''), (2, ''), (3, ''), (4, ''), (5, ''), (6, ''), (7, '');
)";

// What a script may do, `%i` a row, `%p` a parent's id, `%c` its code, `%q`
// one of `q`, `%n` a fresh name: some of those absent.
const std::vector<std::string>& gabarits() {
    static const std::vector<std::string> g{
        "INSERT INTO c (p_id, p_code, q_id, texte) VALUES (%p, %c, %q, 'x')",
        "UPDATE c SET texte = 'y' WHERE id = %i",
        "UPDATE c SET p_id = %p WHERE id = %i",
        "UPDATE c SET p_code = %c WHERE id = %i",
        "UPDATE c SET q_id = %q WHERE id = %i",
        "UPDATE c SET id = id + 100 WHERE id = %i",
        "UPDATE c SET rowid = rowid + 200 WHERE id = %i",
        "DELETE FROM c WHERE id = %i",
        "DELETE FROM p WHERE id = %p",
        "INSERT OR REPLACE INTO p (id, code, note) VALUES (%p, %c, 'r')",
        "UPDATE OR REPLACE p SET code = %c WHERE id = %p",
        "UPDATE p SET note = 'n' WHERE id = %p",
        "UPDATE libre SET y = 'efface' WHERE id = %i",
        "UPDATE libre SET y = 'garde' WHERE id = %i",
        "UPDATE OR REPLACE q SET actif = 1 WHERE id = %q",
        "UPDATE OR REPLACE q SET nom = 'n1' WHERE id = %q",
        "INSERT OR REPLACE INTO q (id, nom, actif) VALUES (%q, 'n2', 1)",
        "DELETE FROM q WHERE id = %q",
        "INSERT INTO d (c_id) VALUES (%i)",
        "DELETE FROM d",
        "ALTER TABLE libre ADD COLUMN %n INTEGER REFERENCES p (id) DEFAULT %p",
        "ALTER TABLE libre ADD COLUMN %n TEXT DEFAULT 'z'",
        "ALTER TABLE c RENAME COLUMN texte TO %n",
        "ALTER TABLE q RENAME TO %n",
        "CREATE TABLE IF NOT EXISTS neuve (id INTEGER PRIMARY KEY, p_id INTEGER REFERENCES p (id))",
        "INSERT INTO neuve (p_id) VALUES (%p)",
        "CREATE TABLE %n (id INTEGER PRIMARY KEY, code TEXT UNIQUE, note TEXT);"
        "INSERT INTO %n SELECT * FROM p WHERE id <> %p; DROP TABLE p; ALTER TABLE %n RENAME TO p",
        "CREATE INDEX IF NOT EXISTS c_texte ON c (texte)",
        "DROP INDEX IF EXISTS c_texte",
        "CREATE TRIGGER IF NOT EXISTS d_efface AFTER INSERT ON d BEGIN DELETE FROM c WHERE id = NEW.c_id + 1; END",
        "CREATE TEMP TABLE IF NOT EXISTS brouillon (x); INSERT INTO brouillon VALUES (%p)",
        "PRAGMA user_version = 7",
    };
    return g;
}

class Hasard {
public:
    explicit Hasard(unsigned graine) : g_(graine) {}
    unsigned entier(unsigned n) { return static_cast<unsigned>(g_() % n); }

    std::string instruction(unsigned numero) {
        std::string s = gabarits()[entier(static_cast<unsigned>(gabarits().size()))];
        const auto remplacer = [&](const std::string& marque, const std::string& par) {
            for (std::size_t i = s.find(marque); i != std::string::npos; i = s.find(marque, i + par.size()))
                s.replace(i, marque.size(), par);
        };
        remplacer("%i", std::to_string(1 + entier(8)));
        remplacer("%p", entier(8) == 0 ? "NULL" : std::to_string(1 + entier(7)));
        remplacer("%c", entier(8) == 0 ? "NULL" : "'c" + std::to_string(1 + entier(7)) + "'");
        remplacer("%q", std::to_string(1 + entier(5)));
        remplacer("%n", "n" + std::to_string(numero));
        return s;
    }

private:
    std::mt19937 g_;
};

}  // namespace

// Starting from a base whose every reference holds, what the followed
// tables' check says is what the check of every reference says.
TEST(ReferencesSuivies, LesTablesNommeesTrouventChaqueReferenceBrisee) {
    int brisees = 0, trouvees_en_partie = 0, rien_a_verifier = 0, toutes = 0;
    std::vector<unsigned> par_defaut(200);
    std::iota(par_defaut.begin(), par_defaut.end(), 1u);
    for (const unsigned graine : test::graines_demandees("ZELO_REFERENCES_GRAINES", par_defaut)) {
        for (unsigned essai = 0; essai < 4; ++essai) {
            Hasard h(graine * 4u + essai);
            bd::Connexion c = bd::Connexion::ouvrir(":memory:", false);
            c.script(SCHEMA);
            ASSERT_FALSE(rs::brisees(c, std::nullopt));
            c.script("BEGIN");
            std::string script;
            std::optional<std::vector<std::string>> tables;
            {
                rs::Suivi suivi(c);
                const unsigned n = 1 + h.entier(5);
                for (unsigned i = 0; i < n; ++i) {
                    const std::string instruction = h.instruction(graine * 10 + i);
                    script += instruction + ";\n";
                    try {
                        c.script_dans_transaction(instruction);
                    } catch (const ErreurBD&) {
                        // Refused by a constraint or the schema: nothing of it stays.
                    }
                }
                tables = suivi.a_verifier();
            }
            SCOPED_TRACE("graine " + std::to_string(graine) + ", essai " + std::to_string(essai) + " :\n" + script);
            const bool partout = rs::brisees(c, std::nullopt);
            EXPECT_EQ(rs::brisees(c, tables), partout);
            brisees += partout;
            if (!tables) ++toutes;
            else if (tables->empty()) ++rien_a_verifier;
            else if (partout) ++trouvees_en_partie;
            c.rollback();
        }
    }
    EXPECT_GT(brisees, 0);
    EXPECT_GT(trouvees_en_partie, 0) << "no broken reference found by the tables named alone";
    EXPECT_GT(rien_a_verifier, 0) << "no script left nothing to check";
    EXPECT_GT(toutes, 0);
}

namespace {
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
}  // namespace

class MigrationsReferences : public test::EnvironnementTest {};

// A later script of an upgrade that leaves a reference pointing nowhere
// (none of its statements naming the table that holds it) is refused, and
// the base stays at the version before it; one whose writes cannot break
// any goes through.
TEST_F(MigrationsReferences, UnScriptQuiBriseUneReferenceEstRefuse) {
    struct Cas {
        const char* script;
        bool refuse;
    };
    const std::vector<Cas> cas{
        {"UPDATE libre SET y = 'efface' WHERE id = 1;", true},
        {"UPDATE libre SET y = 'efface' WHERE id = 6;", false},
        {"INSERT OR REPLACE INTO p (id, code, note) VALUES (1, 'autre', '');", true},
        {"UPDATE OR REPLACE q SET actif = 1 WHERE id = 4;", true},
        {"ALTER TABLE libre ADD COLUMN p_ref INTEGER REFERENCES p (id) DEFAULT 99;", true},
        {"ALTER TABLE libre ADD COLUMN p_ref INTEGER REFERENCES p (id) DEFAULT 2;", false},
        {"CREATE TABLE p2 (id INTEGER PRIMARY KEY, code TEXT UNIQUE, note TEXT);\n"
         "INSERT INTO p2 SELECT * FROM p WHERE id <> 4;\nDROP TABLE p;\nALTER TABLE p2 RENAME TO p;",
         true},
        {"UPDATE c SET texte = 'z';\nUPDATE p SET note = 'n';\nALTER TABLE c ADD COLUMN autre TEXT;", false},
    };
    int n = 0;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.script);
        const fs::path d = chemin("scripts" + std::to_string(++n));
        test::ecrire_fichier(d / "001_schema.sql", SCHEMA);
        bd::Connexion conn = bd::connexion(chemin("base" + std::to_string(n) + ".db"));
        migrations_moteur::appliquer_migrations(conn, q(d), chemin("copies"));
        test::ecrire_fichier(d / "002_rien.sql", "SELECT 1;");
        test::ecrire_fichier(d / "003_essai.sql", k.script);
        if (k.refuse) {
            try {
                migrations_moteur::appliquer_migrations(conn, q(d), chemin("copies"));
                ADD_FAILURE() << "accepté";
            } catch (const ErreurBD& e) {
                EXPECT_NE(std::string(e.what()).find("références brisées"), std::string::npos) << e.what();
            }
            EXPECT_EQ(migrations_moteur::version_schema(conn), 2);
            EXPECT_EQ(conn.valeur("SELECT count(*) FROM p").entier(), 6);
            EXPECT_EQ(conn.valeur("SELECT group_concat(y, '') FROM libre").texte(), "");
        } else {
            EXPECT_EQ(migrations_moteur::appliquer_migrations(conn, q(d), chemin("copies")), (std::vector<int>{2, 3}));
        }
        EXPECT_FALSE(conn.transaction_ouverte());
        EXPECT_EQ(conn.valeur("PRAGMA foreign_keys").entier(), 1);
        EXPECT_FALSE(rs::brisees(conn, std::nullopt));
    }
}
