#pragma once
// A base's catalogue (the rows of sqlite_master) read from its file's own
// pages, plain or encrypted with the vault's cipher, without SQLite: SQLite
// itself runs a view or a virtual table named sqlite_stat1 as soon as it
// loads a schema, before any statement of ours, so what a file of unknown
// origin holds is known before SQLite reads it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moteur::catalogue_brut {

// One row of the catalogue, as stored.
struct Fiche {
    std::string type;   // "table", "index", "trigger", "view"
    std::string nom;
    std::string table;  // tbl_name
    std::string sql;    // empty for an automatic index

    bool operator==(const Fiche&) const = default;
};

// The catalogue of the file at `chemin`: plain when it begins as an SQLite
// file, else encrypted under `cle` (64 hex digits, the vault's master key).
// Nothing when there is nothing to read: no file, an empty one, or one
// that is neither (SQLite then refuses it on its own), or encrypted without
// a key or under another key (SQLite refuses that key itself). Pages that
// do not hold together raise ErreurBD with SQLite's code for a malformed
// file. Reads the file only, never writes.
struct Lecture {
    int version = 0;  // the header's user_version
    std::vector<Fiche> fiches;
};
std::optional<Lecture> lire(const std::filesystem::path& chemin, const std::optional<std::string>& cle);

// The rows SQLite would run while it loads the schema: one named like its
// statistics tables (sqlite_stat1 … sqlite_stat4, letter case ignored)
// that is not an ordinary table.
std::vector<Fiche> executees_au_chargement(const std::vector<Fiche>& fiches);

}  // namespace moteur::catalogue_brut
