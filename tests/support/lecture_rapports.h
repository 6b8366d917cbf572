#pragma once
// Reads back the figures of the accountant's reports as a person looks for
// them: a workbook figure beside its label or in a TOTAL row under its
// column title, a CSV column added up, a summary row; and checks a table of
// such figures against what they must be, to the cent.

#include "classeur_lu.h"

#include "moteur/commun/decimal.h"
#include "moteur/echange/csv.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test {

// A figure as read somewhere, and what it must be.
struct Controle {
    std::string ou;
    std::string chiffre;
    std::optional<moteur::Decimal> lu;  // none: not found where it should be
    const char* attendu;
};

// Every figure checked: found, equal to what it must be, and to the cent.
void verifier(const std::vector<Controle>& controles);

// Every row of the sheet, from row 1 to the last written one, as
// `FeuilleLue::rangee` gives it: the rows not given must be empty.
void verifier_feuille(const FeuilleLue& f, const std::map<int, std::vector<std::string>>& attendu);

// "C12": a cell reference from its row and column.
std::string reference(int ligne, int colonne);

// A money cell read back as the text the workbook holds: to the cent, with
// no stray digit of a binary sum.
std::optional<moteur::Decimal> cellule_argent(const FeuilleLue& f, const std::string& ref);

// The figure beside a label: the first cell whose text (trimmed) is
// `libelle`, and the cell `decalage` columns to its right.
std::optional<moteur::Decimal> a_cote(const FeuilleLue& f, const std::string& libelle, int decalage = 1);

// The Taxes sheet's section of the sales that bore no tax, row by row as
// "label = amount" (labels trimmed, amounts to the cent); none when the
// sheet has no such section.
std::vector<std::string> ventes_sans_taxes(const FeuilleLue& taxes);

// The first TOTAL row's figure under a column title.
std::optional<moteur::Decimal> total_colonne(const FeuilleLue& f, const std::string& titre);

// A CSV file of the program: its rows, the heading first.
std::vector<moteur::csv::Enregistrement> lire_csv(const std::filesystem::path& chemin);

// An amount written the Quebec way ("6384,18").
std::optional<moteur::Decimal> montant_csv(std::string texte);

// The column of a CSV heading added over every row, or over the rows whose
// column `filtre_titre` reads `filtre_valeur` when one is given.
std::optional<moteur::Decimal> somme_colonne(const std::vector<moteur::csv::Enregistrement>& rangees,
                                             const std::string& titre, const std::string& filtre_titre = {},
                                             const std::string& filtre_valeur = {});

// The value of a two-column summary row.
std::optional<moteur::Decimal> valeur_resume(const std::vector<moteur::csv::Enregistrement>& rangees,
                                             const std::string& element);
// Its text, empty when the row is missing.
std::string texte_resume(const std::vector<moteur::csv::Enregistrement>& rangees, const std::string& element);

}  // namespace test
