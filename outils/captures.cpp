// Screen captures: builds the windows one by one on a fresh company and on
// the complete demonstration company, in a private data folder, and saves a
// PNG of each in the folder given (scripts/captures runs it under a real X
// server). Usage: zelo_captures <folder>

#include "app/assistant/assistant.h"
#include "app/commun/filet.h"
#include "app/commun/style.h"
#include "app/principale/a_propos.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/onglets_fabrique.h"

#include "moteur/chemins.h"
#include "moteur/connexion_active.h"
#include "moteur/demo.h"
#include "moteur/migrations_moteur.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr int LARGEUR = 1280;
constexpr int HAUTEUR = 800;

// Lets the window lay itself out and paint.
void laisser_peindre() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

bool enregistrer(QWidget& fenetre, const fs::path& fichier, QSize taille = QSize(LARGEUR, HAUTEUR)) {
    fenetre.showNormal();
    fenetre.resize(taille);
    laisser_peindre();
    const bool ok = fenetre.grab().save(QString::fromStdString(fichier.string()), "PNG");
    std::cout << (ok ? "" : "ÉCHEC ") << fichier.string() << '\n';
    return ok;
}

// The main window on the company of the active data folder, and with
// `a_propos` its About box too.
bool capturer_principale(const fs::path& fichier, const std::optional<fs::path>& a_propos = std::nullopt) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    bool ok = enregistrer(fenetre, fichier);
    if (a_propos) {
        app::_FenetreAPropos boite(fenetre._page_a_propos(), &fenetre);
        ok = enregistrer(boite, *a_propos, boite.size()) && ok;
    }
    return ok;
}

// The main window on the company of the active data folder, once per list
// tab, that tab selected.
bool capturer_onglets(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    bool ok = true;
    for (int i = 0; i < static_cast<int>(app::ONGLETS.size()); ++i) {
        if (!fenetre.onglets()) return false;
        fenetre.onglets()->setCurrentIndex(i);
        const std::string nom = app::ONGLETS[static_cast<std::size_t>(i)].nom;
        ok = enregistrer(fenetre, dossier / ("principale_" + nom + ".png")) && ok;
    }
    return ok;
}

// Each page of the first-run assistant on the company of the active data
// folder, as a new user first sees it: assistant_1.png to assistant_7.png.
bool capturer_assistant(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    bool ok = true;
    int numero = 0;
    for (const int id : app::assistant::AssistantConfiguration(conn).pageIds()) {
        app::assistant::AssistantConfiguration assistant(conn);
        assistant.setStartId(id);
        assistant.restart();
        const std::string nom = "assistant_" + std::to_string(++numero) + ".png";
        ok = enregistrer(assistant, dossier / nom, assistant.size()) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage : zelo_captures <dossier>\n";
        return 2;
    }
    const fs::path sortie = fs::absolute(argv[1]);
    fs::create_directories(sortie);
    QTemporaryDir prive;
    setenv("LOCALAPPDATA", (prive.path() + QStringLiteral("/appdata")).toUtf8().constData(), 1);
    setenv("HOME", (prive.path() + QStringLiteral("/home")).toUtf8().constData(), 1);
    fs::create_directories(prive.path().toStdString() + "/home");

    app::Application application(argc, argv);
    app::style::appliquer(application);
    bool ok = capturer_principale(sortie / "principale_accueil.png");
    ok = capturer_assistant(sortie) && ok;
    moteur::chemins::activer_mode_demo("complete");
    moteur::demo::preparer("complete");
    ok = capturer_principale(sortie / "principale_tableau_de_bord.png", sortie / "a_propos.png") && ok;
    ok = capturer_onglets(sortie) && ok;
    return ok ? 0 : 1;
}
