#pragma once
// Dates and amounts that a document or a payment can bear but that are
// seldom true: an issue date far from today, a payment dated before its
// invoice, an invoice that would give money back. The windows ask before
// such a date is frozen; the issue refuses such an amount. The computer's
// clock itself is weighed against what the base last dated by it.

#include "moteur/commun/decimal.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"

#include <QDate>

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
// An invoice issued at 0 $ owes nothing: it is settled at its issue.
bool reglee_a_l_emission(std::string_view type_doc, const Decimal& total);

// ---------------------------------------------------------------- the clock against the base

// What the base last dated by the clock, each time after the user could
// see the clock was asked about: an issue (its moment, not the date typed on
// the document), a year's closing, the company's set-up, or the clock's day
// at the last act that went on (the user asked or not). Stamps the program
// writes on its own (openings, backups, the journal) are left out: a wrong
// clock would write them before anyone was asked, and become its own proof.
struct Trace {
    enum class Sorte { emission, fermeture, configuration, acceptation };
    Sorte sorte = Sorte::emission;
    QDate jour;
    // An issue's document: its number and kind.
    std::string numero = {};
    std::string type_doc = {};
};

// The clock reads a day before the base's latest trace, or more than
// `ANNEES_SANS_TRACE` years after it.
struct HorlogeDouteuse {
    enum class Sens { avant, loin_apres };
    Sens sens = Sens::avant;
    QDate aujourdhui;
    Trace trace;
};

// A year or more without issuing anything (a quiet season, a parental
// leave) is plausible; more than two is rarer than a clock set wrong.
inline constexpr int ANNEES_SANS_TRACE = 2;

// The clock (the day it reads) weighed against the base's traces; none when
// it agrees with them, or when the base has none yet. A day accepted before
// the base's latest acts (the user said the clock was right) stands for
// them until an act is dated past them. Reads only.
std::optional<HorlogeDouteuse> horloge_douteuse(bd::Connexion& conn);
// An act goes on today, its clock doubted or not: today is noted as the
// clock's latest accepted day. True when that wrote; does not commit.
bool noter_horloge_acceptee(bd::Connexion& conn);

}  // namespace moteur::vraisemblance
