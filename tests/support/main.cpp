// Test entry: a QApplication (offscreen) so widget and engine tests alike
// find the Qt machinery they need.

#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/ecran.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdlib>

#ifdef ZELO_SANITIZE
// Memory the system's font and message-bus libraries keep for the life of the
// process, and the few bytes Qt's print plugin keeps for each thread that made
// a PDF, which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libcupsprintersupport.so\n";
}
#endif

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const QByteArray dossier = (QDir::tempPath() + QStringLiteral("/zelo-tests-runtime")).toUtf8();
        QDir().mkpath(QString::fromUtf8(dossier));
        QFile::setPermissions(QString::fromUtf8(dossier), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", dossier.constData(), 1);
    }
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
    return RUN_ALL_TESTS();
}
