#pragma once
// The computer's profile behind the light mode, and the user's choice of it.
// The program measures and proposes; the user decides.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::machine {

inline constexpr double RAM_MODESTE_GO = 4.0;
inline constexpr int COEURS_MODESTES = 2;
inline constexpr int HAUTEUR_PETITE = 800;

inline constexpr char CLE_MODE_ALLEGE[] = "mode_allege";

struct Profil {
    std::optional<double> ram_go;       // total memory in GiB, one decimal
    int coeurs = 0;                     // logical processors, 0 when unknown
    std::string systeme;                // "<name> <release>"
    std::optional<int> ecran_hauteur;   // as the caller gave it
    bool modeste = false;
    std::vector<std::string> raisons;   // memory, processor, screen
};

// Total physical memory in GiB rounded to one decimal (ties to even);
// absent when it cannot be known.
std::optional<double> memoire_totale_go();
// The same rounding from a byte count.
double _go_depuis_octets(std::uint64_t octets);

// Measures this computer.
Profil profil(std::optional<int> ecran_hauteur = std::nullopt);
// The profile of given measures.
Profil _profil_depuis(std::optional<double> ram_go, int coeurs, std::string systeme,
                      std::optional<int> ecran_hauteur);

// The offer's text, naming what was measured.
std::string message_proposition(const Profil& p);

// Stores the choice and commits.
void appliquer(bd::Connexion& conn, bool alleger);
// The light mode is on; anything unreadable counts as off.
bool allege(bd::Connexion& conn);
// Rows the large lists load at a time.
int limite_liste(bd::Connexion& conn);

}  // namespace moteur::machine
