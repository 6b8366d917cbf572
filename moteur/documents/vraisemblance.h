#pragma once
// Dates and amounts that a document or a payment can bear but that are
// seldom true: an issue date far from today, a payment dated before its
// invoice, an invoice that would give money back. The windows ask before
// such a date is frozen; the issue refuses such an amount.

#include "moteur/commun/decimal.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moteur::vraisemblance {

// More than a year before or after today (the clock's): a date typed with
// the wrong year, likelier than a document really dated so.
bool date_lointaine(const std::string& date_iso);

// The issued invoice a payment dated `date_paiement` would come before:
// its number and issue date, or none when the payment is on or after it.
struct EmissionPosterieure {
    std::string numero;
    std::string date_emission;
};
std::optional<EmissionPosterieure> paiement_avant_emission(bd::Connexion& conn, std::int64_t facture_id,
                                                           const std::string& date_paiement);

// Why a document of kind `type_doc` totalling `total` is not issued: an
// invoice below zero would give back its price without its taxes, where a
// credit note gives back both. None otherwise.
std::optional<std::string> refus_total(std::string_view type_doc, const Decimal& total);
// The same on a document's computed taxes, as the editor shows them, its
// draft prints them and its issue freezes them: a refusal already there
// stays; else, below 0 $, that one takes the total's place.
void controler_total(std::string_view type_doc, const Decimal& sous_total, taxes::TaxesDocument& calcul);

// An invoice issued at 0 $ owes nothing: it is settled at its issue.
bool reglee_a_l_emission(std::string_view type_doc, const Decimal& total);

}  // namespace moteur::vraisemblance
