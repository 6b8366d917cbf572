/*
 * Starts the application, sets up its language, style and shared helpers in turn, then hands the
 * arguments and the window loop to lancer, whose result becomes the exit code.
 */
#include "main.h"

#include "app/commun/accessibilite.h"
#include "app/commun/clavier.h"
#include "app/commun/ecran.h"
#include "app/commun/filet.h"
#include "app/commun/langue.h"
#include "app/commun/style.h"
#include "app/principale/lancement.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/stockage/chemins.h"

#include <QIcon>

namespace app {

namespace {

// A missing icon file is no error: the application keeps its default icon.
void poser_icone(QApplication& application) {
    const std::filesystem::path icone = racine() / "app" / "icone.ico";
    if (std::filesystem::exists(icone)) application.setWindowIcon(QIcon(QString::fromStdString(icone.string())));
}

// Returns only once the event loop ends, so the window must outlive this call.
int montrer_et_attendre(FenetrePrincipale& fenetre) {
    fenetre.show();
    return QApplication::exec();
}

}  // namespace

std::filesystem::path racine() { return moteur::chemins::dossier_programme(); }

int principal(int argc, char** argv) {
    Application application(argc, argv);
    // Whatever its type, an error that reaches the top is logged and shown.
    try {
        parler_francais_canadien(application);
        style::appliquer(application);
        accessibilite::installer();
        clavier::installer();
        ecran::installer();
        poser_icone(application);
        return lancer(QApplication::arguments().mid(1), montrer_et_attendre);
    } catch (...) {
        // Called inside the handler, while the exception is still current; the application was
        // built before the try and is still there.
        signaler_exception_courante();
        return 1;
    }
}

}  // namespace app
