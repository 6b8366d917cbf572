// Test entry: a QApplication (offscreen) so widget and engine tests alike
// find the Qt machinery they need.

#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/ecran.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#ifdef ZELO_SANITIZE
// Memory the system's font and message-bus libraries keep for the life of the
// process, and the few bytes Qt's print plugin keeps for each thread that made
// a PDF, which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libcupsprintersupport.so\n";
}
#endif

namespace {

namespace fs = std::filesystem;

// Each test program, with every process it starts, has a temporary folder
// of its own (TMPDIR, which the system's calls, Qt and the libraries read),
// removed at its end: tests running side by side never meet there, and the
// system's folder is left as it was found. What is left in it once every
// test has ended was left by the program or a test: the run fails and says
// what. (A process killed on purpose leaves the program's scratch files in
// its data folder, inside its test's folder, never here.)
class TemporaireDuProgramme {
public:
    TemporaireDuProgramme() {
        std::string modele = (fs::temp_directory_path() / "zelo-tests-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) {
            std::cerr << "Dossier temporaire des tests impossible à créer\n";
            std::exit(2);
        }
        racine_ = modele;
        fs::create_directory(temporaire());
        setenv("TMPDIR", temporaire().c_str(), 1);
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
            const fs::path execution = racine_ / "execution";
            fs::create_directory(execution);
            fs::permissions(execution, fs::perms::owner_all);
            setenv("XDG_RUNTIME_DIR", execution.c_str(), 1);
        }
    }
    ~TemporaireDuProgramme() {
        std::error_code ignore;
        fs::remove_all(racine_, ignore);
    }
    TemporaireDuProgramme(const TemporaireDuProgramme&) = delete;
    TemporaireDuProgramme& operator=(const TemporaireDuProgramme&) = delete;

    // True when nothing is left; else each leftover is named.
    bool vide() const {
        bool vide = true;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(temporaire(), ec)) {
            if (vide) std::cerr << "Laissé dans le dossier temporaire par les tests :\n";
            std::cerr << "  " << fs::relative(e.path(), temporaire(), ec).string() << "\n";
            vide = false;
        }
        return vide;
    }

private:
    fs::path temporaire() const { return racine_ / "tmp"; }
    fs::path racine_;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const TemporaireDuProgramme temporaire;
    QApplication application(argc, argv);
    // As the program does: drop-downs named by their label.
    app::accessibilite::installer();
    // As the program does: Return presses the focused button.
    app::clavier::installer();
    // As the program does: every window within its screen.
    app::ecran::installer();
    // As the program does: the C library keeps the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const int resultat = RUN_ALL_TESTS();
    return temporaire.vide() ? resultat : 1;
}
