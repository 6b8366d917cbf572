/*
 * Builds regular expressions from the file name constants and sorts a bare name by the first one
 * that matches it. The table is filled on first use, and its compiled twin is made from it, so
 * both keep one order. The functions for lock and conversion leftovers draw on the same guard
 * pattern and suffix list as the table, so a change to either reaches both.
 */
#include "moteur/stockage/fichiers_des_donnees.h"

#include <algorithm>
#include <regex>

namespace moteur::fichiers_des_donnees {

namespace {

// Escapes the characters a regular expression treats as special: "donnees.db" becomes
// "donnees\.db", whose dot matches only a dot.
std::string litteral(const std::string& nom) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\-])");
    return std::regex_replace(nom, special, R"(\$&)");
}

// The names a whole write replaces (written under a temporary name first).
std::string remplaces_entiers() {
    std::string r;
    for (const std::string& n : {std::string(BASE), std::string(VERROU), std::string(COFFRE),
                                std::string(JOURNAL_COFFRE), std::string(RAPPEL), std::string(OBSERVATIONS),
                                BASE + std::string(MARQUE_RESTAURATION)}) {
        r += (r.empty() ? "" : "|") + litteral(n);
    }
    // Without the parentheses, a suffix added by the caller would apply to the last alternative
    // alone.
    return "(" + r + ")";
}

// Matches ".poste_actif.lock.prise-0123456789abcdef", with or without a final "-2". The table
// copies this string once, so it must be initialised before the first call to noms().
const std::string GARDE = litteral(std::string(".") + VERROU + ".prise-") + "[0-9a-f]{16}(-[0-9]+)?";
const char* const CONVERSIONS[] = {".olc", ".olc-journal", ".clair_tmp", ".clair", ".clair-journal"};

std::string conversions() {
    std::string r;
    for (const char* c : CONVERSIONS) r += (r.empty() ? "" : "|") + litteral(c);
    return litteral(BASE) + "(" + r + ")";
}

struct Compile {
    Nom nom;
    std::regex forme;
};

// Compiled once and kept, so that sorting many names does not rebuild each regex.
const std::vector<Compile>& compiles() {
    static const std::vector<Compile> c = [] {
        std::vector<Compile> r;
        for (const Nom& n : noms()) r.push_back({n, std::regex(n.forme)});
        return r;
    }();
    return c;
}

}  // namespace

const std::vector<Nom>& noms() {
    static const std::vector<Nom> n{
        {"la base de la compagnie", litteral(BASE), Sorte::donnees},
        {"le journal des écritures de la base", litteral(BASE) + "-(journal|wal|shm)", Sorte::donnees},
        {"le coffre", litteral(COFFRE), Sorte::donnees},
        {"le journal des accès au coffre", litteral(JOURNAL_COFFRE), Sorte::donnees},
        {"les réglages du programme de rappels", litteral(RAPPEL), Sorte::donnees},
        {"un fichier mis de côté par une restauration", remplaces_entiers() + litteral(".avant_restauration") +
                                                            "(-[0-9]+)?",
         Sorte::donnees},
        {"le verrou d'ouverture", litteral(VERROU), Sorte::note},
        {"le fichier de vie des fenêtres qui ont la compagnie", litteral(VIE), Sorte::note},
        {"le journal des erreurs", litteral(JOURNAL_ERREURS), Sorte::note},
        {"ce que cet ordinateur a vu des verrous des autres", litteral(OBSERVATIONS), Sorte::note},
        {"la marque d'une restauration commencée", litteral(BASE) + litteral(MARQUE_RESTAURATION), Sorte::note},
        {"un fichier écrit d'un coup, sous son nom temporaire", "\\." + remplaces_entiers() + "\\.[0-9A-Za-z]{6}",
         Sorte::reste},
        {"la garde d'une prise du verrou", GARDE, Sorte::reste},
        {"une conversion de la base pour le coffre", conversions(), Sorte::reste},
        {"un fichier qu'une restauration met en place", remplaces_entiers() + litteral(".restauration") + "(-journal)?",
         Sorte::reste},
        {"les copies internes", litteral(SAUVEGARDES_INTERNES), Sorte::dossier},
        {"les brouillons du programme", litteral(BROUILLONS), Sorte::dossier},
        {"les compagnies de démonstration", litteral(DEMOS), Sorte::dossier},
    };
    return n;
}

// The whole name must match: "donnees.db-wal" is donnees, while "donnees.db.bak" gives none. A
// name with a folder in front matches nothing.
std::optional<Sorte> sorte_de(const std::string& nom) {
    for (const Compile& c : compiles()) {
        if (std::regex_match(nom, c.forme)) return c.nom.sorte;
    }
    return std::nullopt;
}

bool reste_du_verrou(const std::string& nom) {
    static const std::regex garde(GARDE);
    // Narrower than the table's entry for temporaries, which also accepts those of the base or the
    // vault.
    static const std::regex temporaire("\\." + litteral(VERROU) + "\\.[0-9A-Za-z]{6}");
    return std::regex_match(nom, garde) || std::regex_match(nom, temporaire);
}

// Joins plain names, not patterns, so nothing is escaped; whether such files exist is left to the
// caller.
std::vector<std::string> restes_de_conversion(const std::string& base) {
    std::vector<std::string> r;
    for (const char* c : CONVERSIONS) r.push_back(base + c);
    return r;
}

}  // namespace moteur::fichiers_des_donnees
