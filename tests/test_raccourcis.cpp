/*
 * Checks the desktop shortcuts, first as pure text (names, PowerShell commands, Exec arguments),
 * then as .desktop files written under a test home folder. Files are read back with the small
 * parsers below rather than compared as raw text, so a quoting error shows up as a wrong argument
 * list or a stray key. The file tests share one fixture, which provides an empty Desktop folder;
 * each then alters the home folder, the environment, the data folder or the demo mode before
 * asking for a shortcut, so the order of steps inside a test matters.
 */
#include "support/environnement.h"

#include "moteur/demarrage/raccourcis.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QFile>

#include <map>
#include <sstream>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// Reads an Exec value back the way a launcher does: key-file escapes, then
// the quoting, then the %% of literal percent signs. Fails the test on a
// reserved character left outside quotes or on a field code.
std::vector<std::string> lire_exec(const std::string& valeur) {
    // Key-file escapes are undone before the quoting because the writer applies them last. The
    // argument a\b is written with four backslashes between quotes: this pass leaves two, the
    // quoting pass leaves one.
    std::string s;
    for (std::size_t i = 0; i < valeur.size(); ++i) {
        if (valeur[i] == '\\' && i + 1 < valeur.size()) {
            const char c = valeur[++i];
            const std::map<char, char> echappes = {{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
            if (echappes.count(c)) {
                s += echappes.at(c);
                continue;
            }
            // An unknown escape is kept whole: the backslash here, then the character that i
            // already points to, added just below.
            s += '\\';
        }
        s += valeur[i];
    }
    std::vector<std::string> arguments;
    std::string courant;
    bool dans_guillemets = false;
    // Tells an empty argument from no argument: a pair of quotes sets it while courant stays
    // empty, so "" yields one empty argument, whereas a run of spaces yields none.
    bool mot = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (dans_guillemets) {
            // Inside quotes a backslash escapes only these four characters; before another one it
            // is an ordinary character and stays.
            if (c == '\\' && i + 1 < s.size() && std::string_view("\"`$\\").find(s[i + 1]) != std::string_view::npos) {
                courant += s[++i];
            } else if (c == '"') {
                dans_guillemets = false;
            } else {
                courant += c;
            }
        } else if (c == ' ') {
            if (mot) arguments.push_back(courant);
            courant.clear();
            mot = false;
        } else if (c == '"') {
            dans_guillemets = mot = true;
        } else {
            // ADD_FAILURE records the error and lets the parsing go on; the ASSERT macros cannot
            // be used in a function that returns a value.
            if (std::string_view("\t\n'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
                ADD_FAILURE() << "reserved character outside quotes in: " << valeur;
            }
            courant += c;
            mot = true;
        }
    }
    EXPECT_FALSE(dans_guillemets) << valeur;
    if (mot) arguments.push_back(courant);
    // Percent signs come last, once the words are split: 100%% becomes 100%. A single % would be
    // replaced by the launcher, so it is reported, though kept in the result.
    for (auto& a : arguments) {
        std::string sans;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == '%') {
                if (i + 1 < a.size() && a[i + 1] == '%') ++i;
                else ADD_FAILURE() << "field code in: " << valeur;
            }
            sans += a[i];
        }
        a = sans;
    }
    return arguments;
}

// The keys of a .desktop file; every key must appear once.
std::map<std::string, std::string> lire_entree(const fs::path& fichier) {
    std::istringstream texte(test::lire_fichier(fichier));
    std::string ligne;
    // Only the header and key=value lines are accepted, so a blank line or a second group fails
    // too. A line break that slipped out of a name or a path would show here as a line without
    // "=", a repeated key or one key too many.
    std::getline(texte, ligne);
    EXPECT_EQ(ligne, "[Desktop Entry]");
    std::map<std::string, std::string> cles;
    while (std::getline(texte, ligne)) {
        const auto egal = ligne.find('=');
        EXPECT_NE(egal, std::string::npos) << ligne;
        // The split is at the first "=", so later ones stay in the value. emplace does not
        // overwrite: on a repeated key the first value is kept and the repetition reported.
        const bool nouvelle = cles.emplace(ligne.substr(0, egal), ligne.substr(egal + 1)).second;
        EXPECT_TRUE(nouvelle) << "key repeated: " << ligne;
    }
    return cles;
}

std::string executable() { return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(); }

}  // namespace

// Gives each test a home folder holding only the English-named desktop folder; the tests that need
// another one, or none, change it themselves.
class Raccourcis : public test::EnvironnementTest {
protected:
    fs::path maison() const { return chemin("home"); }
    fs::path bureau() const { return maison() / "Desktop"; }
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        fs::create_directories(bureau());
    }
};

// --- Pure texts -------------------------------------------------------------------

TEST(RaccourcisTextes, NomDuRaccourciLogiciel) {
    // Characters that Windows forbids in file names, and line breaks, are dropped rather than
    // replaced: "A/B: inc." gives "AB inc.". Blanks must be trimmed after that, since " / " still
    // leaves two spaces once its slash is gone. When nothing remains the dash goes too. Shell
    // characters stay, as they are valid in a name.
    const struct {
        std::optional<std::string> entreprise;
        std::string nom;
    } cas[] = {
        {std::nullopt, "Zelo"},
        {"", "Zelo"},
        {"    ", "Zelo"},
        {"  Salon Exemple ", "Zelo — Salon Exemple"},
        {"Plomberie A/B: inc.", "Zelo — Plomberie AB inc."},
        {"<>:\"/\\|?*", "Zelo"},
        {" / ", "Zelo"},
        {"Nom\nExec=autre", "Zelo — NomExec=autre"},
        {"L'Entreprise; $(x) `y` 100%", "Zelo — L'Entreprise; $(x) `y` 100%"},
        {"Café «Chez Lou»", "Zelo — Café «Chez Lou»"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entreprise.value_or("(absente)"));
        EXPECT_EQ(raccourcis::nom_raccourci_logiciel(c.entreprise), c.nom);
    }
}

TEST(RaccourcisTextes, Echapper) {
    // PowerShell accepts the typographic single quotes as string delimiters like the straight one,
    // so each of the five forms is doubled. Nothing else is special between single quotes, not
    // even $, the backtick or a line break.
    const std::pair<std::string, std::string> cas[] = {
        {"", ""},
        {"Salon", "Salon"},
        {"L'Entreprise", "L''Entreprise"},
        {"L’Entreprise", "L’’Entreprise"},
        {"'‘’‚‛", "''‘‘’’‚‚‛‛"},
        {"a;b$c`d\"e\nf", "a;b$c`d\"e\nf"},
    };
    for (const auto& [valeur, attendu] : cas) EXPECT_EQ(raccourcis::_echapper(valeur), attendu) << valeur;
}

TEST(RaccourcisTextes, CommandePowershell) {
    const std::string debut =
        "$W = New-Object -ComObject WScript.Shell; $b = [Environment]::GetFolderPath('Desktop'); ";
    // Optional parts left out or empty produce no assignment at all, so the command goes straight
    // from the target to Save.
    EXPECT_EQ(raccourcis::commande_powershell("Mes documents Zelo", "C:\\Users\\lou\\Zelo"),
              debut + "$s = $W.CreateShortcut((Join-Path $b 'Mes documents Zelo.lnk')); "
                      "$s.TargetPath = 'C:\\Users\\lou\\Zelo'; $s.Save()");
    EXPECT_EQ(raccourcis::commande_powershell("Mes documents Zelo", "C:\\Zelo", "", "", "shell32.dll,3"),
              debut + "$s = $W.CreateShortcut((Join-Path $b 'Mes documents Zelo.lnk')); "
                      "$s.TargetPath = 'C:\\Zelo'; $s.IconLocation = 'shell32.dll,3'; $s.Save()");
    // The apostrophe is doubled in every field, the file name included, while the double quotes
    // around the data folder pass through unchanged for the program's own command line.
    EXPECT_EQ(raccourcis::commande_powershell("Zelo — L'Atelier; Salon", "C:\\Users\\O'Neil\\zelo.exe",
                                              "--donnees \"C:\\Users\\O'Neil\\AppData\\Local\\Zelo\"",
                                              "C:\\Users\\O'Neil", std::nullopt),
              debut + "$s = $W.CreateShortcut((Join-Path $b 'Zelo — L''Atelier; Salon.lnk')); "
                      "$s.TargetPath = 'C:\\Users\\O''Neil\\zelo.exe'; "
                      "$s.Arguments = '--donnees \"C:\\Users\\O''Neil\\AppData\\Local\\Zelo\"'; "
                      "$s.WorkingDirectory = 'C:\\Users\\O''Neil'; $s.Save()");
    EXPECT_EQ(raccourcis::commande_powershell("Zelo — L’Atelier", "x"),
              debut + "$s = $W.CreateShortcut((Join-Path $b 'Zelo — L’’Atelier.lnk')); "
                      "$s.TargetPath = 'x'; $s.Save()");
}

TEST(RaccourcisTextes, ArgumentExec) {
    // Two layers add up: the quoting puts a backslash before $, then the key-file escape doubles
    // it, so $HOME is written with two. A percent sign is doubled but does not call for quotes by
    // itself, and an empty argument needs its quotes or it would vanish.
    const std::pair<std::string, std::string> cas[] = {
        {"--donnees", "--donnees"},
        {"/home/lou/Zelo", "/home/lou/Zelo"},
        {"", "\"\""},
        {"/home/lou/Mes données", "\"/home/lou/Mes données\""},
        {"100%", "100%%"},
        {"a \"b\"", "\"a \\\\\"b\\\\\"\""},
        {"$HOME", "\"\\\\$HOME\""},
        {"`id`", "\"\\\\`id\\\\`\""},
        {"a\\b", "\"a\\\\\\\\b\""},
        {"a\nb", "\"a\\nb\""},
        {"O'Neil 50%", "\"O'Neil 50%%\""},
    };
    for (const auto& [argument, attendu] : cas) {
        const std::string ecrit = plateforme::argument_exec(argument);
        EXPECT_EQ(ecrit, attendu) << argument;
        // Reading the text back must give exactly one argument, which also checks the expected
        // strings of the table.
        EXPECT_EQ(lire_exec(ecrit), std::vector<std::string>{argument});
    }
}

// --- Desktop folder ------------------------------------------------------------------

TEST_F(Raccourcis, DossierDuBureau) {
    EXPECT_EQ(raccourcis::bureau(), bureau());
    fs::create_directories(maison() / "Bureau");
    // Both folders now exist, and the French one is preferred.
    EXPECT_EQ(raccourcis::bureau(), maison() / "Bureau");

    // The user-dirs file wins when its folder exists; "$HOME/" means none.
    const fs::path user_dirs = maison() / ".config" / "user-dirs.dirs";
    test::ecrire_fichier(user_dirs, "# xdg\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Mon \\\"bureau\\\"\"\n");
    // The folder named by the file does not exist yet, so the search moves on to the next
    // candidate.
    EXPECT_EQ(raccourcis::bureau(), maison() / "Bureau");
    fs::create_directories(maison() / "Mon \"bureau\"");
    EXPECT_EQ(raccourcis::bureau(), maison() / "Mon \"bureau\"");
    test::ecrire_fichier(user_dirs, "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(raccourcis::bureau(), maison() / "Bureau");
    test::ecrire_fichier(user_dirs, "XDG_DESKTOP_DIR=\"" + chemin("ailleurs").string() + "\"\n");
    fs::create_directories(chemin("ailleurs"));
    EXPECT_EQ(raccourcis::bureau(), chemin("ailleurs"));

    // The variable goes before the user-dirs file, under the same condition that its folder
    // exists.
    setenv("XDG_DESKTOP_DIR", chemin("env").c_str(), 1);
    EXPECT_EQ(raccourcis::bureau(), chemin("ailleurs")) << "a missing folder is skipped";
    fs::create_directories(chemin("env"));
    EXPECT_EQ(raccourcis::bureau(), chemin("env"));
    // The folder "env" still exists, so the variable has to go before the last case, which expects
    // no desktop.
    unsetenv("XDG_DESKTOP_DIR");

    fs::remove_all(chemin("ailleurs"));
    // This also removes the user-dirs file. The home folder is then made again, empty, to show
    // that it is not itself used as a desktop.
    fs::remove_all(maison());
    fs::create_directories(maison());
    EXPECT_FALSE(raccourcis::bureau());
}

// --- Program shortcut ------------------------------------------------------------------

TEST_F(Raccourcis, RaccourciLogicielOrdinaire) {
    const auto fait = raccourcis::creer_raccourci_logiciel("  Salon Exemple ");
    ASSERT_TRUE(fait);
    EXPECT_EQ(*fait, bureau() / "Zelo — Salon Exemple.desktop");
    auto cles = lire_entree(*fait);
    // Counted before the lookups below, because operator[] on a map adds a missing key.
    EXPECT_EQ(cles.size(), 5u);
    EXPECT_EQ(cles["Type"], "Application");
    EXPECT_EQ(cles["Name"], "Zelo — Salon Exemple");
    EXPECT_EQ(lire_exec(cles["Exec"]),
              (std::vector<std::string>{executable(), "--donnees", (chemin("appdata") / "Zelo").string()}));
    EXPECT_EQ(cles["Path"], fs::path(executable()).parent_path().string());
    EXPECT_EQ(cles["Terminal"], "false");
    // Some Linux desktops refuse to launch a .desktop file that lacks the execute permission.
    EXPECT_TRUE((fs::status(*fait).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(Raccourcis, RaccourciLogicielSansNom) {
    // Both rounds write the same path, so the second also replaces the file of the first.
    for (const auto& entreprise : {std::optional<std::string>(), std::optional<std::string>(" ")}) {
        const auto fait = raccourcis::creer_raccourci_logiciel(entreprise);
        ASSERT_TRUE(fait);
        EXPECT_EQ(*fait, bureau() / "Zelo.desktop");
        EXPECT_EQ(lire_entree(*fait)["Name"], "Zelo");
    }
}

TEST_F(Raccourcis, NomsEtDossiersHostilesRestentDesDonnees) {
    // The company name is filtered, the data folder is not: its path must come back from Exec byte
    // for byte, line break included. In "../../../etc/profile" only the slashes go, leaving six
    // dots and "etcprofile" as a plain file name.
    const struct {
        std::string entreprise;
        std::string fichier;
        std::string dossier_donnees;  // under the test folder
    } cas[] = {
        {"Salon \"Chez Lou\"", "Zelo — Salon Chez Lou", "d1/Salon \"Chez Lou\""},
        {"$(touch pirate) `id`", "Zelo — $(touch pirate) `id`", "d2/$(touch pirate) `id` $HOME"},
        {"100% Lou %f %u", "Zelo — 100% Lou %f %u", "d3/100% %f"},
        {"../../../etc/profile", "Zelo — ......etcprofile", "d4/a\\b;c&d|e"},
        {"L'Atelier\nExec=rm -rf ~", "Zelo — L'AtelierExec=rm -rf ~", "d5/O'Neil\nExec=rm -rf ~"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.entreprise);
        const fs::path donnees = chemin(c.dossier_donnees);
        // Set before the shortcut is made, since the command carries the data folder in force at
        // that moment.
        chemins::definir_dossier_donnees(donnees);
        const auto fait = raccourcis::creer_raccourci_logiciel(c.entreprise);
        ASSERT_TRUE(fait);
        EXPECT_EQ(fait->parent_path(), bureau());
        EXPECT_EQ(fait->filename().string(), c.fichier + ".desktop");
        auto cles = lire_entree(*fait);
        EXPECT_EQ(cles.size(), 5u);
        EXPECT_EQ(cles["Name"], c.fichier);
        EXPECT_EQ(lire_exec(cles["Exec"]), (std::vector<std::string>{executable(), "--donnees", donnees.string()}));
    }
    // Five cases, five entries: no shortcut overwrote another and nothing else was left on the
    // desktop.
    EXPECT_EQ(std::distance(fs::directory_iterator(bureau()), fs::directory_iterator()), 5);
    // This file would exist if a shell had run the $(touch pirate) of the second case.
    EXPECT_FALSE(fs::exists(chemin("pirate")));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pirate"));
}

TEST_F(Raccourcis, UnNomTresLongEstRaccourciPourLeSystemeDeFichiers) {
    std::string entreprise;
    // Each é takes two bytes in UTF-8, so the name reaches 400 bytes, above the 255 that common
    // file systems allow for a file name, extension included.
    for (int i = 0; i < 200; ++i) entreprise += "é";
    const auto fait = raccourcis::creer_raccourci_logiciel(entreprise);
    ASSERT_TRUE(fait);
    EXPECT_EQ(fait->parent_path(), bureau());
    EXPECT_LE(fait->filename().string().size(), 255u);
    const std::string nom = lire_entree(*fait)["Name"];
    EXPECT_TRUE(nom.starts_with("Zelo — éé")) << nom;
    // The Name key carries the same shortened text as the file, not the full company name.
    EXPECT_EQ(fait->filename().string(), nom + ".desktop");
}

TEST_F(Raccourcis, UnRaccourciExistantEstRemplace) {
    test::ecrire_fichier(bureau() / "Zelo — Lou.desktop", "[Desktop Entry]\nName=ancien\n");
    const auto fait = raccourcis::creer_raccourci_logiciel("Lou");
    ASSERT_TRUE(fait);
    EXPECT_EQ(lire_entree(*fait)["Name"], "Zelo — Lou");
}

TEST_F(Raccourcis, RienNEstAnnonceQuandCetAppelNAPasEcrit) {
    // Something of that name already on the desktop does not count as made.
    fs::create_directories(bureau() / "Zelo — Lou.desktop");
    // A folder holds the shortcut's name, so the file cannot be written and the call returns
    // nothing instead of the path.
    EXPECT_FALSE(raccourcis::creer_raccourci_logiciel("Lou"));
    fs::create_directories(bureau() / "Mes documents Zelo.desktop");
    EXPECT_FALSE(raccourcis::creer_raccourci_dossier());
    // Only the two folders made above: a failed write leaves no partial file beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(bureau()), fs::directory_iterator()), 2);
}

TEST_F(Raccourcis, SansBureauRienNEstFait) {
    fs::remove_all(bureau());
    EXPECT_FALSE(raccourcis::creer_raccourci_logiciel("Lou"));
    EXPECT_FALSE(raccourcis::creer_raccourci_dossier());
    // The visible folder is prepared before the desktop is looked for.
    EXPECT_TRUE(fs::exists(maison() / "Zelo" / "LISEZMOI.txt"));
}

// --- Documents shortcut -------------------------------------------------------------------

TEST_F(Raccourcis, RaccourciDesDocuments) {
    const auto fait = raccourcis::creer_raccourci_dossier();
    ASSERT_TRUE(fait);
    EXPECT_EQ(*fait, bureau() / "Mes documents Zelo.desktop");
    auto cles = lire_entree(*fait);
    EXPECT_EQ(cles.size(), 4u);
    EXPECT_EQ(cles["Type"], "Link");
    EXPECT_EQ(cles["Name"], "Mes documents Zelo");
    EXPECT_EQ(cles["URL"], "file://" + maison().string() + "/Zelo");
    EXPECT_EQ(cles["Icon"], "folder");
    // Making the shortcut also fills the folder it points to, so the link does not open on
    // nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(maison() / "Zelo"), fs::directory_iterator()), 5);

    const auto nomme = raccourcis::creer_raccourci_dossier("Factures de Lou");
    EXPECT_EQ(nomme, bureau() / "Factures de Lou.desktop");
    // An empty name means the default one, as when no name is given.
    EXPECT_EQ(raccourcis::creer_raccourci_dossier(""), bureau() / "Mes documents Zelo.desktop");
}

TEST_F(Raccourcis, LeDossierCibleEstEncodeDansLURL) {
    // The name holds characters that a URL must encode. Left as they are, # and ? would end the
    // path early and % would start a false escape; é becomes its two UTF-8 bytes, %C3%A9, and the
    // slashes stay.
    const fs::path autre = chemin("mes dossiers é%#?");
    fs::create_directories(autre / "Desktop");
    setenv("HOME", autre.c_str(), 1);
    const auto fait = raccourcis::creer_raccourci_dossier();
    ASSERT_TRUE(fait);
    EXPECT_EQ(lire_entree(*fait)["URL"], "file://" + racine().string() + "/mes%20dossiers%20%C3%A9%25%23%3F/Zelo");
}

TEST_F(Raccourcis, UnNomDeRaccourciNeSortJamaisDuBureau) {
    // Slashes are dropped first, then leading dots: "../../pirate" becomes "....pirate", then
    // "pirate". Dropping the dots also keeps ".cache" from becoming a hidden file. A name with
    // nothing left makes no shortcut rather than taking the default name.
    const std::pair<std::string, std::optional<std::string>> cas[] = {
        {"../../pirate", "pirate"},
        {"a/b", "ab"},
        {"..", std::nullopt},
        {".cache", "cache"},
        {" \n ", std::nullopt},  // blank, not empty: the caller's name stands and nothing remains of it
    };
    for (const auto& [nom, fichier] : cas) {
        SCOPED_TRACE(nom);
        const auto fait = raccourcis::creer_raccourci_dossier(nom);
        EXPECT_EQ(fait, fichier ? std::optional<fs::path>(bureau() / (*fichier + ".desktop")) : std::nullopt);
    }
    // These are the places two levels and one level above the desktop, where an unfiltered "../"
    // would have put the file.
    EXPECT_FALSE(fs::exists(chemin("pirate.desktop")));
    EXPECT_FALSE(fs::exists(maison() / "pirate.desktop"));
}

TEST_F(Raccourcis, CompatibiliteDuBureau) {
    // The path given is ignored: the link still leads to the documents folder in the home folder.
    // Only the second argument, the name, has an effect.
    const auto fait = raccourcis::creer_raccourci_bureau(chemin("ignore"));
    ASSERT_TRUE(fait);
    EXPECT_EQ(*fait, bureau() / "Mes documents Zelo.desktop");
    EXPECT_EQ(lire_entree(*fait)["URL"], "file://" + maison().string() + "/Zelo");
    EXPECT_EQ(raccourcis::creer_raccourci_bureau(std::nullopt, "Lou"), bureau() / "Lou.desktop");
}

TEST_F(Raccourcis, AucunRaccourciEnDemo) {
    chemins::activer_mode_demo("vierge");
    EXPECT_FALSE(raccourcis::creer_raccourci_logiciel("Lou"));
    EXPECT_FALSE(raccourcis::creer_raccourci_dossier());
    EXPECT_FALSE(raccourcis::creer_raccourci_bureau());
    // The demo is ruled out before anything is prepared: unlike the case without a desktop, not
    // even the documents folder is created, neither the demo's nor the one in the home folder.
    EXPECT_TRUE(fs::is_empty(bureau()));
    EXPECT_FALSE(fs::exists(chemin("appdata") / "Zelo" / "demo" / "vierge" / "Documents de la démo"));
    EXPECT_FALSE(fs::exists(maison() / "Zelo"));
}
