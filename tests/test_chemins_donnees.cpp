/*
 * Checks how the data folder is chosen and how the former Orlimbe folder is taken over. The
 * location comes from LOCALAPPDATA, then XDG_DATA_HOME, then the home folder, unless an override
 * is set. Looking up the folder is also what triggers the takeover: a rename first, a copy if that
 * is refused, and continued use of the old folder if the copy fails as well. The rename goes
 * through a replaceable hook shared by the whole process, which the tests use to force each of
 * these outcomes.
 */
#include "support/environnement.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace moteur;
namespace fs = std::filesystem;

class DossierDonnees : public test::EnvironnementTest {
protected:
    fs::path appdata() const { return chemin("appdata"); }
    // Puts the real rename back before the base class cleans up; a refusing hook left in place
    // would change the outcome of the tests that follow.
    void TearDown() override {
        chemins::detail::renommer_dossier = [](const fs::path& a, const fs::path& b) { fs::rename(a, b); };
        EnvironnementTest::TearDown();
    }
    // Makes every folder rename fail with "permission denied" until the hook is assigned again,
    // which pushes a takeover onto its copying path.
    void refuser_renommage() {
        chemins::detail::renommer_dossier = [](const fs::path&, const fs::path&) {
            throw fs::filesystem_error("refusé", std::make_error_code(std::errc::permission_denied));
        };
    }
};

TEST_F(DossierDonnees, ParDefautSousLesDonneesLocales) {
    const fs::path d = chemins::dossier_donnees();
    EXPECT_EQ(d, appdata() / "Zelo");
    EXPECT_TRUE(fs::is_directory(d));
    EXPECT_EQ(chemins::chemin_bd(), d / "donnees.db");
    // chemin_bd() only names the file; the folder is created but the database is not.
    EXPECT_FALSE(fs::exists(chemins::chemin_bd()));
    EXPECT_EQ(chemins::chemin_config_rappel(), d / "rappel.json");
    EXPECT_EQ(chemins::dossier_sauvegardes_local(), d / "sauvegardes_internes");
    EXPECT_TRUE(fs::is_directory(d / "sauvegardes_internes"));
}

TEST_F(DossierDonnees, SansLocalAppDataLeDossierXdg) {
    unsetenv("LOCALAPPDATA");
    // With neither variable giving a folder, the XDG default under the home is used; the next
    // lines show XDG_DATA_HOME taking over once it is set.
    EXPECT_EQ(chemins::dossier_donnees(), chemin("home/.local/share/Zelo"));
    setenv("XDG_DATA_HOME", chemin("xdg").c_str(), 1);
    // Resolved afresh on every call.
    EXPECT_EQ(chemins::dossier_donnees(), chemin("xdg/Zelo"));
}

TEST_F(DossierDonnees, SurchargeSansReprise) {
    // Bait: without the override, this database would make the first look-up take the folder over.
    test::ecrire_fichier(appdata() / "Orlimbe" / "donnees.db", "ancienne");
    chemins::definir_dossier_donnees(chemin("un/deux/trois"));
    EXPECT_EQ(chemins::dossier_donnees(), chemin("un/deux/trois"));
    // All the missing levels are created, not just the last one.
    EXPECT_TRUE(fs::is_directory(chemin("un/deux/trois")));
    chemins::definir_dossier_donnees(chemin("autre"));
    EXPECT_EQ(chemins::chemin_bd(), chemin("autre/donnees.db"));
    // The override never takes over the former folder.
    EXPECT_TRUE(fs::exists(appdata() / "Orlimbe" / "donnees.db"));
}

TEST_F(DossierDonnees, RepriseDeLAncienDossierParDeplacement) {
    test::ecrire_fichier(appdata() / "Orlimbe" / "donnees.db", "données");
    test::ecrire_fichier(appdata() / "Orlimbe" / "sauvegardes_internes" / "a.db", "copie");
    const fs::path d = chemins::dossier_donnees();
    EXPECT_EQ(test::lire_fichier(d / "donnees.db"), "données");
    EXPECT_EQ(test::lire_fichier(d / "sauvegardes_internes" / "a.db"), "copie");
    // A successful rename leaves no source behind, hence no note asking the user to delete it.
    EXPECT_FALSE(fs::exists(appdata() / "Orlimbe"));
    EXPECT_FALSE(fs::exists(d / "ANCIEN_DOSSIER_A_SUPPRIMER.txt"));
}

TEST_F(DossierDonnees, RepriseParCopieQuandLeDeplacementEstRefuse) {
    const fs::path ancien = appdata() / "Orlimbe";
    test::ecrire_fichier(ancien / "donnees.db", "données");
    test::ecrire_fichier(ancien / "sous" / "b.txt", "b");
    // Two days in the past, so that a copy stamped with the current time cannot pass for one that
    // kept the file's own time.
    const auto horaire = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(ancien / "donnees.db", horaire);
    refuser_renommage();
    const fs::path d = chemins::dossier_donnees();
    EXPECT_EQ(d, appdata() / "Zelo");
    EXPECT_EQ(test::lire_fichier(d / "donnees.db"), "données");
    EXPECT_EQ(test::lire_fichier(d / "sous" / "b.txt"), "b");
    EXPECT_EQ(fs::last_write_time(d / "donnees.db"), horaire);
    // After a copy the original stays, and the note checked next leaves its removal to the user.
    EXPECT_TRUE(fs::exists(ancien / "donnees.db"));
    EXPECT_EQ(test::lire_fichier(d / "ANCIEN_DOSSIER_A_SUPPRIMER.txt"),
              "Vos données ont été reprises depuis :\r\n" + ancien.string() +
                  "\r\n\r\nCet ancien dossier peut être supprimé — mais vérifiez d'abord que tout est bien ici.\r\n");
    EXPECT_FALSE(fs::exists(appdata() / "Zelo.reprise_en_cours"));
}

TEST_F(DossierDonnees, RepriseInterrompueLaisseLAncienDossierEnUsage) {
    const fs::path ancien = appdata() / "Orlimbe";
    test::ecrire_fichier(ancien / "donnees.db", "données");
    // A pipe cannot be copied: the copy fails part way.
    ASSERT_EQ(mkfifo((ancien / "tube").c_str(), 0600), 0);
    // Counts the attempts, which refuser_renommage() does not do. The hook refers to this local
    // variable, so it must not be called once the test has ended.
    int essais = 0;
    chemins::detail::renommer_dossier = [&essais](const fs::path&, const fs::path&) {
        ++essais;
        throw fs::filesystem_error("refusé", std::make_error_code(std::errc::permission_denied));
    };
    // With both ways closed, the old folder itself is returned, and the two checks below make sure
    // that no partial copy is left to be mistaken for the new one.
    EXPECT_EQ(chemins::dossier_donnees(), ancien);
    EXPECT_FALSE(fs::exists(appdata() / "Zelo"));
    EXPECT_FALSE(fs::exists(appdata() / "Zelo.reprise_en_cours"));
    // Not tried again at every look-up of this run, even once the obstacle is gone.
    fs::remove(ancien / "tube");
    EXPECT_EQ(chemins::chemin_bd(), ancien / "donnees.db");
    EXPECT_EQ(chemins::dossier_sauvegardes_local(), ancien / "sauvegardes_internes");
    // Three look-ups, one attempt: the failure is remembered, so the data cannot change folder in
    // the middle of a run.
    EXPECT_EQ(essais, 1);
    EXPECT_FALSE(fs::exists(appdata() / "Zelo"));
    // The next start tries again, and succeeds.
    test::reinitialiser_etat_processus();
    // Renames are refused again after the reset, so this success comes from the copy, which works
    // now that the pipe is gone.
    refuser_renommage();
    EXPECT_EQ(chemins::dossier_donnees(), appdata() / "Zelo");
    EXPECT_EQ(test::lire_fichier(appdata() / "Zelo" / "donnees.db"), "données");
}

TEST_F(DossierDonnees, JamaisDansLeDossierCourantNiALaRacine) {
    // Read from the system's user database, so it does not depend on the HOME values tried below.
    const fs::path compte = getpwuid(getuid())->pw_dir;
    // Normalising first makes "//" and "/./" count as the root. The account's home is put to the
    // same test because some accounts, in containers for instance, have "/" as theirs.
    const auto utilisable = [](const fs::path& p) { return p.is_absolute() && p.lexically_normal() != "/"; };
    unsetenv("LOCALAPPDATA");
    // Relative, empty or root values. "~" belongs here because only a shell expands it; to the
    // program it is a relative name.
    for (const char* home : {".", "maison", "", "/", "//", "/./", "~"}) {
        setenv("HOME", home, 1);
        if (utilisable(compte)) {
            // The account's own home stands in.
            EXPECT_EQ(plateforme::dossier_personnel(), compte) << home;
            EXPECT_EQ(plateforme::dossier_appdata_local(), compte / ".local" / "share") << home;
        } else {
            // With no usable home at all, an error is raised rather than data being written to the
            // current folder or the root.
            EXPECT_THROW(plateforme::dossier_personnel(), std::runtime_error) << home;
        }
    }
    // Relative or root application-data folders are passed over too.
    setenv("HOME", chemin("home").c_str(), 1);
    for (const char* v : {"donnees", "/", "./x"}) {
        // Both variables get the bad value, so that neither can make up for the other.
        setenv("LOCALAPPDATA", v, 1);
        setenv("XDG_DATA_HOME", v, 1);
        EXPECT_EQ(plateforme::dossier_appdata_local(), chemin("home/.local/share")) << v;
        EXPECT_EQ(chemins::dossier_donnees(), chemin("home/.local/share/Zelo")) << v;
    }
    // LOCALAPPDATA still holds "./x" from the last turn of the loop, so this shows a bad first
    // choice giving way to a good second one.
    setenv("XDG_DATA_HOME", chemin("xdg").c_str(), 1);
    EXPECT_EQ(chemins::dossier_donnees(), chemin("xdg/Zelo"));
}

TEST_F(DossierDonnees, RienAReprendre) {
    fs::create_directories(appdata() / "Orlimbe");
    // An empty former folder is not worth a takeover: it stays, and a new folder is created beside
    // it.
    EXPECT_EQ(chemins::dossier_donnees(), appdata() / "Zelo");
    EXPECT_TRUE(fs::is_directory(appdata() / "Orlimbe"));
    // Once the new folder exists (even empty) nothing is taken over.
    test::ecrire_fichier(appdata() / "Orlimbe" / "donnees.db", "x");
    // Called for its side effect alone; a database now sits in the old folder, but the existing
    // new one settles the matter.
    chemins::dossier_donnees();
    EXPECT_FALSE(fs::exists(appdata() / "Zelo" / "donnees.db"));
}

TEST_F(DossierDonnees, DossierDuProgrammeEnDeveloppement) {
    // In a development run the program folder is the one that holds the sources, so a known header
    // serves as the landmark.
    EXPECT_TRUE(fs::exists(chemins::dossier_programme() / "moteur" / "stockage" / "chemins.h"));
}

// Whether the former folder is moved or copied, the data folder and every
// folder in it end up private, whatever rights the former ones had.
TEST_F(DossierDonnees, RepriseRendLesDossiersPrives) {
    // The mask keeps the nine read, write and execute bits, so that an inherited set-group-ID bit,
    // for example, does not upset the comparison.
    const auto droits = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    for (const bool par_copie : {false, true}) {
        SCOPED_TRACE(par_copie ? "copie" : "déplacement");
        // Together with the removal below, this makes each round a first start; otherwise the copy
        // round would find the Zelo folder of the previous one and take nothing over.
        test::reinitialiser_etat_processus();
        fs::remove_all(appdata());
        const fs::path ancien = appdata() / "Orlimbe";
        test::ecrire_fichier(ancien / "donnees.db", "données");
        test::ecrire_fichier(ancien / "sauvegardes_internes" / "a.db", "copie");
        for (const fs::path& d : {ancien, ancien / "sauvegardes_internes"}) {
            // Gives 0755, readable by everyone, so that the 0700 expected afterwards cannot simply
            // have been carried over from the old folders.
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        }
        if (par_copie) refuser_renommage();
        const fs::path d = chemins::dossier_donnees();
        ASSERT_EQ(d, appdata() / "Zelo");
        EXPECT_EQ(droits(d), fs::perms::owner_all);
        EXPECT_EQ(droits(d / "sauvegardes_internes"), fs::perms::owner_all);
    }
}
