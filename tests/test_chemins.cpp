/*
 * Drives the folder functions of chemins and checks both the paths they return and what is on disk
 * afterwards, since many of them create or move folders as a side effect. The demonstration mode,
 * the data folder override and the rename hook are state shared by the whole process, so what a
 * call returns depends on the calls made before it. Several tests therefore look at the disk
 * before and after a given call, and their order of calls is part of what they check. The
 * table-driven tests further down cover the takeover of former visible folders and the recognition
 * of trial versions.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/stockage/chemins.h"

#include <QString>

#include <set>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// Lists one level only and keeps bare names. The set makes comparisons independent of the order of
// directory iteration, which the standard leaves unspecified. A missing folder throws, which fails
// the test.
std::set<std::string> entrees(const fs::path& dossier) {
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(dossier)) noms.insert(e.path().filename().string());
    return noms;
}

// The read-me as the user must find it: byte-order mark, 21 lines, CR LF.
std::string lisezmoi_attendu() {
    const char* lignes[] = {
        "Zelo — ",  // completed with the tagline below
        "========================================",
        "",
        "Ce dossier contient VOS affaires :",
        "",
        "• Factures            : les PDF de vos documents",
        "• Rapports            : les rapports Excel",
        "• Sauvegardes         : vos copies de sécurité",
        "• Fermetures d'année  : les paquets pour le comptable",
        "",
        "Sauvegardez CE dossier (clé USB, nuage) et vous avez tout.",
        "",
        "Pourquoi ici et pas dans Documents? Parce qu'un service de nuage",
        "synchronise souvent Documents : vos données partiraient au nuage sans",
        "que vous l'ayez demandé. Ici, elles restent sur VOTRE ordinateur.",
        "",
        "La base de données active, elle, vit ailleurs (dans le dossier de",
        "données de votre compte) — le logiciel s'en occupe tout seul. Pour en",
        "faire une copie : ⚙ Paramètres → Sauvegarde → Sauvegarder maintenant.",
        "",
        "",  // the credit line
    };
    std::string texte = "\xEF\xBB\xBF";
    // An index is needed because two entries are only placeholders: i = 0 gets the tagline
    // appended, and i = 20, the last of the 21, is replaced whole by the credit line.
    for (std::size_t i = 0; i < std::size(lignes); ++i) {
        std::string ligne = lignes[i];
        if (i == 0) ligne += chemins::SLOGAN;
        if (i + 1 == std::size(lignes)) ligne = chemins::SIGNATURE;
        // The last line is ended too, so the expected text finishes with CR LF. The tests compare
        // the whole file, so a missing final line break would fail them.
        texte += ligne + "\r\n";
    }
    return texte;
}

}  // namespace

// The two helpers name the roots that the expectations are built from: the data folder is expected
// under appdata(), the visible folder under maison().
class Chemins : public test::EnvironnementTest {
protected:
    fs::path appdata() const { return chemin("appdata"); }
    fs::path maison() const { return chemin("home"); }
};

// --- Demonstration folders ---------------------------------------------------

TEST_F(Chemins, DemoSansSurchargeSousLeDossierDeDonnees) {
    // Also shows that no demonstration chosen by an earlier test is still active when this one
    // starts.
    EXPECT_FALSE(chemins::est_demo());
    EXPECT_FALSE(chemins::MODE_DEMO.has_value());
    const fs::path demos = appdata() / "Zelo" / "demo";
    EXPECT_EQ(chemins::dossier_demos(), demos);

    chemins::activer_mode_demo("complete");
    EXPECT_TRUE(chemins::est_demo());
    EXPECT_EQ(chemins::MODE_DEMO, std::optional<std::string>("complete"));
    // This has to come before dossier_donnees(), because that call is what creates the folder, as
    // the two checks after it show.
    EXPECT_FALSE(fs::exists(demos / "complete")) << "the switch itself creates nothing";
    EXPECT_EQ(chemins::dossier_donnees(), demos / "complete");
    EXPECT_TRUE(fs::is_directory(demos / "complete"));
    EXPECT_EQ(chemins::chemin_bd(), demos / "complete" / "donnees.db");
    // The parent must not follow the switch: were it computed from the current data folder, it
    // would now be demo/complete/demo.
    EXPECT_EQ(chemins::dossier_demos(), demos);

    // A second switch in the same process never nests demonstrations.
    chemins::activer_mode_demo("vierge");
    EXPECT_EQ(chemins::MODE_DEMO, std::optional<std::string>("vierge"));
    EXPECT_EQ(chemins::dossier_donnees(), demos / "vierge");
    EXPECT_EQ(chemins::dossier_demos(), demos);
}

TEST_F(Chemins, DemoSousLeDossierDeLaLigneDeCommande) {
    const fs::path f = chemin("ailleurs/compagnie");
    // With an override the demonstrations move along with it, under f/demo instead of the
    // application data.
    chemins::definir_dossier_donnees(f);
    EXPECT_EQ(chemins::dossier_demos(), f / "demo");
    chemins::activer_mode_demo("complete");
    EXPECT_EQ(chemins::dossier_demos(), f / "demo");
    EXPECT_EQ(chemins::dossier_donnees(), f / "demo" / "complete");
    // Checked last, once the calls above have had their chance to create a folder in the default
    // place by mistake.
    EXPECT_FALSE(fs::exists(appdata() / "Zelo"));
}

TEST_F(Chemins, DemoInconnueRefuseeSansRienChanger) {
    // Near misses of the two accepted names: other case, nothing, a trailing space, an accent. The
    // match is exact, with no trimming or case folding. Each literal becomes a std::string so that
    // it can be joined to the expected message.
    for (const std::string sorte : {"Complete", "", "VIERGE", "complete ", "démo"}) {
        SCOPED_TRACE(sorte);
        try {
            chemins::activer_mode_demo(sorte);
            // Reached only when nothing was thrown. The try block is used instead of EXPECT_THROW
            // because the message is checked as well.
            ADD_FAILURE() << "accepted";
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), "Démo inconnue : " + sorte);
        }
        EXPECT_FALSE(chemins::est_demo());
        EXPECT_EQ(chemins::dossier_donnees(), appdata() / "Zelo");
    }
    // The loop covers a refusal outside any demonstration; here one is already active, and a
    // refused switch must leave it in force rather than fall back to the ordinary folder.
    chemins::activer_mode_demo("vierge");
    EXPECT_THROW(chemins::activer_mode_demo("Complete"), ErreurValidation);
    EXPECT_EQ(chemins::MODE_DEMO, std::optional<std::string>("vierge"));
    EXPECT_EQ(chemins::dossier_donnees(), appdata() / "Zelo" / "demo" / "vierge");
}

TEST_F(Chemins, LaReinitialisationQuitteLaDemo) {
    chemins::activer_mode_demo("complete");
    // The chosen demonstration lives in the process state alone, so clearing that state is enough
    // to get the ordinary data folder back.
    test::reinitialiser_etat_processus();
    EXPECT_FALSE(chemins::est_demo());
    EXPECT_EQ(chemins::dossier_donnees(), appdata() / "Zelo");
}

// --- Visible folder tree -----------------------------------------------------------

TEST_F(Chemins, PremierePreparationDuDossierVisible) {
    const fs::path v = chemins::preparer_dossier_visible();
    EXPECT_EQ(v, maison() / "Zelo");
    // Equality of the sets also excludes extra entries: four drawers and the read-me, nothing
    // else.
    EXPECT_EQ(entrees(v), (std::set<std::string>{"Factures", "Rapports", "Sauvegardes", "Fermetures d'année",
                                                 "LISEZMOI.txt"}));
    EXPECT_EQ(test::lire_fichier(v / "LISEZMOI.txt"), lisezmoi_attendu());
}

TEST_F(Chemins, LaPreparationRefaitLesTiroirsSansToucherAuLisezmoi) {
    const fs::path v = chemins::preparer_dossier_visible();
    fs::remove_all(v / "Rapports");
    // Stands for a user who rewrote the read-me. The second preparation must put back the missing
    // drawer yet leave an existing file alone, whatever it contains.
    test::ecrire_fichier(v / "LISEZMOI.txt", "mes notes");
    EXPECT_EQ(chemins::preparer_dossier_visible(), v);
    EXPECT_TRUE(fs::is_directory(v / "Rapports"));
    EXPECT_EQ(test::lire_fichier(v / "LISEZMOI.txt"), "mes notes");
}

TEST_F(Chemins, PreparationEnDemoDansLeDossierDeLaDemo) {
    // Outside a demonstration this is a folder that can be moved to ~/Zelo; here it must stay
    // where it is.
    test::ecrire_fichier(maison() / "Documents" / "Zelo" / "f.pdf", "pdf");
    chemins::activer_mode_demo("complete");
    const fs::path v = chemins::preparer_dossier_visible();
    EXPECT_EQ(v, appdata() / "Zelo" / "demo" / "complete" / "Documents de la démo");
    // The four drawers plus LISEZMOI.txt, as in the ordinary visible folder.
    EXPECT_EQ(entrees(v).size(), 5u);
    EXPECT_EQ(test::lire_fichier(v / "LISEZMOI.txt"), lisezmoi_attendu());
    // Documents is the one entry the test put there, so this shows that no ~/Zelo was created next
    // to it.
    EXPECT_EQ(entrees(maison()), std::set<std::string>{"Documents"});
    EXPECT_TRUE(fs::exists(maison() / "Documents" / "Zelo" / "f.pdf"));
    // The individual drawers follow the demonstration too, so its backups and invoices do not land
    // among the real ones.
    EXPECT_EQ(chemins::destination_sauvegarde_defaut(), v / "Sauvegardes");
    EXPECT_EQ(chemins::dossier_factures(), v / "Factures");
}

TEST_F(Chemins, UnFichierQuiGeneRemonteAuDemandeur) {
    // A plain file occupies the name that the folder needs. Both the full preparation and a single
    // drawer must let the error through instead of returning a path that cannot be used.
    test::ecrire_fichier(maison() / "Zelo", "pas un dossier");
    EXPECT_THROW(chemins::preparer_dossier_visible(), fs::filesystem_error);
    EXPECT_THROW(chemins::dossier_rapports(), fs::filesystem_error);
}

TEST_F(Chemins, DossierVisibleSansCreation) {
    EXPECT_EQ(chemins::dossier_visible(false), maison() / "Zelo");
    EXPECT_EQ(chemins::destination_sauvegarde_defaut(), maison() / "Zelo" / "Sauvegardes");
    // Covers both calls above: passing false, or asking for the default backup destination, gives
    // a path without creating it.
    EXPECT_TRUE(fs::is_empty(maison()));

    // The former folder of the home is taken over even without creation.
    test::ecrire_fichier(maison() / "Orlimbe" / "Factures" / "1.pdf", "pdf");
    // Passing false forbids creating a new folder, not moving an old one: 1.pdf is now under
    // ~/Zelo and ~/Orlimbe is gone.
    EXPECT_EQ(chemins::dossier_visible(false), maison() / "Zelo");
    EXPECT_TRUE(fs::exists(maison() / "Zelo" / "Factures" / "1.pdf"));
    EXPECT_FALSE(fs::exists(maison() / "Orlimbe"));
}

TEST_F(Chemins, LesTiroirsSeulsNeCreentQueLeurDossier) {
    EXPECT_EQ(chemins::dossier_factures(), maison() / "Zelo" / "Factures");
    EXPECT_EQ(chemins::dossier_rapports(), maison() / "Zelo" / "Rapports");
    // Unlike dossier_visible(false), asking for a drawer creates it, but neither the other drawers
    // nor the read-me come with it.
    EXPECT_EQ(entrees(maison() / "Zelo"), (std::set<std::string>{"Factures", "Rapports"}));
}

TEST_F(Chemins, OneDrive) {
    EXPECT_FALSE(chemins::detecter_onedrive());
    // A variable that is set but empty counts as absent; otherwise the result would be an empty
    // path.
    setenv("OneDrive", "", 1);
    EXPECT_FALSE(chemins::detecter_onedrive());

    const fs::path nuage = chemin("OneDrive");
    setenv("OneDrive", nuage.c_str(), 1);
    // Detection reports the variable before the test has created the folder, while the off-site
    // suggestion stays empty until that directory exists.
    EXPECT_EQ(chemins::detecter_onedrive(), nuage);
    EXPECT_FALSE(chemins::destination_hors_site_suggeree());

    fs::create_directories(nuage);
    EXPECT_EQ(chemins::destination_hors_site_suggeree(), nuage / "Sauvegarde de Zelo");
    // The suggestion is only a path; its folder is not created by asking for it.
    EXPECT_TRUE(fs::is_empty(nuage));
    // Finding OneDrive never redirects the default destination, which stays under the home.
    EXPECT_EQ(chemins::destination_sauvegarde_defaut(), maison() / "Zelo" / "Sauvegardes");
}

// --- Former visible folders -----------------------------------------------------------

namespace {

// One starting state of the home and what must be left of it after deplacer_ancien_dossier()
// followed by preparer_dossier_visible().
struct CasAncienDossier {
    const char* nom;
    std::vector<std::string> dossiers;  // under the home, each marked with its own name
    std::vector<std::string> fichiers;  // plain files under the home
    bool deplace;                       // deplacer_ancien_dossier moved something
    std::string origine_de_zelo;        // whose marker ~/Zelo holds afterwards ("" = none)
    std::vector<std::string> restants;  // still there afterwards
};

}  // namespace

TEST_F(Chemins, DeplacementDesAnciensDossiersVisibles) {
    // The rows fix the precedence: Documents/Zelo, then Documents/Orlimbe, then ~/Orlimbe, and an
    // existing ~/Zelo blocks them all. For ~/Orlimbe alone the first call reports no move, yet its
    // content is in ~/Zelo once both calls are done. A plain file named Documents/Zelo stops the
    // search: Documents/Orlimbe is not used in its place.
    const CasAncienDossier cas[] = {
        {"Documents/Zelo seul", {"Documents/Zelo"}, {}, true, "Documents/Zelo", {}},
        {"Documents/Orlimbe seul", {"Documents/Orlimbe"}, {}, true, "Documents/Orlimbe", {}},
        {"Zelo avant Orlimbe", {"Documents/Zelo", "Documents/Orlimbe"}, {}, true, "Documents/Zelo",
         {"Documents/Orlimbe"}},
        {"Documents avant ~/Orlimbe", {"Documents/Zelo", "Orlimbe"}, {}, true, "Documents/Zelo", {"Orlimbe"}},
        {"~/Orlimbe seul", {"Orlimbe"}, {}, false, "Orlimbe", {}},
        {"~/Zelo existe deja", {"Zelo", "Documents/Zelo"}, {}, false, "Zelo", {"Documents/Zelo"}},
        {"Documents/Zelo est un fichier", {"Documents/Orlimbe"}, {"Documents/Zelo"}, false, "",
         {"Documents/Orlimbe", "Documents/Zelo"}},
        {"rien", {}, {}, false, "", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each row needs an empty home, since the ~/Zelo left by the previous row would block the
        // next move.
        fs::remove_all(maison());
        fs::create_directories(maison());
        // The marker holds the folder's original relative name, so after a move its content still
        // tells where ~/Zelo came from.
        for (const auto& d : c.dossiers) test::ecrire_fichier(maison() / d / "origine.txt", d);
        for (const auto& f : c.fichiers) test::ecrire_fichier(maison() / f, "fichier");

        // Must run before the preparation, which creates ~/Zelo and would leave this call nothing
        // to do.
        const auto resultat = chemins::deplacer_ancien_dossier();
        EXPECT_EQ(resultat, c.deplace ? std::optional<fs::path>(maison() / "Zelo") : std::nullopt);
        chemins::preparer_dossier_visible();

        EXPECT_TRUE(fs::is_directory(maison() / "Zelo"));
        const fs::path marque = maison() / "Zelo" / "origine.txt";
        // A missing marker reads as "", which is how the table describes a ~/Zelo made from
        // nothing.
        EXPECT_EQ(fs::exists(marque) ? test::lire_fichier(marque) : "", c.origine_de_zelo);
        for (const auto& d : c.dossiers) {
            const bool reste = std::find(c.restants.begin(), c.restants.end(), d) != c.restants.end();
            // Zelo is excepted because the preparation guarantees it exists; the row that starts
            // with it does not list it among the remaining folders.
            EXPECT_EQ(fs::exists(maison() / d), reste || d == "Zelo") << d;
        }
        for (const auto& f : c.fichiers) EXPECT_TRUE(fs::is_regular_file(maison() / f)) << f;
    }
}

TEST_F(Chemins, UnDeplacementRefuseLaisseLAncienDossierEnPlace) {
    test::ecrire_fichier(maison() / "Documents" / "Zelo" / "f.pdf", "pdf");
    // Replaces the rename used for moving folders by one that is refused, as when a file in the
    // folder is held open on Windows.
    chemins::detail::renommer_dossier = [](const fs::path& a, const fs::path& b) {
        throw fs::filesystem_error("refusé", a, b, std::make_error_code(std::errc::permission_denied));
    };
    // The refusal is absorbed and reported as no move, so that a start can go on.
    EXPECT_FALSE(chemins::deplacer_ancien_dossier());
    chemins::preparer_dossier_visible();
    EXPECT_TRUE(fs::exists(maison() / "Documents" / "Zelo" / "f.pdf"));
    // A refused move is not replaced by a copy here, unlike for the data folder, so there is no
    // note about an old folder to delete either.
    EXPECT_FALSE(fs::exists(maison() / "Zelo" / "f.pdf"));
    EXPECT_FALSE(fs::exists(maison() / "Zelo" / "ANCIEN_DOSSIER_A_SUPPRIMER.txt"));

    // The next start finds ~/Zelo and leaves Documents alone.
    test::reinitialiser_etat_processus();
    EXPECT_FALSE(chemins::deplacer_ancien_dossier());
    EXPECT_TRUE(fs::exists(maison() / "Documents" / "Zelo" / "f.pdf"));
}

TEST_F(Chemins, LaDemoNeDeplaceRienSousDocuments) {
    test::ecrire_fichier(maison() / "Documents" / "Orlimbe" / "f.pdf", "pdf");
    chemins::activer_mode_demo("vierge");
    chemins::preparer_dossier_visible();
    // The second way in is tried as well, since outside a demonstration it can take over a former
    // folder even without creation.
    chemins::dossier_visible(false);
    EXPECT_TRUE(fs::exists(maison() / "Documents" / "Orlimbe" / "f.pdf"));
    EXPECT_FALSE(fs::exists(maison() / "Zelo"));
}

// --- Locations portrait --------------------------------------------------------------

TEST_F(Chemins, PortraitDesEmplacements) {
    const auto e = chemins::emplacements();
    // ASSERT stops the test here, as the indexing below would read past the end of a shorter list.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].quoi, "Le programme");
    // Asked of the program itself, because this location depends on where the tests run.
    EXPECT_EQ(e[0].ou, chemins::dossier_programme().string());
    EXPECT_EQ(e[0].pourquoi, "là où le programme est installé — vous n'avez jamais à y toucher");
    EXPECT_EQ(e[1].quoi, "La base active");
    EXPECT_EQ(e[1].ou, (appdata() / "Zelo").string());
    EXPECT_EQ(e[1].pourquoi,
              "invisible et protégée : le logiciel s'en occupe (jamais dans le dossier du programme)");
    EXPECT_EQ(e[2].quoi, "Vos fichiers");
    EXPECT_EQ(e[2].ou, (maison() / "Zelo").string());
    EXPECT_EQ(e[2].pourquoi,
              "Factures · Rapports · Sauvegardes · Fermetures d'année — vos documents, à portée de main");
    EXPECT_EQ(e[3].quoi, "Le Bureau");
    EXPECT_EQ(e[3].ou, "2 raccourcis seulement");
    EXPECT_EQ(e[3].pourquoi,
              "« Zelo — [votre compagnie] » et « Mes documents Zelo » : des raccourcis, jamais vos fichiers "
              "eux-mêmes");
    // Describing the visible folder has to work without making it.
    EXPECT_FALSE(fs::exists(maison() / "Zelo")) << "the portrait creates no visible folder";
}

TEST_F(Chemins, PortraitEnDemo) {
    chemins::activer_mode_demo("complete");
    const auto e = chemins::emplacements();
    const fs::path demo = appdata() / "Zelo" / "demo" / "complete";
    // Only the rows for the active base and the user's files are compared, the two whose locations
    // a demonstration changes.
    EXPECT_EQ(e[1].ou, demo.string());
    EXPECT_EQ(e[2].ou, (demo / "Documents de la démo").string());
}

// The folders go into the portrait's markup as they are written: a "<" or
// a "&" in a folder's name is shown, never read as markup.
TEST_F(Chemins, PortraitHtmlMontreLesCheminsTelsQuels) {
    const fs::path donnees = chemin("a&b<c");
    chemins::definir_dossier_donnees(donnees);
    const auto e = chemins::emplacements();
    std::string attendu = "<b>Où sont mes affaires</b><table cellspacing='0'>";
    // Only the location column is escaped in the expected markup; e[i].quoi and e[i].pourquoi are
    // joined as they stand.
    const auto echappe = [](const fs::path& p) { return QString::fromStdString(p.string()).toHtmlEscaped().toStdString(); };
    const std::string ou[] = {echappe(chemins::dossier_programme()), echappe(donnees), echappe(maison() / "Zelo"),
                              "2 raccourcis seulement"};
    for (std::size_t i = 0; i < 4; ++i) {
        attendu += "<tr><td style='padding:2px 10px 2px 0'><b>" + e[i].quoi +
                   "</b></td><td style='padding:2px 10px 2px 0'><i>" + ou[i] +
                   "</i></td><td style='color:#64748B'>" + e[i].pourquoi + "</td></tr>";
    }
    attendu += "</table>";
    EXPECT_EQ(chemins::emplacements_html(), attendu);
    // Looks at the expected text, not the result, to make sure that the special characters really
    // were escaped in it: a&b<c must appear as a&amp;b&lt;c. The equality above then carries this
    // over to the function.
    EXPECT_NE(attendu.find("a&amp;b&lt;c</i>"), std::string::npos);
}

// --- Pre-release notice -------------------------------------------------------------------

TEST_F(Chemins, VersionBeta) {
    // Markers are recognised in either case, accented capitals included, and with a digit
    // attached, as in BETA1 or RC2. They must be unbroken: 1.0-dev counts but 1.0-de-v does not,
    // nor does the "da" of 1.0.0-da64.
    const struct {
        std::optional<std::string> version;
        bool beta;
    } cas[] = {
        // The running version carries none of the markers.
        {std::nullopt, false},
        {"", false},
        {"1.0.0-da64", false},
        {"2.0.0", false},
        {"2.0.0-BETA1", true},
        {"2.0.0-BÊTA", true},
        {"2.0.0-bêta", true},
        {"2.0 source", true},
        {"3.1-RC2", true},
        {"1.0-Alpha", true},
        {"1.0-dev", true},
        {"1.0-de-v", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.version.value_or("(absente)"));
        EXPECT_EQ(chemins::est_version_beta(c.version), c.beta);
    }
}

TEST_F(Chemins, AvisBeta) {
    const std::string attendu =
        "Zelo 9.9 est une version d'essai (bêta).\n"
        "\n"
        "\n"
        "\n"
        "Ce que ça veut dire concrètement :\n"
        "• Vérifiez vos montants et vos taxes avant d'envoyer une facture.\n"
        "• Gardez une copie de vos sauvegardes ailleurs (clé USB, nuage).\n"
        "• Vos documents fiscaux demeurent votre responsabilité; votre comptable reste la référence.\n"
        "\n"
        "Un pépin, une question, une idée? Dites-le-nous : c'est exactement à ça que sert une bêta.\n"
        "\n";
    // A version passed in is quoted as given, without checking whether it counts as a trial
    // version: "9.9" carries no marker.
    EXPECT_EQ(chemins::avis_beta("9.9"), attendu);
    const std::string courant = "Zelo 1.0.0-da64 est une version d'essai (bêta).\n";
    // Only the first line is compared, the one that carries the version; the rest was checked in
    // full above.
    EXPECT_EQ(chemins::avis_beta().substr(0, courant.size()), courant);
    // An empty version means the running one, exactly like no argument.
    EXPECT_EQ(chemins::avis_beta(""), chemins::avis_beta());
}
