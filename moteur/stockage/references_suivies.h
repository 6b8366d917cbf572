#pragma once
// Which tables' references a piece of work may have broken, while
// references are not enforced (an upgrade's script): read from what SQLite
// prepares for it and from the schema before and after, so that only those
// tables are checked rather than every reference of a large company.
//
// What is known cannot break a reference is left out: a row written in a
// table whose references and keys it does not touch, a column added that
// references nothing, a trigger or an index other than a unique one made or
// dropped. Any other change of the schema (a table or a view dropped or
// renamed, the schema written to directly, a database attached) asks for
// every reference to be checked.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace moteur::bd {
class Connexion;
}

namespace moteur::references_suivies {

// Follows what the connection's statements may write, from its making to
// `a_verifier`; the connection must not be a consultation's (it has its own
// rule on what SQLite prepares). Reads the schema first: made before the
// work begins.
class Suivi {
public:
    explicit Suivi(bd::Connexion& conn);
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;
    ~Suivi();

    // Stops following, and reads the schema again: the tables whose
    // references are to be checked (none when nothing can be broken), or
    // none at all to say every one.
    std::optional<std::vector<std::string>> a_verifier();

    struct Etat;

private:
    bd::Connexion& conn_;
    std::unique_ptr<Etat> etat_;
};

// True when a reference of these tables (of every table: none) points to
// no row.
bool brisees(bd::Connexion& conn, const std::optional<std::vector<std::string>>& tables);

}  // namespace moteur::references_suivies
