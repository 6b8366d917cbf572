#pragma once
// Removing the user's data: what a folder holds before it goes, and the relay
// script that deletes what is left once the program has quit.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moteur::desinstallation {

// Scheduled tasks of the separate reminder program.
extern const std::vector<std::string> TACHES_DEFAUT;

// The Windows relay script's name in the temporary folder.
inline constexpr char NOM_SCRIPT_WINDOWS[] = "facturationvarnel_desinstallation.bat";

struct Inventaire {
    std::string chemin;              // normal form of the path given
    bool existe = false;
    std::int64_t fichiers = 0;       // regular files below, at any depth
    std::int64_t octets = 0;
    std::string lisible = "0 octets";
};

// "4.2 Mo": base 1024, one decimal with a point as every figure on screen, up to Go.
std::string taille_lisible(std::optional<std::int64_t> octets);

// Counts the files of a folder; never raises.
Inventaire inventorier(const std::optional<std::filesystem::path>& cible);

// The Windows relay script's text: pause, remove the reminder's tasks, the
// folders and the program file, then itself. Lines end with CR LF.
std::string texte_script_windows(const std::vector<std::string>& cibles, const std::optional<std::string>& exe = std::nullopt,
                                 const std::vector<std::string>& taches = TACHES_DEFAUT);

// Writes that script into the temporary folder, replacing an earlier one,
// and returns its path. The script is not started.
std::filesystem::path generer_script_windows(const std::vector<std::string>& cibles,
                                             const std::optional<std::string>& exe = std::nullopt,
                                             const std::vector<std::string>& taches = TACHES_DEFAUT);

// Refuses (ErreurValidation) a folder that a deletion must never take: an
// empty or relative path, one with a "..", a symbolic link, a drive root,
// or a folder that is or holds the root, the home folder, the desktop, the
// documents folder, the temporary folder or the application-data root.
void verifier_cible(const std::filesystem::path& cible);

// What the program made in a folder, by its own file names: its data files
// (base, vault file, access journal, lock file, error log, the safety copies
// taken before a migration), its backups, vault copies, read-mes and
// company marks as the backup engine finds them, and in the invoices drawer
// the PDF documents. Nothing else, wherever it lies, and nothing reached
// through a symbolic link (a link stays, and what it leads to).
std::vector<std::filesystem::path> fichiers_a_nous(const std::filesystem::path& cible);
// The files of a folder that are not the program's: they stay after a wipe.
std::vector<std::filesystem::path> fichiers_restants(const std::filesystem::path& cible);

// The three wipe targets, in order: "donnees" (the active data folder),
// "pdf" (the invoices drawer where documents are written), "sauv" (the first
// backup place, the default destination when none is set).
std::vector<std::pair<std::string, std::filesystem::path>> cibles_menage(bd::Connexion& conn);
// True when `dossier` is one of the targets or lies inside one (canonical
// paths, links resolved): a copy kept there would be wiped with it.
bool dans_une_cible(const std::filesystem::path& dossier, const std::vector<std::filesystem::path>& cibles);

// The shell lines that delete one checked folder: only what the program
// made there (`fichiers_a_nous`), then the folders this leaves empty.
std::vector<std::string> lignes_suppression(const std::filesystem::path& cible);

// The relay script of this system: waits until process `pid` has ended,
// then removes the folders (as `lignes_suppression` says; a folder refused
// by `verifier_cible` is left out) and the program file, then itself and
// its folder. Every path is single-quoted.
std::string texte_script_posix(const std::vector<std::filesystem::path>& cibles,
                               const std::optional<std::filesystem::path>& exe, std::int64_t pid,
                               const std::filesystem::path& script);

// Writes that script, mode 0700, under a unique name in a new private folder
// of the temporary folder, and returns its path. The script is not started.
// A refused folder stops it before anything is written (ErreurValidation);
// a script that cannot be written raises ErreurFichier with the reason in
// French, and leaves nothing behind.
std::filesystem::path generer_script(const std::vector<std::filesystem::path>& cibles,
                                     const std::optional<std::filesystem::path>& exe = std::nullopt);

// Starts the script with /bin/sh, detached, through `detail::lanceur`;
// false when it could not start.
bool lancer_script(const std::filesystem::path& script);

namespace detail {
// Starts a program with its arguments, detached. Tests replace it, so that
// no test ever runs a real deletion.
extern std::function<bool(const std::string& programme, const std::vector<std::string>& arguments)> lanceur;
void reinitialiser();
}  // namespace detail

// A path as one shell word: single quotes, a quote inside written '\''.
std::string citer_shell(const std::string& texte);

}  // namespace moteur::desinstallation
