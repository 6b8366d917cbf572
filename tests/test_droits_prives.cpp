// Files holding company data are readable by their owner only, in folders
// the program creates for its owner only, whatever the process's umask.

#include "support/environnement.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <sys/stat.h>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

unsigned mode_de(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

class DroitsPrives : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        masque_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(masque_);
        EnvironnementTest::TearDown();
    }

private:
    mode_t masque_ = 0;
};

}  // namespace

TEST_F(DroitsPrives, DossiersCreesPourLeProprietaire) {
    const fs::path existant = chemin("existant");
    fs::create_directories(existant);
    fs::permissions(existant, fs::perms(0755));
    plateforme::creer_dossier_prive(existant / "a" / "b");
    EXPECT_EQ(mode_de(existant), 0755u);  // not ours to narrow
    EXPECT_EQ(mode_de(existant / "a"), 0700u);
    EXPECT_EQ(mode_de(existant / "a" / "b"), 0700u);
    plateforme::creer_dossier_prive(existant / "a" / "b");  // already there: nothing to do
    test::ecrire_fichier(chemin("fichier"), "x");
    EXPECT_ANY_THROW(plateforme::creer_dossier_prive(chemin("fichier")));
}

TEST_F(DroitsPrives, FichiersPreparesPrives) {
    const fs::path neuf = chemin("neuf.db");
    plateforme::preparer_fichier_prive(neuf);
    EXPECT_EQ(mode_de(neuf), 0600u);
    const fs::path ancien = chemin("ancien.db");
    test::ecrire_fichier(ancien, "données");
    fs::permissions(ancien, fs::perms(0644));
    plateforme::preparer_fichier_prive(ancien);
    EXPECT_EQ(mode_de(ancien), 0600u);
    EXPECT_EQ(test::lire_fichier(ancien), "données");
    plateforme::ecrire_fichier_atomique(chemin("reglages.json"), "{}");
    EXPECT_EQ(mode_de(chemin("reglages.json")), 0600u);
    EXPECT_TRUE(plateforme::ecrire_fichier_nouveau(chemin("nouveau.json"), "{}"));
    EXPECT_EQ(mode_de(chemin("nouveau.json")), 0600u);
    plateforme::copier_fichier_atomique(ancien, chemin("copie.db"));
    EXPECT_EQ(mode_de(chemin("copie.db")), 0600u);
}

// The base, its backup and settings snapshot, the vault file, the journal
// and the lock, as the program writes them.
TEST_F(DroitsPrives, DonneesDeLEntreprise) {
    const fs::path dossier = chemin("donnees");
    chemins::definir_dossier_donnees(dossier);
    EXPECT_EQ(mode_de(chemins::dossier_donnees()), 0700u);
    const fs::path base = chemins::chemin_bd();
    {
        auto c = nouvelle_base("donnees/donnees.db");
        EXPECT_EQ(mode_de(base), 0600u);
        const auto r = sauvegarde::sauvegarder_tout(c, chemin("sauvegardes"));
        EXPECT_EQ(mode_de(chemin("sauvegardes")), 0700u);
        EXPECT_EQ(mode_de(r.donnees), 0600u);
        EXPECT_EQ(mode_de(r.donnees.parent_path()), 0700u);
        EXPECT_EQ(mode_de(r.configuration), 0600u);
    }
    ASSERT_TRUE(poste::poser_verrou(base));
    EXPECT_EQ(mode_de(poste::_fichier_verrou(base)), 0600u);

    coffre::creer("quatre mots collés 2026!");
    EXPECT_EQ(mode_de(coffre::chemin_coffre()), 0600u);
    EXPECT_EQ(mode_de(coffre::chemin_journal()), 0600u);
    coffre::chiffrer_base(base, *coffre::deverrouiller("quatre mots collés 2026!"));
    EXPECT_EQ(mode_de(base), 0600u);
    EXPECT_EQ(mode_de(coffre::chemin_coffre()), 0600u);

    // A base left readable by others by an earlier version is narrowed when
    // it is opened for writing.
    fs::permissions(base, fs::perms(0644));
    const auto cle = coffre::deverrouiller("quatre mots collés 2026!");
    bd::connexion(base, false, cle).fermer();
    EXPECT_EQ(mode_de(base), 0600u);
}
