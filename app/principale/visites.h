#pragma once
// What the main window needs of the guided tours: start a lesson, and close
// every window a tour opened before the window lets go of its connection.
// The tours sit above the main window and drive it; they make the engine
// the window asks for (`creer_visites`, defined with the tours).

#include <QString>

#include <memory>

namespace app {

class FenetrePrincipale;

class Visites {
public:
    virtual ~Visites() = default;
    virtual void demarrer(const QString& cle) = 0;
    // False when one of the windows a tour opened stays open.
    virtual bool fermer_tout() = 0;
};

// The window's one tour engine.
std::unique_ptr<Visites> creer_visites(FenetrePrincipale& principale);

}  // namespace app
