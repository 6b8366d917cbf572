// Screen captures: builds the windows one by one on a fresh company and on
// the complete demonstration company, in a private data folder, and saves a
// PNG of each in the folder given (scripts/captures runs it under a real X
// server). Usage: zelo_captures <folder> [name…] — with names, only the
// captures whose name holds one of them.

#include "commun.h"

#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/langue.h"
#include "app/commun/style.h"


#include <QTemporaryDir>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage : zelo_captures <dossier> [nom…]\n";
        return 2;
    }
    const captures::fs::path sortie = captures::fs::absolute(argv[1]);
    const std::vector<std::string> filtres(argv + 2, argv + argc);
    captures::fs::create_directories(sortie);
    QTemporaryDir prive;
    setenv("LOCALAPPDATA", (prive.path() + QStringLiteral("/appdata")).toUtf8().constData(), 1);
    setenv("HOME", (prive.path() + QStringLiteral("/home")).toUtf8().constData(), 1);
    captures::fs::create_directories(prive.path().toStdString() + "/home");

    int argc_qt = 1;
    app::Application application(argc_qt, argv);
    app::style::appliquer(application);
    // The windows as the program shows them: its language, Qt's own texts in French.
    app::parler_francais_canadien(application);
    // Every window within its screen, as the program opens it.
    app::ecran::installer();
    return captures::capturer_tout(sortie, filtres) ? 0 : 1;
}
