#pragma once
// Reads back a workbook the program wrote, with what the program's own reader
// leaves out: every sheet, formulas, and each cell's fonts, fill, border,
// alignment and number format, plus the column widths.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test {

struct StyleLu {
    std::string police;           // font name
    bool gras = false;
    bool italique = false;
    double taille = 0;
    std::string couleur;          // font colour, RRGGBB, empty when none
    std::string fond;             // foreground colour of a solid fill, RRGGBB
    std::string bordure_bas;      // line style of the bottom border ("thin")
    std::string couleur_bordure;  // its colour, RRGGBB
    std::string alignement;       // horizontal alignment
    std::string format;           // number format code, "General" by default
};

struct CelluleLue {
    bool presente = false;
    bool numerique = false;
    std::string texte;    // the text, or the number as stored
    double nombre = 0;    // the number, or a formula's cached result
    std::string formule;  // with its leading "=", empty for a value
    StyleLu style;
};

class FeuilleLue {
public:
    std::string nom;

    const CelluleLue& cellule(const std::string& ref) const;
    std::string texte(const std::string& ref) const { return cellule(ref).texte; }
    double nombre(const std::string& ref) const { return cellule(ref).nombre; }
    std::string formule(const std::string& ref) const { return cellule(ref).formule; }
    const StyleLu& style(const std::string& ref) const { return cellule(ref).style; }
    bool vide(const std::string& ref) const;
    // Width as given to the writer (character units); 0 when not set.
    double largeur(int colonne) const;
    // Every cell reference that holds something, in row order.
    std::vector<std::string> references() const;
    // Non-empty cells of one row, as "A4=texte" strings, for compact checks.
    std::vector<std::string> rangee(int ligne) const;
    int derniere_ligne() const;

    std::map<std::string, CelluleLue> cellules;
    std::map<int, double> largeurs_brutes;
};

// "AB12" -> row 12, column 28.
std::pair<int, int> position_cellule(const std::string& ref);

class ClasseurLu {
public:
    explicit ClasseurLu(const std::filesystem::path& chemin);
    std::vector<std::string> onglets() const;
    const FeuilleLue& feuille(const std::string& nom) const;

private:
    std::vector<FeuilleLue> feuilles_;
};

// The money figures of every sheet whose text is not to the cent, as
// "sheet ref = text": the number cells in that format, values and
// formulas' results alike. `vus` counts every money figure read.
std::vector<std::string> argent_hors_du_cent(const ClasseurLu& classeur, const std::string& format, int& vus);

}  // namespace test
