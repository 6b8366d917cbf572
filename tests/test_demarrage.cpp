#include "support/base_ancienne.h"
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <stdexcept>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

const std::string CLE(64, 'a');
const std::string AUTRE_CLE(64, 'b');

// Open descriptors of this process that name `fichier`.
int descripteurs_ouverts(const fs::path& fichier) {
    int n = 0;
    const fs::path cible = fs::weakly_canonical(fichier);
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path lien = fs::read_symlink(e.path(), ec);
        if (!ec && lien == cible) ++n;
    }
    return n;
}

// A migrated database encrypted with `cle`.
void base_chiffree(const fs::path& p, const std::string& cle, int documents = 0) {
    fs::create_directories(p.parent_path());
    auto c = bd::connexion_chiffree(p, cle);
    migrations_moteur::appliquer_migrations(c);
    for (int i = 0; i < documents; ++i) c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    c.commit();
}

// A real vault in `dossier` (its file and journal there) under `mdp`.
struct VraiCoffre {
    std::string maitre;
    std::string secours;
};
VraiCoffre vrai_coffre(const fs::path& dossier, const std::string& mdp) {
    VraiCoffre v;
    v.secours = coffre::creer(mdp, dossier);
    v.maitre = *coffre::deverrouiller(mdp, std::nullopt, dossier);
    return v;
}

}  // namespace

// ------------------------------------------------------------ analysis

class Analyse : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        chemins::definir_dossier_donnees(chemin("donnees"));
        bd_ = chemin("donnees/donnees.db");
        max_ = migrations_moteur::version_max();
    }
    demarrage::Analyse analyser(const std::optional<std::string>& cle = std::nullopt) {
        auto a = demarrage::analyser(bd_, "2.0", std::nullopt, cle);
        EXPECT_EQ(descripteurs_ouverts(bd_), 0) << "connexion restée ouverte";
        return a;
    }
    void marquer(const std::string& version) {
        auto c = bd::connexion(bd_);
        config::ecrire(c, demarrage::CLE_VERSION_APP, version);
        c.commit();
    }
    fs::path bd_;
    int max_ = 0;
};

TEST_F(Analyse, AucunFichier) {
    const auto a = analyser();
    EXPECT_EQ(a.situation, "nouvelle");
    EXPECT_EQ(a.schema, 0);
    EXPECT_EQ(a.schema_max, max_);
    EXPECT_TRUE(a.version_avant.is_null());
    EXPECT_EQ(a.nb_factures, 0);
    EXPECT_EQ(a.nb_clients, 0);
    EXPECT_FALSE(a.chiffree);
    EXPECT_EQ(demarrage::analyser(bd_, "2.0", 42).schema_max, 42);
    EXPECT_FALSE(fs::exists(bd_));
}

TEST_F(Analyse, FichierVideCommeBaseVide) {
    test::ecrire_fichier(bd_, "");
    const auto a = analyser();
    EXPECT_EQ(a.situation, "mise_a_jour");
    EXPECT_EQ(a.schema, 0);
    EXPECT_TRUE(a.version_avant.is_null());
    EXPECT_EQ(a.nb_factures, 0);
    EXPECT_EQ(a.nb_clients, 0);
    // Reading only: the file stays empty.
    EXPECT_EQ(fs::file_size(bd_), 0U);
}

TEST_F(Analyse, FichiersAbimes) {
    // A short text file is not taken for an encrypted one.
    test::ecrire_fichier(bd_, "ceci n'est pas une base");
    auto a = analyser();
    EXPECT_EQ(a.situation, "abimee");
    EXPECT_EQ(a.schema, 0);
    EXPECT_EQ(a.schema_max, max_);

    // A real database whose pages were overwritten.
    fs::remove(bd_);
    nouvelle_base("donnees/donnees.db").commit();
    {
        std::fstream f(bd_, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string dechets(8192, '\x5a');
        f.write(dechets.data(), static_cast<std::streamsize>(dechets.size()));
    }
    a = analyser();
    EXPECT_EQ(a.situation, "abimee");
    EXPECT_EQ(a.nb_factures, 0);
}

TEST_F(Analyse, ChiffreeSansCle) {
    base_chiffree(bd_, CLE);
    // No vault file: opened as a plain file, which fails the probe.
    EXPECT_EQ(analyser().situation, "abimee");

    test::ecrire_fichier(coffre::chemin_coffre(), "{}");
    auto a = analyser();
    EXPECT_EQ(a.situation, "existante");
    EXPECT_EQ(a.chiffree, true);
    EXPECT_EQ(a.schema, max_);
    EXPECT_EQ(a.schema_max, max_);
    EXPECT_TRUE(a.version_avant.is_null());

    // A key that does not open it.
    bd::CLE_SESSION.definir(AUTRE_CLE);
    a = analyser(AUTRE_CLE);
    EXPECT_EQ(a.situation, "existante");
    EXPECT_FALSE(a.chiffree);
    EXPECT_EQ(a.schema, max_);

    // The right key: examined like any other file.
    bd::CLE_SESSION.definir(CLE);
    a = analyser(CLE);
    EXPECT_EQ(a.situation, "mise_a_jour");
    EXPECT_EQ(a.schema, max_);
    EXPECT_EQ(a.nb_clients, 0);
}

TEST_F(Analyse, VersionsEtSchemas) {
    struct Cas {
        std::optional<std::string> version;  // recorded program version
        int ecart_schema;                    // file's schema minus the program's; below 0: the base an older program left
        std::string situation;
    };
    const std::vector<Cas> cas{
        {std::nullopt, 0, "mise_a_jour"},
        {"2.0", 0, "normale"},
        {"1.9", 0, "mise_a_jour"},
        {"2.0", -1, "mise_a_jour"},
        {"2.0", 1, "retrograde"},
        {"1.0", 3, "retrograde"},
    };
    for (const auto& k : cas) {
        fs::remove_all(bd_.parent_path());
        int schema = max_ + k.ecart_schema;
        {
            fs::create_directories(bd_.parent_path());
            auto c = bd::connexion(bd_);
            if (k.ecart_schema < 0) {
                schema = test::migrer_avant(c, test::dernier_script(), chemin("scripts"), chemin("copies"));
            } else {
                migrations_moteur::appliquer_migrations(c);
            }
            if (k.version) config::ecrire(c, demarrage::CLE_VERSION_APP, *k.version);
            c.commit();
            if (k.ecart_schema > 0) c.script("PRAGMA user_version = " + std::to_string(schema));
        }
        const auto a = analyser();
        EXPECT_EQ(a.situation, k.situation) << k.version.value_or("<aucune>") << " " << k.ecart_schema;
        EXPECT_EQ(a.schema, schema);
        // Nothing of a newer program's base is read but its version.
        const bool lue = k.ecart_schema <= 0 && k.version;
        EXPECT_EQ(a.version_avant, lue ? Json(*k.version) : Json(nullptr));
        fs::remove_all(chemin("scripts"));
    }
}

TEST_F(Analyse, VersionQuiNEstPasDuTexte) {
    auto c = nouvelle_base("donnees/donnees.db");
    c.executer("INSERT INTO config (cle, valeur) VALUES ('version_app', '2')");
    c.commit();
    c.fermer();
    const auto a = analyser();
    EXPECT_EQ(a.situation, "mise_a_jour");
    EXPECT_EQ(a.version_avant, Json(2));
}

// A version mark that does not read is no mark: the base is offered the
// upgrade, as one that never had a mark, rather than stop every start; the
// connection is closed either way.
TEST_F(Analyse, VersionIllisibleLueCommeAbsente) {
    nouvelle_base("donnees/donnees.db").fermer();
    for (const std::string& illisible : {std::string("2.0 pas du json"), std::string(20000, '[') + std::string(20000, ']')}) {
        {
            auto c = bd::connexion(bd_);
            c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('version_app', ?)", {illisible});
            c.commit();
        }
        const auto a = demarrage::analyser(bd_, "2.0");
        EXPECT_EQ(a.situation, demarrage::MISE_A_JOUR);
        EXPECT_TRUE(a.version_avant.is_null());
        EXPECT_EQ(descripteurs_ouverts(bd_), 0);
        // Marked again over it.
        auto c = bd::connexion(bd_);
        demarrage::marquer_version(c, "2.0");
        EXPECT_EQ(config::lire(c, demarrage::CLE_VERSION_APP), "2.0");
    }
}

TEST_F(Analyse, Comptes) {
    {
        auto c = nouvelle_base("donnees/donnees.db");
        config::ecrire(c, demarrage::CLE_VERSION_APP, "2.0");
        c.executer("INSERT INTO client (nom) VALUES ('A'), ('B'), ('C')");
        c.executer("INSERT INTO client (nom, systeme) VALUES ('D', 0)");
        c.executer("INSERT INTO facture (client_id, type_doc) VALUES (2, 'facture'), (2, 'soumission'), (3, 'note_credit')");
        c.commit();
    }
    const auto a = analyser();
    EXPECT_EQ(a.situation, "normale");
    EXPECT_EQ(a.nb_factures, 3);
    // Drafts (the default status) by themselves, whatever their kind.
    EXPECT_EQ(a.documents.factures, 0);
    EXPECT_EQ(a.documents.brouillons, 3);
    // The walk-in client is left out.
    EXPECT_EQ(a.nb_clients, 4);
}

// Tables that no script of the program made, at any version, are not
// counted nor read: the file is said foreign, and only its catalogue was read.
TEST_F(Analyse, SchemaFaitALaMainNiCompteNiLu) {
    for (const int version : {0, 1, max_}) {
        SCOPED_TRACE(version);
        fs::remove_all(bd_.parent_path());
        fs::create_directories(bd_.parent_path());
        {
            auto c = bd::connexion(bd_);
            c.script(
                "CREATE TABLE config (cle TEXT PRIMARY KEY, valeur TEXT);"
                "CREATE TABLE client (id INTEGER PRIMARY KEY, nom TEXT);"
                "CREATE TABLE facture (id INTEGER PRIMARY KEY);"
                "INSERT INTO client (nom) VALUES ('A'), ('B');"
                "INSERT INTO facture DEFAULT VALUES;"
                "INSERT INTO config VALUES ('version_app', '\"2.0\"');"
                "PRAGMA user_version = " + std::to_string(version));
        }
        const auto a = analyser();
        EXPECT_EQ(a.situation, demarrage::ETRANGERE);
        EXPECT_EQ(a.schema, version);
        EXPECT_EQ(a.nb_clients, 0);
        EXPECT_EQ(a.nb_factures, 0);
        EXPECT_TRUE(a.version_avant.is_null());
        // At version 0 nothing is compared: no script of ours made any table then.
        EXPECT_EQ(a.ecarts.vide(), version == 0);
    }
}

// A program killed in the middle of a write leaves the rollback journal
// beside the data: the next start finds the base as it was before that
// write, whole, never "damaged".
TEST_F(Analyse, InterrompueAuMilieuDUneEcriture) {
    {
        auto c = nouvelle_base("donnees/donnees.db");
        config::ecrire(c, demarrage::CLE_VERSION_APP, "2.0");
        c.executer("INSERT INTO client (nom) VALUES ('A')");
        c.commit();
    }
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // Enough rows that the cache spills them into the file before any commit.
        auto c = bd::connexion(bd_);
        c.executer("PRAGMA cache_size = 5");
        for (int i = 0; i < 2000; ++i) c.executer("INSERT INTO client (nom) VALUES (?)", {std::string(200, 'x')});
        _exit(0);  // no commit, no close: as if the power went out
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(fs::exists(chemin("donnees/donnees.db-journal")));

    const auto a = analyser();
    EXPECT_EQ(a.situation, "normale");
    EXPECT_EQ(a.nb_clients, 1);
    auto c = bd::connexion(bd_, true);
    EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE COALESCE(systeme,0)=0").entier(), 1);
}

class MarquerVersion : public test::EnvironnementTest {};

TEST_F(MarquerVersion, EcritSeulementQuandElleChange) {
    auto c = nouvelle_base();
    demarrage::marquer_version(c, "2.0");
    EXPECT_FALSE(c.transaction_ouverte());
    auto lecteur = bd::connexion(chemin("donnees.db"), true);
    EXPECT_EQ(config::lire(lecteur, "version_app"), "2.0");

    // The same version: no write and no commit of the caller's pending work.
    c.executer("INSERT INTO config (cle, valeur) VALUES ('a_moi', '1')");
    const auto changements = c.compteur_changements();
    demarrage::marquer_version(c, "2.0");
    EXPECT_EQ(c.compteur_changements(), changements);
    EXPECT_TRUE(c.transaction_ouverte());
    c.rollback();

    demarrage::marquer_version(c, "2.1");
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_EQ(c.valeur("SELECT valeur FROM config WHERE cle = 'version_app'").texte(), "\"2.1\"");
}

// ------------------------------------------------------------ backup discovery

class ListeSauvegardes : public test::EnvironnementTest {};

TEST_F(ListeSauvegardes, DeuxEntreprisesPlusRecenteDAbord) {
    const fs::path d = chemin("cle USB");
    for (const char* f : {"Alpha/Donnees/donnees_2024-01-01_100000.db", "Beta/Donnees/donnees_2024-03-01_090000.db",
                          "Alpha/Donnees/donnees_2024-05-01_120000.db", "Beta/Donnees/autre.db",
                          "Alpha/Configuration/configuration_2024-05-01_120000.json",
                          "donnees_2025-01-01_000000.db", "Gamma/donnees_2025-01-01_000000.db",
                          "Beta/Donnees/donnees_copie manuelle.db"}) {
        test::ecrire_fichier(d / f, "x");
    }
    fs::create_directories(d / "Beta/Donnees/donnees_dossier.db");
    const auto liste = demarrage::lister_sauvegardes(d);
    std::vector<std::string> vus;
    for (const auto& s : liste) vus.push_back(s.entreprise + " " + s.horodatage + " " + s.fichier.filename().string());
    EXPECT_EQ(vus, (std::vector<std::string>{
                       "Beta copie manuelle donnees_copie manuelle.db",
                       "Alpha 2024-05-01_120000 donnees_2024-05-01_120000.db",
                       "Beta 2024-03-01_090000 donnees_2024-03-01_090000.db",
                       "Alpha 2024-01-01_100000 donnees_2024-01-01_100000.db",
                   }));
    EXPECT_EQ(liste[1].fichier, d / "Alpha/Donnees/donnees_2024-05-01_120000.db");

    // A company folder chosen directly names every copy after itself.
    const auto alpha = demarrage::lister_sauvegardes(d / "Alpha");
    ASSERT_EQ(alpha.size(), 2U);
    EXPECT_EQ(alpha[0].entreprise, "Alpha");
    EXPECT_EQ(alpha[0].horodatage, "2024-05-01_120000");
    EXPECT_EQ(demarrage::lister_sauvegardes(fs::path((d / "Alpha").string() + "/"))[1].entreprise, "Alpha");
}

TEST_F(ListeSauvegardes, RienATrouver) {
    EXPECT_TRUE(demarrage::lister_sauvegardes(chemin("absent")).empty());
    test::ecrire_fichier(chemin("plat/donnees_2024-01-01_100000.db"), "x");
    EXPECT_TRUE(demarrage::lister_sauvegardes(chemin("plat")).empty());
}

// ------------------------------------------------------------ restore

class Restauration : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        chemins::definir_dossier_donnees(chemin("donnees"));
        dest_ = chemin("donnees/donnees.db");
        copie_ = chemin("usb/Entreprise/Donnees/donnees_2024-05-01_120000.db");
        configuration_ = chemin("usb/Entreprise/Configuration");
    }
    // A plain base holding `n` documents.
    void base(const std::string& relatif, int n) {
        auto c = nouvelle_base(relatif);
        for (int i = 0; i < n; ++i) c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
        c.commit();
    }
    // A plain backup holding `n` documents.
    void copie_simple(int n) { base("usb/Entreprise/Donnees/donnees_2024-05-01_120000.db", n); }
    // The restored file's documents, once it passes its check.
    std::int64_t documents(const std::string& cle = CLE) const {
        auto c = bd::est_chiffree(dest_) ? bd::connexion_chiffree(dest_, cle) : bd::connexion(dest_, true);
        EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
        return c.valeur("SELECT COUNT(*) FROM facture").entier();
    }
    // Files of the destination's folder, by name.
    std::set<std::string> noms_dossier() const {
        std::set<std::string> noms;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dest_.parent_path(), ec)) noms.insert(e.path().filename().string());
        return noms;
    }
    fs::path dest_, copie_, configuration_;
};

TEST_F(Restauration, CopieSimpleVerifieeEtComptee) {
    copie_simple(3);
    fs::remove_all(chemin("donnees"));
    EXPECT_EQ(demarrage::restaurer(copie_, dest_), 3);
    EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db"}));
}

TEST_F(Restauration, RefusSurDonneesExistantes) {
    copie_simple(1);
    test::ecrire_fichier(dest_, "mes données");
    try {
        demarrage::restaurer(copie_, dest_);
        ADD_FAILURE() << "restauré par-dessus";
    } catch (const demarrage::DestinationExistante& e) {
        EXPECT_STREQ(e.what(), "Des données existent déjà à cet endroit");
    }
    EXPECT_EQ(test::lire_fichier(dest_), "mes données");
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db"}));

    // Asked for explicitly, it replaces them.
    EXPECT_EQ(demarrage::restaurer(copie_, dest_, true), 1);
    EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db"}));
}

TEST_F(Restauration, ValidationAvantTout) {
    test::ecrire_fichier(copie_, "pas une base");
    test::ecrire_fichier(dest_, "mes données");
    // The copy is reported as unreadable, not the data as already there.
    EXPECT_THROW(demarrage::restaurer(copie_, dest_), ErreurBD);
    EXPECT_EQ(test::lire_fichier(dest_), "mes données");

    // Nothing written, no folder made.
    const fs::path ailleurs = chemin("neuf/dossier/donnees.db");
    EXPECT_ANY_THROW(demarrage::restaurer(copie_, ailleurs));
    EXPECT_FALSE(fs::exists(chemin("neuf")));
}

// An encrypted copy that no key in hand opens is never put in place
// unverified: the restore asks for its vault's secret, having written nothing.
TEST_F(Restauration, ChiffreeSansCleDemandeLeSecretDeSonCoffre) {
    const VraiCoffre v = vrai_coffre(configuration_, "Bouleau-2026!");
    base_chiffree(copie_, v.maitre);
    EXPECT_THROW(demarrage::restaurer(copie_, dest_), demarrage::SecretRequis);
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_TRUE(noms_dossier().empty());
}

TEST_F(Restauration, ChiffreeSansCoffreRefusee) {
    base_chiffree(copie_, CLE);
    EXPECT_ANY_THROW(demarrage::restaurer(copie_, dest_));
    EXPECT_FALSE(fs::exists(dest_));
    EXPECT_TRUE(noms_dossier().empty());

    // A short text file named like a backup is not an encrypted copy.
    test::ecrire_fichier(configuration_ / "coffre.json", "{}");
    test::ecrire_fichier(copie_, "court");
    EXPECT_ANY_THROW(demarrage::restaurer(copie_, dest_));
    EXPECT_FALSE(fs::exists(dest_));
}

TEST_F(Restauration, ChiffreeAvecLaCleDeSession) {
    const VraiCoffre v = vrai_coffre(chemin("donnees"), "Bouleau-2026!");
    base_chiffree(copie_, v.maitre, 2);
    bd::CLE_SESSION.definir(v.maitre);
    EXPECT_EQ(demarrage::restaurer(copie_, dest_, true), 2);
    EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
    EXPECT_EQ(coffre::deverrouiller(std::string("Bouleau-2026!")), v.maitre);
}

TEST_F(Restauration, EchecEnCoursNeLaisseRien) {
    copie_simple(1);
    test::ecrire_fichier(configuration_ / "coffre.json", "nouveau coffre");
    test::ecrire_fichier(configuration_ / "journal_acces.log", "nouveau journal");

    // The data file's temporary name is taken by a folder: the copy fails
    // before anything is in place.
    fs::create_directories(chemin("donnees/donnees.db.restauration/bloque"));
    EXPECT_ANY_THROW(demarrage::restaurer(copie_, dest_));
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db.restauration"}));
    fs::remove_all(chemin("donnees/donnees.db.restauration"));

    // Replacing existing data fails at the very last step, after the vault
    // files were put in place: everything goes back as it was.
    test::ecrire_fichier(dest_, "anciennes données");
    test::ecrire_fichier(dest_.parent_path() / "coffre.json", "ancien coffre");
    fs::create_directories(chemin("donnees/donnees.db.avant_restauration/bloque"));
    EXPECT_ANY_THROW(demarrage::restaurer(copie_, dest_, true));
    EXPECT_EQ(test::lire_fichier(dest_), "anciennes données");
    EXPECT_EQ(test::lire_fichier(dest_.parent_path() / "coffre.json"), "ancien coffre");
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db", "coffre.json", "donnees.db.avant_restauration"}));
}

// ------------------------------------------------------------ restore over a company

namespace {

constexpr int FINI = 3;
constexpr int ARRET_EN_ANNULATION = 4;

std::string coffre_cree_le(const std::string& date) { return "{\"cree_le\": \"" + date + "\"}"; }

// A journal a stopped program left beside the replaced data, with more
// pages than the restored file holds.
void journal_perime(const fs::path& chemin_bd) {
    const pid_t enfant = fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        auto c = bd::connexion(chemin_bd);
        c.executer("PRAGMA cache_size = 5");
        for (int i = 0; i < 2000; ++i) c.executer("INSERT INTO client (nom) VALUES (?)", {std::string(200, 'x')});
        _exit(0);  // no commit, no close
    }
    int statut = 0;
    ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
}

}  // namespace

TEST_F(Restauration, JournalPerimeMisDeCote) {
    base("donnees/donnees.db", 1);
    journal_perime(dest_);
    ASSERT_TRUE(fs::exists(chemin("donnees/donnees.db-journal")));
    test::ecrire_fichier(chemin("donnees/donnees.db-wal"), "reste");
    base("usb/Entreprise/Donnees/donnees_2024-05-01_120000.db", 3);

    EXPECT_EQ(demarrage::restaurer(copie_, dest_, true), 3);
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db"}));
    EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
    // The next opening finds the copy itself, not the old base's pages.
    { auto c = bd::connexion(dest_); }
    EXPECT_EQ(documents(), 3);
}

// The process is stopped at every step of the swap in turn; the next start's
// analysis must find the old company whole or the restored one whole, each
// with its own vault file, and no work file left.
TEST_F(Restauration, ArretAChaqueEtape) {
    const VraiCoffre v = vrai_coffre(configuration_, "Bouleau-2026!");
    base_chiffree(copie_, v.maitre, 3);
    const auto trouve = demarrage::ouvrir_copie(copie_, "Bouleau-2026!", std::nullopt);
    ASSERT_TRUE(trouve);
    const Json cree = json_lire(test::lire_fichier(configuration_ / "coffre.json")).at("cree_le");

    struct Cas {
        const char* nom;
        std::string panne;  // a step that fails first, making the swap go back
    };
    const std::vector<Cas> cas{{"arrêt pendant la mise en place", ""},
                               {"arrêt pendant l'annulation", "mis de côté : donnees.db"}};
    for (const Cas& k : cas) {
        int nouveaux = 0;
        int annulations = 0;
        bool fini = false;
        for (int arret = 1; !fini && arret < 100; ++arret) {
            fs::remove_all(chemin("donnees"));
            base("donnees/donnees.db", 1);
            test::ecrire_fichier(chemin("donnees/coffre.json"), "ancien coffre");
            const pid_t enfant = fork();
            ASSERT_GE(enfant, 0);
            if (enfant == 0) {
                int n = 0;
                bool annulation = false;
                restauration::detail::point_de_coupure = [&](std::string_view etape) {
                    if (etape == k.panne) {
                        annulation = true;
                        throw std::runtime_error("panne simulée");
                    }
                    if (++n == arret) _exit(annulation ? ARRET_EN_ANNULATION : 0);
                };
                try {
                    demarrage::restaurer(copie_, dest_, true, trouve);
                } catch (...) {
                }
                _exit(FINI);
            }
            int statut = 0;
            ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
            fini = WIFEXITED(statut) && WEXITSTATUS(statut) == FINI;
            const bool en_annulation = WIFEXITED(statut) && WEXITSTATUS(statut) == ARRET_EN_ANNULATION;
            annulations += en_annulation ? 1 : 0;

            // The next start, holding the company, takes the restore up first.
            demarrage::finir_restauration(dest_);
            const auto a = demarrage::analyser(dest_, "1.0");
            ASSERT_NE(a.situation, demarrage::NOUVELLE) << k.nom << ", arrêt " << arret;
            const std::int64_t n = documents(bd::est_chiffree(dest_) ? v.maitre : CLE);
            const std::string coffre = test::lire_fichier(chemin("donnees/coffre.json"));
            if (n == 3) {
                ++nouveaux;
                EXPECT_FALSE(en_annulation) << "une annulation décidée a fini par remplacer les données, arrêt " << arret;
                EXPECT_EQ(json_lire(coffre).at("cree_le"), cree) << k.nom << ", arrêt " << arret;
                EXPECT_EQ(coffre::essayer_coffre(chemin("donnees/coffre.json"), "Bouleau-2026!", std::nullopt)
                              .value_or(coffre::Ouverture{})
                              .maitre,
                          v.maitre);
                EXPECT_TRUE(fs::exists(chemin("donnees/journal_acces.log")));
            } else {
                EXPECT_EQ(n, 1) << k.nom << ", arrêt " << arret;
                EXPECT_EQ(coffre, "ancien coffre") << k.nom << ", arrêt " << arret;
                EXPECT_FALSE(fs::exists(chemin("donnees/journal_acces.log")));
            }
            for (const std::string& nom : noms_dossier()) {
                EXPECT_TRUE(nom == "donnees.db" || nom == "coffre.json" || nom == "journal_acces.log")
                    << k.nom << ", arrêt " << arret << " : " << nom;
            }
        }
        EXPECT_TRUE(fini) << k.nom;
        EXPECT_GT(nouveaux, 0) << k.nom;
        if (!k.panne.empty()) {
            EXPECT_GT(annulations, 0) << k.nom;
        }
    }
}

// Of the vaults within reach of an encrypted copy (beside it, in its
// company's Configuration folder), the one that goes in with it is the one
// the secret typed opens and whose key opens the copy, whatever the dates
// say: a clock set back between two vaults, or one password for both, never
// puts the wrong one in. A copy no vault at hand opens is refused, and
// nothing is written.
TEST_F(Restauration, LeCoffreEstCeluiQuiOuvreLaCopie) {
    constexpr char MDP_A[] = "Premier-coffre-2026!";
    constexpr char MDP_B[] = "Second-coffre-2026!";
    const std::string REFUS =
        "Ce secret ouvre un coffre rangé avec vos sauvegardes, mais pas celui qui a chiffré cette copie : le fichier "
        "de son coffre n'est plus dans le dossier de sauvegarde. Elle n'est pas restaurée, et rien n'a été touché.";
    enum class Place { configuration_de_cote, a_cote, absent };
    struct Cas {
        const char* nom;
        Place place_a;  // where the copy's own vault lies
        bool meme_mdp;  // both vaults under one password
        bool par_secours;
        const char* secret;  // empty: the copy's vault's recovery key
        std::optional<std::string> refus;
        bool rien_ne_s_ouvre = false;
    };
    const std::vector<Cas> cas{
        {"son coffre mis de côté, horloge reculée", Place::configuration_de_cote, false, false, MDP_A, std::nullopt},
        {"un mot de passe pour les deux coffres", Place::configuration_de_cote, true, false, MDP_A, std::nullopt},
        {"par sa clé de secours", Place::configuration_de_cote, false, true, "", std::nullopt},
        {"son coffre à côté de la copie", Place::a_cote, false, false, MDP_A, std::nullopt},
        {"son coffre parti, le mot de passe de l'autre", Place::absent, false, false, MDP_B, REFUS},
        {"son coffre parti, son propre mot de passe", Place::absent, false, false, MDP_A, std::nullopt, true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(chemin("usb"));
        fs::remove_all(chemin("donnees"));
        fs::remove_all(chemin("coffres"));
        // The copy's vault A, created on the 10th; the later vault B, on the
        // 5th once the clock went back.
        horloge::fixer(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
        const VraiCoffre a = vrai_coffre(chemin("coffres/a"), MDP_A);
        horloge::fixer(QDateTime(QDate(2024, 5, 5), QTime(9, 0)));
        const VraiCoffre b = vrai_coffre(chemin("coffres/b"), k.meme_mdp ? MDP_A : MDP_B);
        base_chiffree(copie_, a.maitre, 4);
        fs::create_directories(configuration_);
        fs::copy_file(chemin("coffres/b/coffre.json"), configuration_ / "coffre.json");
        fs::copy_file(chemin("coffres/b/journal_acces.log"), configuration_ / "journal_acces.log");
        if (k.place_a == Place::configuration_de_cote) {
            fs::copy_file(chemin("coffres/a/coffre.json"), configuration_ / "coffre_2024-05-10_090000.json");
            fs::copy_file(chemin("coffres/a/journal_acces.log"), configuration_ / "journal_acces_2024-05-10_090000.log");
        } else if (k.place_a == Place::a_cote) {
            fs::copy_file(chemin("coffres/a/coffre.json"), copie_.parent_path() / "coffre.json");
        }
        const std::string secret = *k.secret ? std::string(k.secret) : a.secours;
        const std::optional<std::string_view> mdp = k.par_secours ? std::nullopt : std::optional<std::string_view>(secret);
        const std::optional<std::string_view> secours = k.par_secours ? std::optional<std::string_view>(secret) : std::nullopt;

        if (k.refus || k.rien_ne_s_ouvre) {
            if (k.refus) {
                EXPECT_EQ(test::refus([&] { demarrage::ouvrir_copie(copie_, mdp, secours); }), *k.refus);
            } else {
                EXPECT_FALSE(demarrage::ouvrir_copie(copie_, mdp, secours));
            }
            EXPECT_THROW(demarrage::restaurer(copie_, dest_), demarrage::SecretRequis);
            EXPECT_TRUE(noms_dossier().empty());
            continue;
        }
        const auto trouve = demarrage::ouvrir_copie(copie_, mdp, secours);
        ASSERT_TRUE(trouve);
        EXPECT_EQ(trouve->par_secours, k.par_secours);
        EXPECT_EQ(demarrage::restaurer(copie_, dest_, false, trouve), 4);
        EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
        EXPECT_EQ(documents(a.maitre), 4);
        // The vault in place opens with the secret typed, and gives the copy's key.
        EXPECT_EQ(coffre::essayer_coffre(chemin("donnees/coffre.json"), mdp, secours).value_or(coffre::Ouverture{}).maitre,
                  a.maitre);
        // Its own journal came with it, with the restore and its unlock.
        if (k.place_a == Place::configuration_de_cote) {
            const std::string journal = test::lire_fichier(chemin("donnees/journal_acces.log"));
            EXPECT_EQ(journal.rfind(test::lire_fichier(chemin("coffres/a/journal_acces.log")), 0), 0U);
            EXPECT_NE(journal.find("\trestauration\tdonnees_2024-05-01_120000.db\t"), std::string::npos);
            EXPECT_NE(journal.find(k.par_secours ? "\touverture\tclé de secours\t" : "\touverture\tmot de passe\t"),
                      std::string::npos);
        }
    }
}

// What opens a copy made before a password change, on a computer that has
// no vault of its own: the backups keep the vault as it stood at the last
// backup, so once a backup was made since the change, today's password (or
// the recovery key) opens it, and the password of the copy's own day no
// longer does; before such a backup, that older one still does.
TEST_F(Restauration, CopieAnterieureAUnChangementDeMotDePasse) {
    const std::string ancien = "Ancien-mot-2026!";
    const std::string nouveau = "Nouveau-mot-2027!";
    const VraiCoffre v = vrai_coffre(chemin("donnees"), ancien);
    base_chiffree(dest_, v.maitre, 3);
    bd::CLE_SESSION.definir(v.maitre);
    auto c = bd::connexion_chiffree(dest_, v.maitre);
    horloge::fixer(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    const fs::path copie = sauvegarde::sauvegarder_tout(c, chemin("usb")).donnees;
    ASSERT_TRUE(coffre::changer_mot_de_passe(ancien, std::nullopt, nouveau));
    const auto ouvre = [&](std::optional<std::string_view> mdp, std::optional<std::string_view> secours) {
        chemins::definir_dossier_donnees(chemin("neuf"));
        const bool r = demarrage::ouvrir_copie(copie, mdp, secours).has_value();
        chemins::definir_dossier_donnees(chemin("donnees"));
        return r;
    };
    EXPECT_TRUE(ouvre(ancien, std::nullopt));
    EXPECT_FALSE(ouvre(nouveau, std::nullopt));
    horloge::fixer(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    sauvegarde::sauvegarder_tout(c, chemin("usb"));
    EXPECT_FALSE(ouvre(ancien, std::nullopt));
    EXPECT_TRUE(ouvre(nouveau, std::nullopt));
    EXPECT_TRUE(ouvre(std::nullopt, v.secours));
}

// With the session's key in hand, a copy goes in with the vault that opens
// it: the session's own when its key does (whatever the stamps say), another
// one that came along when it does not. A copy that no vault in reach can
// open is refused with the restore's own sentence before anything is
// replaced.
TEST_F(Restauration, CleDeSessionEtCoffreDeLaCopie) {
    const std::string coffre_vivant = coffre_cree_le("2024-03-01T00:00:00");
    constexpr char ETRANGER[] = "Cette sauvegarde ne s'ouvre pas avec le coffre qui l'accompagne : elle n'est pas restaurée.";
    constexpr char SANS_COFFRE[] = "Cette sauvegarde est chiffrée par un autre coffre que le vôtre, et aucun coffre qui "
                                   "l'ouvre ne l'accompagne : elle n'est pas restaurée.";
    struct Cas {
        const char* nom;
        std::string cle_copie;
        std::optional<std::string> coffre_accompagnant;
        std::optional<std::string> refus;      // the sentence, when refused
        std::optional<std::string> coffre_mis;  // the vault file in place afterwards
        std::int64_t resultat = 0;
    };
    const std::string autre = coffre_cree_le("2024-02-01T00:00:00");
    const std::string posterieur = coffre_cree_le("2024-09-01T00:00:00");
    const std::vector<Cas> cas{
        {"copie de la clé de session avec un autre coffre", CLE, autre, std::nullopt, coffre_vivant, 2},
        {"copie de la clé de session, horloge reculée", CLE, posterieur, std::nullopt, coffre_vivant, 2},
        {"copie d'une autre clé avec le coffre de la session", AUTRE_CLE, coffre_vivant, ETRANGER, std::nullopt, 0},
        {"copie d'une autre clé sans coffre", AUTRE_CLE, std::nullopt, SANS_COFFRE, std::nullopt, 0},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(chemin("usb"));
        fs::remove_all(chemin("donnees"));
        base("donnees/donnees.db", 5);
        test::ecrire_fichier(chemin("donnees/coffre.json"), coffre_vivant);
        bd::CLE_SESSION.definir(CLE);
        base_chiffree(copie_, k.cle_copie, 2);
        if (k.coffre_accompagnant) test::ecrire_fichier(configuration_ / "coffre.json", *k.coffre_accompagnant);

        if (k.refus) {
            try {
                demarrage::restaurer(copie_, dest_, true);
                ADD_FAILURE() << "restaurée";
            } catch (const ErreurValidation& e) {
                EXPECT_EQ(std::string(e.what()), *k.refus);
            }
            EXPECT_EQ(documents(), 5);
            EXPECT_EQ(test::lire_fichier(chemin("donnees/coffre.json")), coffre_vivant);
            EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db", "coffre.json"}));
            continue;
        }
        EXPECT_EQ(demarrage::restaurer(copie_, dest_, true), k.resultat);
        EXPECT_EQ(test::lire_fichier(chemin("donnees/coffre.json")), *k.coffre_mis);
        EXPECT_EQ(test::lire_fichier(dest_), test::lire_fichier(copie_));
    }
    // A copy of another key that came with a vault of its own: which one is
    // its, only its secret says; nothing is replaced meanwhile.
    const std::string en_place = test::lire_fichier(dest_);
    fs::remove(copie_);
    base_chiffree(copie_, AUTRE_CLE, 2);
    test::ecrire_fichier(configuration_ / "coffre.json", posterieur);
    EXPECT_THROW(demarrage::restaurer(copie_, dest_, true), demarrage::SecretRequis);
    EXPECT_EQ(test::lire_fichier(dest_), en_place);
}

// A copy the session's key opens but that is damaged is refused as such, in
// words, never put in place unverified with another vault.
TEST_F(Restauration, CopieChiffreeAbimeeRefusee) {
    base("donnees/donnees.db", 5);
    test::ecrire_fichier(chemin("donnees/coffre.json"), coffre_cree_le("2024-03-01T00:00:00"));
    bd::CLE_SESSION.definir(CLE);
    // Enough documents that the last pages hold them, not the schema.
    base_chiffree(copie_, CLE, 3000);
    std::string octets = test::lire_fichier(copie_);
    ASSERT_GT(octets.size(), 8192U);
    for (std::size_t i = octets.size() - 4096; i < octets.size(); i += 7) octets[i] = static_cast<char>(octets[i] ^ 0x5A);
    test::ecrire_fichier(copie_, octets);
    test::ecrire_fichier(configuration_ / "coffre.json", coffre_cree_le("2024-01-01T00:00:00"));
    EXPECT_EQ(test::refus([&] { demarrage::restaurer(copie_, dest_, true); }),
              "Cette sauvegarde est abîmée (fichier coupé ou endommagé) : son contenu ne se lit plus en entier. Elle "
              "n'est pas restaurée, et rien n'a été touché : prenez une sauvegarde plus ancienne.");
    EXPECT_EQ(documents(), 5);
}

// A plain copy goes in alone: a vault file of the replaced company, or one
// kept with the backups from before the vault was turned off, never stays
// beside it.
TEST_F(Restauration, CopieSimpleSansCoffre) {
    base("donnees/donnees.db", 1);
    test::ecrire_fichier(chemin("donnees/coffre.json"), coffre_cree_le("2024-03-01T00:00:00"));
    copie_simple(2);
    test::ecrire_fichier(configuration_ / "coffre.json", coffre_cree_le("2024-01-01T00:00:00"));
    EXPECT_EQ(demarrage::restaurer(copie_, dest_, true), 2);
    EXPECT_FALSE(fs::exists(chemin("donnees/coffre.json")));
    EXPECT_EQ(noms_dossier(), (std::set<std::string>{"donnees.db"}));
}

// A mark left by a stopped restore whose names point outside its folder is
// never followed.
TEST_F(Restauration, MarqueHostileIgnoree) {
    base("donnees/donnees.db", 1);
    test::ecrire_fichier(chemin("dehors.txt"), "à moi");
    test::ecrire_fichier(restauration::chemin_marque(dest_),
                         R"({"etape": "annuler", "fichiers": [{"nom": "../dehors.txt", "remplace": true, "ancien": false}]})");
    demarrage::finir_restauration(dest_);
    const auto a = demarrage::analyser(dest_, "1.0");
    EXPECT_NE(a.situation, demarrage::NOUVELLE);
    EXPECT_EQ(test::lire_fichier(chemin("dehors.txt")), "à moi");
    EXPECT_EQ(documents(), 1);
}
