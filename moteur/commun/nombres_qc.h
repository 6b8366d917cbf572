#pragma once
// Numbers typed the Quebec way, read by every form that takes an amount, a
// quantity or a rate: the first-run assistant, the invoice editor's lines,
// payments and expenses; and the one way the program writes them back: a
// point, no thousands separator, a leading minus sign.

#include "moteur/commun/decimal.h"

#include <optional>
#include <string>

namespace moteur::nombres_qc {

// Reads an amount, quantity or rate typed the Quebec way: decimal comma or
// point, thousands grouped with ordinary spaces. Refuses anything else, and
// a number of more significant digits than the database keeps exactly, with
// "Nombre invalide : « … »" quoting the text as typed.
Decimal decimal_qc(const std::optional<std::string>& texte);

// The same without the refusal: absent when the text is no such number.
std::optional<Decimal> lire_qc(const std::optional<std::string>& texte) noexcept;

// The number as typed, however many digits it holds; absent when the text
// is no number at all. For the checks that say what is wrong with a number.
std::optional<Decimal> lire_sans_borne(const std::optional<std::string>& texte) noexcept;

// An amount of money: two decimals, half away from zero ("1234.50").
std::string texte_montant(const Decimal& montant);
// "$" after an amount already written ("114.98"), joined by a no-break
// space: an amount and its sign never part at the end of a line.
std::string dollars(const std::string& chiffre);
// An amount of money with its sign, to the cent: "114.98 $", the two joined
// as dollars() joins them.
std::string texte_argent(const Decimal& montant);
// A unit price: its digits beyond the cent kept, up to four decimals
// ("0.0125", "12.345"), two when it has none ("12.50"); a finer one is
// rounded to four, half to even.
std::string texte_prix(const Decimal& prix);
// A quantity or a rate: its digits as they are, without trailing zeros
// ("1.5", "9.975", "1000").
std::string texte_nombre(const Decimal& nombre);

}  // namespace moteur::nombres_qc
