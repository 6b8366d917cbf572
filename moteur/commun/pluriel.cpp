/*
 * Chooses between two nouns the caller supplies; -1, 0 and 1 take the singular, -2 the plural.
 */
#include "moteur/commun/pluriel.h"

namespace moteur::pluriel {

bool est_pluriel(long long nombre) { return nombre >= 2 || nombre <= -2; }

std::string nombre_de(long long nombre, std::string_view singulier, std::string_view pluriel) {
    return std::to_string(nombre) + ' ' + std::string(est_pluriel(nombre) ? pluriel : singulier);
}

}  // namespace moteur::pluriel
