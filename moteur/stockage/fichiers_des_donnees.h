#pragma once
// Every name the program may give a file or folder of its own in the data
// folder, beside the company's base: one list, which the uninstaller takes
// its files from, the sweeps of what a write cut short left take their
// leftovers from, and which a test holds every name the program writes to.

#include <optional>
#include <string>
#include <vector>

namespace moteur::fichiers_des_donnees {

inline constexpr char BASE[] = "donnees.db";
inline constexpr char VERROU[] = "poste_actif.lock";
inline constexpr char VIE[] = ".poste_actif.lock.vie";
inline constexpr char COFFRE[] = "coffre.json";
inline constexpr char JOURNAL_COFFRE[] = "journal_acces.log";
inline constexpr char RAPPEL[] = "rappel.json";
inline constexpr char JOURNAL_ERREURS[] = "erreurs.log";
inline constexpr char OBSERVATIONS[] = "verrous_observes.json";
inline constexpr char SAUVEGARDES_INTERNES[] = "sauvegardes_internes";
inline constexpr char BROUILLONS[] = "brouillons";
inline constexpr char DEMOS[] = "demo";
// The suffix of the mark a restore leaves beside the base it replaces.
inline constexpr char MARQUE_RESTAURATION[] = ".restauration_en_cours";

enum class Sorte {
    donnees,  // the company's own: its base and journals, its vault, the reminder's settings, a file set aside
    note,     // the program's notes about the data: the lock, the life file, the error log, a restore's mark
    reste,    // what a write cut short leaves (a temporary, a lock's guard, a conversion): removed once no write holds it
    dossier,  // a folder of the program's own
};

struct Nom {
    std::string quoi;   // what it is, in a few words
    std::string forme;  // the name, as a regular expression
    Sorte sorte;
};

// Every name, in the order a person reads them.
const std::vector<Nom>& noms();

// What the name is, when it is one of the program's own.
std::optional<Sorte> sorte_de(const std::string& nom);

// What a take of the opening lock that was cut short leaves: a guard, or the
// lock's own temporary.
bool reste_du_verrou(const std::string& nom);
// What a conversion of the base (into its vault or out of it) cut short
// leaves beside the base named `base`.
std::vector<std::string> restes_de_conversion(const std::string& base);

}  // namespace moteur::fichiers_des_donnees
