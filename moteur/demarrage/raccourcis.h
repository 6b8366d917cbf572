#pragma once
// Desktop shortcuts: the program shortcut of a company (the program started
// on that company's data folder) and the shortcut to the visible folder.
// Best effort: a path when the shortcut was written, absent otherwise.
// Never made in a demonstration, so an exercise can never overwrite the real
// company's shortcut.

#include <filesystem>
#include <optional>
#include <string>

namespace moteur::raccourcis {

inline constexpr char NOM_DOSSIER[] = "Mes documents Zelo";

// The program shortcut for the company `entreprise`.
std::optional<std::filesystem::path> creer_raccourci_logiciel(const std::optional<std::string>& entreprise = {});
// The shortcut that opens the visible folder (prepared first), named `nom`
// or NOM_DOSSIER.
std::optional<std::filesystem::path> creer_raccourci_dossier(const std::optional<std::string>& nom = {});
// The documents shortcut on the desktop; `cible` is ignored, the shortcut
// always opens the visible folder.
std::optional<std::filesystem::path> creer_raccourci_bureau(const std::optional<std::filesystem::path>& cible = {},
                                                            const std::optional<std::string>& nom = {});

// "Zelo — <company>" with the characters a file name cannot hold removed, or
// "Zelo" when nothing remains.
std::string nom_raccourci_logiciel(const std::optional<std::string>& entreprise = {});

// The Windows shell command that makes the shortcut `nom` to `cible`; every
// value is enclosed in single quotes after _echapper.
std::string commande_powershell(const std::string& nom, const std::string& cible,
                                const std::optional<std::string>& arguments = {},
                                const std::optional<std::string>& dossier_travail = {},
                                const std::optional<std::string>& icone = {});

// The desktop folder, absent when there is none.
std::optional<std::filesystem::path> bureau();

// A value made safe inside a PowerShell single-quoted string: every kind of
// single quote doubled.
std::string _echapper(const std::string& valeur);

}  // namespace moteur::raccourcis
