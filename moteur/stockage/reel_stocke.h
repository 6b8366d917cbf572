#pragma once
// An amount SQLite stored as a REAL (a DECIMAL column keeps "12.34" so) is
// read as the text SQLite gives of it, 15 significant digits. That text is
// known without SQLite formatting it wherever the shortest decimal that
// reads back as the same double has no more digits: the double then lies far
// nearer that decimal than any half-way point between two of 15 digits, so
// rounding to 15 digits gives it back.

#include "moteur/commun/decimal.h"

#include <optional>

namespace moteur::reel_stocke {

// The decimal SQLite's text of `reel` reads as; none where only that text
// tells (more digits, an exponent, zero and its sign).
std::optional<Decimal> decimal_de(double reel);

}  // namespace moteur::reel_stocke
