#pragma once
// The checks every date and amount passes where it enters the engine, shared
// so that a payment, an expense, a price or an imported cell are held to the
// same rule. Each refusal is an ErreurValidation with a sentence naming what
// was refused.

#include "moteur/commun/decimal.h"
#include "moteur/commun/erreurs.h"

#include <optional>
#include <string>
#include <string_view>

namespace moteur::saisies {

// The largest amount of money accepted, in absolute value.
extern const Decimal MONTANT_MAX;
// The most significant digits a stored number keeps exactly: the database
// holds numbers as binary reals and would round beyond.
inline constexpr int CHIFFRES_SIGNIFICATIFS_MAX = 15;

// True for a real calendar date written AAAA-MM-JJ (four, two and two digits).
bool est_date_iso(std::string_view texte);

// Returns `texte` when it is such a date; else refuses with
// "<quoi> invalide : « … » (AAAA-MM-JJ attendu)."
const std::string& date_iso(const std::string& texte, const std::string& quoi);
// The same for an optional date: absent or empty passes as is.
const std::optional<std::string>& date_iso(const std::optional<std::string>& texte, const std::string& quoi);

// Refuses a period that is no period: either end not a date (date_iso), or
// its end before its start ("Période à l'envers : du 2026-06-30 au
// 2026-04-01 (la fin vient avant le début).").
void periode(const std::string& debut, const std::string& fin);

// Returns `montant` when it has at most two decimals (trailing zeros aside)
// and lies within MONTANT_MAX; else refuses with a sentence naming `quoi`.
const Decimal& montant(const Decimal& montant, const std::string& quoi);
const std::optional<Decimal>& montant(const std::optional<Decimal>& montant, const std::string& quoi);

// Returns `nombre` when it keeps at most CHIFFRES_SIGNIFICATIFS_MAX digits
// and lies within MONTANT_MAX (stock quantities, rates); else refuses.
const Decimal& nombre(const Decimal& nombre, const std::string& quoi);

// The decimals a unit price or a quantity may carry: finer than a cent
// (fuel, screws, per-unit rates), while the line amount stays to the cent.
inline constexpr int DECIMALES_UNITAIRES_MAX = 4;

// Returns `valeur` (a unit price or a quantity) when it has at most
// DECIMALES_UNITAIRES_MAX decimals (trailing zeros aside), at most
// CHIFFRES_SIGNIFICATIFS_MAX digits and lies within MONTANT_MAX; else
// refuses with a sentence naming `quoi`.
const Decimal& unitaire(const Decimal& valeur, const std::string& quoi);
const std::optional<Decimal>& unitaire(const std::optional<Decimal>& valeur, const std::string& quoi);

// A unit price or quantity as typed in a form, checked where it is typed:
// the refusal sentence (quoting the text as typed) when it reads as a number
// that breaks the rule of `unitaire`; none when it keeps the rule, is empty,
// or is no number at all (that one is named when the form is read).
std::optional<std::string> refus_unitaire(const std::string& texte, const std::string& quoi);

// The number typed the Quebec way in the field named `quoi`; refuses an empty
// field ("<quoi> : le champ est vide."), a text that is no number with
// "<quoi> : « … » n'est pas un nombre." (quoting it as typed), and one of
// more digits than a stored number keeps.
Decimal nombre_saisi(const std::string& texte, const std::string& quoi);

// A sum of money typed in the field `quoi` that must be more than zero (a
// payment received), read the Quebec way. Refuses, with a sentence naming
// the field and saying what is wrong, an empty field, a text that is no
// number, zero, a negative amount, more than two decimals and an amount past
// MONTANT_MAX.
Decimal montant_positif(const std::string& texte, const std::string& quoi);

// The digits of a value without its leading and trailing zeros: 9.9750 has 4.
int chiffres_significatifs(const Decimal& valeur);

// ---------------------------------------------------------------- texts

// The most characters a text keeps where it enters the engine: a name, a
// one-line field, a text of several lines (addresses, notes, descriptions).
inline constexpr std::size_t LONGUEUR_NOM = 200;
inline constexpr std::size_t LONGUEUR_LIGNE = 500;
inline constexpr std::size_t LONGUEUR_TEXTE = 5000;

// Returns `texte` when it holds at most `max` characters, no control
// character other than tab and line ends, no invisible direction control
// (U+202A–U+202E, U+2066–U+2069, U+200E, U+200F, U+061C), and no character
// without width (U+200B, U+2060–U+2064, U+FEFF, U+180E) or non-character
// (U+FDD0–U+FDEF, U+xFFFE, U+xFFFF); else refuses with a sentence naming
// `quoi` ("<quoi> : 200 caractères au plus.", "<quoi> contient un caractère
// invisible (caractère de contrôle) : retirez-le.", "<quoi> contient un
// caractère invisible qui inverse le sens du texte (contrôle de direction) :
// retirez-le." or "<quoi> contient un caractère invisible (espace sans
// largeur ou non-caractère) : retirez-le.").
const std::string& texte(const std::string& texte, const std::string& quoi, std::size_t max);
const std::optional<std::string>& texte(const std::optional<std::string>& texte, const std::string& quoi,
                                        std::size_t max);

// Returns `texte` when it is empty or blank, or reads as one e-mail address
// (trimmed: one "@" with something before it, a domain after it with a dot
// inside, no space); else refuses with a sentence naming `quoi`, quoting the
// address and saying what it lacks ("il y manque le « @ »").
const std::string& courriel(const std::string& texte, const std::string& quoi);

// The text without the invisible characters `texte` refuses (control
// characters but tab and line ends, direction controls, characters without
// width and non-characters), for quoting outside
// text in a sentence without it turning the sentence around.
std::string sans_invisibles(std::string_view texte);

}  // namespace moteur::saisies
