#pragma once
// First start: the Quebec decimal parser shared by every typed amount.

#include "decimal.h"

#include <optional>
#include <string>

namespace moteur::premier_demarrage {

// Reads an amount, quantity or rate typed the Quebec way: decimal comma or
// point, thousands grouped with ordinary spaces. Refuses anything else with
// "Nombre invalide : « … »" quoting the text as typed.
Decimal decimal_qc(const std::optional<std::string>& texte);

}  // namespace moteur::premier_demarrage
