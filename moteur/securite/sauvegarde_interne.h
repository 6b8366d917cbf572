#pragma once
// Helpers shared by the backup's files (the run, the thinning and test
// restore, the moving and erasing). Not for use outside them.

#include "moteur/commun/json.h"
#include "moteur/plateforme/verrou.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/stockage/bd.h"

#include <QDate>

#include <filesystem>
#include <functional>
#include <optional>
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
// that carries its mark; else its own whose mark was lost (unmarked, its
// records of the copies name it). With `creer`, that one, or the first that
// does not exist yet or is a folder an earlier version or the year-end
// package made for it (nothing in it but Donnees, Configuration and
// "Fermetures d'année", records naming no company), is made when missing
// and marked. A link, a file, a folder marked by another company, one whose
// records name another company, or one holding anything else is never
// claimed. Without `creer`, the first that carries no mark (nothing, or a
// folder an earlier version made) when none is its own: never another
// company's.
std::filesystem::path dossier_de_l_entreprise(bd::Connexion& conn, const std::filesystem::path& destination,
                                              bool creer);

// The company's mark, when it has one (made at its first backup).
std::optional<std::string> marque_connue(bd::Connexion& conn);

// The folder of a destination that carries the company's mark, when one
// does: the only one a move takes from or erases in.
std::optional<std::filesystem::path> dossier_marque(bd::Connexion& conn, const std::filesystem::path& destination);

// Tells a file named as a copy in the company's folder that is its own: a
// base (read-only, with the session key when encrypted) or a settings
// snapshot that carries the company's mark, or, made before there was a
// mark, none and the company's name. Anything else (another company's,
// a user's file, a file that does not open) is not.
std::function<bool(const std::filesystem::path&)> copie_de_l_entreprise(bd::Connexion& conn);

// One of the company folder's two sub-folders, made when missing; one that
// is a link or a file is refused in words.
std::filesystem::path sous_dossier(const std::filesystem::path& entreprise, const char* nom);

// Holds the company folder for a run: a second run of the same company
// into the same place is SauvegardeEnCours rather than meeting this one.
plateforme::VerrouDossier reserver(const std::filesystem::path& entreprise);

// The copies of a folder's record still there as written, in the record's
// order.
std::vector<registre_copies::Copie> copies_presentes(const std::filesystem::path& dossier);

// Thins a folder's copies at `jour` of the copies' calendar (the reading
// judged once for the run); the leftovers of dead runs are the caller's.
std::vector<std::filesystem::path> eclaircir(const std::filesystem::path& dossier, const Json& regles, const QDate& jour);

// The notices of a record found edited by hand or unreadable at a run's
// start, in French.
std::vector<std::string> avis_de_reprise(const std::filesystem::path& dossier, const registre_copies::Reprise& reprise);

}  // namespace moteur::sauvegarde::interne
