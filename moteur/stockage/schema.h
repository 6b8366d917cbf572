#pragma once
// The objects a base's schema holds (tables, indexes, triggers, views), read
// from its catalogue without running any of them, and how two schemas
// differ: a base written by another hand than the program's scripts carries
// objects that would run on the program's own writes.

#include "moteur/stockage/bd.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::schema {

// One entry of the catalogue.
struct Objet {
    std::string type;   // "table", "index", "trigger", "view"
    std::string nom;
    std::string table;  // the table it belongs to (its own name for a table)
    std::string sql;    // its definition as compared (normaliser); empty for an automatic index

    bool operator==(const Objet&) const = default;
};

// Rows of a catalogue read from a file's pages, as compared.
std::vector<Objet> objets(const std::vector<catalogue_brut::Fiche>& fiches);

// The catalogue of the open base, by type and name. Only the catalogue's own
// rows are read: no trigger fires, no view runs, no expression is evaluated.
// SQLite's statistics tables are left out: they hold figures, nothing runs.
std::vector<Objet> lire(bd::Connexion& c);

// A name read from a file of unknown origin as a sentence quotes it
// (`texte::citation`).
std::string nom_montrable(const std::string& nom);

// A definition as compared: comments dropped, each run of white space outside
// quotes made one space, the ends trimmed. The same statement written with
// other line ends or other comments compares equal; any other change does not.
std::string normaliser(std::string_view sql);

struct Ecarts {
    std::vector<Objet> etrangers;  // in the base, made by no script
    std::vector<Objet> modifies;   // made by the scripts, defined otherwise in the base (as found)
    std::vector<Objet> manquants;  // made by the scripts, absent from the base
    bool vide() const { return etrangers.empty() && modifies.empty() && manquants.empty(); }
};

Ecarts comparer(const std::vector<Objet>& attendus, const std::vector<Objet>& trouves);

// Each difference as a line in French ("le déclencheur « x » (table
// « paiement ») n'est pas de Zelo"), at most `maximum` of them, then one line
// counting the others. An automatic index is not named when its table is.
std::vector<std::string> constats(const Ecarts& ecarts, std::size_t maximum = 8);

// What such differences would do, in one sentence: what the program did not
// write would run unseen on its own writes; what it wrote and is gone no
// longer guards the data.
std::string consequence(const Ecarts& ecarts);

}  // namespace moteur::schema
