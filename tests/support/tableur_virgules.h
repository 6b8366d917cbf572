#pragma once
// A CSV file as a spreadsheet set up for the comma reads it: the records
// split at every comma outside a field that begins with a quote, a quote
// elsewhere taken as it stands (what spreadsheets and common CSV libraries
// do). Tests use it to see which cells such a reader would run as formulas.

#include "moteur/echange/csv.h"

#include <string>
#include <vector>

namespace test {

// The cells of every record, the byte-order mark left out.
inline std::vector<std::vector<std::string>> lu_a_la_virgule(std::string texte) {
    if (texte.rfind("\xEF\xBB\xBF", 0) == 0) texte.erase(0, 3);
    return moteur::csv::lire(texte, ',');
}

// The cells a comma-reading spreadsheet would run as formulas.
inline std::vector<std::string> formules_a_la_virgule(const std::string& texte) {
    std::vector<std::string> formules;
    for (const auto& enregistrement : lu_a_la_virgule(texte)) {
        for (const std::string& cellule : enregistrement) {
            if (moteur::csv::a_proteger(cellule) && cellule[0] != '\'' && cellule[0] != '\r') formules.push_back(cellule);
        }
    }
    return formules;
}

}  // namespace test
