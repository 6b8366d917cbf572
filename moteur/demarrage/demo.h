#pragma once
// The practice companies, each in its own data folder apart from the real
// data: `vierge`, empty so that its first start is a new installation's, and
// `complete`, a plumbing company built once with every case the program
// handles.

#include <filesystem>
#include <string>

namespace moteur::demo {

inline constexpr char NOM_DEMO_COMPLETE[] = "Plomberie Exemple inc. (DÉMO)";

// After the switch to the demonstration `sorte`: builds the complete company
// when its database is missing; nothing else.
void preparer(const std::string& sorte);

// Deletes what the demonstration `sorte` made in its folder (its data
// files, its safety copies, and in its documents folder the files the
// program wrote there), then the folders this leaves empty, ignoring what
// cannot be deleted; a file the user put there stays, and nothing is
// deleted through a link. Refuses a kind that is not a demonstration's, and
// a folder reached through a symbolic link or that the deletion guard
// refuses.
void reinitialiser(const std::string& sorte);

// Builds the complete company's database at `chemin`, which must lie in a
// demonstration folder. The file appears only once the company is whole.
void creer_complete(const std::filesystem::path& chemin);

}  // namespace moteur::demo
