#pragma once
// The accountant's workbook: a summary and up to five detail sheets of one
// period, written with libxlsxwriter behind a thin wrapper of ours.
//
// Rows and columns are counted from 1, as a spreadsheet user counts them.
// Amounts stay exact decimals until the cell; every formula is written with
// its computed result, so a viewer that does not recalculate still shows it.

#include "moteur/commun/avancement.h"
#include "moteur/commun/decimal.h"
#include "moteur/plateforme/brouillon.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/rapport.h"
#include "moteur/stockage/bd.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace moteur::rapport_xlsx {

// ---------------------------------------------------------------------------
// Shared looks

// Money: thousands grouped, two decimals, " $"; negatives in red. A cell of
// this format holds its figure to the cent.
inline constexpr char ARGENT[] = "#,##0.00\\ $;[RED]\\-#,##0.00\\ $";
// A unit price: as money, with its digits beyond the cent (up to four).
inline constexpr char PRIX[] = "#,##0.00##\\ $;[RED]\\-#,##0.00##\\ $";
// Solid fill of column title cells (light grey).
inline constexpr std::uint32_t GRIS = 0xEDEDED;
// Colour of the thin bottom border of column title cells.
inline constexpr std::uint32_t LIGNE = 0xBBBBBB;
inline constexpr char INFO[] =
    "À titre informatif — préparé par Zelo à partir de vos données. Votre comptable (et vos reçus) "
    "demeurent la référence.";
// The sheet keys, in workbook order.
inline constexpr std::array<std::string_view, 6> TOUS{"sommaire", "factures", "depenses",
                                                      "taxes",    "etat_resultats", "inventaire"};

// How a cell looks. A style without `arial` keeps the workbook's default font.
struct Style {
    bool arial = false;
    bool gras = false;
    bool italique = false;
    double taille = 0;                      // 0: the default size
    std::optional<std::uint32_t> couleur;   // font colour, RGB
    std::optional<std::uint32_t> fond;      // solid fill, RGB
    std::optional<std::uint32_t> bordure_bas;  // thin bottom border, RGB
    bool a_droite = false;
    std::string format;                     // number format, empty: general

    auto operator<=>(const Style&) const = default;
};

// Arial, optionally bold, italic or sized.
Style arial(bool gras = false, bool italique = false, double taille = 0);
// The same style with a number format.
Style avec_format(Style s, std::string format);

// Column letters: 1 is A, 26 is Z, 27 is AA.
std::string lettre_colonne(int colonne);
// "=SUM(C5:C9)": the sum of a column between two rows.
std::string somme(int colonne, int premiere, int derniere);
// A stored amount that may be absent (NULL or empty text).
std::optional<Decimal> montant_opt(const bd::Valeur& v);

class Classeur;

// The most characters a spreadsheet cell holds.
inline constexpr int CARACTERES_CELLULE_MAX = 32767;
// The mark that ends a text cut to fit one cell.
inline constexpr char MARQUE_COUPE[] = "…";
// `valeur` when it fits one cell; else its start, never splitting a
// character, followed by `MARQUE_COUPE`, `CARACTERES_CELLULE_MAX` long.
std::string texte_cellule(std::string_view valeur);

// One sheet of a workbook being built; a handle, owned by its workbook.
class Feuille {
public:
    // A text longer than a cell holds is cut (`texte_cellule`).
    void texte(int ligne, int colonne, std::string_view valeur, const Style& style = {});
    void nombre(int ligne, int colonne, double valeur, const Style& style = {});
    // An amount becomes a number here, and only here.
    void montant(int ligne, int colonne, const Decimal& valeur, const Style& style = {});
    // `formule` begins with "="; `resultat` is cached for viewers that do not recalculate.
    void formule(int ligne, int colonne, const std::string& formule, const Decimal& resultat,
                 const Style& style = {});
    void largeur(int colonne, double largeur);

private:
    friend class Classeur;
    Feuille(Classeur& classeur, lxw_worksheet* ws) : classeur_(&classeur), ws_(ws) {}
    Classeur* classeur_;
    lxw_worksheet* ws_;
};

// A workbook written under a temporary name next to `cible` and put in place
// by `enregistrer` only once complete: a failure leaves an earlier file of
// that name untouched and no partial file behind.
class Classeur {
public:
    explicit Classeur(std::filesystem::path cible);
    ~Classeur();
    Classeur(const Classeur&) = delete;
    Classeur& operator=(const Classeur&) = delete;

    // Appends a sheet at the end; the name is cut to 31 characters.
    Feuille ajouter_feuille(const std::string& nom);
    int nb_feuilles() const { return nb_feuilles_; }
    std::filesystem::path enregistrer();

private:
    friend class Feuille;
    lxw_format* format(const Style& style);

    std::filesystem::path cible_;
    std::filesystem::path temporaire_;
    plateforme::FichierTenu tenu_;  // private and held from its first byte
    // The library's own temporary files, in a folder the program cleans.
    std::optional<plateforme::DossierBrouillon> brouillon_;
    lxw_workbook* wb_;
    std::map<Style, lxw_format*> formats_;
    int nb_feuilles_ = 0;
};

// A file is written under `nom_temporaire(cible)`, a name of this write's
// own, and put in place by `remplacer_par`, so a failure never leaves half a
// file under its real name and two writes of one file never meet. What is put
// in place is private to its owner, as every file the program writes from
// the company's data.
std::filesystem::path nom_temporaire(const std::filesystem::path& cible);
void remplacer_par(const std::filesystem::path& temporaire, const std::filesystem::path& cible);
// Removes a temporary file, if it is one; never fails.
void abandonner_fichier(const std::filesystem::path& chemin);
// Removes what an earlier write of `cible` left under the names
// `nom_temporaire` gives when it stopped before its rename (see
// plateforme::retirer_restes). Never fails.
void retirer_restes(const std::filesystem::path& cible);

// ---------------------------------------------------------------------------
// Sheet conventions

// A stored number for a cell: no value, empty text and zero give 0; text that
// is not a decimal number fails.
double _f(const bd::Valeur& v);
// The company display name: trade name, else legal name, "Mon entreprise"
// without an issuer.
std::string _entreprise(bd::Connexion& conn);
// Company in A1, title in A2, the period above the last column; returns 4.
int _entete(Feuille& ws, const std::string& entreprise, const std::string& titre, const std::string& debut,
            const std::string& fin, int largeur);
void _rangee_titres(Feuille& ws, int r, const std::vector<std::string>& titres);
void _largeurs(Feuille& ws, const std::vector<double>& largeurs);

// ---------------------------------------------------------------------------
// Sheets

using rapport::Totaux;
using rapport::_totaux;

// Configured taxes in their order, then any other code ever frozen on a document.
std::vector<std::string> _codes_taxes(bd::Connexion& conn);

struct ResultatDepenses {
    int nb = 0;
};

// Writes the workbook of the period with the chosen sheets (in the order of
// `TOUS`, unknown keys ignored) and returns its path. The default name is
// "Rapport <company> — <debut> au <fin>.xlsx". `suivi` is told how many of
// the chosen sheets are made; when it answers false the writing stops with
// TravailAnnule and leaves no file behind (an earlier file of that name
// stays as it was).
std::filesystem::path generer(bd::Connexion& conn, const std::string& debut, const std::string& fin,
                              const std::filesystem::path& dossier,
                              const std::vector<std::string>& inclure = {TOUS.begin(), TOUS.end()},
                              const std::optional<std::string>& nom_fichier = std::nullopt,
                              const Suivi& suivi = {});

}  // namespace moteur::rapport_xlsx
