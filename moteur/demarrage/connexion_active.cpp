#include "moteur/demarrage/connexion_active.h"

#include <optional>
#include <string>
#include <utility>

namespace moteur::bd {

ConnexionActive::ConnexionActive(Connexion conn) : conn_(std::move(conn)) {}

void ConnexionActive::remplacer(Connexion nouvelle) {
    // A consultation stays one: once the company was lost, the guard no
    // longer refuses, the connection does.
    const std::optional<std::string> motif =
        conn_.consultation() ? std::optional<std::string>(conn_.motif_consultation()) : std::nullopt;
    fermer();
    conn_ = std::move(nouvelle);
    if (gardien_) conn_.garder(gardien_);
    if (motif && !conn_.consultation()) conn_.passer_en_consultation(*motif);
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
