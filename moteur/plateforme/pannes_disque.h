#pragma once
// What a failed write says of the disk under it, told apart in the few kinds
// a person can act on (full, read-only, refused, away, failing), from the
// system's error numbers or, after a writer that gives no reason, from what
// the folder shows; and whether this user may write a folder at all.

#include "moteur/commun/erreurs.h"

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace moteur::plateforme {

// The kind of disk failure a system error is; `aucune` for any other error.
PanneDisque panne_disque(const std::error_code& code);
// The failure in a short French phrase ("le disque est plein"), the words
// `raison_en_francais` gives for the same errors; empty for `aucune`.
std::string cause_en_francais(PanneDisque panne);
// What a folder shows now, after a writer that gives no reason of its own (a
// printer, a library) failed to write into it: a folder that refuses writing,
// or a disk with less than a megabyte left; `aucune` when it shows neither.
PanneDisque constater_panne(const std::filesystem::path& dossier);
// Why this user cannot write into `chemin` (a folder or a file) now: a
// read-only disk or a refused access; `aucune` when writing is allowed.
// Writes nothing.
PanneDisque ecriture_refusee(const std::filesystem::path& chemin);

namespace detail {
// When set, answers `ecriture_refusee` in place of the system: a test run by
// the administrator, whom no folder's rights refuse, still meets a folder
// that refuses writing.
extern std::function<PanneDisque(const std::filesystem::path& chemin)> ecriture_refusee;
}  // namespace detail

}  // namespace moteur::plateforme
