/*
 * These tests pin down what an uninstall may erase and the exact text that erases it. The
 * inventory checks count the files and bytes of a folder and the way a size is written. The script
 * checks follow chosen folders into a Windows batch file or a POSIX shell script, comparing text
 * line by line, and one test runs the shell script on a real tree with links. Script tests that
 * write files share a fixture that moves the temporary folder into the test's own directory. The
 * last group covers the French wording of system errors, the launch, and the permissions of the
 * written script.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/desinstallation.h"
#include "moteur/plateforme/plateforme.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace moteur;
namespace fs = std::filesystem;
namespace des = moteur::desinstallation;

TEST(TailleLisible, Table) {
    struct Cas {
        std::optional<std::int64_t> octets;
        std::string texte;
    };
    // The unit is chosen before rounding: 1048575 is still under 1024 × 1024, so it stays in Ko
    // and 1023.999 shows as 1024.0. Go is the largest unit, hence 1024.0 Go and 1536.0 Go. 1280 /
    // 1024 is exactly 1.25 and is expected as 1.2, so the tie does not go up. Only 1 takes the
    // singular, and no value reads as zero.
    const std::vector<Cas> cas{
        {std::nullopt, "0 octets"},
        {0, "0 octets"},
        {1, "1 octet"},
        {2, "2 octets"},
        {1023, "1023 octets"},
        {1024, "1.0 Ko"},
        {1280, "1.2 Ko"},
        {1536, "1.5 Ko"},
        {4404019, "4.2 Mo"},
        {1048575, "1024.0 Ko"},
        {1048576, "1.0 Mo"},
        {1073741824, "1.0 Go"},
        {1099511627776, "1024.0 Go"},
        {1099511627776 * 3 / 2, "1536.0 Go"},
    };
    // The -1 is only a label in the failure message, to tell the missing value from a real 0.
    for (const auto& c : cas) EXPECT_EQ(des::taille_lisible(c.octets), c.texte) << c.octets.value_or(-1);

    // The same point under a system locale that writes a comma, as Qt's
    // start-up leaves the C library's.
    const std::string avant = std::setlocale(LC_NUMERIC, nullptr);
    // A null return means the locale is not installed and nothing was changed, so skipping here
    // leaves nothing to restore. The table has already been checked once by then.
    if (std::setlocale(LC_NUMERIC, "fr_CA.utf8") == nullptr) GTEST_SKIP() << "pas de locale fr_CA";
    for (const auto& c : cas) EXPECT_EQ(des::taille_lisible(c.octets), c.texte) << c.octets.value_or(-1);
    // The locale belongs to the whole process, so later tests would inherit the comma. The old
    // name was copied into a string because a later setlocale call may overwrite the text its
    // pointer leads to.
    std::setlocale(LC_NUMERIC, avant.c_str());
}

class Inventaire : public test::EnvironnementTest {};

TEST_F(Inventaire, RienDonne) {
    // Nothing given comes in two forms, no path and an empty path, and both must give the same
    // empty inventory. An empty path must not be taken for the current folder.
    for (const auto& cible : {std::optional<fs::path>(), std::optional<fs::path>(fs::path())}) {
        const auto inv = des::inventorier(cible);
        EXPECT_EQ(inv.chemin, "");
        EXPECT_FALSE(inv.existe);
        EXPECT_EQ(inv.fichiers, 0);
        EXPECT_EQ(inv.octets, 0);
        EXPECT_EQ(inv.lisible, "0 octets");
    }
}

TEST_F(Inventaire, DossierAbsentEnFormeNormale) {
    // The path is joined as text to hold a doubled slash, a dot and a trailing slash. Nothing is
    // created on disk, so the tidy form has to come from the text alone and cannot depend on the
    // folder existing.
    const auto inv = des::inventorier(fs::path(chemin("a").string() + "//b/./c/"));
    EXPECT_EQ(inv.chemin, chemin("a/b/c").string());
    EXPECT_FALSE(inv.existe);
    EXPECT_EQ(inv.lisible, "0 octets");
}

TEST_F(Inventaire, CompteLesFichiersAToutesProfondeurs) {
    fs::create_directories(chemin("d/vide"));
    test::ecrire_fichier(chemin("d/a.txt"), std::string(1000, 'x'));
    test::ecrire_fichier(chemin("d/s/b.db"), std::string(2000, 'y'));
    test::ecrire_fichier(chemin("d/s/t/u/c"), std::string(1400, 'z'));
    test::ecrire_fichier(chemin("ailleurs/gros"), std::string(5000, 'w'));
    // A link to a folder is not followed.
    fs::create_directory_symlink(chemin("ailleurs"), chemin("d/lien"));
    // 1000 + 2000 + 1400 gives 4400 bytes, and 4400 / 1024 = 4.296 reads as 4.3 Ko. Following the
    // link would add a fourth file and 5000 bytes. Folders, empty ones included, do not count as
    // files.
    const auto inv = des::inventorier(chemin("d"));
    EXPECT_TRUE(inv.existe);
    EXPECT_EQ(inv.fichiers, 3);
    EXPECT_EQ(inv.octets, 4400);
    EXPECT_EQ(inv.lisible, "4.3 Ko");

    // An empty folder has the same zeros as an absent one; only existe tells them apart.
    const auto vide = des::inventorier(chemin("d/vide"));
    EXPECT_TRUE(vide.existe);
    EXPECT_EQ(vide.fichiers, 0);
    EXPECT_EQ(vide.lisible, "0 octets");

    // A plain file given as the target exists, but its own 1000 bytes are not counted: the totals
    // cover what lies inside a folder.
    const auto fichier = des::inventorier(chemin("d/a.txt"));
    EXPECT_TRUE(fichier.existe);
    EXPECT_EQ(fichier.fichiers, 0);
    EXPECT_EQ(fichier.octets, 0);
    EXPECT_EQ(fichier.lisible, "0 octets");
}

TEST(ScriptWindows, LignesDansLOrdre) {
    // With no target and an explicitly empty task list only the frame remains. chcp 65001 makes
    // cmd read the lines after it as UTF-8, which accented paths need, and the last line deletes
    // the batch file itself, so nothing may follow it.
    EXPECT_EQ(des::texte_script_windows({}, std::nullopt, {}),
              "@echo off\r\nchcp 65001 >nul\r\ntimeout /t 2 /nobreak >nul\r\ndel \"%~f0\"\r\n");
    // Leaving out the third argument brings in the two default scheduled tasks. Slashes become
    // backslashes and the trailing one goes. The second folder holds a "..", so it gets no line at
    // all instead of being shortened to D:\Zelo.
    EXPECT_EQ(des::texte_script_windows({"C:/Users/Hélène/AppData/Local/Zelo/", "D:\\Zelo 100%\\..\\Zelo"},
                                        std::string("C:\\Program Files\\Zelo\\zelo.exe")),
              "@echo off\r\n"
              "chcp 65001 >nul\r\n"
              "timeout /t 2 /nobreak >nul\r\n"
              "schtasks /delete /tn \"Zelo-Rappel\" /f >nul 2>&1\r\n"
              "schtasks /delete /tn \"ZodudovazivVarnel-Rappel\" /f >nul 2>&1\r\n"
              "if exist \"C:\\Users\\Hélène\\AppData\\Local\\Zelo\" rmdir /s /q \"C:\\Users\\Hélène\\AppData\\Local\\Zelo\"\r\n"
              "del /f /q \"C:\\Program Files\\Zelo\\zelo.exe\" >nul 2>&1\r\n"
              "del \"%~f0\"\r\n");
}

// A drive root, a share's root, a relative path or a ".." never reaches
// a deletion line: ".." is never collapsed upward.
TEST(ScriptWindows, CiblesDangereusesEcartees) {
    // The text for no target serves as the reference: a refused target must give exactly the same
    // script, with no trace of it.
    const std::string vide = des::texte_script_windows({}, std::nullopt, {});
    for (const std::string cible : {"C:", "C:\\", "c:/", "\\\\serveur\\partage", "\\\\serveur\\partage\\", "\\\\serveur",
                                    "Zelo", "\\Zelo", "C:\\Zelo\\..", "C:\\a\\..\\..\\Windows", "D:/x/../y"}) {
        EXPECT_EQ(des::texte_script_windows({cible}, std::nullopt, {}), vide) << cible;
    }
    // A folder below a share is accepted, which shows that the loop above does not pass merely
    // because every network path is refused.
    EXPECT_NE(des::texte_script_windows({"\\\\serveur\\partage\\Zelo"}, std::nullopt, {}), vide);
}

TEST(ScriptWindows, PourcentsDoublesEtCheminsHostilesEcartes) {
    // In a batch file cmd replaces %NAME% even between quotes, so each percent is doubled to stay
    // literal. A path with a quote or a line break could end its quoted argument or start a new
    // line; it is dropped whole, the program's path included. The given task list replaces the
    // default one.
    const std::string t = des::texte_script_windows(
        {"C:\\100%\\%USERPROFILE%", "C:\\a\" & del C:\\*.* & \"", "C:\\x\r\ndel C:\\y"}, std::string("C:\\b\"c.exe"),
        {"T%1"});
    EXPECT_EQ(t,
              "@echo off\r\n"
              "chcp 65001 >nul\r\n"
              "timeout /t 2 /nobreak >nul\r\n"
              "schtasks /delete /tn \"T%%1\" /f >nul 2>&1\r\n"
              "if exist \"C:\\100%%\\%%USERPROFILE%%\" rmdir /s /q \"C:\\100%%\\%%USERPROFILE%%\"\r\n"
              "del \"%~f0\"\r\n");
}

// Scripts go to the temporary folder, pointed inside the test's own.
class ScriptEcrit : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        fs::create_directories(chemin("tmp"));
        // The final 1 overwrites a TMPDIR already set in the environment; without it the scripts
        // could land in the real temporary folder.
        setenv("TMPDIR", chemin("tmp").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TMPDIR");
        EnvironnementTest::TearDown();
    }
};

TEST_F(ScriptEcrit, WindowsUnSeulFichierRemplace) {
    // The batch file has one fixed name, so the second call must replace the whole content of the
    // first. The search for "premier" would catch text appended instead of rewritten.
    const fs::path p1 = des::generer_script_windows({"C:\\premier"});
    const fs::path p2 = des::generer_script_windows({"C:\\second"}, std::nullopt, {});
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(p1, plateforme::dossier_temporaire() / "facturationvarnel_desinstallation.bat");
    const std::string contenu = test::lire_fichier(p2);
    EXPECT_EQ(contenu, des::texte_script_windows({"C:\\second"}, std::nullopt, {}));
    EXPECT_EQ(contenu.find("premier"), std::string::npos);
    EXPECT_EQ(p2.parent_path(), chemin("tmp"));
}

TEST(ScriptPosix, CitationSimple) {
    struct Cas {
        std::string texte, cite;
    };
    // Between single quotes sh takes every character literally except the single quote. That one
    // is written by closing the quotes, adding an escaped quote and opening them again, so l'été
    // becomes 'l'\''été'. An empty text still needs '' or the argument would vanish from the
    // command.
    const std::vector<Cas> cas{
        {"/a/b", "'/a/b'"},
        {"", "''"},
        {"l'été", "'l'\\''été'"},
        {"$(rm -rf ~) `x` \"y\" ; z & \\", "'$(rm -rf ~) `x` \"y\" ; z & \\'"},
        {"a\nb", "'a\nb'"},
    };
    for (const auto& c : cas) EXPECT_EQ(des::citer_shell(c.texte), c.cite);
}

TEST_F(ScriptEcrit, PosixAttendLaFinPuisEfface) {
    const fs::path programme = plateforme::dossier_appdata_local() / "Zelo";
    const fs::path hostile = programme / "l'été $(x)";
    fs::create_directories(hostile);
    // 4242 is only written into the text here, as nothing is run. In the script, kill -0 sends no
    // signal and merely tells whether the process still exists, which is how the wait ends. The
    // trailing slash added to the inner folder must be gone from the expected lines.
    const std::string t = des::texte_script_posix({programme, hostile.string() + "/"}, fs::path("/opt/zelo/zelo"), 4242,
                                                  "/tmp/zelo-desinstallation-abc/s.sh");
    // The program's own folder too loses only the program's files.
    EXPECT_EQ(t.rfind("#!/bin/sh\n# Zelo : suppression des données une fois le programme fermé.\nn=0\n"
                      "while kill -0 4242 2>/dev/null; do\n", 0),
              0u);
    EXPECT_EQ(t.find("rm -rf"), std::string::npos);
    const std::string dossier_programme = "rmdir -- " + des::citer_shell(programme.string()) + " 2>/dev/null\n";
    // Targets are handled in the order given: the outer folder's rmdir comes before the first
    // mention of the inner one.
    EXPECT_LT(t.find(dossier_programme), t.find(des::citer_shell(hostile.string())));
    // The program's file goes after the folders, then the script, then the script's own folder.
    // This last pair cannot be swapped, since rmdir only removes an empty folder.
    const std::string fin = "rmdir -- " + des::citer_shell(hostile.string()) + " 2>/dev/null\n"
                            "rm -f -- '/opt/zelo/zelo'\n"
                            "rm -f -- '/tmp/zelo-desinstallation-abc/s.sh'\n"
                            "rmdir -- '/tmp/zelo-desinstallation-abc' 2>/dev/null\n";
    EXPECT_EQ(t.substr(t.size() - fin.size()), fin);
}

// Folders a deletion must never take: refused before any script is
// written, and left out of a script's text.
TEST_F(ScriptEcrit, CiblesRefusees) {
    const fs::path home = chemin("home");
    fs::create_directories(home / "Bureau");
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Projets");
    fs::create_directory_symlink(home / "Projets", home / "lien");
    // Several entries are other spellings of a refused folder, with a trailing slash, a dot or a
    // "..", so comparing raw text would miss them. The link is refused although the folder it
    // leads to, Projets, is accepted at the end of this test.
    const std::vector<fs::path> cas{
        "/", home, home / "Bureau", home / "Documents", home / "Documents/", home / ".", racine(),
        plateforme::dossier_appdata_local(), chemin("tmp"), fs::path("Zelo"), fs::path(),
        home / "Projets" / ".." / "Documents", home / "Projets" / "..", home / "lien",
    };
    for (const fs::path& cible : cas) {
        EXPECT_THROW(des::verifier_cible(cible), ErreurValidation) << cible;
        EXPECT_THROW(des::generer_script({cible}), ErreurValidation) << cible;
        // Unlike the two calls above, building the text does not throw; it leaves the target out.
        const std::string t = des::texte_script_posix({cible}, std::nullopt, 1, "/tmp/s/s.sh");
        EXPECT_EQ(t.find("rm -rf"), std::string::npos) << cible;
        // The closing quote is part of the searched text. For "/" it looks for rmdir -- '/', which
        // the script's own rmdir -- '/tmp/s' does not match.
        EXPECT_EQ(t.find("rmdir -- " + des::citer_shell(cible.string())), std::string::npos) << cible;
    }
    // Still empty after all the refusals: no private folder or partial script was left behind.
    EXPECT_TRUE(fs::is_empty(chemin("tmp")));
    EXPECT_NO_THROW(des::verifier_cible(home / "Projets"));
}

// In a folder it shares with the user the script deletes only what the
// program made there, then the folders this leaves empty.
TEST_F(ScriptEcrit, DossierPartageNEffaceQueLesNotres) {
    const fs::path d = chemin("home/Mes copies");
    const std::vector<std::string> notres{
        "LISEZMOI.txt", "Acme/entreprise.id", "Acme/Donnees/donnees_2026-08-06_191607.db",
        "Acme/Configuration/configuration_2026-08-06_191607.json", "Acme/Configuration/coffre.json",
        "Acme/Configuration/journal_acces.log", "donnees.db", "Sauvegardes/LISEZMOI.txt",
        "Sauvegardes/Acme/Donnees/donnees_2026-08-07_080000.db"};
    // These sit beside the program's files or resemble them: donnees_perso.db has the right start
    // and extension but no date and time, and Acme/notes.txt shares a folder with files that do
    // get deleted.
    const std::vector<std::string> a_l_utilisateur{"mon budget.xlsx", "donnees_perso.db", "Acme/notes.txt",
                                                   "Factures/facture client.pdf", "Photos/chat.jpg"};
    for (const auto& f : notres) test::ecrire_fichier(d / f, "x");
    for (const auto& f : a_l_utilisateur) test::ecrire_fichier(d / f, "à moi");
    // The tree has to be written before this call, since a name like Acme can only be learned from
    // the disk.
    const auto lignes = des::lignes_suppression(d);
    for (const auto& f : notres) {
        EXPECT_NE(std::find(lignes.begin(), lignes.end(), "rm -f -- " + des::citer_shell((d / f).string())), lignes.end())
            << f;
    }
    for (const auto& l : lignes) {
        // Neither command is recursive. rmdir fails on a folder that still holds something, so
        // Acme stays as long as notes.txt is in it.
        EXPECT_TRUE(l.rfind("rm -f -- ", 0) == 0 || l.rfind("rmdir -- ", 0) == 0) << l;
        for (const auto& f : a_l_utilisateur) EXPECT_EQ(l.find(f), std::string::npos) << l;
    }
    // Deepest folders first, the chosen one last.
    EXPECT_EQ(lignes.back(), "rmdir -- " + des::citer_shell(d.string()) + " 2>/dev/null");
    // Gives the index of a folder's rmdir line. A missing line gives lignes.size(), which makes
    // the comparison fail when the inner folder was forgotten.
    const auto position = [&](const fs::path& p) {
        return std::find(lignes.begin(), lignes.end(), "rmdir -- " + des::citer_shell(p.string()) + " 2>/dev/null") -
               lignes.begin();
    };
    EXPECT_LT(position(d / "Acme" / "Donnees"), position(d / "Acme"));
    EXPECT_LT(position(d / "Sauvegardes" / "Acme" / "Donnees"), position(d / "Sauvegardes" / "Acme"));
    EXPECT_LT(position(d / "Sauvegardes" / "Acme"), position(d / "Sauvegardes"));
}

// A folder of the wipe whose sub-folders are links to the user's own
// folders: the script, run for real, deletes the program's files and never
// what a link leads to; the links themselves stay.
TEST_F(ScriptEcrit, JamaisAuTraversDUnLien) {
    const fs::path d = chemin("home/.local/share/Zelo");
    const fs::path a_moi = chemin("home/Mes dossiers");
    // These names follow the same patterns as the program's own files, so a walk that went through
    // the links would list them for deletion.
    const std::vector<std::string> hors_de_nos_dossiers{
        "Acme/Donnees/donnees_2026-01-05_120000.db", "Donnees/donnees_2026-01-05_120000.db",
        "Configuration/configuration_2026-01-05_120000.json", "internes/avant_migration_v3_2026-01-05_120000.db",
        "Sauvegardes/Acme/Donnees/donnees_2026-01-05_120000.db", "LISEZMOI.txt"};
    for (const auto& f : hors_de_nos_dossiers) test::ecrire_fichier(a_moi / f, "à moi");
    const std::vector<std::string> notres{"donnees.db", "erreurs.log", "Acme/Configuration/configuration_2026-01-06_080000.json"};
    for (const auto& f : notres) test::ecrire_fichier(d / f, "x");
    // The files of notres are written first because this link needs d/Acme to exist already.
    fs::create_directory_symlink(a_moi / "Acme" / "Donnees", d / "Acme" / "Donnees");
    fs::create_directory_symlink(a_moi / "Donnees", d / "Donnees");
    fs::create_directory_symlink(a_moi / "Configuration", d / "Configuration");
    fs::create_directory_symlink(a_moi / "internes", d / "sauvegardes_internes");
    fs::create_directory_symlink(a_moi / "Sauvegardes", d / "Sauvegardes");
    fs::create_directory_symlink(a_moi, d / "Mes dossiers");
    fs::create_symlink(a_moi / "LISEZMOI.txt", d / "LISEZMOI.txt");

    const auto trouves = des::fichiers_a_nous(d);
    // Compared as sets, since the order of the files found does not matter here.
    EXPECT_EQ(std::set<fs::path>(trouves.begin(), trouves.end()),
              (std::set<fs::path>{d / "donnees.db", d / "erreurs.log", d / "Acme/Configuration/configuration_2026-01-06_080000.json"}));
    // A process number that names no process: the script goes on at once.
    const fs::path script = chemin("tmp/relais/s.sh");
    // The script's path is used twice: as the place to write the text, and inside the text, which
    // deletes that file and its folder at the end.
    test::ecrire_fichier(script, des::texte_script_posix({d}, std::nullopt, 999999999, script));
    // The script's last command is the rmdir of its own folder, so a zero status also shows that
    // this folder went. The test stops here otherwise, as the checks below would say nothing.
    ASSERT_EQ(std::system(("/bin/sh " + des::citer_shell(script.string())).c_str()), 0);

    for (const auto& f : hors_de_nos_dossiers) EXPECT_EQ(test::lire_fichier(a_moi / f), "à moi") << f;
    for (const auto& f : notres) EXPECT_FALSE(fs::exists(d / f)) << f;
    for (const char* lien : {"Acme/Donnees", "Donnees", "Configuration", "sauvegardes_internes", "Sauvegardes",
                             "Mes dossiers", "LISEZMOI.txt"}) {
        // is_symlink looks at the link itself, so a link replaced by a real folder or file would
        // fail too.
        EXPECT_TRUE(fs::is_symlink(d / lien)) << lien;
    }
}

// The system's reasons in the user's language, whatever the system's own.
TEST(RaisonEnFrancais, Table) {
    struct Cas {
        std::error_code code;
        std::string phrase;
    };
    // The same errno value must give the same sentence in the generic and the system category. A
    // code without a sentence of its own falls back to its number, built from ENOTSOCK because
    // errno values differ between platforms.
    const std::vector<Cas> cas{
        {std::error_code(EROFS, std::generic_category()), "le disque est en lecture seule"},
        {std::error_code(EROFS, std::system_category()), "le disque est en lecture seule"},
        {std::make_error_code(std::errc::no_space_on_device), "le disque est plein"},
        {std::make_error_code(std::errc::permission_denied), "l'accès est refusé"},
        {std::error_code(ENAMETOOLONG, std::generic_category()), "le chemin est trop long"},
        {std::error_code(EDQUOT, std::generic_category()), "votre espace disque est épuisé"},
        {std::error_code(ENOTSOCK, std::generic_category()), "erreur du système n° " + std::to_string(ENOTSOCK)},
    };
    for (const auto& c : cas) EXPECT_EQ(plateforme::raison_en_francais(c.code), c.phrase) << c.code.message();
}

TEST_F(ScriptEcrit, LancementParLaPorteDesTests) {
    std::vector<std::string> recu;
    // The replaced launcher records the program, then its arguments, and starts nothing. Its true
    // is what lancer_script is expected to hand back.
    des::detail::lanceur = [&](const std::string& programme, const std::vector<std::string>& arguments) {
        recu.push_back(programme);
        recu.insert(recu.end(), arguments.begin(), arguments.end());
        return true;
    };
    EXPECT_TRUE(des::lancer_script("/tmp/s/s.sh"));
    // The script is passed as an argument to /bin/sh, so the launch does not depend on its execute
    // permission.
    EXPECT_EQ(recu, (std::vector<std::string>{"/bin/sh", "/tmp/s/s.sh"}));
}

TEST_F(ScriptEcrit, PosixDossierPriveNomUniqueMode0700) {
    const fs::path cible = plateforme::dossier_appdata_local() / "Zelo" / "donnees 'à effacer'";
    fs::create_directories(cible);
    const fs::path s1 = des::generer_script({cible});
    // The same target twice must give two files in two separate folders, unlike the batch file
    // with its fixed name.
    const fs::path s2 = des::generer_script({cible}, chemin("zelo"));
    EXPECT_NE(s1, s2);
    EXPECT_NE(s1.parent_path(), s2.parent_path());
    for (const fs::path& s : {s1, s2}) {
        struct stat st {};
        // lstat does not follow links, so a link standing in for the script would fail the regular
        // file check.
        ASSERT_EQ(::lstat(s.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask 07777 drops the file type and keeps the permissions with the setuid, setgid and
        // sticky bits. 0700 therefore means owner only, with none of those set.
        EXPECT_EQ(st.st_mode & 07777, 0700U);
        ASSERT_EQ(::lstat(s.parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700U);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(s.filename().string().rfind("facturationvarnel_desinstallation_", 0), 0U);
        EXPECT_EQ(s.extension(), ".sh");
        EXPECT_EQ(s.parent_path().parent_path(), chemin("tmp"));
    }
    const std::string t = test::lire_fichier(s2);
    // The generated script waits for the calling process, here the test itself, and carries its
    // own path so that it can delete itself.
    EXPECT_EQ(t, des::texte_script_posix({cible}, chemin("zelo"), ::getpid(), s2));
    EXPECT_NE(t.find("rmdir -- " + des::citer_shell(cible.string()) + " 2>/dev/null\n"), std::string::npos);
    // Generating starts nothing: the folder is still there.
    EXPECT_TRUE(fs::exists(cible));
}
