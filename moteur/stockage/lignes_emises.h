#pragma once
// What each line of an issued invoice or credit note bore: the taxes its
// article was exempt of when the document was issued, as the line froze
// them. A document issued before its lines froze them is decided once, when
// the base is upgraded, from what the document itself froze: each tax's
// base (a compound rate's less the taxes before it that it holds) is the sum
// of its taxable lines whose article was not exempt of it (lines off the
// catalogue always bear it), and a credit note of an invoice
// bore none of that invoice's taxes it has no row for. Where those figures
// fit more than one choice of lines, the taxes they cannot tell are stored
// as to be verified, and asked when a credit note gives them back. The
// catalogue of today is never read for an issued document.

#include "moteur/commun/decimal.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace moteur::bd {
class Connexion;
}

namespace moteur::lignes_emises {

using Codes = std::set<std::string>;

// The stored form of a line's codes: joined by ",", "" for none.
std::string texte_codes(const Codes& codes);
Codes lire_codes(const std::string& texte);

// What one article of a document was exempt of at its issue.
struct Exemptions {
    Codes exemptes;
    // The taxes its document bore that its frozen figures cannot tell the
    // article bore or not.
    Codes a_verifier;
    bool operator==(const Exemptions&) const = default;
};

// A document as the decision reads it.
struct LigneEmise {
    std::optional<std::int64_t> article_id;  // absent or 0: off the catalogue
    std::string nature;                     // "" reads as taxable
    Decimal montant;
    std::optional<Codes> exemptes;    // none: issued before lines froze it
    std::optional<Codes> a_verifier;  // set: what it froze is to be told
};
struct TaxeEmise {
    std::string code;
    // What its lines gave it (a compound rate's base less the taxes before
    // it); none on a row frozen without a base.
    std::optional<Decimal> base;
};
struct DocumentEmis {
    std::vector<LigneEmise> lignes;
    std::vector<TaxeEmise> taxes;
    // For a credit note of an issued invoice: the codes of the taxes that
    // invoice bore.
    std::vector<std::string> taxes_facture;
};

// By article: what the document's lines stored, and for its articles whose
// lines stored nothing or something to be told, what its figures give.
// `connues`: what the user said of some of those articles, taken as stored
// before the others are decided.
std::map<std::int64_t, Exemptions> decider(const DocumentEmis& document,
                                           const std::map<std::int64_t, Codes>& connues = {});

DocumentEmis lire_document(bd::Connexion& conn, std::int64_t document_id);

// `decider` on the stored document.
std::map<std::int64_t, Exemptions> exemptions_articles(bd::Connexion& conn, std::int64_t document_id,
                                                      const std::map<std::int64_t, Codes>& connues = {});

// Writes on every line of the document not decided yet (or to be told)
// what `decision` gives its article; a line off the catalogue bore every
// tax of its document. Does not commit.
void ecrire(bd::Connexion& conn, std::int64_t document_id, const std::map<std::int64_t, Exemptions>& decision);

// The upgrade's step: every issued invoice and credit note with a line that
// froze nothing is decided and written. Within the upgrade's transaction;
// a second run finds nothing left to do. The documents are read, decided
// and written `a_la_fois` at a time, each table read once over the span of
// their rows in the order of its ids, only their rows held in memory.
inline constexpr std::size_t DOCUMENTS_A_LA_FOIS = 4096;
void decider_lignes_anciennes(bd::Connexion& conn);
void decider_lignes_anciennes(bd::Connexion& conn, std::size_t a_la_fois);

}  // namespace moteur::lignes_emises
