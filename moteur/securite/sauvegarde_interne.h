#pragma once
// Helpers shared by the backup's files (the run, the thinning and test
// restore, the moving and erasing). Not for use outside them.

#include "moteur/stockage/bd.h"

#include <filesystem>
#include <string>
#include <vector>

namespace moteur::sauvegarde::interne {

inline constexpr char DONNEES[] = "Donnees";
inline constexpr char CONFIGURATION[] = "Configuration";
inline constexpr char BOM[] = "\xEF\xBB\xBF";

std::string nom_de(const std::filesystem::path& p);

// A folder, a link to one included: the places the user chose are taken as
// they are named.
bool est_dossier(const std::filesystem::path& p);

// The entries of a folder in listing order; none when it is not a folder.
std::vector<std::filesystem::directory_entry> entrees(const std::filesystem::path& dossier);

// The read-me of a destination, written only when missing and never over
// one the user kept.
void ecrire_lisezmoi(const std::filesystem::path& dossier);

// The company's folder in a destination: the first of "Nom", "Nom (2)", …
// that carries its mark. With `creer`, the first that carries its mark, or
// does not exist yet, or is a folder an earlier version or the year-end
// package made for it (nothing in it but Donnees, Configuration and
// "Fermetures d'année"), is made when missing and marked. A link, a file, a
// folder marked by another company or holding anything else is never
// claimed. Without `creer`, a name that leads to nothing of the company's
// when none carries its mark.
std::filesystem::path dossier_de_l_entreprise(bd::Connexion& conn, const std::filesystem::path& destination,
                                              bool creer);

}  // namespace moteur::sauvegarde::interne
