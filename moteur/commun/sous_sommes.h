#pragma once
// Which amounts of a list a total is made of, exactly: given the amounts and
// the bounds the total lies between, whether each amount is added in every
// choice of amounts whose sum lies there, in none of them, or in some only.
// It tells what each line of a document bore from the tax bases it froze.

#include "moteur/commun/decimal.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace moteur::sous_sommes {

enum class Part {
    toujours,        // added in every fitting choice
    jamais,          // added in none
    selon_le_choix,  // added in some only: the total cannot tell
};

struct Decomposition {
    enum class Issue {
        decidee,      // some choice fits; `parts` says how each amount stands
        impossible,   // no choice of the amounts gives a sum within the bounds
        trop_grande,  // too many amounts of too large a sum to decide
    };
    Issue issue = Issue::impossible;
    std::vector<Part> parts;  // one per amount, in their order, when decided
};

// The sums it decides exactly go up to this many steps of the amounts'
// finest decimal (cents: 167 772.16 $), after taking out what the amounts
// share; beyond, it still decides when the amounts fall into few distinct
// values.
inline constexpr std::int64_t PAS_MAX = std::int64_t{1} << 24;

// Amounts of any sign; a bound left out is no bound. Exact: every fitting
// choice counts, however many there are. The last answers are kept by their
// exact question: the live totals of a credit note ask the same one at each
// keystroke, and a large search takes a noticeable time.
Decomposition decomposer(const std::vector<Decimal>& montants, const std::optional<Decimal>& minimum,
                         const std::optional<Decimal>& maximum);

// How many searches this process has run, those answered from what was
// kept left out.
std::uint64_t recherches_faites();

}  // namespace moteur::sous_sommes
