#pragma once
// A tax rate as the forms show it: like every figure of the program, with a
// decimal point and without trailing zeros (5, 9.975).

#include "moteur/commun/decimal.h"

#include <QString>

#include <optional>
#include <string>

namespace app {

// "9.975" for 9.9750, "5" for 5.000, "50" for 5E+1: never an exponent.
QString texte_taux(const moteur::Decimal& taux);
// The suggested Quebec rate of a tax code in that form; empty for a code
// without a suggestion.
QString taux_suggere(const std::optional<std::string>& code);

}  // namespace app
