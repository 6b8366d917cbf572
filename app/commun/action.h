#pragma once
// The one way an interface action writes: the engine call, then a commit; on
// any failure nothing stays pending. A refusal of the engine is shown to the
// user as a warning titled with the action; anything else is unexpected and
// goes to the error net.

#include "filet.h"

#include "moteur/commun/erreurs.h"

#include <QString>

#include <utility>

class QWidget;

namespace moteur::bd {
class Connexion;
}

namespace app {

namespace detail {
// Rolls back what the failed action left pending; a failure of the rollback
// itself goes to the error net.
void annuler_action(moteur::bd::Connexion& conn) noexcept;
void valider_action(moteur::bd::Connexion& conn);
}  // namespace detail

// Runs `travail` (the engine calls of one action) on `conn` and commits.
// True when the action was committed; false after a refusal (warning shown)
// or a failure (given to the error net), with everything rolled back.
template <class F>
bool agir(QWidget* parent, moteur::bd::Connexion& conn, const QString& titre, F&& travail) noexcept {
    try {
        std::forward<F>(travail)();
        detail::valider_action(conn);
        return true;
    } catch (const moteur::ErreurValidation& refus) {
        detail::annuler_action(conn);
        montrer_refus(parent, titre, refus);
    } catch (...) {
        detail::annuler_action(conn);
        signaler_exception_courante();
    }
    return false;
}

}  // namespace app
