#pragma once
// A path inside a sentence of a box. A box wraps its lines at the breaks a
// text allows: at a space or a hyphen inside a folder's name, which then
// reads as two names, and, a path too long for the box, anywhere at all. A
// path shown through here breaks only after a separator.

#include <QString>

#include <filesystem>

namespace app {

// `chemin` with a break allowed after each separator ("/" or "\") and none
// inside a name; it reads and prints the same.
QString chemin_affiche(const QString& chemin);
QString chemin_affiche(const std::filesystem::path& chemin);

// `texte` as it is heard and as a braille line shows it: the marks that
// `chemin_affiche` put in its paths taken away, and each space of a name a
// plain space again. Every other character stays.
QString sans_marques_de_chemin(const QString& texte);

}  // namespace app
