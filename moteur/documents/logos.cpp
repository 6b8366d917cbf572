#include "moteur/documents/logos.h"

#include "moteur/commun/json.h"
#include "moteur/stockage/config.h"

namespace moteur::logos {

namespace {

constexpr char CLE_LOGO[] = "logo";

// The stored setting, or an empty object when absent, empty or not an object.
Json reglage(bd::Connexion& conn) {
    Json logo = config::lire(conn, CLE_LOGO);
    if (!logo.is_object() || logo.empty()) return Json::object();
    return logo;
}

// The presentation members, in the order the setting lists them.
const Json& defauts() {
    static const Json d = Json{{"hauteur_mm", 25}, {"position", "gauche"}, {"afficher_nom", true}};
    return d;
}

}  // namespace

std::int64_t ajouter(bd::Connexion& conn, const bd::Octets& donnees, const std::string& mime) {
    // The image row and the setting go in together or not at all.
    bd::PointSauvegarde point(conn, "ajout_logo");
    const std::int64_t id =
        conn.executer("INSERT INTO logo_archive (donnees, mime) VALUES (?,?)", {donnees, mime}).dernier_id;
    Json logo = reglage(conn);
    logo["logo_id"] = id;
    for (auto it = defauts().begin(); it != defauts().end(); ++it) {
        if (!logo.contains(it.key())) logo[it.key()] = it.value();
    }
    config::ecrire(conn, CLE_LOGO, logo);
    point.valider();
    return id;
}

void retirer(bd::Connexion& conn) {
    Json logo = reglage(conn);
    logo["logo_id"] = nullptr;
    config::ecrire(conn, CLE_LOGO, logo);
}

std::optional<Image> image(bd::Connexion& conn, std::int64_t logo_id) {
    const std::optional<bd::Ligne> l = conn.premiere("SELECT donnees, mime FROM logo_archive WHERE id=?", {logo_id});
    if (!l) return std::nullopt;
    return Image{(*l)[0].octets(), (*l)[1].texte()};
}

}  // namespace moteur::logos
