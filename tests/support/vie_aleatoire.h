#pragma once
// A company lived at random, with a fixed seed, through the engine's own
// operations, for some fiscal years: set up by the first-run configuration
// with a fiscal year of any start month, registered or not; clients and
// articles, exempt of some taxes, their exemptions changed after issue;
// invoices (typed, copied, converted from quotes, recurring, drafts issued
// later, backdated a few days, with discount lines and sub-cent prices),
// credit notes of an invoice (whole or in part) or of none, payments (in
// part, in full, beyond what is owed), expenses entered, corrected and
// deleted; registrations that start and end (Paramètres → Taxes), rates
// that change on a date, the Ontario TVH and clients in Ontario; fiscal
// years closed, what a closed year refuses tried, years reopened for a late
// receipt and closed again. Each document is checked at its issue, and
// after each year every report of the year, of its quarters and of the
// periods around each change of regime against the model
// (`modele_fiscal.h`); after each change of a client's or an article's
// exemptions, every year's sales that bore no tax, which must not move.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace test {

// What differed from the model, with the seed and the operations that led
// there; empty when every figure agreed.
std::string vivre(moteur::bd::Connexion& conn, std::uint64_t graine, int annees, const std::filesystem::path& dossier);

}  // namespace test
