#pragma once
// Clients and articles in and out of the database through files: reading a
// spreadsheet or delimited text table, guessing which column feeds which
// field, importing (adding only, never merging), and CSV export of clients,
// articles and issued documents.

#include "moteur/commun/avancement.h"
#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moteur::echange {

// Ordered (field key, heading) pairs.
using Champs = std::vector<std::pair<std::string, std::string>>;

// The importable and exportable fields; their headings are what the user
// sees. A client's province is written by its name ("Québec", "Hors du
// Canada"), which the import reads back.
extern const Champs CHAMPS_CLIENT;
extern const Champs CHAMPS_ARTICLE;
// What a client file may hold besides: the client's fields with the parts of
// an address kept in columns of their own (city, postal code, country),
// which an import joins to the address, with the province when the file
// splits its addresses so (a city or postal code column).
extern const Champs CHAMPS_CLIENT_IMPORT;

// Header texts that designate each field (compared once flattened); the
// field key itself is always accepted too.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> SYNONYMES;

// A table read from a file, every cell as text, untrimmed, with the row
// number a spreadsheet shows for its headings and each of its rows (blank
// rows of a text file are dropped, and keep their numbers).
struct Tableau {
    std::vector<std::string> entetes;
    std::vector<std::vector<std::string>> lignes;
    std::size_t ligne_entetes = 1;
    std::vector<std::size_t> numeros;
};

// Reads a .xlsx/.xlsm workbook's active sheet or a delimited text file (any
// other extension). A file that cannot be read fails with the reader's error;
// a text file that mixes UTF-8 with another encoding, or that neither UTF-8
// nor Windows-1252 reads, is refused in a sentence naming its line. `suivi`
// hears how far the reading has gone and may stop it (TravailAnnule).
Tableau lire_tableau(const std::filesystem::path& chemin, const Suivi& suivi = {});

// Field key → zero-based column index, in field-list order.
using Mappage = std::vector<std::pair<std::string, std::size_t>>;

// How far down a file its headings are looked for.
inline constexpr std::size_t LIGNES_AVANT_ENTETES = 10;

// The table with its heading row found: the first row, unless a row among
// the first LIGNES_AVANT_ENTETES (below a title, say) recognises more of the
// fields' columns and all that an import needs; the rows above it go. A
// file with no such row keeps its first row, which the import then refuses.
Tableau situer_entetes(Tableau tableau, const Champs& champs);

// For each field, the leftmost header whose flattened form is the field key
// or one of its synonyms.
Mappage deviner_colonnes(const std::vector<std::string>& entetes, const Champs& champs);

// The sentence that refuses an import whose recognised columns lack what it
// needs: a client file with no name column (neither last name nor company),
// a catalogue with no code column. None when they are there. The import
// refuses with it before the first row; the interface says it before asking.
std::optional<std::string> colonne_requise_manquante(const Mappage& mappage, const Champs& champs);

// Header flattening: trimmed, lower case, accents removed, white space runs
// made one space; punctuation stays.
std::string _plat(const std::optional<std::string>& v);

// An amount typed in a cell ("12,50 $", " 1 234,56 ", any Unicode space
// between digit groups, the narrow no-break space a spreadsheet set up in
// French writes included): its exact decimal, or none when it is empty or
// not a finite plain number.
std::optional<Decimal> _decimal(const std::optional<std::string>& v);

// A row skipped: its number as a spreadsheet shows it, and the client's name
// (`clients::nom_affiche`).
struct LigneSautee {
    std::size_t ligne = 0;
    std::string nom;
    bool operator==(const LigneSautee&) const = default;
};

struct RapportClients {
    std::int64_t importes = 0;
    std::vector<LigneSautee> doublons;  // each row skipped as the same person as a client (`memes_clients`)
    std::int64_t lignes_vides = 0;
    // One sentence per row refused for a text too long or unprintable, naming its row.
    std::vector<std::string> refusees;
    // Name of each client imported without a province: its row named none,
    // and its card is to choose it.
    std::vector<std::string> sans_province;
};

struct RapportArticles {
    std::int64_t importes = 0;
    std::vector<std::string> existants;  // upper-cased code of each row whose code exists
    std::vector<std::string> refusees;   // one sentence per row refused for a price, a nature or a text
    std::int64_t lignes_vides = 0;
};

// The address an imported row gives the client: its address, then its city,
// province and postal code ("G1R1N4" written "G1R 1N4") on the same line, as
// the documents print it, then its country: "12 rue Saint-Jean, Québec QC
// G1R 1N4"; "1 Main Street, Boston MA 02108, USA".
std::string adresse_importee(const std::string& adresse, const std::string& ville, const std::string& province,
                             const std::string& code_postal, const std::string& pays = {});

// Where the client of each row with a name will be, as the import reads it
// before anything is written: its province cell when that names a place
// (`lieux::de_province_ecrite`), else its address as the import joins it
// (`lieux::de_adresse`: another country or an American state is "HC"),
// else none: nothing tells, and the company's province is not assumed. An
// empty map is guessed as the import guesses it.
struct ProvinceLue {
    std::string nom;  // the client's name (`clients::nom_affiche`)
    std::optional<std::string> province;
};
std::vector<ProvinceLue> provinces_lues(const std::vector<std::string>& entetes,
                                        const std::vector<std::vector<std::string>>& lignes,
                                        const Mappage& mappage = {});

// Inserts the rows as new clients; an empty map is guessed from the headers
// with CHAMPS_CLIENT_IMPORT. Each is named as its card names it
// (`clients::nom_affiche`); with `sauter_doublons`, a row that is the same
// person as a client or an earlier row (`memes_clients::Index`) is skipped.
// Each client is where `provinces_lues` reads it;
// one whose row tells nothing gets `province_sans_indice` when the user
// chose one for them all, else no province (listed in `sans_province`).
// Runs as one step: a failure part way, or a stop asked by `suivi` (which
// hears of the rows done), leaves nothing pending. Rows are numbered as
// the table's (`Tableau::numeros`), or from 2 below one heading row.
RapportClients importer_clients(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                const std::vector<std::vector<std::string>>& lignes, const Mappage& mappage = {},
                                bool sauter_doublons = true, const Suivi& suivi = {},
                                const std::optional<std::string>& province_sans_indice = std::nullopt);
RapportClients importer_clients(bd::Connexion& conn, const Tableau& tableau, const Mappage& mappage = {},
                                bool sauter_doublons = true, const Suivi& suivi = {},
                                const std::optional<std::string>& province_sans_indice = std::nullopt);

// Inserts the rows as new articles; an empty map is guessed from the headers.
// A nature the row's cell does not name (`natures::de_cellule`), or a kind
// (« Type ») other than a service, a good or a text, refuses the row; with
// no kind written, a row with a stock quantity is a good, else a service.
// Runs as one step: a failure part way, or a stop asked by `suivi`, leaves
// nothing pending.
RapportArticles importer_articles(bd::Connexion& conn, const std::vector<std::string>& entetes,
                                  const std::vector<std::vector<std::string>>& lignes, const Mappage& mappage = {},
                                  const Suivi& suivi = {});
RapportArticles importer_articles(bd::Connexion& conn, const Tableau& tableau, const Mappage& mappage = {},
                                  const Suivi& suivi = {});

// Writes `clients`, `articles` or `factures` as CSV (UTF-8 with BOM, ';',
// CR LF) and returns the path; what the client and article exports write,
// the imports read back the same into another company. Any other kind is
// refused before anything is read or written. The file is replaced whole or
// not at all.
std::filesystem::path exporter(bd::Connexion& conn, std::string_view quoi, const std::filesystem::path& chemin);

}  // namespace moteur::echange
