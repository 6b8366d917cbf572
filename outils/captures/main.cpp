// Screen captures: builds the windows one by one on a fresh company and on
// the complete demonstration company, in a private data folder, and saves a
// PNG of each in the folder given (scripts/captures runs it under a real X
// server). Usage: zelo_captures <folder> [name…] — with names, only the
// captures whose name holds one of them.

#include "commun.h"

#include "app/commun/filet.h"
#include "app/commun/langue.h"
#include "app/commun/style.h"

#include "moteur/demarrage/demo.h"
#include "moteur/stockage/chemins.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace captures {

void laisser_peindre() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

bool enregistrer(QWidget& fenetre, const fs::path& fichier, QSize taille) {
    fenetre.showNormal();
    fenetre.resize(taille);
    laisser_peindre();
    const bool ok = fenetre.grab().save(QString::fromStdString(fichier.string()), "PNG");
    std::cout << (ok ? "" : "ÉCHEC ") << fichier.string() << '\n';
    return ok;
}

bool pages_en_png(const fs::path& pdf, const fs::path& prefixe) {
    QProcess dessin;
    dessin.start("pdftoppm", {"-png", "-r", "70", QString::fromStdString(pdf.string()),
                              QString::fromStdString(prefixe.string())});
    const bool ok = dessin.waitForFinished(60000) && dessin.exitCode() == 0;
    std::cout << (ok ? "" : "ÉCHEC ") << prefixe.string() << "-*.png\n";
    return ok;
}

bool enregistrer_ecran(const fs::path& fichier) {
    laisser_peindre();
    QScreen* ecran = QGuiApplication::primaryScreen();
    const bool ok = ecran && ecran->grabWindow(0).save(QString::fromStdString(fichier.string()), "PNG");
    std::cout << (ok ? "" : "ÉCHEC ") << fichier.string() << '\n';
    return ok;
}

bool enregistrer_ouverte(QWidget& fenetre, const fs::path& fichier) {
    fenetre.show();
    laisser_peindre();
    return enregistrer(fenetre, fichier, fenetre.size());
}

std::vector<Capture>& toutes() {
    static std::vector<Capture> liste;
    return liste;
}

fs::path dessiner_logo(const fs::path& dossier) {
    QImage image(900, 240, QImage::Format_RGB32);
    image.fill(QColor("#1E3A8A"));
    QPainter p(&image);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 72, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, "PLOMBERIE");
    p.end();
    const fs::path fichier = dossier / "logo_capture.png";
    image.save(QString::fromStdString(fichier.string()));
    return fichier;
}

}  // namespace captures

namespace {

bool choisie(const captures::Capture& capture, const std::vector<std::string>& filtres) {
    return filtres.empty() || std::any_of(filtres.begin(), filtres.end(), [&](const std::string& f) {
               return capture.nom.find(f) != std::string::npos;
           });
}

bool capturer(captures::Compagnie compagnie, const captures::fs::path& sortie,
              const std::vector<std::string>& filtres) {
    bool ok = true;
    for (const captures::Capture& capture : captures::toutes()) {
        if (capture.compagnie == compagnie && choisie(capture, filtres)) ok = capture.faire(sortie) && ok;
    }
    return ok;
}

}  // namespace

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
    bool ok = capturer(captures::Compagnie::neuve, sortie, filtres);
    moteur::chemins::activer_mode_demo("complete");
    moteur::demo::preparer("complete");
    ok = capturer(captures::Compagnie::demonstration, sortie, filtres) && ok;
    return ok ? 0 : 1;
}
