#pragma once
// Putting restored files in place over a company, safe against a stop at any
// moment: every new file is first written whole and flushed beside its
// destination, then a mark file records the decision, then the files are
// swapped in. Whatever a stop leaves, `reprendre` (run by the start-up
// analysis) finishes the swap or, when it was being undone, undoes it: the
// folder never stays without its data file, nor with the data of one side and
// the vault of the other.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::restauration {

// One file of the folder: replaced by `source` (or by `contenu` when given),
// or, with neither, only set aside (the data file's journal and
// shared-memory companions).
struct Piece {
    std::filesystem::path source;
    std::string nom;  // a plain file name in the destination folder
    std::optional<std::string> contenu;
};

// The companions SQLite keeps beside a data file: never played into a file
// that is not theirs.
std::vector<std::string> compagnons(const std::filesystem::path& chemin_bd);

// Puts the pieces in place in the folder of `chemin_bd` (whose name is one
// of the pieces). On a failure everything goes back as it was.
void mettre_en_place(const std::filesystem::path& chemin_bd, const std::vector<Piece>& pieces);

// Finishes, or undoes, a swap that a stopped program left in the folder of
// `chemin_bd`. Nothing when none was under way.
void reprendre(const std::filesystem::path& chemin_bd);

// The mark file of a swap under way.
std::filesystem::path chemin_marque(const std::filesystem::path& chemin_bd);

namespace detail {
// Called at each step of a swap; tests stop the process there.
extern std::function<void(std::string_view etape)> point_de_coupure;
void reinitialiser();
}  // namespace detail

}  // namespace moteur::restauration
