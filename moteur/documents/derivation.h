#pragma once
// What a document made from another carries beyond its client, lines and
// note (a copy, a quote converted, a recurring occurrence): the source's
// payment condition, else the company's usual one, with a due date that
// follows it from the new document's own date as the editor computes it;
// the purchase order, for the invoice of a quote or of a contract. A credit
// note is owed by no date: it takes neither condition nor due date.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>

namespace moteur::derivation {

// The days of a payment condition, found by its name (trimmed) whether it is
// archived or not; none when the list does not know it or gives it no days.
std::optional<std::int64_t> jours_condition(bd::Connexion& conn, const std::string& condition);

// The company's usual payment condition, trimmed; empty when it has none.
std::string condition_usuelle(bd::Connexion& conn);

struct Echeance {
    std::optional<std::string> condition;      // none: the document names none
    std::optional<std::string> date_echeance;  // none: owed by no date
    bool operator==(const Echeance&) const = default;
};

// What a document of kind `type_doc` made from `source` (a row of `facture`)
// and dated `date` carries: the source's condition, else the company's; due
// `date` plus that condition's days. A condition the list gives no days
// keeps the source's own delay (its due date less its date) when it has one,
// else no due date. A credit note carries neither.
Echeance echeance(bd::Connexion& conn, const bd::Ligne& source, const std::string& type_doc, const std::string& date);

// Writes on the new draft `document_id` its date and what `echeance` gives;
// a credit note's draft is left as it is.
void poser_echeance(bd::Connexion& conn, std::int64_t document_id, const bd::Ligne& source,
                    const std::string& type_doc, const std::string& date);

// The source's purchase order on the document made from it.
void reprendre_bon_commande(bd::Connexion& conn, std::int64_t source_id, std::int64_t document_id);

// Refuses (ErreurValidation) a document whose client demands a purchase order
// while it has none: the editor's issue refuses it the same way.
void exiger_bon_commande(bd::Connexion& conn, std::int64_t document_id);

}  // namespace moteur::derivation
