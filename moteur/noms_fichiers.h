#pragma once
// Names made from the user's words (a company name) that become one file or
// folder name: the backup folders and the year-end package use the same rule.

#include <string>
#include <string_view>

namespace moteur::noms_fichiers {

// What a name becomes when nothing usable is left of it.
inline constexpr char NOM_PAR_DEFAUT[] = "Entreprise";

// `nom` (UTF-8) without the characters that Windows refuses or that separate
// path parts (< > : " / \ | ? *), trimmed of white space at both ends and of
// its trailing dots and spaces; `si_vide` when nothing is left. Nothing else
// changes, so ".." can never come out as a name.
std::string nettoyer_nom_fichier(std::string_view nom, std::string_view si_vide = NOM_PAR_DEFAUT);

}  // namespace moteur::noms_fichiers
