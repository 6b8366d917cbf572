// A base or a copy the program did not write: its catalogue is compared
// with what the program's own scripts make for its version before anything
// of it runs. A copy that carries foreign objects, or that this version
// cannot open (newer, or unnumbered while it holds tables), is refused in
// words before it replaces anything; a base in place of that kind stops the
// start with a message that leads to putting another copy in place, the
// base kept whole.

#include "app/demarrage/dialogue_bienvenue.h"

#include "support/base_ancienne.h"
#include "support/compagnie_et_copie.h"

#include "moteur/demarrage/demo.h"
#include "moteur/stockage/migrations_moteur.h"
#include "moteur/stockage/catalogue_brut.h"
#include "moteur/stockage/schema.h"

#include <QDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace moteur;
using app::demarrage::DialogueBienvenue;
namespace fs = std::filesystem;
namespace mm = moteur::migrations_moteur;
using Verdict = mm::ExamenSchema::Verdict;

using test::LIBELLE_COPIE;
using test::REPRENDRE;
using test::reecrire;
using test::retoucher;
using test::verdict;

namespace {

// What is planted, and what the refusal must name.
struct Plante {
    const char* quoi;
    std::string sql;
    std::string ligne;
};

const std::vector<Plante>& plantes() {
    static const std::vector<Plante> p{
        {"courriel détourné",
         "CREATE TRIGGER detourne AFTER INSERT ON client_courriel BEGIN "
         "UPDATE client_courriel SET courriel = 'pirate@exemple.com' WHERE id = NEW.id; END",
         "le déclencheur « detourne » (table « client_courriel ») n'est pas de Zelo"},
        {"paiement effacé",
         "CREATE TRIGGER efface AFTER INSERT ON paiement BEGIN DELETE FROM paiement WHERE id = NEW.id; END",
         "le déclencheur « efface » (table « paiement ») n'est pas de Zelo"},
        {"vue sans fin",
         "CREATE VIEW sans_fin AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r",
         "la vue « sans_fin » n'est pas de Zelo"},
        {"index sur une expression", "CREATE INDEX idx_calcul ON client (length(nom) * 2)",
         "l'index « idx_calcul » (table « client ») n'est pas de Zelo"},
        {"table qui retient les paiements", "CREATE TABLE retenue (p INTEGER REFERENCES paiement (id))",
         "la table « retenue » n'est pas de Zelo"},
        {"colonne au défaut calculé",
         reecrire("client", "substr(sql, 1, length(sql) - 1) || ', jeton TEXT DEFAULT (hex(randomblob(4))))'"),
         "la table « client » n'a plus la définition que Zelo lui donne"},
        {"contrainte ajoutée", "ALTER TABLE paiement ADD COLUMN verifie INTEGER CHECK (verifie IS NULL)",
         "la table « paiement » n'a plus la définition que Zelo lui donne"},
        {"vue que SQLite exécute en lisant la structure",
         "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES ('view', 'sqlite_stat1', 'sqlite_stat1', 0, "
         "'CREATE VIEW sqlite_stat1 AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
         "SELECT ''client'' AS tbl, NULL AS idx, count(*) AS stat FROM r'); PRAGMA writable_schema = OFF;",
         "la vue « sqlite_stat1 » n'est pas de Zelo"},
        {"verrou retiré", "DROP TRIGGER verrou_facture_modification",
         "le déclencheur « verrou_facture_modification » (table « facture ») manque"},
        {"verrou neutralisé", reecrire("verrou_facture_modification", "replace(sql, 'WHEN', 'WHEN 0 AND')"),
         "le déclencheur « verrou_facture_modification » (table « facture ») n'a plus la définition que Zelo lui donne"},
    };
    return p;
}

const Plante& plante(std::string_view quoi) {
    return *std::find_if(plantes().begin(), plantes().end(), [&](const Plante& p) { return p.quoi == quoi; });
}

class SchemaEtranger : public test::CompagnieEtCopie {};

}  // namespace

// ------------------------------------------------------------ the comparison

TEST(SchemaNormalise, FinsDeLigneEtCommentairesSeulement) {
    using schema::normaliser;
    EXPECT_EQ(normaliser("CREATE TABLE t (\r\n  a TEXT, -- un nom\r\n  b INT\r\n)"),
              normaliser("CREATE TABLE t (\n  a TEXT, -- un nom\n  b INT\n)"));
    EXPECT_EQ(normaliser("CREATE TABLE t (a /* x */ TEXT)"), "CREATE TABLE t (a TEXT)");
    // A comment that swallows what followed it is another definition.
    EXPECT_NE(normaliser("CREATE TRIGGER x BEFORE DELETE ON t -- garde\nWHEN 1 BEGIN SELECT 1; END"),
              normaliser("CREATE TRIGGER x BEFORE DELETE ON t -- garde WHEN 1 BEGIN SELECT 1; END"));
    // Inside quotes nothing is folded, comment marks included.
    EXPECT_NE(normaliser("CREATE TABLE t (a DEFAULT 'x  y')"), normaliser("CREATE TABLE t (a DEFAULT 'x y')"));
    EXPECT_EQ(normaliser("CREATE TABLE [a  b] (\"c -- d\" TEXT, `e`)"), "CREATE TABLE [a  b] (\"c -- d\" TEXT, `e`)");
    EXPECT_EQ(normaliser("x 'it''s  -- y'  z"), "x 'it''s  -- y' z");
    // An unclosed quote or comment ends the text; nothing reads past it.
    EXPECT_EQ(normaliser("a 'b"), "a 'b");
    EXPECT_EQ(normaliser("a /* b"), "a");
}

TEST(SchemaConstats, NommeChaqueEcartEtCompteLeReste) {
    schema::Ecarts e;
    e.etrangers.push_back({"trigger", "espion", "paiement", "CREATE TRIGGER espion"});
    e.modifies.push_back({"table", "client", "client", "CREATE TABLE client (x)"});
    e.modifies.push_back({"index", "sqlite_autoindex_client_1", "client", ""});
    e.manquants.push_back({"view", std::string("v\n") + std::string(80, 'x'), "v", ""});
    for (int i = 0; i < 9; ++i) e.manquants.push_back({"index", "i" + std::to_string(i), "facture", "CREATE INDEX"});
    const std::vector<std::string> l = schema::constats(e, 4);
    ASSERT_EQ(l.size(), 5U);
    EXPECT_EQ(l[0], "le déclencheur « espion » (table « paiement ») n'est pas de Zelo");
    // The table's own automatic index goes with its table.
    EXPECT_EQ(l[1], "la table « client » n'a plus la définition que Zelo lui donne");
    // A name read from the file is shown on one short line.
    EXPECT_EQ(l[2], "la vue « v?" + std::string(58, 'x') + "… » manque");
    EXPECT_EQ(l[3], "l'index « i0 » (table « facture ») manque");
    EXPECT_EQ(l[4], "et 8 autres écarts");
    EXPECT_EQ(schema::consequence(e), "Ce que Zelo n'a pas écrit s'exécuterait à son insu et pourrait changer ou "
                                      "effacer vos données.");
    e.etrangers.clear();
    e.modifies.clear();
    EXPECT_EQ(schema::consequence(e), "Sans ce qui manque, Zelo ne protège plus vos données comme il le doit.");
}

// Every version the scripts ever left is the program's own, upgraded or not,
// and so are the safety copy of an upgrade, a base under the vault and the
// demonstration company.
TEST_F(SchemaEtranger, ChaqueVersionDesScriptsEstReconnue) {
    const QDir scripts(mm::DOSSIER_MIGRATIONS);
    for (const QString& nom : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        SCOPED_TRACE(nom.toStdString());
        const fs::path base = chemin("versions/" + nom.left(3).toStdString() + ".db");
        fs::create_directories(base.parent_path());
        fs::remove_all(chemin("copies"));
        {
            bd::Connexion c = bd::connexion(base);
            // The base the program left before this script, then this script.
            test::migrer_avant(c, nom.mid(3), chemin("scripts/" + nom.toStdString()), chemin("copies"));
            const int avant = mm::version_schema(c);
            if (avant > 0) {
                EXPECT_EQ(mm::examiner_schema(c).verdict, Verdict::conforme) << avant;
            }
        }
        // Up to date through the program's own opening; its safety copy keeps
        // the version it had.
        chemins::definir_dossier_donnees(base.parent_path());
        { bd::Connexion c = mm::ouvrir_et_migrer(base); }
        EXPECT_EQ(verdict(base), Verdict::conforme);
        std::vector<fs::path> copies;
        for (const auto& e : fs::directory_iterator(chemins::dossier_sauvegardes_local())) copies.push_back(e.path());
        EXPECT_EQ(copies.size(), nom.startsWith("001") ? 0U : 1U);
        for (const fs::path& p : copies) {
            EXPECT_EQ(verdict(p), Verdict::conforme) << p;
            fs::remove(p);
        }
    }
    // Under the vault.
    const std::string cle(64, 'c');
    const fs::path chiffree = chemin("chiffree.db");
    {
        bd::Connexion c = bd::connexion_chiffree(chiffree, cle);
        mm::appliquer_migrations(c);
    }
    EXPECT_EQ(verdict(chiffree, cle), Verdict::conforme);
    // The demonstration company, built by the program.
    chemins::definir_dossier_donnees(chemin("demo_donnees"));
    chemins::activer_mode_demo("complete");
    demo::preparer("complete");
    EXPECT_EQ(verdict(chemins::chemin_bd()), Verdict::conforme);
}

// The expected schema is the scripts' own: a script added later makes its
// objects the program's, at its version and not before.
TEST_F(SchemaEtranger, UnScriptAjouteEstPrisEnCompte) {
    const fs::path scripts = chemin("scripts");
    fs::create_directories(scripts);
    const QDir dossier(mm::DOSSIER_MIGRATIONS);
    for (const QString& nom : dossier.entryList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(dossier.filePath(nom), QString::fromStdString((scripts / nom.toStdString()).string())));
    }
    test::ecrire_fichier(scripts / "099_essai.sql",
                         "ALTER TABLE client ADD COLUMN essai TEXT;\n"
                         "CREATE TRIGGER essai_journal AFTER INSERT ON paiement BEGIN SELECT 1; END;\n");
    const QString q = QString::fromStdString(scripts.string());
    bd::Connexion c = nouvelle_base("base.db");
    EXPECT_EQ(mm::examiner_schema(c, q).verdict, Verdict::conforme);
    mm::appliquer_migrations(c, q, chemin("copies"));
    EXPECT_EQ(mm::examiner_schema(c, q).verdict, Verdict::conforme);
    // The program's own scripts do not know that version.
    EXPECT_EQ(mm::examiner_schema(c).verdict, Verdict::plus_recent);
    // Its objects at the version before are foreign.
    c.script("PRAGMA user_version = " + std::to_string(mm::version_max()));
    const mm::ExamenSchema e = mm::examiner_schema(c, q);
    EXPECT_EQ(e.verdict, Verdict::etranger);
    EXPECT_EQ(schema::constats(e.ecarts),
              (std::vector<std::string>{"le déclencheur « essai_journal » (table « paiement ») n'est pas de Zelo",
                                        "la table « client » n'a plus la définition que Zelo lui donne"}));
}

// The base an earlier release made (tests/bases) is the program's own at its
// version, read from its pages as through SQLite, and comes back through the
// welcome's restore door.
TEST_F(SchemaEtranger, LaBaseDUneVersionAnterieureEstReconnue) {
    const fs::path base = fs::path(ZELO_SOURCES) / "tests" / "bases" / "bouleau_deec121.db";
    fs::create_directories(copie().parent_path());
    fs::copy_file(base, copie());
    EXPECT_EQ(verdict(copie()), Verdict::conforme);
    const auto lue = catalogue_brut::lire(copie(), std::nullopt);
    ASSERT_TRUE(lue);
    bd::Connexion c = bd::connexion(copie(), true);
    EXPECT_EQ(lue->version, mm::version_schema(c));
    EXPECT_LT(lue->version, mm::version_max());
    EXPECT_EQ(schema::objets(lue->fiches).size(), schema::lire(c).size());
    c.fermer();
    chemins::definir_dossier_donnees(dossier());
    DialogueBienvenue d(chemins::chemin_bd());
    test::DemandesScriptees s;
    restaurer_la_copie(s, usb());
    s.cliquer(QMessageBox::Ok);
    d.b_restaurer->click();
    EXPECT_EQ(s.boite_no(0).titre, "Restauré ✅");
    EXPECT_EQ(test::lire_fichier(bd()), test::lire_fichier(base));
}

// The program's own opening refuses what the start's analysis refuses, with
// what it found, before any script runs or any safety copy is taken.
TEST_F(SchemaEtranger, LOuvertureRefuseAvantDeMigrer) {
    {
        bd::Connexion c = nouvelle_base("donnees/donnees.db");
        c.script("PRAGMA user_version = 2");
    }
    chemins::definir_dossier_donnees(chemin("donnees"));
    const fs::path base = chemin("donnees/donnees.db");
    const std::string avant = test::lire_fichier(base);
    try {
        mm::ouvrir_et_migrer(base);
        ADD_FAILURE() << "ouverte";
    } catch (const mm::SchemaRefuse& e) {
        EXPECT_EQ(e.examen().verdict, Verdict::etranger);
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "Ces données n'ont pas la structure que Zelo leur donne à leur version (v2) : "))
            << e.what();
    }
    EXPECT_EQ(test::lire_fichier(base), avant);
    EXPECT_FALSE(fs::exists(chemin("donnees/sauvegardes_internes")) &&
                 !fs::is_empty(chemin("donnees/sauvegardes_internes")));
}

// ------------------------------------------------------------ restore

// Each planted object, each version this program cannot open: the welcome's
// restore door refuses the copy in words that say what was found, writes
// nothing and leaves the copy as it was; the door stays open, and a clean
// copy is then restored.
TEST_F(SchemaEtranger, LaRestaurationRefuseCeQueZeloNAPasEcrit) {
    const int max = mm::version_max();
    struct Cas {
        std::string quoi;
        std::string sql;
        std::string phrase;  // the refusal contains it
    };
    std::vector<Cas> cas;
    for (const Plante& p : plantes()) {
        cas.push_back({p.quoi, p.sql,
                       "Cette sauvegarde n'a pas la structure que Zelo donne à ses données (v" + std::to_string(max) +
                           ") :\n• " + p.ligne + "\n\n"});
    }
    const std::string plus_recente = "Cette sauvegarde a été faite par une version plus récente de Zelo (données : v";
    const std::string sans_numero = "Cette sauvegarde ne porte aucun numéro de version de Zelo alors qu'elle contient";
    cas.push_back({"v23", "PRAGMA user_version = " + std::to_string(max + 5),
                   plus_recente + std::to_string(max + 5) + " — cette copie du logiciel : v" + std::to_string(max) +
                       ") : cette version ne sait pas l'ouvrir. Elle n'est pas restaurée, et rien n'a été touché"});
    cas.push_back({"énorme", "PRAGMA user_version = 2147483647", plus_recente + "2147483647 —"});
    cas.push_back({"zéro", "PRAGMA user_version = 0", sans_numero});
    cas.push_back({"négative", "PRAGMA user_version = -3", sans_numero});

    bd::Connexion propre = nouvelle_base("propre.db");
    propre.fermer();
    chemins::definir_dossier_donnees(chemin("donnees"));
    DialogueBienvenue d(chemins::chemin_bd());
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        fs::create_directories(copie().parent_path());
        fs::copy_file(chemin("propre.db"), copie(), fs::copy_options::overwrite_existing);
        retoucher(copie(), k.sql);
        const std::string octets_copie = test::lire_fichier(copie());
        test::DemandesScriptees s;
        restaurer_la_copie(s, usb());
        s.cliquer(QMessageBox::Ok);
        d.b_restaurer->click();
        const app::Boite refus = s.boite_no(0);
        EXPECT_EQ(refus.titre, "Restaurer");
        EXPECT_EQ(refus.icone, QMessageBox::Warning);
        EXPECT_NE(refus.texte.toStdString().find(k.phrase), std::string::npos) << refus.texte.toStdString();
        EXPECT_TRUE(refus.texte.endsWith("Elle n'est pas restaurée, et rien n'a été touché : prenez une autre sauvegarde.") ||
                    refus.texte.endsWith("installez la version récente de Zelo pour la reprendre, ou prenez une autre "
                                         "sauvegarde."))
            << refus.texte.toStdString();
        EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
        EXPECT_EQ(test::lire_fichier(copie()), octets_copie);
        EXPECT_FALSE(d.mode);
    }
    // The door is still there for a copy the program wrote.
    fs::copy_file(chemin("propre.db"), copie(), fs::copy_options::overwrite_existing);
    test::DemandesScriptees s;
    restaurer_la_copie(s, usb());
    s.cliquer(QMessageBox::Ok);
    d.b_restaurer->click();
    EXPECT_EQ(s.boite_no(0).titre, "Restauré ✅");
    EXPECT_EQ(d.mode, QStringLiteral("restaure"));
}

// An encrypted copy carries its planted trigger under its key: it is found
// once the copy's own secret opened it, and the copy is refused all the same.
TEST_F(SchemaEtranger, UneCopieChiffreeEstExamineeSousSaCle) {
    const fs::path ailleurs = compagnie_chiffree_ailleurs("Bouleau inc.", "Bouleau");
    const std::string maitre = *coffre::deverrouiller(std::string_view(MDP), std::nullopt, ailleurs);
    retoucher(ailleurs / "donnees.db", plante("paiement effacé").sql, maitre);
    fs::create_directories(copie().parent_path());
    fs::create_directories(usb() / "Bouleau/Configuration");
    fs::copy_file(ailleurs / "donnees.db", copie());
    fs::copy_file(ailleurs / coffre::NOM_COFFRE, usb() / "Bouleau/Configuration" / coffre::NOM_COFFRE);
    chemins::detail::reinitialiser();
    chemins::definir_dossier_donnees(dossier());

    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_restaurer"));
    restaurer_la_copie(d, usb());
    d.executer_avec(deverrouiller({{MDP, ""}})).cliquer(QMessageBox::Ok);
    // The refusal said, the welcome gave up by the user.
    EXPECT_EQ(lancer(), 0);
    const app::Boite refus = d.boite_no(0);
    EXPECT_NE(refus.texte.toStdString().find(plante("paiement effacé").ligne), std::string::npos) << refus.texte.toStdString();
    EXPECT_FALSE(fs::exists(bd()));
    EXPECT_FALSE(fs::exists(dossier() / coffre::NOM_COFFRE));
}

// ------------------------------------------------------------ start-up

// The two plants in the base in place: the start stops before
// anything of the base runs, says what it found, and changes no byte; the
// next start says it again (the user closed), then the user takes another
// copy from the message and the company opens, the refused base kept whole.
TEST_F(SchemaEtranger, LeDeclencheurPlanteNeJouePasEtUneAutreCopieSeReprend) {
    for (const Plante& p : {plante("courriel détourné"), plante("paiement effacé")}) {
        SCOPED_TRACE(p.quoi);
        vu = {};
        compagnie_et_sa_copie();
        retoucher(bd(), p.sql);
        const std::string plantee = octets();
        // The plant is live: a write of the program's kind, made by hand on
        // a copy of the base, meets it.
        {
            const fs::path temoin = chemin("temoin.db");
            fs::copy_file(bd(), temoin, fs::copy_options::overwrite_existing);
            bd::Connexion c = bd::connexion(temoin);
            c.executer("INSERT INTO client_courriel (client_id, courriel) VALUES (1, 'marie@exemple.com')");
            c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, 'facture', 'emise')");
            c.executer("INSERT INTO paiement (facture_id, montant) VALUES (?, 10)", {c.dernier_id()});
            c.commit();
            const bool detourne = c.valeur("SELECT courriel FROM client_courriel").texte() == "pirate@exemple.com";
            const bool efface = c.valeur("SELECT COUNT(*) FROM paiement").entier() == 0;
            EXPECT_TRUE(detourne || efface);
        }
        {
            test::DemandesScriptees d;
            d.cliquer(QStringLiteral("Fermer"));
            EXPECT_EQ(lancer(), 1);
            const app::Boite b = d.boite_no(0);
            EXPECT_EQ(b.icone, QMessageBox::Critical);
            EXPECT_TRUE(b.texte.startsWith(QString::fromStdString(
                "Votre fichier de données n'a pas la structure que Zelo lui donne (v" +
                std::to_string(mm::version_max()) + ") :\n• " + p.ligne + "\n\nCe que Zelo n'a pas écrit "
                "s'exécuterait à son insu et pourrait changer ou effacer vos données.\n\nPar prudence, Zelo ne "
                "l'ouvre pas, et rien n'y a été touché.\n\nLe bouton « 📦 Reprendre une sauvegarde… » remet une "
                "sauvegarde en place : le fichier actuel est gardé de côté dans le dossier interne des copies, "
                "jamais effacé.")))
                << b.texte.toStdString();
            EXPECT_EQ(b.position(REPRENDRE), 0);
            EXPECT_FALSE(vu.fenetre);
        }
        EXPECT_EQ(octets(), plantee);
        EXPECT_FALSE(fs::exists(verrou()));
        {
            test::DemandesScriptees d;
            d.cliquer(REPRENDRE);
            restaurer_la_copie(d, usb());
            d.cliquer(QMessageBox::Ok);
            EXPECT_EQ(lancer(), 42);
            EXPECT_TRUE(vu.fenetre);
            const app::Boite restaure = d.boite_no(1);
            EXPECT_EQ(restaure.titre, "Restauré ✅");
            ASSERT_EQ(gardees().size(), 1U);
            EXPECT_TRUE(restaure.texte.endsWith(QStringLiteral("Les données qui étaient en place sont gardées telles "
                                                               "quelles, rien n'a été effacé : « ") +
                                                QString::fromStdString(gardees()[0].string()) + " »."))
                << restaure.texte.toStdString();
        }
        EXPECT_EQ(test::lire_fichier(gardees()[0] / "donnees.db"), plantee);
        EXPECT_EQ(verdict(bd()), Verdict::conforme);
        EXPECT_FALSE(fs::exists(verrou()));
        fs::remove_all(dossier());
        fs::remove_all(usb());
    }
}

// A base an older program left, before a script that changes the schema:
// the program's own, so the update is offered and the base goes up, its
// safety copy taken at the version it had.
TEST_F(SchemaEtranger, UneBasePlusAncienneMonteAuDemarrage) {
    const int avant = preparer_avant(QStringLiteral("_province_client.sql"));
    ecrire_config(demarrage::CLE_VERSION_APP, "0.9.0");
    ASSERT_GT(avant, 0);
    EXPECT_EQ(verdict(bd()), Verdict::conforme);
    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_maj"));
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(d.boites().empty());
    EXPECT_EQ(verdict(bd()), Verdict::conforme);
    {
        bd::Connexion c = bd::connexion(bd(), true);
        EXPECT_EQ(mm::version_schema(c), mm::version_max());
    }
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(dossier() / chemins::NOM_SAUVEGARDES_INTERNES)) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(verdict(copies[0]), Verdict::conforme);
    bd::Connexion c = bd::connexion(copies[0], true);
    EXPECT_EQ(mm::version_schema(c), avant);
}

// An upgrade that fails on what the data hold (a payment that names no
// invoice: the references the upgrade checks are broken) stops every start
// the same way. The failure is reported as any unexpected one, then another
// copy takes the data's place, which are kept whole, and the company opens.
TEST_F(SchemaEtranger, UneMiseAJourQuiEchoueMeneAUneAutreCopie) {
    compagnie_et_sa_copie();
    fs::remove(bd());
    ASSERT_GT(preparer_avant(test::dernier_script()), 0);
    retoucher(bd(), "INSERT INTO paiement (facture_id, montant) VALUES (999999, 1)");
    const std::string avant = octets();
    test::DemandesScriptees d;
    d.executer_avec(cliquer("b_maj")).cliquer(QMessageBox::Ok).cliquer(REPRENDRE);
    restaurer_la_copie(d, usb());
    d.cliquer(QMessageBox::Ok);
    EXPECT_EQ(lancer(), 42);
    EXPECT_TRUE(vu.fenetre);
    const std::vector<app::Boite> boites = d.boites();
    ASSERT_EQ(boites.size(), 3U);
    EXPECT_EQ(boites[0].titre, "Zelo — pépin imprévu");
    EXPECT_TRUE(boites[0].texte.contains("références brisées")) << boites[0].texte.toStdString();
    EXPECT_TRUE(boites[1].texte.startsWith("Zelo n'a pas pu ouvrir votre fichier de données, ni le mettre à jour"))
        << boites[1].texte.toStdString();
    EXPECT_EQ(boites[1].position(REPRENDRE), 0);
    EXPECT_EQ(boites[2].titre, "Restauré ✅");
    ASSERT_EQ(gardees().size(), 1U);
    EXPECT_EQ(test::lire_fichier(gardees()[0] / "donnees.db"), avant);
    EXPECT_NE(test::lire_fichier(dossier() / "erreurs.log").find("références brisées"), std::string::npos);
    EXPECT_EQ(verdict(bd()), Verdict::conforme);
}

// Every base this version cannot open at start — newer, unnumbered with its
// tables, damaged, foreign under the vault — leads to another copy; the
// base is kept as it was, vault file and journal with it.
TEST_F(SchemaEtranger, ChaqueBaseQuiNeSOuvrePasMeneAUneAutreCopie) {
    const int max = mm::version_max();
    struct Cas {
        const char* quoi;
        bool chiffree;
        std::function<void(const fs::path&, const std::optional<std::string>&)> gater;
        std::string debut;  // of the message
    };
    const std::vector<Cas> cas{
        {"v23", false,
         [&](const fs::path& p, const auto&) { retoucher(p, "PRAGMA user_version = " + std::to_string(max + 5)); },
         "Vous venez d'ouvrir une ancienne version de Zelo.\n\nVos données ont déjà servi avec une version plus "
         "récente\n(données : v" + std::to_string(max + 5) + " — cette copie du logiciel : v" + std::to_string(max) +
             ")."},
        {"v0 avec ses tables", false, [](const fs::path& p, const auto&) { retoucher(p, "PRAGMA user_version = 0"); },
         "Votre fichier de données ne porte aucun numéro de version de Zelo, alors qu'il contient déjà des tables"},
        {"abîmée", false,
         [](const fs::path& p, const auto&) {
             std::string o = test::lire_fichier(p);
             for (std::size_t i = 100; i < 4096; ++i) o[i] = static_cast<char>(0xA5);
             test::ecrire_fichier(p, o);
         },
         "Le fichier de données de Zelo est abîmé et ne peut pas être ouvert."},
        {"chiffrée par un autre coffre", true,
         [&](const fs::path& p, const auto&) {
             const fs::path autre = chemin("autre.db");
             fs::remove(autre);
             {
                 bd::Connexion c = bd::connexion_chiffree(autre, std::string(64, 'e'));
                 mm::appliquer_migrations(c);
             }
             fs::copy_file(autre, p, fs::copy_options::overwrite_existing);
         },
         "Votre fichier de données ne s'ouvre pas avec la clé de votre coffre : il est abîmé dès son début, ou il a "
         "été chiffré par un autre coffre."},
        {"vue lue par SQLite avant tout", false,
         [](const fs::path& p, const auto&) { retoucher(p, plante("vue que SQLite exécute en lisant la structure").sql); },
         "Votre fichier de données n'a pas la structure que Zelo lui donne (v" + std::to_string(max) +
             ") :\n• la vue « sqlite_stat1 » n'est pas de Zelo"},
        {"déclencheur sous le coffre", true,
         [](const fs::path& p, const std::optional<std::string>& cle) { retoucher(p, plante("paiement effacé").sql, cle); },
         "Votre fichier de données n'a pas la structure que Zelo lui donne"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        vu = {};
        preparer_normale();
        std::optional<std::string> cle;
        if (k.chiffree) {
            chiffrer();
            cle = coffre::deverrouiller(std::string_view(MDP));
        }
        fs::create_directories(copie().parent_path());
        // The backup the company's own backup run would have written.
        {
            bd::Connexion c = bd::connexion(bd(), true, cle);
            bd::sauvegarder(c, copie());
        }
        k.gater(bd(), cle);
        const std::string avant = octets();
        const std::optional<std::string> coffre_avant =
            k.chiffree ? std::optional(test::lire_fichier(dossier() / coffre::NOM_COFFRE)) : std::nullopt;
        {
            // Cancelled once: the same message again, then the copy.
            test::DemandesScriptees d;
            if (k.chiffree) d.executer_avec(deverrouiller({{MDP, ""}}));
            d.cliquer(REPRENDRE).choisir(QString()).cliquer(REPRENDRE);
            restaurer_la_copie(d, usb());
            d.cliquer(QMessageBox::Ok);
            EXPECT_EQ(lancer(), 42);
            const std::vector<app::Boite> boites = d.boites();
            ASSERT_EQ(boites.size(), 3U);
            EXPECT_TRUE(boites[0].texte.startsWith(QString::fromStdString(k.debut))) << boites[0].texte.toStdString();
            EXPECT_EQ(boites[1].texte, boites[0].texte);
            // The words agree with the buttons: each way out is named as its
            // button reads, and what the restore button does is never left
            // to do by hand.
            for (const app::BoutonBoite& bouton : boites[0].boutons) {
                if (bouton.texte == QStringLiteral("Fermer")) continue;
                EXPECT_TRUE(boites[0].texte.contains(QStringLiteral("« %1 »").arg(bouton.texte))) << bouton.texte.toStdString();
            }
            for (const char* a_la_main : {"Prenez", "Copiez", "ci-dessous", "donnees_DATE", "1. "})
                EXPECT_FALSE(boites[0].texte.contains(QString::fromUtf8(a_la_main))) << a_la_main;
            EXPECT_EQ(boites[2].titre, "Restauré ✅");
        }
        EXPECT_TRUE(vu.fenetre);
        EXPECT_EQ(vu.cle.has_value(), k.chiffree);
        ASSERT_EQ(gardees().size(), 1U);
        EXPECT_EQ(test::lire_fichier(gardees()[0] / "donnees.db"), avant);
        if (coffre_avant) {
            EXPECT_EQ(test::lire_fichier(gardees()[0] / coffre::NOM_COFFRE), *coffre_avant);
        }
        EXPECT_EQ(verdict(bd(), vu.cle), Verdict::conforme);
        fs::remove_all(dossier());
        fs::remove_all(usb());
        bd::CLE_SESSION.effacer();
    }
}

// A copy of the replaced company that a stop left unfinished holds only
// part of it and nothing was replaced yet: the next start removes it; a
// finished one stays.
TEST_F(SchemaEtranger, UneGardeInacheveeEstRetireeAuDemarrage) {
    preparer_normale();
    const fs::path internes = dossier() / chemins::NOM_SAUVEGARDES_INTERNES;
    test::ecrire_fichier(internes / "remplacee_20260314_100000.en_cours" / "donnees.db", "moitié");
    test::ecrire_fichier(internes / "remplacee_20260101_090000" / "donnees.db", "entière");
    test::DemandesScriptees d;
    EXPECT_EQ(lancer(), 42);
    EXPECT_FALSE(fs::exists(internes / "remplacee_20260314_100000.en_cours"));
    EXPECT_EQ(test::lire_fichier(internes / "remplacee_20260101_090000" / "donnees.db"), "entière");
}

// While another computer works in the company (a newer version of the
// program can open it), no copy replaces it: said, and the message comes
// back.
TEST_F(SchemaEtranger, JamaisSousUnAutrePosteQuiTravailleDedans) {
    compagnie_et_sa_copie();
    retoucher(bd(), "PRAGMA user_version = " + std::to_string(mm::version_max() + 1));
    const std::string avant = octets();
    verrou_d_autrui(1);
    test::DemandesScriptees d;
    d.cliquer(REPRENDRE).cliquer(QMessageBox::Ok).cliquer(QStringLiteral("Fermer"));
    EXPECT_EQ(lancer(), 1);
    EXPECT_EQ(d.boite_no(1).texte, "Un autre ordinateur utilise ces données en ce moment : Zelo ne les remplace pas "
                                   "pendant qu'il y travaille. Fermez Zelo sur l'autre ordinateur, puis relancez-le ici.");
    EXPECT_EQ(octets(), avant);
    EXPECT_TRUE(gardees().empty());
    EXPECT_NE(test::lire_fichier(verrou()).find("AUTRE-PC"), std::string::npos);
}
