/*
 * Ends the transaction for `agir`, whose header then needs only a forward-declared Connexion.
 */
#include "action.h"

#include "moteur/stockage/bd.h"

namespace app::detail {

void annuler_action(moteur::bd::Connexion& conn) noexcept {
    try {
        conn.rollback();
    } catch (...) {
        signaler_exception_courante();
    }
}

// A commit that throws lands in `agir`'s handlers, which roll back.
void valider_action(moteur::bd::Connexion& conn) { conn.commit(); }

}  // namespace app::detail
