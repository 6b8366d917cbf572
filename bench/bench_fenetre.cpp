// The main window, offscreen: building it on the company and showing the
// dashboard (goal: under 300 ms at L, and at most 1.5 times its cost at S),
// and rebuilding it after a dialog closes (goal: under 100 ms). The settings
// dialog, built and shown with its first page painted (goal: under 100 ms at
// L, and at most 1.5 times its cost at S), and its slowest tab reached (the
// same goal).
// Rows as described in mesure.h; the rule maxL=<x>;ratio=<r> asks L < x and
// L at most r times S.

#include "mesure.h"

#include "app/parametres/dialogue_parametres.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/bd.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int REPETITIONS_FENETRE = 11;

void mesurer_fenetre(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "fenetre.db");
    moteur::bd::ConnexionActive source(moteur::bd::connexion(base));
    const double construction = banc::mediane_ms(
        [&] { app::FenetrePrincipale fenetre(source); },
        [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }, REPETITIONS_FENETRE);
    banc::rapporter("FenetrePrincipale construite, tableau de bord montré", construction, "ms", "maxL=300;ratio=1.5");

    app::FenetrePrincipale fenetre(source);
    const double rafraichir = banc::mediane_ms(
        [&] { fenetre.rafraichir(); }, [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); },
        REPETITIONS_FENETRE);
    banc::rapporter("FenetrePrincipale::rafraichir (après un dialogue)", rafraichir, "ms", "max=100");

    // As the menu opens it: built, shown, its pending events (the size
    // memory, the first paint) handled.
    std::unique_ptr<app::parametres::DialogueParametres> parametres;
    const double ouvrir_parametres = banc::mediane_ms(
        [&] {
            parametres = std::make_unique<app::parametres::DialogueParametres>(source, &fenetre);
            parametres->show();
            QCoreApplication::processEvents();
        },
        [&] {
            parametres.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        REPETITIONS_FENETRE);
    banc::rapporter("⚙ Paramètres : ouvrir (construit et montré)", ouvrir_parametres, "ms", "maxL=100;ratio=1.5");

    // Each other page is built when its tab is first reached: the slowest
    // of them is the user's wait on a tab.
    double plus_lent = 0;
    std::string onglet_plus_lent;
    for (std::size_t i = 1; i < app::parametres::TITRES_ONGLETS.size(); ++i) {
        const double atteindre = banc::mediane_ms(
            [&] {
                parametres->onglets->setCurrentIndex(static_cast<int>(i));
                QCoreApplication::processEvents();
            },
            [&] {
                parametres.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                parametres = std::make_unique<app::parametres::DialogueParametres>(source, &fenetre);
                parametres->show();
                QCoreApplication::processEvents();
            },
            REPETITIONS_FENETRE);
        if (atteindre > plus_lent) {
            plus_lent = atteindre;
            onglet_plus_lent = app::parametres::TITRES_ONGLETS[i];
        }
    }
    parametres.reset();
    std::cerr << ctx.echelle << " : onglet le plus lent à atteindre : " << onglet_plus_lent << "\n";
    banc::rapporter("⚙ Paramètres : atteindre l'onglet le plus lent (construit et montré)", plus_lent, "ms",
                    "maxL=100;ratio=1.5");
}

}  // namespace

// As banc::executer, with the widgets' application object in place of the
// plain one.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    try {
        mesurer_fenetre(banc::lire_arguments(argc, argv));
        banc::rapporter_memoire_pointe("zelo_bench_fenetre");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zelo_bench_fenetre : échec : " << e.what() << "\n";
        return 1;
    }
}
