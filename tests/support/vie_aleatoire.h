#pragma once
// A company lived at random, with a fixed seed, as a user lives it through
// the engine functions the windows call (the client card through its own
// handler): set up by the first-run configuration with a fiscal year of any
// start month, registered or not; clients in Quebec and Ontario, whose card
// ticks by itself the taxes their province does not take, exempt of some
// taxes; articles exempt of some, their exemptions changed after issue;
// invoices (typed, copied, converted from quotes, recurring, drafts issued
// later, dated back a few days, on a change's day or the day before, with
// discount lines, sub-cent prices and decimal quantities), drafts and quotes
// dated some day (a closed year's too); credit notes of an invoice (whole,
// in part, to its last cent, beyond what is left, on its invoice's day, the
// day before; in steps down to its last cent, each credit in part of part
// of a line's quantity or of an odd price, drawn so that its taxes round
// down, up or on half a cent, the last one giving back exactly what they
// left) or of none; payments (in part, in full, to the last cent,
// beyond what is owed); expenses entered, split, corrected and deleted, their
// taxes as printed or as the card suggests them; registrations that start
// and end, rates that change on a date (the TVQ on the taxes before it too),
// the Ontario TVH; fiscal years closed, what a closed year refuses tried on
// its first, last and any other day, years reopened for a late receipt and
// closed again. Every refusal the model foresees must come in words and
// change nothing. Each document is checked at its issue; after each year
// every report of the year, of its quarters and of the periods around each
// change of regime, the lists, the dashboard, the threshold, each document's
// status, payments and balance against the model (`modele_fiscal.h`), which
// calls none of the engine; after each change of a client's or an article's
// exemptions, every year's sales that bore no tax, which must not move.

#include "moteur/demarrage/connexion_active.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace test {

// What differed from the model, with the seed and the operations that led
// there; empty when every figure agreed.
std::string vivre(moteur::bd::ConnexionActive& source, std::uint64_t graine, int annees,
                  const std::filesystem::path& dossier);

}  // namespace test
