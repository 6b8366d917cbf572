#pragma once
// The business's logo inside the company database. Every image imported is a
// new row of logo_archive, never rewritten nor deleted, so a logo frozen on
// an issued document stays readable; the `logo` setting names the current
// one and how documents print it. Nothing here commits.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace moteur::logos {

// One archived image: its bytes as imported and their type (image/png or
// image/jpeg).
struct Image {
    bd::Octets donnees;
    std::string mime;
};

// Archives an image and makes it the current logo; the setting keeps its
// presentation and gets the defaults it lacks (25 mm high, on the left, the
// business name beside it). Both in one savepoint. Returns the image's id.
std::int64_t ajouter(bd::Connexion& conn, const bd::Octets& donnees, const std::string& mime);

// No current logo any more; the image stays in the archive.
void retirer(bd::Connexion& conn);

// An archived image; none when no row has that id.
std::optional<Image> image(bd::Connexion& conn, std::int64_t logo_id);

}  // namespace moteur::logos
