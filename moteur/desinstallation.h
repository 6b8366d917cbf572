#pragma once
// Removing the user's data: what a folder holds before it goes, and the relay
// script that deletes what is left once the program has quit.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// "4,2 Mo": base 1024, one decimal with a comma, up to Go.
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

// The relay script of this system: waits until process `pid` has ended,
// then removes the folders and the program file, then itself and its
// folder. Every path is single-quoted.
std::string texte_script_posix(const std::vector<std::filesystem::path>& cibles,
                               const std::optional<std::filesystem::path>& exe, std::int64_t pid,
                               const std::filesystem::path& script);

// Writes that script, mode 0700, under a unique name in a new private folder
// of the temporary folder, and returns its path. The script is not started.
std::filesystem::path generer_script(const std::vector<std::filesystem::path>& cibles,
                                     const std::optional<std::filesystem::path>& exe = std::nullopt);

// Starts the script with /bin/sh, detached; false when it could not start.
bool lancer_script(const std::filesystem::path& script);

// A path as one shell word: single quotes, a quote inside written '\''.
std::string citer_shell(const std::string& texte);

}  // namespace moteur::desinstallation
