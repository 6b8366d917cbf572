// Turning the vault on for an open company in one operation, and what a
// failure on the way leaves: always a company that opens, never an empty one.

#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"

#include <stdexcept>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// Runs activation::activer on a real base holding one committed client, then checks the
// connection, the file, the vault and the session key together. The data folder is set before the
// base is created inside it, because the vault calls used here take no path. Failures are provoked
// in two ways: a guard on the connection that refuses, or the global hook point_de_coupure, which
// receives the name of each step and throws at the chosen one. The client row is the witness that
// the reopened base is the same one, since an empty replacement would count 0.
class Activation : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        chemins::definir_dossier_donnees(chemin("donnees"));
        fs::create_directories(chemin("donnees"));
        base_ = chemin("donnees/zelo.db");
        conn_.emplace(nouvelle_base("donnees/zelo.db"));
        conn_->executer("INSERT INTO client (nom) VALUES ('Client gardé')");
        conn_->commit();
    }
    void TearDown() override {
        // The tests set the global cut hook and may leave a session key without clearing them, so
        // the vault's shared state is reset here, before the next test.
        coffre::detail::reinitialiser();
        conn_.reset();
        EnvironnementTest::TearDown();
    }
    std::int64_t clients() { return conn_->valeur("SELECT COUNT(*) FROM client WHERE nom = 'Client gardé'").entier(); }

    fs::path base_;
    std::optional<bd::Connexion> conn_;
};

TEST_F(Activation, LaCompagnieFinitChiffreeEtSOuvreParLesDeuxSecrets) {
    std::string mdp = "Bouleau-2026!";
    const std::string secours = activation::activer(*conn_, mdp);
    // activer empties the caller's string, which is why the password is written out again to
    // unlock below.
    EXPECT_TRUE(mdp.empty());
    EXPECT_EQ(secours.size(), 39u);
    EXPECT_TRUE(conn_->est_chiffree());
    EXPECT_TRUE(bd::est_chiffree(base_));
    EXPECT_TRUE(bd::CLE_SESSION.presente());
    EXPECT_EQ(clients(), 1);
    // Closed first, so that the reading further down comes from opening the encrypted file afresh
    // with the recovered key.
    conn_->fermer();

    const auto par_mdp = coffre::deverrouiller("Bouleau-2026!");
    const auto par_secours = coffre::deverrouiller(std::nullopt, secours);
    ASSERT_TRUE(par_mdp);
    ASSERT_TRUE(par_secours);
    // The password and the recovery code are two ways to one key; either result could open the
    // base.
    EXPECT_EQ(*par_mdp, *par_secours);
    conn_.emplace(bd::connexion_chiffree(base_, *par_mdp));
    EXPECT_EQ(clients(), 1);
}

TEST_F(Activation, UnRefusNeToucheARien) {
    std::string faible = "court";
    // Refused for its password before anything changes: the connection stays open on the plain
    // base.
    EXPECT_THROW(activation::activer(*conn_, faible), ErreurValidation);
    EXPECT_TRUE(conn_->est_ouverte());
    EXPECT_FALSE(conn_->est_chiffree());
    EXPECT_FALSE(coffre::actif());
    EXPECT_EQ(clients(), 1);
}

// The run no longer holds the company (the check before its writes
// refuses): the base is never replaced by its encrypted copy, and no vault
// is made beside it.
TEST_F(Activation, UneCompagniePerdueNEstPasChiffree) {
    // The guard's exception must come out of activer unchanged in type, not be swallowed or
    // wrapped.
    conn_->garder([](bd::Connexion&) { throw ErreurValidation("Rien n'a été enregistré : un autre poste l'a prise."); });
    const std::string avant = test::lire_fichier(base_);
    std::string mdp = "Bouleau-2026!";
    EXPECT_THROW(activation::activer(*conn_, mdp), ErreurValidation);
    EXPECT_TRUE(mdp.empty());
    // Compares the file's bytes, which is stricter than counting clients: even an equivalent
    // rewritten file would fail.
    EXPECT_EQ(test::lire_fichier(base_), avant);
    EXPECT_FALSE(coffre::actif());
    EXPECT_FALSE(bd::CLE_SESSION.presente());
    EXPECT_TRUE(conn_->est_ouverte());
}

TEST_F(Activation, UnEchecPendantLeChiffrementRendLaBaseClaireSansCoffre) {
    // Steps with other names pass through, so the conversion goes as far as the moment before the
    // rename and stops there.
    coffre::detail::point_de_coupure = [](std::string_view etape) {
        if (etape == "chiffrer:avant_renommage") throw std::runtime_error("coupure");
    };
    std::string mdp = "Bouleau-2026!";
    EXPECT_THROW(activation::activer(*conn_, mdp), std::runtime_error);
    EXPECT_TRUE(mdp.empty());
    EXPECT_FALSE(coffre::actif());
    EXPECT_FALSE(bd::est_chiffree(base_));
    EXPECT_FALSE(bd::CLE_SESSION.presente());
    // An assertion that stops the test, since the checks after it query the connection.
    ASSERT_TRUE(conn_->est_ouverte());
    EXPECT_FALSE(conn_->est_chiffree());
    EXPECT_EQ(clients(), 1);
}

TEST_F(Activation, UneCopieClaireRestanteReprendLaPlaceDeLaBaseDisparue) {
    // A conversion that left the company only as its plain copy.
    coffre::detail::point_de_coupure = [this](std::string_view etape) {
        if (etape != "chiffrer:avant_renommage") return;
        // Adding to the path extends the file name, zelo.db becoming zelo.db.clair_tmp in the same
        // folder; after the rename no file is left under the base's own name.
        fs::path copie = base_;
        copie += ".clair_tmp";
        fs::rename(base_, copie);
        throw std::runtime_error("coupure");
    };
    std::string mdp = "Bouleau-2026!";
    EXPECT_THROW(activation::activer(*conn_, mdp), std::runtime_error);
    // The failure path has to move the plain copy back under the base's name before it reopens the
    // connection.
    EXPECT_TRUE(fs::exists(base_));
    EXPECT_FALSE(coffre::actif());
    ASSERT_TRUE(conn_->est_ouverte());
    EXPECT_EQ(clients(), 1);
}

TEST_F(Activation, UneBaseDisparueNEstJamaisRemplaceeParUneVide) {
    coffre::detail::point_de_coupure = [this](std::string_view etape) {
        if (etape != "chiffrer:avant_renommage") return;
        // Unlike the previous test, the hook keeps no copy under another name. Reopening must then
        // be given up, leaving the connection closed and the path empty.
        fs::remove(base_);
        throw std::runtime_error("coupure");
    };
    std::string mdp = "Bouleau-2026!";
    EXPECT_THROW(activation::activer(*conn_, mdp), std::runtime_error);
    EXPECT_FALSE(fs::exists(base_));
    EXPECT_FALSE(conn_->est_ouverte());
    // Without the file nothing says the base was plain: the vault stays.
    EXPECT_TRUE(coffre::actif());
}

}  // namespace
