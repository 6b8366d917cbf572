#pragma once
// Counts in words: "1 dépense", "2 fichiers", never "fichier(s)". One rule
// for the whole program, French style: 0 and 1 take the singular.

#include <string>
#include <string_view>

namespace moteur::pluriel {

// Whether `nombre` takes the plural (2 and more, in either sign).
bool est_pluriel(long long nombre);

// The number and the noun that agrees with it: "2 lignes".
std::string nombre_de(long long nombre, std::string_view singulier, std::string_view pluriel);

}  // namespace moteur::pluriel
