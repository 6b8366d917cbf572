// What every capture shares: letting a window paint, saving it (or handing it
// to whoever looks at it instead, as the tests do), the list of captures.

#include "commun.h"

#include "moteur/demarrage/demo.h"
#include "moteur/stockage/chemins.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <iostream>

namespace captures {

namespace {

Regard& regard_courant() {
    static Regard regard;
    return regard;
}

bool choisie(const Capture& capture, const std::vector<std::string>& filtres) {
    return filtres.empty() || std::any_of(filtres.begin(), filtres.end(), [&](const std::string& f) {
               return capture.nom.find(f) != std::string::npos;
           });
}

// Rounds of events past which a window that still has some is not laid out
// but busy for ever (a call that keeps putting itself off).
constexpr int TOURS_AU_PLUS = 1000;

// A look needs the layout done, not the pixels on screen: each event the
// window's showing and sizing gave rise to (a layout asked again, the size
// the platform answers, a call put off until then, and what these give rise
// to in turn) handled, until a round finds none left. However long the
// machine takes over each, the window is looked at once it has settled.
bool laisser_se_poser() {
    QAbstractEventDispatcher* evenements = QAbstractEventDispatcher::instance();
    for (int tour = 0; tour < TOURS_AU_PLUS; ++tour) {
        if (!evenements->processEvents(QEventLoop::AllEvents)) return true;
    }
    return false;
}

// Settled already, once painting was waited for, unless its events follow
// one another without end: that capture fails.
bool posee(const fs::path& fichier) {
    if (laisser_se_poser()) return true;
    std::cerr << "ÉCHEC " << fichier.string() << " : la fenêtre ne se pose pas\n";
    return false;
}

}  // namespace

void regarder_avec(Regard regard) { regard_courant() = std::move(regard); }

void laisser_peindre() {
    if (regard_courant()) {
        laisser_se_poser();
        return;
    }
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
    if (regard_courant()) return posee(fichier) && regard_courant()(fenetre, fichier);
    const bool ok = fenetre.grab().save(QString::fromStdString(fichier.string()), "PNG");
    std::cout << (ok ? "" : "ÉCHEC ") << fichier.string() << '\n';
    return ok;
}

bool pages_en_png(const fs::path& pdf, const fs::path& prefixe) {
    if (regard_courant()) return fs::exists(pdf);
    QProcess dessin;
    dessin.start("pdftoppm", {"-png", "-r", "70", QString::fromStdString(pdf.string()),
                              QString::fromStdString(prefixe.string())});
    const bool ok = dessin.waitForFinished(60000) && dessin.exitCode() == 0;
    std::cout << (ok ? "" : "ÉCHEC ") << prefixe.string() << "-*.png\n";
    return ok;
}

bool enregistrer_ecran(const fs::path& fichier) {
    laisser_peindre();
    if (regard_courant()) {
        if (!posee(fichier)) return false;
        bool ok = true;
        for (QWidget* fenetre : QApplication::topLevelWidgets()) {
            if (fenetre->isVisible()) ok = regard_courant()(*fenetre, fichier) && ok;
        }
        return ok;
    }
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

bool capturer(Compagnie compagnie, const fs::path& sortie, const std::vector<std::string>& filtres) {
    bool ok = true;
    for (const Capture& capture : toutes()) {
        if (capture.compagnie == compagnie && choisie(capture, filtres)) ok = capture.faire(sortie) && ok;
    }
    return ok;
}

bool capturer_tout(const fs::path& sortie, const std::vector<std::string>& filtres) {
    bool ok = capturer(Compagnie::neuve, sortie, filtres);
    moteur::chemins::activer_mode_demo("complete");
    moteur::demo::preparer("complete");
    return capturer(Compagnie::demonstration, sortie, filtres) && ok;
}

bool regarder_tout(const fs::path& sortie, Regard regard) {
    struct Retour {
        ~Retour() { regarder_avec({}); }
    } retour;
    regarder_avec(std::move(regard));
    fs::create_directories(sortie);
    return capturer_tout(sortie, {});
}

}  // namespace captures
