#pragma once
// The tax nature of an article as a catalogue's « Nature fiscale » column
// says it, in the words people write there, read whole or not at all: an
// article imported as taxable when its file said otherwise would charge
// taxes its first invoice must not.

#include <optional>
#include <string>

namespace moteur::natures {

inline constexpr char TAXABLE[] = "taxable";
inline constexpr char DETAXEE[] = "detaxee";
inline constexpr char EXONEREE[] = "exoneree";

// The nature a cell names, accents and case aside: "taxable" for an empty
// cell and for "Taxable", "Taxes", "TPS et TVQ", "Oui"; "detaxee" for
// "Détaxé(e)", "Zéro", "Taux zéro", "0 %"; "exoneree" for "Exonéré(e)",
// "Exempt", "Exempté", "Non taxable", "Aucune taxe", "Sans taxes", "Non".
// A negation before "détaxé" or "exonéré" makes it taxable. None for a cell
// holding any other word or number, or both "détaxé" and "exonéré": what
// it cannot read whole, it never guesses.
std::optional<std::string> de_cellule(const std::string& cellule);

}  // namespace moteur::natures
