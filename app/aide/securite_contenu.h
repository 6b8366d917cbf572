#pragma once
// The transparency page: what the program does with the user's data and how
// it protects them. Every statement is true of the program as built; what is
// not delivered says so.

#include <string>

namespace app::securite_contenu {

inline constexpr char TITRE[] = "Comment vos données sont protégées";
// HTML limited to h2, h3, p, ul, li, b and i, hard-wrapped at 72 characters.
extern const std::string TEXTE;

// The advice on whole-disk encryption shown under the vault's actions and at
// the bottom of its activation, unchanged (no translation call).
inline constexpr char TEXTE_CHIFFREMENT_DISQUE[] =
    "💡 Pendant qu'on parle protection…\n\nLe coffre protège votre base Zelo. Pour protéger tout l'ordinateur en cas "
    "de vol (photos, courriels, documents), chiffrez le disque au complet : votre système l'offre (LUKS, le "
    "chiffrement de disque de Linux).\n\nPour l'activer : choisissez « Chiffrer le disque » à l'installation du "
    "système; sur un poste déjà installé, demandez-le à la personne qui s'occupe de votre ordinateur. Vous choisirez "
    "une phrase de passe de démarrage : notez-la et gardez-la avec vos papiers, comme la feuille de secours du coffre.";

// The same page as plain text, for publication outside the program.
std::string en_texte();

}  // namespace app::securite_contenu
