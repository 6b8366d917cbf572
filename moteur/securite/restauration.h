#pragma once
// Putting restored files in place over a company, safe against a stop at any
// moment: every new file is first written whole and flushed beside its
// destination, then a mark file records the decision, then the files are
// swapped in. Whatever a stop leaves, `reprendre` (run by the start-up
// analysis) finishes the swap or, when it was being undone, undoes it: the
// folder never stays without its data file, nor with the data of one side and
// the vault of the other.

#include "moteur/commun/erreurs.h"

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
// `chemin_bd`. Nothing when none was under way. A mark is followed only as
// far as the files prove it: each file it would move or remove must hold
// what the swap recorded (size and SHA-256) when it wrote the mark. A mark
// that reads but does not agree with the folder is set aside, nothing it
// names touched: its new path is returned. A mark of an earlier release,
// without those records, only moves set-aside files back where nothing
// stands. A mark that does not read raises, and stays as it is. What a
// write of the mark cut short left beside it is removed first.
std::optional<std::filesystem::path> reprendre(const std::filesystem::path& chemin_bd);

// Whether a swap was left in the folder of `chemin_bd`: its mark, or the
// new files of one stopped before it decided anything. Only reads.
bool laissee(const std::filesystem::path& chemin_bd);

// An undo that could not put every old file back (a name taken by a folder,
// a refused rename): the mark stays, so the next start takes the undo up
// again.
class AnnulationInachevee : public ErreurValidation {
public:
    AnnulationInachevee()
        : ErreurValidation("La restauration n'a pas pu être défaite entièrement : une partie de vos fichiers attend "
                           "encore, sous le nom terminé par « .avant_restauration », d'être remise en place. Zelo "
                           "reprendra l'annulation à son prochain démarrage ; ne supprimez rien.") {}
};

// The mark file of a swap under way.
std::filesystem::path chemin_marque(const std::filesystem::path& chemin_bd);

namespace detail {
// Called at each step of a swap; tests stop the process there.
extern std::function<void(std::string_view etape)> point_de_coupure;
void reinitialiser();
}  // namespace detail

}  // namespace moteur::restauration
