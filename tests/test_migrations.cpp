#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDir>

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
