#pragma once
// List exports: the clients, the inventory or the suppliers with the columns
// the user chose, as a one-sheet workbook (the default) or a PDF table.
//
// Each list declares its columns once; its row source supplies every key and
// the two writers lay out any list from the declarations alone. Counts leave
// as integers, amounts and quantities as exact decimals that become numbers
// at the cell.

#include "moteur/commun/decimal.h"
#include "moteur/rapports/pdf_tableau.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace moteur::rapport_listes {

// Number format of the `nombre` columns.
inline constexpr char NOMBRE[] = "#,##0.##";

// One column of a list: the row field it shows, its heading, its width in
// spreadsheet characters and its type (`texte`, `nombre`, `argent`,
// `prix`: a unit price, its digits beyond the cent kept and never summed, or
// `telephone`: a text that the PDF keeps on one line).
struct Colonne {
    std::string cle;
    std::string titre;
    int largeur = 0;
    std::string type;
};

// A field of a row record: no value, text, a count, or an amount or quantity.
using Champ = std::variant<std::monostate, std::string, std::int64_t, Decimal>;
using LigneListe = std::map<std::string, Champ>;

// `clients`, `inventaire`, `fournisseurs`: their columns in declared order,
// and their titles.
extern const std::map<std::string, std::vector<Colonne>> COLONNES;
extern const std::map<std::string, std::string> TITRES;

// Row sources, in list order. Without archives, archived and inactive
// records are left out.
std::vector<LigneListe> _lignes_clients(bd::Connexion& conn, bool avec_archives);
std::vector<LigneListe> _lignes_inventaire(bd::Connexion& conn, bool avec_archives);
std::vector<LigneListe> _lignes_fournisseurs(bd::Connexion& conn, bool avec_archives);

// Writes one list into one file and returns its path. `colonnes` names the
// wanted keys (absent: all); `format_` "pdf" gives a PDF, anything else a
// workbook. The default name is "<title> — <company> — <today>.<format_>".
// An unknown list fails with its own name, no column with "aucune colonne
// choisie", both before anything is read or created. A PDF tells `suivi`
// how far its drawing has gone, and stops as pdf_tableau::ecrire does.
std::filesystem::path generer(bd::Connexion& conn, const std::string& quoi, const std::filesystem::path& dossier,
                              const std::optional<std::vector<std::string>>& colonnes = std::nullopt,
                              bool avec_archives = false, const std::string& format_ = "xlsx",
                              const std::optional<std::string>& nom_fichier = std::nullopt,
                              const Suivi& suivi = {});

// The two writers; an existing file at `chemin` is replaced only once the
// new one is complete.
void _ecrire_xlsx(const std::filesystem::path& chemin, const std::string& entreprise, const std::string& titre,
                  const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes);
// Letter pages, landscape past six columns; fails as the PDF writer does.
void _ecrire_pdf(const std::filesystem::path& chemin, const std::string& entreprise, const std::string& titre,
                 const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes,
                 const Suivi& suivi = {});

// The table that the PDF writer draws: the company as its title, the list's
// title and today's date under it, the chosen columns (figures to the right,
// phone numbers on one line) but those that no record fills, one row per
// record, the totals of the money columns (no totals row where none is left),
// and the closing note.
pdf_tableau::Tableau _tableau_pdf(const std::string& entreprise, const std::string& titre,
                                  const std::vector<Colonne>& choisies, const std::vector<LigneListe>& lignes);

// PDF cell text of a number column, in general notation ("1e+06"). Money
// and prices are written as every screen writes them (nombres_qc).
std::string texte_nombre(double valeur);

}  // namespace moteur::rapport_listes
