#include "moteur/demarrage/connexion_active.h"

#include <utility>

namespace moteur::bd {

ConnexionActive::ConnexionActive(Connexion conn) : conn_(std::move(conn)) {}

void ConnexionActive::remplacer(Connexion nouvelle) {
    fermer();
    conn_ = std::move(nouvelle);
    if (gardien_) conn_.garder(gardien_);
    ++generation_;
}

void ConnexionActive::garder(Connexion::Gardien gardien) {
    gardien_ = std::move(gardien);
    conn_.garder(gardien_);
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

bool ecriture_permise(Connexion& conn) {
    if (!conn.est_ouverte() || conn.lecture_seule() || conn.consultation()) return false;
    return conn.valeur("PRAGMA query_only").entier() == 0;
}

}  // namespace moteur::bd
