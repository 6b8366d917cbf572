#pragma once
// Credit notes raised against an issued invoice: the correction the issue
// confirmation points to, since an issued invoice never changes. A credit
// note names the invoice it credits (`facture_liee_id`, locked with the rest
// once issued) and, once issued, settles it by its amount: the invoice's
// balance falls by the credit, and an invoice that nothing is owed on any
// longer is settled (`payee`) without any payment being recorded.

#include "moteur/commun/decimal.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/lignes_emises.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::notes_credit {

// A credit-note draft for the invoice's client, with the invoice's lines and
// linked to it, ready to adjust and issue. Only an issued or paid invoice
// with something left to credit takes one; anything else is refused before
// any write. Leaves the commit to the caller.
std::int64_t creer(bd::Connexion& conn, std::int64_t facture_id);

// One issued document as another names it.
struct Reference {
    std::int64_t id = 0;
    std::string numero;
    std::string date_emission;
    Decimal total;
};

// The issued invoice a credit note (draft or issued) credits; none when it
// names no invoice.
std::optional<Reference> facture_creditee(bd::Connexion& conn, std::int64_t note_id);

// The taxes of a document, as its editor shows them live, its draft prints
// them and its issue freezes them. A credit note of an issued invoice gives
// back, tax by tax, what that invoice froze at its issue on the lines it
// credits: at the invoice's rate, never more than what the invoice's issued
// credit notes left of that tax, and all of what is left once it credits the
// rest of that tax's base; an invoice issued untaxed gives back none, whatever
// the regime or the rates of any date say since. What goes beyond what is
// left to credit, before taxes or of a tax, is the refusal its issue meets.
// Read on a draft: the invoice's issued credit notes are the others. Any
// other document (a credit note that names no invoice included): its taxes
// on `date` (`taxes::taxes_document`). A credit note, linked or not, whose
// lines would charge rather than credit (their sum below zero as stored) is
// refused in its own words; so is the draft of a credit note dated `date`
// before the invoice it credits, which cannot adjust a sale not yet made,
// and one of a line whose taxes its invoice cannot tell until the user says
// them (`questions_taxes`).
taxes::TaxesDocument taxes_du_document(bd::Connexion& conn, std::string_view type_doc,
                                       std::optional<std::int64_t> document_id,
                                       const std::vector<taxes::LigneTaxable>& lignes, const std::string& date,
                                       std::optional<std::int64_t> client_id);

// What each article an issued document bore was exempt of at its issue, by
// article, as its lines froze it (`lignes_emises`): with what is to be told
// of it where the document, issued before its lines froze it, cannot tell.
// `connues`: what the user said of such articles, taken as known.
std::map<std::int64_t, lignes_emises::Exemptions> exemptions_facturees(
    bd::Connexion& conn, std::int64_t facture_id, const std::map<std::int64_t, taxes::CodesExemptes>& connues = {});

// The lines as the document's taxes read them: a credit note of an issued
// invoice gives each line of an article that invoice bore what the article
// was exempt of at the invoice's issue, whatever it is exempt of since, or
// what is to be told of it (what the user said of it, once asked, carried
// by the credit note's own lines). Any other line, and any other
// document's, as given.
std::vector<taxes::LigneTaxable> lignes_a_taxer(bd::Connexion& conn, std::int64_t document_id,
                                               std::vector<taxes::LigneTaxable> lignes);

// A line a credit note gives back whose taxes its invoice cannot tell: the
// invoice was issued before its lines froze their articles' exemptions, and
// the tax bases it froze fit more than one choice of its lines. Which of
// `a_verifier` the line bore is the user's to say, the invoice in hand.
struct QuestionTaxes {
    std::int64_t article_id = 0;
    std::string description;              // the credit note's line
    std::string facture;                  // the invoice's number
    std::vector<std::string> portees;     // the invoice's taxes it surely bore
    std::vector<std::string> a_verifier;  // the invoice's taxes it may have borne
    std::vector<std::string> ordre;       // the invoice's taxes, in order of application
};
// Those of the credit note's lines, one per article, in the order of its lines.
std::vector<QuestionTaxes> questions_taxes(bd::Connexion& conn, std::int64_t note_id);

// What the user says of the article's line: it bore `portees` of the taxes
// asked, and was exempt of the others. Carried by the credit note's lines
// of that article, which freeze it at its issue; and, unless the invoice's
// year is closed (its figures stay as they were), stored on the invoice's
// lines with what it tells of its other lines. Does not commit.
void repondre_taxes(bd::Connexion& conn, std::int64_t note_id, std::int64_t article_id,
                    const std::vector<std::string>& portees);

// Why a document without taxes bears none, in the editor's words: a credit
// note of an invoice issued untaxed says so; any other document, as the
// regime of `date` has it (`taxes::phrase_sans_taxes`).
std::string phrase_sans_taxes(bd::Connexion& conn, std::optional<std::int64_t> document_id, const std::string& date);

// The regime a credit note of an issued invoice is issued under: that
// invoice's, with the tax numbers it froze, since it corrects that invoice.
struct RegimeCredite {
    std::string regime;  // inscrit or petit_fournisseur
    bd::Valeur no_tps;
    bd::Valeur no_tvq;
};
std::optional<RegimeCredite> regime_credite(bd::Connexion& conn, std::int64_t note_id);

// The date whose regime puts an issued document on its side of the GST-QST
// return (registered or small supplier), as an SQL expression over the
// alias `document`. A credit note of an invoice adjusts that supply: it sits
// where its invoice sits, by the invoice's issue date, though it is reported
// in the period of its own date. Any other document, a credit note that
// names no invoice included, sits by its own date. Both dates and the link
// are locked at issue; every report of a period reads the side from here.
std::string date_de_fourniture(std::string_view document);
// The condition that joins `facture`, the invoice whose date that is, to a
// credit note `document` of it.
std::string facture_de_la_fourniture(std::string_view document, std::string_view facture);

// An amount of a document as the user sees it, on screen as on paper: a
// credit note gives money back, so its amounts read negative (a zero stays
// unsigned). What is stored stays positive.
Decimal montant_montre(std::string_view type_doc, const Decimal& montant);
// The amount stored for one the user typed as shown.
Decimal montant_stocke(std::string_view type_doc, const Decimal& montre);

// The issued credit notes that credit an invoice, by issue date.
std::vector<Reference> credits(bd::Connexion& conn, std::int64_t facture_id);

// The SQL condition that keeps, among the rows of `facture` under the alias
// `n`, the issued credit notes of the invoice whose id is the SQL expression
// `facture` ("?" or a column such as "f.id"). Every query that reads an
// invoice's credit notes uses it, so that they all count the same ones and
// all find them through the link's index.
std::string condition_credits(std::string_view facture);

// The status word a listing writes for the document under the alias `f`
// (an SQL expression): its stored status, except `creditee` for an invoice
// that its credit notes alone settled. No money came in for it, so it never
// reads as paid, as in the invoices list; what is stored stays `payee`.
std::string statut_montre();

// The part of issuing a credit note that touches the invoice it credits,
// inside the issue's own savepoint; neither commits. Before the number is
// taken: a credit note in another client's name than its invoice's is
// refused (what it credits beyond what is left, or a date before its
// invoice's, is refused by its taxes, `taxes_du_document`). Once the credit note is issued: the invoice, when
// nothing is owed on it any longer, is settled.
void verifier_avant_emission(bd::Connexion& conn, std::int64_t note_id);
void regler(bd::Connexion& conn, std::int64_t note_id);

}  // namespace moteur::notes_credit
