#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDir>

#include <algorithm>
#include <functional>
#include <map>

using namespace moteur;
namespace fs = std::filesystem;

namespace {
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
}  // namespace

class Migrations : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 8, 15), QTime(9, 15, 0)));
    }
    // Scripts 001 to n, each creating table tN.
    fs::path scripts(int n) {
        const fs::path d = chemin("scripts");
        for (int i = 1; i <= n; ++i) {
            char nom[32];
            std::snprintf(nom, sizeof nom, "%03d_etape.sql", i);
            test::ecrire_fichier(d / nom, "CREATE TABLE t" + std::to_string(i) + " (x);\nINSERT INTO t" +
                                              std::to_string(i) + " VALUES (" + std::to_string(i) + ");\n");
        }
        return d;
    }
    int nb_copies() const {
        const fs::path d = chemin("copies");
        if (!fs::exists(d)) return 0;
        return static_cast<int>(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
    }
};

TEST_F(Migrations, BaseNeuveSansCopie) {
    const fs::path d = scripts(5);
    auto c = bd::connexion(chemin("a.db"));
    EXPECT_EQ(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(migrations_moteur::version_schema(c), 5);
    EXPECT_EQ(nb_copies(), 0);
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_TRUE(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")).empty());
}

TEST_F(Migrations, BaseExistanteCopieeAvantDeMonter) {
    const fs::path d = scripts(3);
    auto c = bd::connexion(chemin("a.db"));
    migrations_moteur::appliquer_migrations(c, q(d), chemin("copies"));
    scripts(5);
    EXPECT_EQ(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")), (std::vector<int>{4, 5}));
    const fs::path copie = chemin("copies/avant_migration_v003_20260815_091500.db");
    ASSERT_TRUE(fs::exists(copie));
    EXPECT_EQ(bd::connexion(copie, true).valeur("PRAGMA user_version").entier(), 3);
    // A second upgrade in the same second keeps the first copy.
    test::ecrire_fichier(d / "006_etape.sql", "CREATE TABLE t6 (x);");
    migrations_moteur::appliquer_migrations(c, q(d), chemin("copies"));
    EXPECT_TRUE(fs::exists(chemin("copies/avant_migration_v005_20260815_091500.db")));
    test::ecrire_fichier(d / "007_etape.sql", "CREATE TABLE t7 (x);");
    c.script("PRAGMA user_version = 5");
    fs::remove(d / "006_etape.sql");
    migrations_moteur::appliquer_migrations(c, q(d), chemin("copies"));
    EXPECT_TRUE(fs::exists(chemin("copies/avant_migration_v005_20260815_091500_2.db")));
}

TEST_F(Migrations, BaseAJourOuPlusRecente) {
    const fs::path d = scripts(5);
    auto c = bd::connexion(chemin("a.db"));
    c.script("PRAGMA user_version = 8");
    EXPECT_TRUE(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")).empty());
    EXPECT_EQ(migrations_moteur::version_schema(c), 8);
    EXPECT_EQ(nb_copies(), 0);
}

TEST_F(Migrations, NumerosAvecTrousEtDoublons) {
    const fs::path d = chemin("scripts");
    test::ecrire_fichier(d / "001_a.sql", "CREATE TABLE a (x);");
    test::ecrire_fichier(d / "002_b.sql", "CREATE TABLE b (x);");
    test::ecrire_fichier(d / "010_c.sql", "CREATE TABLE c (x);");
    auto c = bd::connexion(chemin("a.db"));
    c.script("CREATE TABLE a (x); CREATE TABLE b (x); PRAGMA user_version = 2;");
    EXPECT_EQ(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")), (std::vector<int>{10}));
    EXPECT_EQ(migrations_moteur::version_schema(c), 10);

    const fs::path d2 = chemin("scripts2");
    test::ecrire_fichier(d2 / "005_b.sql", "INSERT INTO journal VALUES ('b');");
    test::ecrire_fichier(d2 / "005_a.sql", "INSERT INTO journal VALUES ('a');");
    auto c2 = bd::connexion(chemin("b.db"));
    c2.script("CREATE TABLE journal (x); PRAGMA user_version = 4;");
    EXPECT_EQ(migrations_moteur::appliquer_migrations(c2, q(d2), chemin("copies")), (std::vector<int>{5, 5}));
    std::vector<std::string> ordre;
    for (const auto& l : c2.executer("SELECT x FROM journal ORDER BY rowid")) ordre.push_back(l[0].texte());
    EXPECT_EQ(ordre, (std::vector<std::string>{"a", "b"}));
}

// A base brought up to a number never runs another script of that number:
// the program's own scripts each have theirs (one added on a branch while
// another took the same number elsewhere is renumbered when they meet).
TEST_F(Migrations, ChaqueScriptDuProgrammeASonNumero) {
    // Asked first, the highest number makes the scripts readable.
    const int derniere = migrations_moteur::version_max();
    std::map<int, QString> numeros;
    for (const QString& nom : QDir(migrations_moteur::DOSSIER_MIGRATIONS).entryList(QDir::Files)) {
        const auto [place, neuf] = numeros.emplace(nom.left(3).toInt(), nom);
        EXPECT_TRUE(neuf) << nom.toStdString() << " et " << place->second.toStdString();
    }
    ASSERT_FALSE(numeros.empty());
    EXPECT_EQ(numeros.rbegin()->first, derniere);
}

TEST_F(Migrations, NomsIgnores) {
    const fs::path d = chemin("scripts");
    for (const char* nom : {"notes.txt", "5_a.sql", "0005_a.sql", "005a.sql", "005_.sql", "005_a.SQL"}) {
        test::ecrire_fichier(d / nom, "CREATE TABLE interdite (x);");
    }
    fs::create_directories(d / "009_dossier.sql");
    auto c = bd::connexion(chemin("a.db"));
    EXPECT_TRUE(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")).empty());
    EXPECT_EQ(migrations_moteur::version_max(q(d)), 5);
    EXPECT_EQ(migrations_moteur::version_max(q(chemin("absent"))), 0);
    EXPECT_TRUE(migrations_moteur::appliquer_migrations(c, q(chemin("absent"))).empty());
}

TEST_F(Migrations, ScriptQuiEchoueNeLaisseRienDeLui) {
    const fs::path d = scripts(2);
    test::ecrire_fichier(d / "003_casse.sql",
                         "CREATE TABLE trois_a (x);\nCREATE TABLE trois_b (x);\nINSERT INTO absente VALUES (1);\n");
    test::ecrire_fichier(d / "004_apres.sql", "CREATE TABLE quatre (x);");
    auto c = bd::connexion(chemin("a.db"));
    EXPECT_THROW(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")), ErreurBD);
    EXPECT_EQ(migrations_moteur::version_schema(c), 2);
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_EQ(c.valeur("SELECT count(*) FROM sqlite_master WHERE name IN ('trois_a', 'trois_b', 'quatre')").entier(), 0);
    // Mended, the same script runs again from its first statement.
    test::ecrire_fichier(d / "003_casse.sql", "CREATE TABLE trois_a (x);\nCREATE TABLE trois_b (x);\n");
    EXPECT_EQ(migrations_moteur::appliquer_migrations(c, q(d), chemin("copies")), (std::vector<int>{3, 4}));
    EXPECT_EQ(nb_copies(), 1);
}

TEST_F(Migrations, MarqueDOrdreOctetsRefusee) {
    const fs::path d = chemin("scripts");
    test::ecrire_fichier(d / "001_bom.sql", "\xEF\xBB\xBF" "CREATE TABLE a (x);");
    auto c = bd::connexion(chemin("a.db"));
    EXPECT_THROW(migrations_moteur::appliquer_migrations(c, q(d)), ErreurBD);
    EXPECT_EQ(migrations_moteur::version_schema(c), 0);
    // A script that is not UTF-8 is refused before it runs.
    fs::remove(d / "001_bom.sql");
    test::ecrire_fichier(d / "001_latin1.sql", "CREATE TABLE caf\xE9 (x);");
    EXPECT_THROW(migrations_moteur::appliquer_migrations(c, q(d)), std::runtime_error);
    EXPECT_EQ(migrations_moteur::version_schema(c), 0);
}

TEST_F(Migrations, OuvrirEtMigrerLeFichierDeDonnees) {
    {
        auto c = migrations_moteur::ouvrir_et_migrer();
        EXPECT_EQ(c.chemin(), chemins::chemin_bd());
        EXPECT_EQ(migrations_moteur::version_schema(c), migrations_moteur::version_max());
        EXPECT_GE(migrations_moteur::version_max(), 1);
        EXPECT_EQ(c.valeur("PRAGMA foreign_keys").entier(), 1);
    }
    // Already up to date: no safety copy.
    migrations_moteur::ouvrir_et_migrer();
    EXPECT_TRUE(fs::is_empty(chemins::dossier_sauvegardes_local()));
    // What an interrupted conversion left beside the data file is removed.
    for (const char* reste : {".clair", ".clair-journal", ".olc", ".clair_tmp"}) {
        test::ecrire_fichier(chemins::chemin_bd().string() + reste, "copie partielle");
    }
    migrations_moteur::ouvrir_et_migrer();
    for (const char* reste : {".clair", ".clair-journal", ".olc", ".clair_tmp"}) {
        EXPECT_FALSE(fs::exists(chemins::chemin_bd().string() + reste)) << reste;
    }
    // Without a data file nothing is touched: such a file may be all there is.
    test::ecrire_fichier(chemin("seule.db.clair_tmp"), "seule copie");
    bd::retirer_residus_conversion(chemin("seule.db"));
    EXPECT_TRUE(fs::exists(chemin("seule.db.clair_tmp")));
    const std::string cle(64, 'c');
    auto chiffree = migrations_moteur::ouvrir_et_migrer(chemin("c.db"), cle);
    EXPECT_TRUE(chiffree.est_chiffree());
    EXPECT_EQ(migrations_moteur::version_schema(chiffree), migrations_moteur::version_max());
}

// ------------------------------------------------------------ the copy before an upgrade

namespace {

constexpr char MARQUE[] = "migration_copie_avant";

// Scripts 001 to n of a base with the settings table, as the program's own.
fs::path scripts_avec_reglages(const fs::path& d, int n) {
    test::ecrire_fichier(d / "001_etape.sql", "CREATE TABLE config (cle TEXT NOT NULL PRIMARY KEY, valeur TEXT);\n"
                                             "CREATE TABLE t1 (x);\nINSERT INTO t1 VALUES (1);\n");
    for (int i = 2; i <= n; ++i) {
        char nom[32];
        std::snprintf(nom, sizeof nom, "%03d_etape.sql", i);
        test::ecrire_fichier(d / nom, "CREATE TABLE t" + std::to_string(i) + " (x);\nINSERT INTO t1 VALUES (" +
                                          std::to_string(i) + ");\n");
    }
    return d;
}

void script_casse(const fs::path& d, int numero) {
    char nom[32];
    std::snprintf(nom, sizeof nom, "%03d_etape.sql", numero);
    test::ecrire_fichier(d / nom, "CREATE TABLE t" + std::to_string(numero) + " (x);\nINSERT INTO absente VALUES (1);\n");
}

std::vector<std::string> noms_dans(const fs::path& d) {
    std::vector<std::string> noms;
    if (!fs::exists(d)) return noms;
    for (const auto& e : fs::directory_iterator(d)) noms.push_back(e.path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

std::optional<std::string> marque(bd::Connexion& c) {
    return c.valeur("SELECT valeur FROM config WHERE cle=?", {std::string(MARQUE)}).texte_opt();
}

}  // namespace

class CopieAvantMigration : public Migrations {
protected:
    // A base at version 3 of scripts with settings; the clock then moves on
    // a minute at each start, so that each would name its copy apart.
    bd::Connexion base_v3() {
        scripts_avec_reglages(dossier_, 3);
        bd::Connexion c = bd::connexion(chemin("a.db"));
        migrations_moteur::appliquer_migrations(c, q(dossier_), chemin("copies"));
        return c;
    }
    std::vector<int> demarrer(bd::Connexion& c) {
        horloge::fixer(horloge::maintenant().addSecs(60));
        return migrations_moteur::appliquer_migrations(c, q(dossier_), chemin("copies"));
    }
    // One copy in the folder, whole, of `version`: its name.
    std::string seule_copie(int version) {
        const std::vector<std::string> noms = noms_dans(chemin("copies"));
        EXPECT_EQ(noms.size(), 1u) << testing::PrintToString(noms);
        if (noms.size() != 1) return {};
        EXPECT_TRUE(noms[0].starts_with("avant_migration_v00" + std::to_string(version) + "_")) << noms[0];
        bd::Connexion copie = bd::connexion(chemin("copies") / noms[0], true);
        EXPECT_EQ(copie.valeur("PRAGMA quick_check").texte(), "ok");
        EXPECT_EQ(migrations_moteur::version_schema(copie), version);
        return noms[0];
    }
    const fs::path dossier_ = chemin("scripts");
};

// An upgrade stopped part way (here by a script that fails) and taken up by
// later starts keeps the one copy of the version it started from, named in
// the base meanwhile, and forgets it once done.
TEST_F(CopieAvantMigration, UneMiseAJourRepriseGardeSaSeuleCopie) {
    bd::Connexion c = base_v3();
    scripts_avec_reglages(dossier_, 5);
    script_casse(dossier_, 6);
    EXPECT_THROW(demarrer(c), ErreurBD);
    ASSERT_EQ(migrations_moteur::version_schema(c), 5);
    const std::string copie = seule_copie(3);
    EXPECT_EQ(marque(c), copie);
    EXPECT_THROW(demarrer(c), ErreurBD);
    EXPECT_EQ(seule_copie(3), copie);

    scripts_avec_reglages(dossier_, 7);
    EXPECT_EQ(demarrer(c), (std::vector<int>{6, 7}));
    EXPECT_EQ(seule_copie(3), copie);
    EXPECT_EQ(marque(c), std::nullopt);
    // The next upgrade is another one: a copy of its own version.
    scripts_avec_reglages(dossier_, 8);
    demarrer(c);
    EXPECT_EQ(noms_dans(chemin("copies")).size(), 2u);
    EXPECT_EQ(marque(c), std::nullopt);
}

// A start stopped once its copy was whole but before its first script was
// done left a copy that holds the base byte for byte: the next start takes
// it. A copy of the same version that holds another state is not it.
TEST_F(CopieAvantMigration, UneCopieIdentiqueDUnDepartArreteEstReprise) {
    bd::Connexion c = base_v3();
    const fs::path prise = bd::sauvegarder(c, chemin("copies") / "avant_migration_v003_20260815_091500.db");
    scripts_avec_reglages(dossier_, 4);
    script_casse(dossier_, 5);
    EXPECT_THROW(demarrer(c), ErreurBD);
    EXPECT_EQ(seule_copie(3), prise.filename().string());
    EXPECT_EQ(marque(c), prise.filename().string());

    bd::Connexion autre = bd::connexion(chemin("b.db"));
    migrations_moteur::appliquer_migrations(autre, q(chemin("scripts_b")), chemin("copies_b"));
    scripts_avec_reglages(chemin("scripts_b"), 3);
    migrations_moteur::appliquer_migrations(autre, q(chemin("scripts_b")), chemin("copies_b"));
    bd::sauvegarder(autre, chemin("copies_b") / "avant_migration_v003_20260815_091500.db");
    autre.executer("INSERT INTO t1 VALUES (99)");
    autre.commit();
    scripts_avec_reglages(chemin("scripts_b"), 4);
    migrations_moteur::appliquer_migrations(autre, q(chemin("scripts_b")), chemin("copies_b"));
    EXPECT_EQ(noms_dans(chemin("copies_b")).size(), 2u);
}

// What the base names is taken only when it stands whole at its version: a
// copy cut short, missing, or a name of another form is never the copy;
// the state as it stands is copied then.
TEST_F(CopieAvantMigration, UneCopieNommeeQuiNeSeRelitPasNEstPasLaCopie) {
    struct Cas {
        const char* nom;
        std::function<void(bd::Connexion&, const fs::path&)> abimer;
    };
    const std::vector<Cas> cas{
        {"coupée", [](bd::Connexion&, const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"absente", [](bd::Connexion&, const fs::path& f) { fs::remove(f); }},
        {"d'une autre version",
         [](bd::Connexion&, const fs::path& f) {
             bd::Connexion k = bd::connexion(f);
             k.script("PRAGMA user_version = 2");
         }},
        {"remplacée par un lien",
         [](bd::Connexion&, const fs::path& f) {
             fs::rename(f, f.string() + ".vraie");
             fs::create_symlink(f.string() + ".vraie", f);
         }},
        {"nommée hors du dossier",
         [](bd::Connexion& c, const fs::path&) {
             c.executer("UPDATE config SET valeur='../a.db' WHERE cle=?", {std::string(MARQUE)});
             c.commit();
         }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(chemin("copies"));
        fs::remove_all(dossier_);
        fs::remove(chemin("a.db"));
        bd::Connexion c = base_v3();
        scripts_avec_reglages(dossier_, 4);
        script_casse(dossier_, 5);
        EXPECT_THROW(demarrer(c), ErreurBD);
        const std::string premiere = seule_copie(3);
        k.abimer(c, chemin("copies") / premiere);
        const std::vector<std::string> avant = noms_dans(chemin("copies"));
        scripts_avec_reglages(dossier_, 5);
        EXPECT_EQ(demarrer(c), (std::vector<int>{5}));
        std::vector<std::string> neuves;
        for (const std::string& n : noms_dans(chemin("copies"))) {
            if (std::find(avant.begin(), avant.end(), n) == avant.end()) neuves.push_back(n);
        }
        ASSERT_EQ(neuves.size(), 1u);
        EXPECT_TRUE(neuves[0].starts_with("avant_migration_v004_")) << neuves[0];
        bd::Connexion neuve = bd::connexion(chemin("copies") / neuves[0], true);
        EXPECT_EQ(migrations_moteur::version_schema(neuve), 4);
    }
}

// What a copy stopped before its rename left is removed at the next
// opening, whatever version the base reached since: only files of exactly
// that name, plain, private and held by no write; the user's look-alikes
// stay.
TEST_F(CopieAvantMigration, LesRestesDUneCopieArreteeSontRetires) {
    const fs::path internes = chemins::dossier_sauvegardes_local();
    const std::string copie = "avant_migration_v011_20260101_120000.db";
    const std::vector<std::string> restes{copie + ".0123456789abcdef.en_cours",
                                          copie + ".fedcba9876543210.en_cours-journal",
                                          "avant_migration_v015_20260102_130000_2.db.00000000000000ff.en_cours"};
    const std::vector<std::string> siens{copie,
                                         copie + ".0123456789ABCDEF.en_cours",
                                         copie + ".0123456789abcde.en_cours",
                                         copie + ".0123456789abcdef.en_cours.txt",
                                         "avant_migration_v11_20260101_120000.db.0123456789abcdef.en_cours",
                                         "ma_copie.db.0123456789abcdef.en_cours",
                                         "avant_migration_v011_20260101_120000.db.1111111111111111.en_cours",
                                         "avant_migration_v011_20260101_120000.db.2222222222222222.en_cours",
                                         "avant_migration_v011_20260101_120000.db.3333333333333333.en_cours",
                                         "notes.txt"};
    const fs::perms privees = fs::perms::owner_read | fs::perms::owner_write;
    for (const std::string& n : restes) test::ecrire_fichier(internes / n, "moitié");
    for (const std::string& n : siens) test::ecrire_fichier(internes / n, "à moi");
    for (const auto& e : fs::directory_iterator(internes)) fs::permissions(e.path(), privees);
    // Shared rights, a link, a file a write holds now.
    fs::permissions(internes / siens[6], fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::remove(internes / siens[7]);
    fs::create_symlink(internes / "notes.txt", internes / siens[7]);
    fs::remove(internes / siens[8]);
    std::optional<plateforme::FichierTenu> tenu;
    tenu.emplace(internes / siens[8]);
    for (const int fois : {1, 2}) {
        SCOPED_TRACE(fois);
        migrations_moteur::ouvrir_et_migrer();
        std::vector<std::string> attendus = siens;
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(noms_dans(internes), attendus);
        EXPECT_EQ(test::lire_fichier(internes / copie), "à moi");
    }
    // Once no write holds it, it is a leftover like the others.
    tenu.reset();
    migrations_moteur::ouvrir_et_migrer();
    EXPECT_FALSE(fs::exists(internes / siens[8]));
}
