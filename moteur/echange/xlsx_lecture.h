#pragma once
// Reading the stored values of an Office Open XML workbook (.xlsx, .xlsm):
// the sheets' names, the active sheet, and a sheet's cells over its used area
// from A1. Formulas are not evaluated: a formula cell gives the result saved
// with the file. Outside files are untrusted: every part is inflated as it is
// parsed, never held whole, under a size limit, the used area under a cell
// limit, and every fault is a clear ErreurClasseur, never a crash.

#include "moteur/commun/avancement.h"
#include "moteur/commun/erreurs.h"

#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace moteur::xlsx_lecture {

// A workbook that cannot be read; the sentence is shown to the user.
class ErreurClasseur : public ErreurValidation {
public:
    using ErreurValidation::ErreurValidation;
};

// An error value stored in a cell ("#DIV/0!", "#N/A"…).
struct ErreurCellule {
    std::string code;
    bool operator==(const ErreurCellule&) const = default;
};

// One cell's value: nothing, text, number, truth value, date and time (in a
// time-zone-free UTC QDateTime), time of day alone, or an error value.
using Cellule = std::variant<std::monostate, std::string, double, bool, QDateTime, QTime, ErreurCellule>;

// Plain text of a value: text unchanged, whole numbers without decimals
// ("42"), other numbers with a point ("12.5"), dates "2024-05-01 00:00:00",
// times "13:30:00", "VRAI"/"FAUX", the error code; nothing gives "".
std::string texte(const Cellule& cellule);

struct Feuille {
    std::string nom;
    // Rows 1 to the last used row, each from column A to the sheet's last
    // used column (all of the same width).
    std::vector<std::vector<Cellule>> lignes;
};

struct Limites {
    // Largest decompressed size of one part of the package, and largest
    // amount of text a sheet's cells may hold once shared strings are copied.
    std::uint64_t octets_par_partie = 64u * 1024u * 1024u;
    // Largest used area (rows × columns) of a sheet, and largest number of
    // shared strings.
    std::uint64_t cellules = 2'000'000;
};

class Classeur {
public:
    explicit Classeur(const std::filesystem::path& chemin, Limites limites = {});
    ~Classeur();
    Classeur(Classeur&&) noexcept;
    Classeur& operator=(Classeur&&) noexcept;

    // Sheet names in workbook order.
    const std::vector<std::string>& feuilles() const;
    // Index of the sheet selected when the workbook was last saved.
    std::size_t active() const;
    // True for the 1904 date system.
    bool dates_1904() const;

    // The sheet read as a stream, each bound checked as its cells come;
    // `suivi` hears of the bytes inflated (the shared strings the first
    // time, then the sheet) and may stop the reading.
    Feuille lire(std::size_t index, const Suivi& suivi = {}) const;
    Feuille lire_active(const Suivi& suivi = {}) const { return lire(active(), suivi); }
    // The same rows as the plain texts of their cells (`texte`), without
    // keeping the values: what an import reads, in a third of the memory.
    std::vector<std::vector<std::string>> lire_textes(std::size_t index, const Suivi& suivi = {}) const;

private:
    struct Interne;
    std::unique_ptr<Interne> d_;
};

}  // namespace moteur::xlsx_lecture
