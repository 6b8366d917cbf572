/*
 * Both readers fetch a JSON setting over the caller's connection, each with its default.
 */
#include "fermeture.h"

#include "config.h"

namespace moteur::fermeture {

std::string fin_annee_mmjj(bd::Connexion& conn) {
    const Json v = config::lire(conn, CLE_FIN_ANNEE, "12-31");
    // JSON text of anything else.
    return v.is_string() ? v.get<std::string>() : v.dump();
}

int rappel_avant_jours(bd::Connexion& conn) {
    const Json v = config::lire(conn, CLE_RAPPEL_AVANT, 30);
    if (v.is_number()) return v.get<int>();
    // A number saved as text also counts: "45" gives 45.
    if (v.is_string()) return std::stoi(v.get<std::string>());
    throw ErreurValidation("Réglage « rappel_avant_jours » illisible.");
}

}  // namespace moteur::fermeture
