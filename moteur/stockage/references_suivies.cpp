#include "moteur/stockage/references_suivies.h"

#include "moteur/stockage/bd.h"
#include "moteur/stockage/sqlite.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace moteur::references_suivies {

namespace {

// SQLite's names are told apart without regard to ASCII case.
std::string nom_plat(std::string_view nom) {
    std::string r(nom);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

std::string entre_guillemets(const std::string& nom) {
    std::string r = "\"";
    for (const char c : nom) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

// Any column: a key on an expression, or a unique index whose condition
// a write of any column can fulfil.
constexpr char TOUTE_COLONNE[] = "*";

struct Reference {
    std::string parent;
    std::set<std::string> de, vers;  // `vers` empty: the parent's primary key
};

// What of a table bears on references: those it holds, and the columns a
// reference to it may name or a conflict on which may remove one of its
// rows (its primary key, its unique indexes, its row id).
struct Table {
    std::string nom;
    std::vector<Reference> references;
    std::set<std::string> cles{"rowid", "oid", "_rowid_"};
    std::string empreinte;  // all of the above, as the schema says it, to compare
};

struct Schema {
    std::map<std::string, Table> tables;  // by `nom_plat`
    std::set<std::string> vues;
};

void lire_references(bd::Connexion& conn, Table& t) {
    std::map<std::int64_t, Reference> par_numero;
    conn.pour_chaque("PRAGMA foreign_key_list(" + entre_guillemets(t.nom) + ")", {}, [&](const bd::Ligne& l) {
        Reference& r = par_numero[l["id"].entier()];
        r.parent = nom_plat(l["table"].texte());
        r.de.insert(nom_plat(l["from"].texte()));
        if (!l["to"].est_nul()) r.vers.insert(nom_plat(l["to"].texte()));
        for (const bd::Valeur& v : l.valeurs()) t.empreinte += v.texte() + "|";
        t.empreinte += "\n";
    });
    for (auto& [numero, r] : par_numero) t.references.push_back(std::move(r));
}

void lire_cles(bd::Connexion& conn, Table& t) {
    conn.pour_chaque("PRAGMA table_info(" + entre_guillemets(t.nom) + ")", {}, [&](const bd::Ligne& l) {
        if (l["pk"].entier() == 0) return;
        t.cles.insert(nom_plat(l["name"].texte()));
        t.empreinte += "pk " + l["name"].texte() + "\n";
    });
    std::vector<std::pair<std::string, bool>> uniques;
    conn.pour_chaque("PRAGMA index_list(" + entre_guillemets(t.nom) + ")", {}, [&](const bd::Ligne& l) {
        if (l["unique"].entier() != 0) uniques.emplace_back(l["name"].texte(), l["partial"].entier() != 0);
    });
    for (const auto& [index, partiel] : uniques) {
        t.empreinte += "unique " + index + (partiel ? " partiel" : "") + ":";
        if (partiel) t.cles.insert(TOUTE_COLONNE);
        conn.pour_chaque("PRAGMA index_info(" + entre_guillemets(index) + ")", {}, [&](const bd::Ligne& l) {
            const std::string colonne = l["name"].texte();
            t.cles.insert(colonne.empty() ? std::string(TOUTE_COLONNE) : nom_plat(colonne));
            t.empreinte += colonne + ",";
        });
        t.empreinte += "\n";
    }
}

Schema lire_schema(bd::Connexion& conn) {
    Schema s;
    std::vector<std::string> tables;
    conn.pour_chaque("SELECT type, name FROM main.sqlite_master WHERE type IN ('table', 'view')", {},
                     [&](const bd::Ligne& l) {
                         if (l[0].texte() == "view") s.vues.insert(nom_plat(l[1].texte()));
                         else tables.push_back(l[1].texte());
                     });
    for (const std::string& nom : tables) {
        Table t;
        t.nom = nom;
        lire_references(conn, t);
        lire_cles(conn, t);
        s.tables.emplace(nom_plat(nom), std::move(t));
    }
    return s;
}

// Pragmas that only read, or set what bears on no reference.
bool pragma_sans_effet(std::string_view nom) {
    static const std::set<std::string, std::less<>> SANS_EFFET{
        "table_info", "table_xinfo",  "index_list",      "index_info",      "index_xinfo", "foreign_key_list",
        "user_version", "foreign_keys", "foreign_key_check", "quick_check", "integrity_check", "cache_size",
        "temp_store"};
    return SANS_EFFET.count(nom_plat(nom)) != 0;
}

}  // namespace

struct Suivi::Etat {
    Schema avant;
    bool tout = false;
    std::set<std::string> inserees, effacees;
    std::map<std::string, std::set<std::string>> modifiees;  // by table, the columns set

    void noter(int action, const char* a, const char* b, const char* base) {
        const std::string_view dans = base == nullptr ? std::string_view() : std::string_view(base);
        switch (action) {
        case SQLITE_INSERT:
        case SQLITE_DELETE:
        case SQLITE_UPDATE: {
            // A temporary table holds no reference of the base's.
            if (dans == "temp") return;
            if (dans != "main") break;
            const std::string table = nom_plat(a == nullptr ? "" : a);
            // The schema's own rows change with every statement that makes
            // or alters an object: the schema is compared at the end.
            if (table == "sqlite_master" || table == "sqlite_schema") return;
            if (action == SQLITE_INSERT) inserees.insert(table);
            else if (action == SQLITE_DELETE) effacees.insert(table);
            else modifiees[table].insert(nom_plat(b == nullptr ? TOUTE_COLONNE : b));
            return;
        }
        case SQLITE_PRAGMA:
            // The schema written to directly, and any setting not known to
            // leave references alone.
            if (pragma_sans_effet(a == nullptr ? "" : a)) return;
            break;
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_VIEW:
        case SQLITE_CREATE_VIEW:
        case SQLITE_DROP_VTABLE:
        case SQLITE_CREATE_VTABLE:
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
        case SQLITE_REINDEX:
            break;
        default:
            // Reads, functions, transactions, and the objects made or
            // dropped that the schema's comparison tells of.
            return;
        }
        tout = true;
    }
};

namespace {

int noter_action(void* etat, int action, const char* a, const char* b, const char* base, const char*) {
    auto& e = *static_cast<Suivi::Etat*>(etat);
    try {
        e.noter(action, a, b, base);
    } catch (...) {
        // Nothing may leave the library's callback: what is not noted is
        // checked.
        e.tout = true;
    }
    return SQLITE_OK;
}

bool touche(const std::set<std::string>& colonnes, const std::set<std::string>& parmi) {
    if (colonnes.count(TOUTE_COLONNE) || parmi.count(TOUTE_COLONNE)) return true;
    return std::any_of(colonnes.begin(), colonnes.end(), [&](const std::string& c) { return parmi.count(c) != 0; });
}

std::set<std::string> colonnes_de_ses_references(const Table& t) {
    std::set<std::string> r;
    for (const Reference& ref : t.references) r.insert(ref.de.begin(), ref.de.end());
    return r;
}

}  // namespace

Suivi::Suivi(bd::Connexion& conn) : conn_(conn), etat_(std::make_unique<Etat>()) {
    etat_->avant = lire_schema(conn);
    sqlite3_set_authorizer(conn_.brut(), noter_action, etat_.get());
}

Suivi::~Suivi() {
    if (conn_.est_ouverte()) sqlite3_set_authorizer(conn_.brut(), nullptr, nullptr);
}

std::optional<std::vector<std::string>> Suivi::a_verifier() {
    sqlite3_set_authorizer(conn_.brut(), nullptr, nullptr);
    const Etat& e = *etat_;
    if (e.tout) return std::nullopt;
    const Schema apres = lire_schema(conn_);
    if (apres.vues != e.avant.vues) return std::nullopt;
    for (const auto& [nom, t] : e.avant.tables) {
        if (!apres.tables.count(nom)) return std::nullopt;
    }
    // Tables whose own references may point nowhere now, and tables a row
    // of which may have gone from under a reference to it.
    std::set<std::string> enfants, parents;
    for (const auto& [nom, t] : apres.tables) {
        const auto avant = e.avant.tables.find(nom);
        if (avant == e.avant.tables.end() || avant->second.empreinte != t.empreinte) {
            enfants.insert(nom);
            parents.insert(nom);
        }
    }
    for (const std::string& nom : e.inserees) {
        // A conflict resolved by replacing removes the row in the way.
        enfants.insert(nom);
        parents.insert(nom);
    }
    parents.insert(e.effacees.begin(), e.effacees.end());
    for (const auto& [nom, colonnes] : e.modifiees) {
        const auto t = apres.tables.find(nom);
        if (t == apres.tables.end()) return std::nullopt;
        if (touche(colonnes, colonnes_de_ses_references(t->second))) enfants.insert(nom);
        std::set<std::string> cles = t->second.cles;
        for (const auto& [autre, a] : apres.tables) {
            for (const Reference& r : a.references) {
                if (r.parent == nom) cles.insert(r.vers.begin(), r.vers.end());
            }
        }
        if (touche(colonnes, cles)) parents.insert(nom);
    }
    std::vector<std::string> r;
    for (const auto& [nom, t] : apres.tables) {
        const bool parent_touche = std::any_of(t.references.begin(), t.references.end(),
                                               [&](const Reference& ref) { return parents.count(ref.parent) != 0; });
        if (!t.references.empty() && (enfants.count(nom) || parent_touche)) r.push_back(t.nom);
    }
    return r;
}

bool brisees(bd::Connexion& conn, const std::optional<std::vector<std::string>>& tables) {
    if (!tables) return !conn.executer("PRAGMA foreign_key_check").vide();
    return std::any_of(tables->begin(), tables->end(), [&](const std::string& t) {
        return !conn.executer("PRAGMA foreign_key_check(" + entre_guillemets(t) + ")").vide();
    });
}

}  // namespace moteur::references_suivies
