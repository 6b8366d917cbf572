#pragma once
// The progress box of long work the user may stop: up at once, modal to its
// window, with its bar and "Annuler". It is the engine's Suivi: the bar moves
// each time the work has gone a thousandth further, events go through then,
// and once the user has cancelled (the button, Escape or the box's close) the
// next call answers false, so that the work stops and undoes what it began.

#include "moteur/commun/avancement.h"

#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace app {

class Progression {
public:
    // `nom` is the box's object name, for tests.
    Progression(QWidget* parent, const QString& nom, const QString& titre, const QString& message);
    ~Progression();
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

    bool operator()(std::uint64_t fait, std::uint64_t total);
    // This box as the engine's Suivi; it must outlive the work.
    moteur::Suivi suivi();
    // Closes the box (before a message is shown over the window).
    void fermer() noexcept;

private:
    std::unique_ptr<QProgressDialog> boite_;
    int millieme_ = -1;
};

}  // namespace app
