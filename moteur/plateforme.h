#pragma once
// What the operating system offers, behind one door. The program was designed
// for Windows; this is the Linux implementation that is built and tested here.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::plateforme {

// An environment variable, absent when unset (an empty value counts as set).
std::optional<std::string> variable_env(const char* nom);

// The user's home folder (HOME, else the account's home).
std::filesystem::path dossier_personnel();

// The local application-data folder: LOCALAPPDATA when set, else
// XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dossier_appdata_local();

// The user's account name: USERNAME, then USER, else the account database.
std::string nom_utilisateur();

// Copies a folder tree into `cible` (created when missing): folders, files
// with their contents and modification times, links as links. A file of the
// same name is replaced. Anything else (a pipe, a device) is an error.
void copier_arbre(const std::filesystem::path& source, const std::filesystem::path& cible);

// Renames without ever replacing an existing file; false when the target
// exists. Other failures raise.
bool renommer_sans_ecraser(const std::filesystem::path& de, const std::filesystem::path& vers);

// The computer's host name; absent when the system cannot give it.
std::optional<std::string> nom_hote();

// Writes a file whole through `<name>.en_cours` in the same folder, flushed
// to disk, then renamed into place in one step: the final name holds either
// the former file or the complete new one. With `remplacer` false an existing
// file is left as it is and the result is false. Failures raise
// std::filesystem::filesystem_error.
bool ecrire_fichier_atomique(const std::filesystem::path& chemin, std::string_view contenu, bool remplacer = true);

// Copies a file the same way (content, modification time and permissions)
// and replaces the target.
void copier_fichier_atomique(const std::filesystem::path& source, const std::filesystem::path& cible);

// Flushes a file, or a folder's entries, to disk.
void synchroniser(const std::filesystem::path& chemin);

// Removable media are mounted below these folders.
extern const std::vector<std::filesystem::path> RACINES_AMOVIBLES;

// The mount points of this process's mount table (empty when unreadable).
std::set<std::filesystem::path> points_de_montage();

// True when `chemin` lies below one of `racines` but no folder between that
// root and the path is one of `montages`: the medium is not mounted, and a
// folder made there would land on the system disk instead.
bool hors_montage(const std::filesystem::path& chemin, const std::vector<std::filesystem::path>& racines,
                  const std::set<std::filesystem::path>& montages);

// True when `chemin` belongs on a removable medium that is not mounted now.
bool support_amovible_absent(const std::filesystem::path& chemin);

}  // namespace moteur::plateforme
