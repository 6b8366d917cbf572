#pragma once
// An amount as the lists and forms show it. A DECIMAL column stores "12.50"
// as 12.5; the cents come back, and a finer price keeps all its digits.

#include "moteur/commun/decimal.h"

#include <QString>

namespace app {

// "12.50" for 12.5, "50.00" for 50, "0.125" for 0.125.
QString montant_texte(const moteur::Decimal& montant);

}  // namespace app
