#pragma once
// User-maintained pick-lists: delivery modes, payment methods, payment
// conditions, suppliers and supplier categories. An entry is never deleted:
// it is archived and can be reactivated; a name that looks like an existing
// one (same letters and digits once accents, case, spaces and punctuation are
// set aside) is that entry. Nothing here commits.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moteur::listes {

// How one list lives in the database. Every operation is driven by this
// description alone; table and column names reach SQL only from here.
struct Liste {
    std::string table;
    std::string colonne_nom;
    std::optional<std::string> ordre;    // menu order column, or none
    std::optional<std::string> systeme;  // built-in entries' mark, or none
    std::string etiquette;               // plural label for prompts
    // The active flag (0 inactive, 1 active): the menus leave out an
    // inactive entry as they leave out an archived one. None when the list
    // has no such flag.
    std::optional<std::string> actif;
    // Whether archiving and reactivating keep that flag in step with the
    // archive mark; the supplier card manages the suppliers' own.
    bool actif_suit_archive = true;
};

// The five lists, in their order, by key.
const std::vector<std::pair<std::string, Liste>>& LISTES();
// The list of a key; an unknown key is a programming error (std::out_of_range).
const Liste& liste(std::string_view cle);

// The look-alike key: NFKD, combining marks removed, lower case, then only
// letters and numeric characters.
std::string _normaliser(const std::optional<std::string>& texte);
// (table, name column) of a list.
std::pair<std::string, std::string> _colnom(std::string_view cle);

// Living entries in menu order (an inactive one is left out); archived
// entries by name.
std::vector<std::string> actives(bd::Connexion& conn, std::string_view cle);
std::vector<std::string> archivees(bd::Connexion& conn, std::string_view cle);
// The same living entries by name alone, in French order: the cards' menus.
std::vector<std::string> actives_par_nom(bd::Connexion& conn, std::string_view cle);

struct Semblable {
    std::string nom;  // as stored
    bool archivee = false;
    bool operator==(const Semblable&) const = default;
};

// The stored entry that looks like `nom`; an archived one wins over a living one.
std::optional<Semblable> chercher_semblable(bd::Connexion& conn, std::string_view cle,
                                            const std::optional<std::string>& nom);

// Adds an entry, or reuses / reactivates its look-alike. Returns the name
// under which the entry is living afterwards. Refuses a blank name ("nom vide").
std::string ajouter(bd::Connexion& conn, std::string_view cle, const std::optional<std::string>& nom);

// Archives every living row of that exact name; built-in entries are refused.
void archiver(bd::Connexion& conn, std::string_view cle, const std::string& nom);
// Makes every row of that exact name living again.
void reactiver(bd::Connexion& conn, std::string_view cle, const std::string& nom);

// A payment condition as the menus offer it: its name and its delay in days
// (none when unknown).
struct Condition {
    std::string nom;
    std::optional<std::int64_t> jours;
    bool operator==(const Condition&) const = default;
};
// The offered conditions, in menu order (order, then name).
std::vector<Condition> conditions_paiement(bd::Connexion& conn);
// The delay of the condition of that exact name; none when unknown.
std::optional<std::int64_t> jours_condition(bd::Connexion& conn, const std::string& nom);
// Adds a condition at the end of the menus with its delay; returns the
// trimmed name. A blank name is refused ("nom vide"), an existing one with
// "Cette condition existe déjà.".
std::string ajouter_condition(bd::Connexion& conn, const std::optional<std::string>& nom, std::int64_t jours);

// The delivery mode a new invoice starts with: the chosen one while it is
// living, else the first living mode, else the empty text.
std::string defaut_livraison(bd::Connexion& conn);
void choisir_defaut_livraison(bd::Connexion& conn, const std::string& nom);

}  // namespace moteur::listes
