/*
 * Reduces each schema definition to a canonical text, then sets an expected list of objects
 * against the one found and words the differences in French. `objets` and `lire` both pass
 * definitions through `normaliser`, so lists from either source can be compared. `comparer` sorts
 * the differences into an `Ecarts`, from which `constats` makes the lines to show and
 * `consequence` one closing sentence. The functions share no state: each works only on its
 * arguments.
 */
#include "moteur/stockage/schema.h"

#include "moteur/commun/pluriel.h"
#include "moteur/commun/texte.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace moteur::schema {

namespace {

// SQLite's white space.
bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The end of the quoted text that starts at `debut` (a quote, a backquote
// or a bracket): just past its closing mark, a doubled quote kept inside.
std::size_t fin_citation(std::string_view sql, std::size_t debut) {
    // Brackets have no doubled form: `[a]]` ends at its first `]`, while `'l''eau'` is read
    // through to its last quote. Text left unclosed runs to the end of the definition.
    const char ouvrant = sql[debut];
    const char fermant = ouvrant == '[' ? ']' : ouvrant;
    std::size_t i = debut + 1;
    while (i < sql.size()) {
        if (sql[i] != fermant) {
            ++i;
        } else if (fermant != ']' && i + 1 < sql.size() && sql[i + 1] == fermant) {
            i += 2;
        } else {
            return i + 1;
        }
    }
    return sql.size();
}

// The end of the comment that starts at `debut`, or `debut` when none does.
std::size_t fin_commentaire(std::string_view sql, std::size_t debut) {
    if (sql.substr(debut, 2) == "--") {
        const std::size_t fin = sql.find('\n', debut);
        return fin == std::string_view::npos ? sql.size() : fin + 1;
    }
    if (sql.substr(debut, 2) == "/*") {
        const std::size_t fin = sql.find("*/", debut + 2);
        return fin == std::string_view::npos ? sql.size() : fin + 2;
    }
    // A comment is at least two characters long, so getting `debut` back can only mean there is
    // none.
    return debut;
}

using Cle = std::pair<std::string, std::string>;  // type, name

// The table is left out of the key: an index of the same name now on another table comes out as
// modified, not as one foreign and one missing.
Cle cle_de(const Objet& o) { return {o.type, o.nom}; }

// The type must match too: a view or a trigger bearing one of these names is still compared.
bool statistiques(const std::string& type, const std::string& nom) {
    return type == "table" && (nom == "sqlite_stat1" || nom == "sqlite_stat2" || nom == "sqlite_stat3" ||
                               nom == "sqlite_stat4");
}

std::string designation(const Objet& o) {
    const std::string nom = "« " + nom_montrable(o.nom) + " »";
    const std::string table = " (table « " + nom_montrable(o.table) + " »)";
    if (o.type == "table") return "la table " + nom;
    if (o.type == "index") return "l'index " + nom + table;
    if (o.type == "trigger") return "le déclencheur " + nom + table;
    if (o.type == "view") return "la vue " + nom;
    return "l'élément " + nom + " (de genre « " + nom_montrable(o.type) + " »)";
}

bool index_automatique(const Objet& o) { return o.type == "index" && o.nom.rfind("sqlite_autoindex_", 0) == 0; }

}  // namespace

std::string nom_montrable(const std::string& nom) { return texte::citation(nom, 60); }

// White space and comments only set a pending space, written before the next kept character:
// `CREATE  TABLE t -- x` followed by a new line and `(a)` gives `CREATE TABLE t (a)`. A pending
// space is dropped at the start, where `r` is empty, and at the end, where nothing follows.
std::string normaliser(std::string_view sql) {
    std::string r;
    r.reserve(sql.size());
    bool espace = false;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (blanc(c)) {
            espace = true;
            ++i;
            continue;
        }
        if (const std::size_t fin = fin_commentaire(sql, i); fin != i) {
            espace = true;
            i = fin;
            continue;
        }
        if (espace && !r.empty()) r += ' ';
        espace = false;
        // Quoted text is copied whole in one step, so `--` or a double space inside a literal is
        // never taken for a comment or a gap; shortening it would hide a real change.
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const std::size_t fin = fin_citation(sql, i);
            r.append(sql.substr(i, fin - i));
            i = fin;
            continue;
        }
        r += c;
        ++i;
    }
    return r;
}

std::vector<Objet> objets(const std::vector<catalogue_brut::Fiche>& fiches) {
    std::vector<Objet> r;
    for (const catalogue_brut::Fiche& f : fiches) r.push_back({f.type, f.nom, f.table, normaliser(f.sql)});
    return r;
}

std::vector<Objet> lire(bd::Connexion& c) {
    std::vector<Objet> objets;
    c.pour_chaque("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", {},
                  [&](const bd::Ligne& l) {
                      Objet o{l[0].texte(), l[1].texte(), l[2].texte(), normaliser(l[3].texte())};
                      if (!statistiques(o.type, o.nom)) objets.push_back(std::move(o));
                  });
    return objets;
}

Ecarts comparer(const std::vector<Objet>& attendus, const std::vector<Objet>& trouves) {
    // Holds pointers into `attendus`, valid for this call only. If a key comes twice, `emplace`
    // keeps the first.
    std::map<Cle, const Objet*> attendus_par_cle;
    for (const Objet& o : attendus) attendus_par_cle.emplace(cle_de(o), &o);
    Ecarts e;
    std::set<Cle> vus;
    for (const Objet& o : trouves) {
        const Cle k = cle_de(o);
        vus.insert(k);
        const auto a = attendus_par_cle.find(k);
        if (a == attendus_par_cle.end()) e.etrangers.push_back(o);
        else if (!(*a->second == o)) e.modifies.push_back(o);
    }
    for (const Objet& o : attendus) {
        if (!vus.count(cle_de(o))) e.manquants.push_back(o);
    }
    return e;
}

std::vector<std::string> constats(const Ecarts& ecarts, std::size_t maximum) {
    // Gathered from all three lists before any line is written, since an index and its table may
    // stand in different ones.
    std::set<std::string> tables_dites;
    for (const auto* liste : {&ecarts.etrangers, &ecarts.modifies, &ecarts.manquants}) {
        for (const Objet& o : *liste) {
            if (o.type == "table") tables_dites.insert(o.nom);
        }
    }
    std::vector<std::string> lignes;
    std::size_t autres = 0;
    const auto dire = [&](const std::vector<Objet>& liste, const std::string& fin) {
        for (const Objet& o : liste) {
            // An automatic index comes with its table's definition.
            if (index_automatique(o) && tables_dites.count(o.table)) continue;
            if (lignes.size() < maximum) lignes.push_back(designation(o) + fin);
            else ++autres;
        }
    };
    dire(ecarts.etrangers, " n'est pas de Zelo");
    dire(ecarts.modifies, " n'a plus la définition que Zelo lui donne");
    dire(ecarts.manquants, " manque");
    if (autres > 0) lignes.push_back("et " + pluriel::nombre_de(static_cast<long long>(autres), "autre écart", "autres écarts"));
    return lignes;
}

// One foreign or modified object is enough for the second sentence, even when others are missing.
// Empty differences would get the first, so `vide()` is for the caller to test.
std::string consequence(const Ecarts& ecarts) {
    if (ecarts.etrangers.empty() && ecarts.modifies.empty()) {
        return "Sans ce qui manque, Zelo ne protège plus vos données comme il le doit.";
    }
    return "Ce que Zelo n'a pas écrit s'exécuterait à son insu et pourrait changer ou effacer vos données.";
}

}  // namespace moteur::schema
