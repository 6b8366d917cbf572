#include "support/environnement.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/reel_stocke.h"
#include "moteur/stockage/sqlite.h"

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <tuple>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const std::string CLE_A(64, 'a');
const std::string CLE_B = std::string(63, '0') + "1";

// A small table with amount columns declared in different ways.
void creer_table_montants(bd::Connexion& c) {
    c.script(
        "CREATE TABLE m (id INTEGER PRIMARY KEY, a DECIMAL, b decimal(10,2), c NUMERIC, t TEXT);"
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE enfant (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id));");
}

std::string message_de(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

class Connexion : public test::EnvironnementTest {};

TEST_F(Connexion, LigneParPositionEtParNomSansCasse) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    c.executer("INSERT INTO m (a, b, t) VALUES (?, ?, ?)", {Decimal::depuis_texte("12.50"), std::nullopt, "x"});
    const auto l = c.premiere("SELECT id, a, b, t AS Texte FROM m");
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)[3], (*l)["texte"]);
    EXPECT_EQ((*l)["TEXTE"].texte(), "x");
    EXPECT_EQ(l->colonnes(), (std::vector<std::string>{"id", "a", "b", "Texte"}));
    EXPECT_TRUE((*l)["b"].est_nul());
    EXPECT_THROW((*l)["absente"], std::out_of_range);
    EXPECT_EQ(l->en_map().at("a"), (*l)[1]);
}

TEST_F(Connexion, DecimalesEnTexteEtRelusExactes) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    c.executer("INSERT INTO m (a, b, c) VALUES (?, ?, ?)",
               {Decimal::depuis_texte("12.50"), Decimal::depuis_texte("10.00"), Decimal::depuis_texte("0.1")});
    c.executer("INSERT INTO m (a, b) VALUES (?, ?)", {Decimal::depuis_texte("0.2"), Decimal::depuis_texte("-0.05")});
    const auto l = c.premiere("SELECT a, b, c FROM m WHERE id = 1");
    ASSERT_TRUE((*l)["a"].est_decimal());
    EXPECT_TRUE((*l)["a"].decimal().identique(Decimal::depuis_texte("12.5")));
    EXPECT_TRUE((*l)["b"].decimal().identique(Decimal::depuis_texte("10")));
    // Only the first word DECIMAL converts; NUMERIC stays a plain number.
    EXPECT_TRUE((*l)["c"].est_reel());
    // A computed column carries no declared type and is not converted.
    const bd::Valeur somme = c.valeur("SELECT SUM(a) FROM m");
    EXPECT_TRUE(somme.est_reel());
    EXPECT_EQ(somme.decimal(), Decimal::depuis_texte("12.7"));
    EXPECT_EQ(c.valeur("SELECT b FROM m WHERE id = 2").decimal(), Decimal::depuis_texte("-0.05"));
    c.executer("INSERT INTO m (a) VALUES ('pas un nombre')");
    EXPECT_THROW(c.executer("SELECT a FROM m"), ErreurBD);
}

namespace {

// Doubles of every kind an amount column may hold: money to the cent at
// every size, finer amounts, the ends of the range SQLite writes without an
// exponent, any double, and the neighbours of each, which need more digits.
std::vector<double> reels_au_hasard() {
    std::mt19937_64 hasard(20261225);
    std::vector<double> reels{0.0, -0.0, 0.1 + 0.2, 1e-4, 1e-5, 1e15, 1e16, 1e20, 25.0, -25.0, 0.5, 123456789012345.0,
                              999999999999999.0, 99999999999999.99, 0.000123456789012345, 1.0 / 3.0, 2.0 / 3.0};
    for (int p = -12; p <= 20; ++p) reels.push_back(std::pow(10.0, p));
    for (int i = 0; i < 4000; ++i) {
        const auto cents = static_cast<std::int64_t>(hasard() >> (hasard() % 63));
        const double echelle = std::pow(10.0, static_cast<double>(hasard() % 9));
        reels.push_back(static_cast<double>(cents) / echelle * (hasard() % 2 ? 1 : -1));
        double au_hasard;
        do {
            const std::uint64_t bits = hasard();
            std::memcpy(&au_hasard, &bits, sizeof bits);
        } while (!std::isfinite(au_hasard) || std::fabs(au_hasard) > 1e30 || std::fabs(au_hasard) < 1e-12);
        reels.push_back(au_hasard);
    }
    for (const double r : std::vector<double>(reels)) {
        double voisin = r;
        for (int k = 0; k < 3; ++k) reels.push_back(voisin = std::nextafter(voisin, INFINITY));
        voisin = r;
        for (int k = 0; k < 3; ++k) reels.push_back(voisin = std::nextafter(voisin, -INFINITY));
    }
    return reels;
}

}  // namespace

// An amount SQLite keeps as a REAL reads as the text SQLite gives of it:
// the decimal told without that text is the one it reads as, and a column
// of amounts reads the same whichever way.
TEST_F(Connexion, ReelsRelusCommeSQLiteLesEcrit) {
    auto c = bd::connexion(chemin("reels.db"));
    creer_table_montants(c);
    c.script("CREATE TABLE r (id INTEGER PRIMARY KEY, x)");  // no affinity: whole doubles stay REAL
    for (const double r : reels_au_hasard()) {
        c.executer("INSERT INTO m (a) VALUES (?)", {r});
        c.executer("INSERT INTO r (x) VALUES (?)", {r});
    }
    int dits = 0;
    c.pour_chaque("SELECT x, CAST(x AS TEXT) FROM r ORDER BY id", {}, [&](const bd::Ligne& l) {
        const std::string texte = l[1].texte();
        if (const std::optional<Decimal> d = reel_stocke::decimal_de(l[0].reel())) {
            const std::optional<Decimal> attendu = Decimal::lire_stocke(texte);
            ASSERT_TRUE(attendu) << texte;
            EXPECT_TRUE(d->identique(*attendu)) << texte << " lu " << d->texte();
            ++dits;
        }
    });
    EXPECT_GT(dits, 3000);
    int lus = 0;
    c.pour_chaque("SELECT a, CAST(a AS TEXT) AS texte FROM m WHERE typeof(a) = 'real' ORDER BY id", {},
                  [&](const bd::Ligne& l) {
                      const std::string texte = l["texte"].texte();
                      const std::optional<Decimal> attendu = Decimal::lire_stocke(texte);
                      if (!attendu) return;  // beyond what an amount holds: refused either way
                      ASSERT_TRUE(l["a"].est_decimal()) << texte;
                      EXPECT_TRUE(l["a"].decimal().identique(*attendu)) << texte << " lu " << l["a"].decimal().texte();
                      ++lus;
                  });
    EXPECT_GT(lus, 40000);
}

TEST_F(Connexion, TransactionImpliciteEtCommitExplicite) {
    const fs::path p = chemin("a.db");
    auto c = bd::connexion(p);
    creer_table_montants(c);
    EXPECT_FALSE(c.transaction_ouverte());
    c.executer("SELECT count(*) FROM m");
    EXPECT_FALSE(c.transaction_ouverte());
    c.executer("  /* commentaire */ insert INTO m (t) VALUES ('un')");
    EXPECT_TRUE(c.transaction_ouverte());
    {
        auto autre = bd::connexion(p, true);
        EXPECT_EQ(autre.valeur("SELECT count(*) FROM m").entier(), 0);
    }
    c.commit();
    EXPECT_FALSE(c.transaction_ouverte());
    c.executer("INSERT INTO m (t) VALUES ('deux')");
    c.fermer();  // discards what was not committed
    auto relue = bd::connexion(p);
    EXPECT_EQ(relue.valeur("SELECT count(*) FROM m").entier(), 1);
    // A script commits what is pending first.
    relue.executer("INSERT INTO m (t) VALUES ('trois')");
    relue.script("CREATE TABLE x (y); INSERT INTO x VALUES (1);");
    EXPECT_FALSE(relue.transaction_ouverte());
    relue.fermer();
    auto encore = bd::connexion(p);
    EXPECT_EQ(encore.valeur("SELECT count(*) FROM m").entier(), 2);
    EXPECT_THROW(encore.executer("SELECT 1; SELECT 2"), ErreurBD);
    // The refused statement is not left prepared on the connection.
    EXPECT_EQ(sqlite3_next_stmt(encore.brut(), nullptr), nullptr);
}

// A statement prepared once runs as often as asked, each run under the
// connection's rules: the implicit BEGIN before a write after a commit, the
// refusal of a write in a consultation; each run gives its own rows and
// inserted id. One never run is never prepared, so a statement that would
// not prepare fails only when run.
TEST_F(Connexion, InstructionPrepareeUneFoisSousLesReglesDeLaConnexion) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    bd::Instruction inserer(c, "INSERT INTO m (a, t) VALUES (?, ?)");
    bd::Instruction lire(c, "SELECT a, t FROM m WHERE id=?");
    const bd::Instruction jamais(c, "SELECT * FROM table_absente");
    EXPECT_EQ(sqlite3_next_stmt(c.brut(), nullptr), nullptr);
    EXPECT_EQ(inserer.executer({Decimal::depuis_texte("1.50"), "un"}).dernier_id, 1);
    EXPECT_TRUE(c.transaction_ouverte());
    c.commit();
    const auto deux = inserer.executer({Decimal::depuis_texte("2.00"), "deux"});
    EXPECT_EQ(deux.dernier_id, 2);
    EXPECT_EQ(deux.changements, 1);
    EXPECT_TRUE(c.transaction_ouverte());
    for (const auto& [id, montant, texte] : {std::tuple(1, "1.50", "un"), std::tuple(2, "2.00", "deux")}) {
        const auto r = lire.executer({id});
        ASSERT_EQ(r.taille(), 1U);
        EXPECT_EQ(r.lignes[0]["a"].decimal(), Decimal::depuis_texte(montant));
        EXPECT_EQ(r.lignes[0]["t"].texte(), texte);
    }
    EXPECT_TRUE(lire.executer({99}).vide());
    EXPECT_THROW(inserer.executer({"seul"}), ErreurBD);
    bd::Instruction absente(c, "SELECT * FROM table_absente");
    EXPECT_THROW(absente.executer(), ErreurBD);
    c.commit();
    // In a consultation a write is refused with its sentence, nothing opened.
    auto v = bd::connexion_consultation(chemin("a.db"), std::nullopt);
    bd::Instruction ecrire(v, "INSERT INTO m (t) VALUES ('trois')");
    EXPECT_EQ(message_de([&] { ecrire.executer(); }), bd::MESSAGE_CONSULTATION);
    EXPECT_FALSE(v.transaction_ouverte());
    EXPECT_EQ(v.valeur("SELECT COUNT(*) FROM m").entier(), 2);
}

TEST_F(Connexion, CompteurDeChangementsEtDernierId) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    const auto avant = c.compteur_changements();
    const auto r = c.executer("INSERT INTO m (t) VALUES ('a')");
    EXPECT_EQ(r.dernier_id, 1);
    c.executer("INSERT INTO m (t) VALUES ('b')");
    c.executer("UPDATE m SET t = 'z'");
    EXPECT_EQ(c.compteur_changements() - avant, 4);
    EXPECT_EQ(c.dernier_id(), 2);
}

TEST_F(Connexion, ClesEtrangeresSurLaConnexionEcrivable) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    EXPECT_THROW(c.executer("INSERT INTO enfant (parent_id) VALUES (99)"), ErreurBD);
    c.rollback();
}

TEST_F(Connexion, LectureSeuleRefuseLesEcrituresEtNeCreeRien) {
    const fs::path dossier = chemin("dossier #1 %41 ?x");
    fs::create_directories(dossier);
    {
        auto c = bd::connexion(dossier / "a.db");
        creer_table_montants(c);
        c.executer("INSERT INTO m (t) VALUES ('a')");
        c.commit();
    }
    auto l = bd::connexion(dossier / "a.db", true);
    EXPECT_EQ(l.valeur("SELECT t FROM m").texte(), "a");
    EXPECT_THROW(l.executer("INSERT INTO m (t) VALUES ('b')"), ErreurBD);
    // Foreign keys are not switched on read-only.
    EXPECT_EQ(l.valeur("PRAGMA foreign_keys").entier(), 0);
    EXPECT_THROW(bd::connexion(chemin("absente.db"), true), ErreurBD);
    EXPECT_FALSE(fs::exists(chemin("absente.db")));
    EXPECT_THROW(bd::connexion(chemin("nulle/part/a.db")), ErreurBD);
}

// An in-memory base works and leaves no file behind in the working folder.
TEST_F(Connexion, BaseEnMemoireSansFichier) {
    const fs::path avant = fs::current_path();
    fs::current_path(racine());
    {
        auto c = bd::connexion(":memory:");
        creer_table_montants(c);
        c.executer("INSERT INTO m (t) VALUES ('a')");
        EXPECT_EQ(c.valeur("SELECT t FROM m").texte(), "a");
    }
    EXPECT_FALSE(fs::exists(racine() / ":memory:"));
    fs::current_path(avant);
}

// An encrypted base opened read-only refuses writes like a plain one, and a
// missing one is not created.
TEST_F(Connexion, BaseChiffreeLectureSeule) {
    const fs::path p = chemin("c.db");
    {
        auto c = bd::connexion(p, false, CLE_A);
        creer_table_montants(c);
        c.executer("INSERT INTO m (t) VALUES ('a')");
        c.commit();
    }
    auto l = bd::connexion(p, true, CLE_A);
    EXPECT_TRUE(l.lecture_seule());
    EXPECT_EQ(l.valeur("SELECT t FROM m").texte(), "a");
    EXPECT_THROW(l.executer("INSERT INTO m (t) VALUES ('b')"), ErreurBD);
    l.rollback();
    EXPECT_THROW(l.script("CREATE TABLE x (a)"), ErreurBD);
    l.fermer();
    EXPECT_EQ(bd::connexion(p, false, CLE_A).valeur("SELECT count(*) FROM m").entier(), 1);
    EXPECT_ANY_THROW(bd::connexion(chemin("absente.db"), true, CLE_A));
    EXPECT_FALSE(fs::exists(chemin("absente.db")));
}

TEST_F(Connexion, BaseChiffree) {
    const fs::path p = chemin("c.db");
    {
        auto c = bd::connexion(p, false, CLE_A);
        creer_table_montants(c);
        c.executer("INSERT INTO m (a) VALUES (?)", {Decimal::depuis_texte("12.50")});
        c.commit();
        EXPECT_EQ(c.valeur("PRAGMA foreign_keys").entier(), 1);
        EXPECT_THROW(c.executer("INSERT INTO enfant (parent_id) VALUES (7)"), ErreurBD);
        c.rollback();
    }
    EXPECT_TRUE(bd::est_chiffree(p));
    // Read-only with a key refuses writes as on a plain base; an empty key
    // means no key.
    auto c = bd::connexion(p, true, CLE_A);
    EXPECT_THROW(c.executer("INSERT INTO m (t) VALUES ('ok')"), ErreurBD);
    c.rollback();
    EXPECT_TRUE(c.valeur("SELECT a FROM m WHERE id = 1").decimal().identique(Decimal::depuis_texte("12.5")));
    EXPECT_EQ(message_de([&] { bd::connexion(p, false, CLE_B); }), "Clé invalide pour cette base chiffrée");
    EXPECT_THROW(bd::connexion(p, true, std::string()).valeur("SELECT count(*) FROM m"), ErreurBD);
    // A plain base opened with a key is refused the same way.
    auto plain = bd::connexion(chemin("p.db"));
    creer_table_montants(plain);
    plain.fermer();
    EXPECT_EQ(message_de([&] { bd::connexion(chemin("p.db"), false, CLE_A); }), "Clé invalide pour cette base chiffrée");
    // Cut short by whole pages or in the middle of one: its key still opens
    // it, and finds it damaged; another key is refused as before.
    const fs::path grande = chemin("grande.db");
    {
        auto g = bd::connexion(grande, false, CLE_A);
        // A schema of several pages, as a company's is.
        for (int i = 0; i < 40; ++i) {
            g.executer("CREATE TABLE table_" + std::to_string(i) + " (id INTEGER PRIMARY KEY, une_colonne_au_long_nom "
                       "TEXT, une_autre_colonne_au_long_nom DECIMAL, encore_une TEXT DEFAULT 'abcdefghijklmnopqrstuvw')");
        }
        g.commit();
    }
    const std::string octets = test::lire_fichier(grande);
    ASSERT_GT(octets.size(), 3 * 4096U);
    for (const std::size_t taille : {std::size_t{2 * 4096}, octets.size() / 2 + 100}) {
        SCOPED_TRACE(taille);
        test::ecrire_fichier(chemin("coupee.db"), octets.substr(0, taille));
        try {
            bd::connexion(chemin("coupee.db"), true, CLE_A);
            ADD_FAILURE() << "ouverte";
        } catch (const ErreurBD& e) {
            EXPECT_TRUE(bd::est_abimee(e)) << e.what();
        }
        EXPECT_EQ(message_de([&] { bd::verifier_sauvegarde(chemin("coupee.db"), CLE_A); }),
                  "cette copie est abîmée (structure invalide)");
        EXPECT_EQ(message_de([&] { bd::verifier_sauvegarde(chemin("coupee.db"), CLE_B); }),
                  "Clé invalide pour cette base chiffrée");
    }
}

TEST_F(Connexion, CleMalFormeeRefuseeSansApparaitre) {
    for (const std::string& cle : {std::string(63, 'a'), std::string(65, 'a'), std::string(62, 'a') + "'x",
                                   std::string(63, 'a') + "g"}) {
        const std::string m = message_de([&] { bd::connexion(chemin("c.db"), false, cle); });
        EXPECT_EQ(m, "Clé invalide pour cette base chiffrée");
        EXPECT_EQ(m.find("aaaa"), std::string::npos);
    }
    EXPECT_THROW(bd::CLE_SESSION.definir(std::string(10, 'f')), ErreurValidation);
    bd::CLE_SESSION.definir(std::string("ABCDEF") + std::string(58, '0'));
    EXPECT_EQ(*bd::CLE_SESSION.valeur(), "abcdef" + std::string(58, '0'));
    bd::CLE_SESSION.definir(std::string());
    EXPECT_FALSE(bd::CLE_SESSION.presente());
}

TEST_F(Connexion, PointDeSauvegardeAnnuleSansValider) {
    auto c = bd::connexion(chemin("a.db"));
    creer_table_montants(c);
    c.executer("INSERT INTO m (t) VALUES ('avant')");
    try {
        bd::PointSauvegarde sp(c, "essai");
        c.executer("INSERT INTO m (t) VALUES ('pendant')");
        throw std::runtime_error("échec");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(c.transaction_ouverte());  // the caller's work stays pending
    {
        bd::PointSauvegarde sp(c, "essai");
        c.executer("INSERT INTO m (t) VALUES ('valide')");
        sp.valider();
    }
    EXPECT_TRUE(c.transaction_ouverte());  // releasing never commits
    c.commit();
    std::vector<std::string> textes;
    for (const auto& l : c.executer("SELECT t FROM m ORDER BY id")) textes.push_back(l[0].texte());
    EXPECT_EQ(textes, (std::vector<std::string>{"avant", "valide"}));
}

TEST_F(Connexion, DeclencheurDeValidation) {
    auto c = bd::connexion(chemin("a.db"));
    c.script(
        "CREATE TABLE t (x); CREATE TRIGGER r BEFORE INSERT ON t WHEN NEW.x < 0 "
        "BEGIN SELECT RAISE(ABORT, 'validation: Le montant doit être positif.'); END;");
    EXPECT_EQ(message_de([&] { c.executer("INSERT INTO t VALUES (-1)"); }), "Le montant doit être positif.");
    EXPECT_THROW(c.executer("INSERT INTO t VALUES (-1)"), ErreurValidation);
}

class Copie : public test::EnvironnementTest {};

TEST_F(Copie, CopiesVerifieesPlaineEtChiffree) {
    auto plain = nouvelle_base("p.db");
    plain.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    plain.commit();
    const fs::path copie = bd::sauvegarder(plain, chemin("copies/sous/donnees_2026-08-15_143022.db"));
    EXPECT_EQ(copie, chemin("copies/sous/donnees_2026-08-15_143022.db"));
    EXPECT_EQ(bd::verifier_sauvegarde(copie), 1);
    EXPECT_FALSE(bd::est_chiffree(copie));
    EXPECT_EQ(bd::connexion(copie, true).valeur("PRAGMA user_version").entier(), migrations_moteur::version_max());

    auto chiffree = bd::connexion(chemin("c.db"), false, CLE_A);
    migrations_moteur::appliquer_migrations(chiffree);
    const fs::path copie_c = bd::sauvegarder(chiffree, chemin("copies/c.db"));
    EXPECT_TRUE(bd::est_chiffree(copie_c));
    // Without the session key the plain attempt's own error comes back.
    EXPECT_THROW(bd::verifier_sauvegarde(copie_c), ErreurBD);
    bd::CLE_SESSION.definir(CLE_A);
    EXPECT_EQ(bd::verifier_sauvegarde(copie_c), 0);
    EXPECT_EQ(bd::connexion(copie_c, false, CLE_A).valeur("PRAGMA user_version").entier(),
              migrations_moteur::version_max());
    bd::CLE_SESSION.definir(CLE_B);
    EXPECT_THROW(bd::verifier_sauvegarde(copie_c), ErreurValidation);
}

// Verifying or counting an encrypted copy under the session's key only
// reads it: a copy the user kept read-only stays so, byte for byte.
TEST_F(Copie, UneCopieChiffreeVerifieeNEstQueLue) {
    auto chiffree = bd::connexion(chemin("c.db"), false, CLE_A);
    migrations_moteur::appliquer_migrations(chiffree);
    const fs::path copie = bd::sauvegarder(chiffree, chemin("copies/c.db"));
    fs::permissions(copie, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string avant = test::lire_fichier(copie);
    bd::CLE_SESSION.definir(CLE_A);
    EXPECT_EQ(bd::verifier_sauvegarde(copie), 0);
    EXPECT_EQ(bd::decompter_sauvegarde(copie), moteur::decompte::DecompteDocuments{});
    bd::CLE_SESSION.effacer();
    EXPECT_EQ(fs::status(copie).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(test::lire_fichier(copie), avant);
}

TEST_F(Copie, NomsLibresSansJamaisEcraser) {
    auto c = nouvelle_base("p.db");
    const fs::path dest = chemin("s/donnees_2026-08-15_143022.db");
    std::vector<std::string> noms;
    for (int i = 0; i < 11; ++i) noms.push_back(bd::sauvegarder(c, dest).filename().string());
    EXPECT_EQ(noms.front(), "donnees_2026-08-15_143022.db");
    EXPECT_EQ(noms[1], "donnees_2026-08-15_143022_2.db");
    EXPECT_EQ(noms.back(), "donnees_2026-08-15_143022_11.db");
    EXPECT_EQ(bd::sauvegarder(c, chemin("s/Donnees au 2026-08-15.db")).filename(), "Donnees au 2026-08-15.db");
    EXPECT_EQ(bd::sauvegarder(c, chemin("s/Donnees au 2026-08-15.db")).filename(), "Donnees au 2026-08-15_2.db");
    bd::sauvegarder(c, chemin("s/sans_extension"));
    EXPECT_EQ(bd::sauvegarder(c, chemin("s/sans_extension")).filename(), "sans_extension_2");
    for (const auto& e : fs::directory_iterator(chemin("s"))) {
        EXPECT_EQ(e.path().extension() == ".en_cours", false) << e.path();
    }
}

// A copy the disk refuses is an error with SQLite's code for a full disk,
// as a caller telling a full medium from another failure expects, and
// leaves nothing behind.
TEST_F(Copie, DisquePleinDitPlein) {
    auto c = nouvelle_base("p.db");
    rlimit avant{};
    getrlimit(RLIMIT_FSIZE, &avant);
    const auto signal_avant = std::signal(SIGXFSZ, SIG_IGN);
    rlimit borne = avant;
    borne.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &borne);
    int code = 0;
    try {
        bd::sauvegarder(c, chemin("s/plein.db"));
    } catch (const ErreurBD& e) {
        code = e.code();
    }
    setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signal_avant);
    EXPECT_EQ(code & 0xFF, SQLITE_FULL);
    EXPECT_TRUE(fs::is_empty(chemin("s")));
}

// Each copy goes through a temporary name of its own, announced before it
// is written: another run's file being written under a like name is never
// removed nor taken, and a refused copy leaves nothing.
TEST_F(Copie, NomTemporairePropreAChaqueCopieEtTransactionOuverteRefusee) {
    auto c = nouvelle_base("p.db");
    test::ecrire_fichier(chemin("s/x.db.en_cours"), "l'autre copie en cours");
    std::vector<fs::path> annonces;
    const auto annoncer = [&](const fs::path& t) { annonces.push_back(t); };
    EXPECT_EQ(bd::verifier_sauvegarde(bd::sauvegarder(c, chemin("s/x.db"), {}, annoncer)), 0);
    EXPECT_EQ(bd::sauvegarder(c, chemin("s/x.db"), {}, annoncer).filename(), "x_2.db");
    ASSERT_EQ(annonces.size(), 2u);
    EXPECT_NE(annonces[0], annonces[1]);
    for (std::size_t i = 0; i < annonces.size(); ++i) {
        const std::string nom = annonces[i].filename().string();
        EXPECT_EQ(annonces[i].parent_path(), chemin("s"));
        EXPECT_TRUE(nom.starts_with(i == 0 ? "x.db." : "x_2.db.") && nom.ends_with(".en_cours")) << nom;
        EXPECT_FALSE(fs::exists(annonces[i]));
    }
    EXPECT_EQ(test::lire_fichier(chemin("s/x.db.en_cours")), "l'autre copie en cours");
    c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    EXPECT_THROW(bd::sauvegarder(c, chemin("s/y.db")), ErreurBD);
    std::set<std::string> restes;
    for (const auto& e : fs::directory_iterator(chemin("s"))) restes.insert(e.path().filename().string());
    EXPECT_EQ(restes, (std::set<std::string>{"x.db", "x_2.db", "x.db.en_cours"}));
}

TEST_F(Copie, CopieCoherenteSansLesEcrituresNonValideesEtVerrouRendu) {
    auto c = nouvelle_base("p.db");
    c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    c.commit();
    auto autre = bd::connexion(chemin("p.db"));
    autre.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'soumission')");

    const fs::path copie = bd::sauvegarder(c, chemin("s/pendant.db"));
    EXPECT_EQ(bd::verifier_sauvegarde(copie), 1);
    EXPECT_FALSE(c.transaction_ouverte());
    // The copy's read lock is gone: the other connection can commit at once.
    autre.commit();
    EXPECT_EQ(bd::verifier_sauvegarde(bd::sauvegarder(c, chemin("s/apres.db"))), 2);
}

TEST_F(Copie, BaseEnJournalAnticipeCopieeAvecSesPagesHorsFichier) {
    auto c = nouvelle_base("p.db");
    ASSERT_EQ(c.valeur("PRAGMA journal_mode = WAL").texte(), "wal");
    for (int i = 0; i < 3; ++i) c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    c.commit();
    EXPECT_EQ(bd::verifier_sauvegarde(bd::sauvegarder(c, chemin("s/wal.db"))), 3);
}

TEST_F(Copie, CopieAbimeeOuEtrangere) {
    auto c = nouvelle_base("p.db");
    for (int i = 0; i < 300; ++i) {
        c.executer("INSERT INTO facture (client_id, type_doc, note_client) VALUES (1, 'facture', ?)",
                   {std::string(200, static_cast<char>('a' + i % 26))});
    }
    c.commit();
    const fs::path copie = bd::sauvegarder(c, chemin("s/abimee.db"));
    {
        // Scramble the interior of the documents table: the file still opens.
        std::fstream f(copie, std::ios::in | std::ios::out | std::ios::binary);
        const auto taille = fs::file_size(copie);
        std::mt19937 hasard(7);
        for (std::uintmax_t pos = taille / 2; pos < taille / 2 + 40000 && pos < taille; pos += 1) {
            f.seekp(static_cast<std::streamoff>(pos));
            f.put(static_cast<char>(hasard()));
        }
    }
    const std::string m = message_de([&] { bd::verifier_sauvegarde(copie); });
    EXPECT_EQ(m, "cette copie est abîmée (structure invalide)");
    // A header that lies about its free pages: the check answers, and not "ok".
    const fs::path menteuse = bd::sauvegarder(c, chemin("s/menteuse.db"));
    {
        std::fstream f(menteuse, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(36);
        const char sept[4] = {0, 0, 0, 7};
        f.write(sept, 4);
    }
    EXPECT_EQ(message_de([&] { bd::verifier_sauvegarde(menteuse); }), "cette copie est abîmée (structure invalide)");
    EXPECT_THROW(bd::verifier_sauvegarde(chemin("s/absente.db")), ErreurBD);
    test::ecrire_fichier(chemin("s/texte.db"), "ceci n'est pas une base");
    EXPECT_THROW(bd::verifier_sauvegarde(chemin("s/texte.db")), ErreurBD);
    // A long random file looks encrypted: with a session key it is tried as such.
    std::string bruit(4096, '\0');
    std::mt19937 hasard(3);
    for (char& o : bruit) o = static_cast<char>(hasard());
    test::ecrire_fichier(chemin("s/bruit #1.db"), bruit);
    bd::CLE_SESSION.definir(CLE_A);
    EXPECT_EQ(message_de([&] { bd::verifier_sauvegarde(chemin("s/bruit #1.db")); }),
              "Clé invalide pour cette base chiffrée");
}

TEST_F(Copie, EstChiffree) {
    EXPECT_FALSE(bd::est_chiffree(chemin("absent")));
    EXPECT_FALSE(bd::est_chiffree(racine()));
    test::ecrire_fichier(chemin("court"), "13 caractères");
    EXPECT_FALSE(bd::est_chiffree(chemin("court")));
    test::ecrire_fichier(chemin("511"), std::string(511, 'z'));
    EXPECT_FALSE(bd::est_chiffree(chemin("511")));
    test::ecrire_fichier(chemin("512"), std::string(512, 'z'));
    EXPECT_TRUE(bd::est_chiffree(chemin("512")));
    nouvelle_base("plain.db").fermer();
    EXPECT_FALSE(bd::est_chiffree(chemin("plain.db")));
}

// Only random bytes read as an encrypted base's content: not a text nor a
// file of one byte, however long.
TEST_F(Copie, ContenuAleatoire) {
    std::mt19937 hasard(7);
    const auto bruit = [&](std::size_t n) {
        std::string o(n, '\0');
        for (char& c : o) c = static_cast<char>(hasard());
        return o;
    };
    std::string texte;
    while (texte.size() < 8192) texte += "Facture 2026-001, Émile Côté : 1 234,56 $ payée le 3 mars.\n";
    {
        auto c = bd::connexion(chemin("chiffree.db"), false, CLE_A);
        c.executer("CREATE TABLE t (x)");
    }
    const struct {
        const char* nom;
        std::string contenu;
        bool aleatoire;
    } cas[] = {{"512 octets au hasard", bruit(512), true},     {"64 Ko au hasard", bruit(65536), true},
               {"511 octets au hasard", bruit(511), false},   {"8 Ko de texte", texte, false},
               {"512 fois la même lettre", std::string(512, 'z'), false}};
    for (const auto& k : cas) {
        test::ecrire_fichier(chemin(k.nom), k.contenu);
        EXPECT_EQ(bd::contenu_aleatoire(chemin(k.nom)), k.aleatoire) << k.nom;
    }
    EXPECT_TRUE(bd::contenu_aleatoire(chemin("chiffree.db")));
    EXPECT_FALSE(bd::contenu_aleatoire(chemin("absent")));
}

namespace {

class CopieNoyau : public test::EnvironnementTest {};

// The kernel copy reads a file the process holds by offset and leaves the
// holder's descriptor as it was; a file nobody holds is left to the caller.
TEST_F(CopieNoyau, FichierTenuCopieSansToucherSonDetenteur) {
    const fs::path source = chemin("source.bin");
    std::string contenu(3 * 1024 * 1024 + 17, '\0');
    std::mt19937 alea(7);
    for (char& c : contenu) c = static_cast<char>(alea());
    test::ecrire_fichier(source, contenu);
    EXPECT_FALSE(plateforme::copier_fichier_ouvert(source, static_cast<std::int64_t>(contenu.size()), chemin("a.bin")));

    std::ifstream detenteur(source, std::ios::binary);
    detenteur.seekg(5);
    const auto resultat =
        plateforme::copier_fichier_ouvert(source, static_cast<std::int64_t>(contenu.size()), chemin("copie.bin"));
    ASSERT_TRUE(resultat);
    EXPECT_EQ(*resultat, 0);
    EXPECT_EQ(test::lire_fichier(chemin("copie.bin")), contenu);
    EXPECT_EQ(detenteur.tellg(), 5);
    EXPECT_EQ(fs::status(chemin("copie.bin")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
