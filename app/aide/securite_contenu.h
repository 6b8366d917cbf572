#pragma once
// The transparency page: what the program does with the user's data and how
// it protects them. Every statement is true of the program as built; what is
// not delivered says so.

#include <string>

namespace app::securite_contenu {

inline constexpr char TITRE[] = "Comment vos données sont protégées";
// HTML limited to h2, h3, p, ul, li, b and i, hard-wrapped at 72 characters.
extern const std::string TEXTE;

// The same page as plain text, for publication outside the program.
std::string en_texte();

}  // namespace app::securite_contenu
