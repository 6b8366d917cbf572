#pragma once
// Builds the company base of a scale through the engine itself, as a real
// company would have filled it: issuer, logo and taxes, clients (some exempt,
// some with notes) and articles growing with the years, then day after day
// the documents of 1 to 30 lines and the payments written on their own dates,
// then the expenses, and finally the closing of the past years.
//
// Both scales describe the same company at the same pace (5,000 issued
// documents a year); S holds its last year, L its last ten. A base is
// entirely determined by its scale and VERSION_GENERATEUR.

#include <QDate>

#include <filesystem>
#include <ostream>
#include <string>

namespace banc {

// Raise it whenever the generated content changes: cached bases are keyed by it.
inline constexpr int VERSION_GENERATEUR = 3;

// The last day of every base's history, and the benchmarks' "today".
inline constexpr char AUJOURDHUI[] = "2025-06-30";

struct Echelle {
    std::string nom;
    int annees = 0;
    int documents = 0;  // issued documents: invoices, credit notes, quotes
    int depenses = 0;
};

// "S" or "L"; anything else raises std::invalid_argument.
Echelle echelle(const std::string& nom);

// The cache key of the bases this program builds: generator and schema versions.
std::string cle_cache();

QDate date_qt(const std::string& iso);

// Writes the base of the scale at `chemin` (which must not exist), telling
// its progress on `journal`.
void generer(const std::filesystem::path& chemin, const Echelle& e, std::ostream& journal);

}  // namespace banc
