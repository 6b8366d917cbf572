#pragma once
// The company's own row, as every layer above the connection names it.

#include "moteur/stockage/bd.h"

#include <string>

namespace moteur::entreprise {

// The name the company goes by, on one line (its white space run together):
// its trade name, else its legal name; empty before the first-run
// configuration.
std::string nom(bd::Connexion& conn);

}  // namespace moteur::entreprise
