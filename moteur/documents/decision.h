#pragma once
// What a document bears: its taxes, their rates, what it names as exempt,
// and whether it can be issued at all. One decision, taken on the
// document's facts read once: the editor's live totals, a draft's page (on
// screen, in its PDF, printed or mailed), the issue, the recurring run, a
// re-totalled quote and the client card's « taxes facturées » line all ask
// it, so a refusal shows wherever its figures would.

#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace moteur::decision {

// A document as it stands: saved (its id tells the invoice a credit note
// corrects) or only typed in the editor.
struct Document {
    std::string type_doc = "facture";
    std::optional<std::int64_t> id;
    std::vector<taxes::LigneTaxable> lignes;
    std::string date;  // its issue date
    std::optional<std::int64_t> client_id;
};

// The saved document `id`, dated `date` (else its own date, else today):
// every line with its row as its issue reads them (a comment line bears
// nothing), the answers a credit note's lines carry included.
// ErreurValidation("Document inconnu") for none.
Document du_document(bd::Connexion& conn, std::int64_t id, const std::optional<std::string>& date = std::nullopt);

// Who the document is for, as the decision reads its card.
struct Client {
    std::optional<std::int64_t> id;
    std::string nom;  // as every list names it
    bool occasionnel = false;
    taxes::ExemptionsClient exemptions;
    // The card asks for itself, before it is saved: its sentences speak of
    // "this client" rather than name its card.
    bool sur_la_fiche = false;
};

// Everything the decision depends on, read once.
struct Faits {
    std::string type_doc = "facture";
    std::string date;
    std::vector<taxes::LigneTaxable> lignes;
    Client client;
    // The company's regime and rates for the date, the lines' articles.
    taxes::FaitsFiscaux fiscaux;
    // Which of the codes in force are harmonised tax, remitted with the TPS.
    std::set<std::string> harmonisees;
    // A credit note of an issued invoice: what that invoice froze.
    std::optional<notes_credit::FaitsCredit> credit;
};

Faits lire(bd::Connexion& conn, const Document& document);
// The card's own line: what `exemptions` leave a client charged on 100 $
// of taxable work today.
Faits lire_fiche(bd::Connexion& conn, const taxes::ExemptionsClient& exemptions, const std::string& nom);

// The decision itself, reading nothing. Refused (`refus`, and nothing to
// freeze) when the document cannot be issued: its regime unknown on its
// date, a tax charged without a rate then, a harmonised rate that cannot be
// the client's, the harmonised tax together with the TPS or the TVQ (no
// supply bears both), an invoice below 0 $, a credit note that credits
// nothing, more than its invoice left, before it, or another client's.
taxes::TaxesDocument decider(const Faits& faits);
taxes::TaxesDocument decider(bd::Connexion& conn, const Document& document);

// What each line read with its row was exempt of for this document, by row:
// its article's exemptions as the decision read them (a credit note's line,
// what its invoice's article was), what the issue freezes so that a credit
// note of it gives back what the line bore.
std::vector<std::pair<std::int64_t, taxes::CodesExemptes>> exemptions_des_lignes(const Faits& faits);

}  // namespace moteur::decision
