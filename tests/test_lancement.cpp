// The real program, started offscreen: it waits in the welcome dialog on a
// fresh data folder, writing nothing there, and opens its main window on a copy of the complete
// demonstration company, keeps running, and writes nothing to its error log.

#include "support/environnement.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/demo.h"
#include "moteur/stockage/chemins.h"

#include <QProcess>
#include <QThread>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

constexpr int DEMARRAGE_MS = 60000;
constexpr int TOUJOURS_LA_MS = 5000;

class Lancement : public test::EnvironnementTest {
protected:
    // Starts the program on `dossier`, waits for the file it writes once up
    // (`signe`; none: waits for nothing), checks that it still runs a few
    // seconds later with an empty error log, then ends it.
    void verifier_qu_il_tourne(const fs::path& dossier, const char* signe) {
        QProcess zelo;
        zelo.setProgram(QStringLiteral(ZELO_EXECUTABLE));
        zelo.setArguments({QStringLiteral("--donnees"), QString::fromStdString(dossier.string())});
        zelo.start();
        ASSERT_TRUE(zelo.waitForStarted(DEMARRAGE_MS));
        for (int i = 0; signe != nullptr && i < DEMARRAGE_MS / 100 && !fs::exists(dossier / signe); ++i) {
            if (zelo.state() != QProcess::Running) break;
            QThread::msleep(100);
        }
        // A program stopped in a dialog before its main window would still run.
        if (signe != nullptr) {
            EXPECT_TRUE(fs::exists(dossier / signe)) << signe << " jamais écrit";
        }
        const bool fini = zelo.waitForFinished(TOUJOURS_LA_MS);
        EXPECT_FALSE(fini) << "code " << zelo.exitCode() << " : " << zelo.readAllStandardError().toStdString();
        const fs::path log = dossier / "erreurs.log";
        EXPECT_TRUE(!fs::exists(log) || fs::file_size(log) == 0) << test::lire_fichier(log);
        zelo.kill();
        zelo.waitForFinished(DEMARRAGE_MS);
        if (signe == nullptr) {
            EXPECT_FALSE(fs::exists(dossier / "donnees.db"));
            return;
        }
        auto c = bd::connexion(dossier / "donnees.db", true);
        EXPECT_GT(c.valeur("PRAGMA user_version").entier(), 0);
    }
};

}  // namespace

// The welcome dialog waits for the user's choice; nothing is created before it.
TEST_F(Lancement, SurUnDossierNeuf) { verifier_qu_il_tourne(chemin("société #1"), nullptr); }

TEST_F(Lancement, SurLaCompagnieDeDemonstrationComplete) {
    const fs::path dossier = chemin("copie démo");
    fs::create_directories(dossier);
    chemins::activer_mode_demo("complete");
    demo::preparer("complete");
    fs::copy_file(chemins::chemin_bd(), dossier / "donnees.db");
    // Built by this version, it offers no update: the main window is up once
    // the lock is taken.
    verifier_qu_il_tourne(dossier, "poste_actif.lock");
}
