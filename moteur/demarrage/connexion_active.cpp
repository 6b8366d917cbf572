#include "moteur/demarrage/connexion_active.h"

#include <utility>

namespace moteur::bd {

ConnexionActive::ConnexionActive(Connexion conn) : conn_(std::move(conn)) {}

void ConnexionActive::remplacer(Connexion nouvelle) {
    fermer();
    conn_ = std::move(nouvelle);
    ++generation_;
}

void ConnexionActive::fermer() noexcept {
    try {
        if (conn_.est_ouverte()) {
            if (conn_.transaction_ouverte()) conn_.rollback();
            conn_.fermer();
        }
    } catch (...) {
        // A connection that will not close cleanly is dropped all the same.
    }
}

}  // namespace moteur::bd
