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

// Why a credit note that gives nothing back is not issued: its lines, as
// stored, sum below zero (prices typed positive, as on an invoice), so that
// it would charge the client rather than credit them.
std::optional<std::string> refus_sans_credit(const std::vector<taxes::LigneTaxable>& lignes);

// One tax as the invoice froze it, and what its issued credit notes already
// gave back of it. Bases are what the lines gave the tax, the taxes before a
// compound rate left out: every credit note rounds those on its own lines.
struct TaxeFacturee {
    taxes::TauxApplicable taux;
    std::optional<Decimal> base;  // absent on a row frozen without it
    Decimal montant;
    // A compound rate frozen before its base held the taxes before it was
    // charged on its lines alone: it is given back the same way.
    bool sur_les_lignes_seules = false;
    Decimal base_rendue;
    Decimal rendu;

    Decimal reste() const { return std::max(Decimal(), montant - rendu); }

    // The rate a credit note computes it with.
    taxes::TauxApplicable taux_rendu() const {
        taxes::TauxApplicable t = taux;
        if (sur_les_lignes_seules) t.base = taxes::BASE_SOUS_TOTAL;
        return t;
    }

    // What a credit note that computes `calcule` on lines giving `sur`
    // gives back of it. Every credit note rounds its own taxes: the one that
    // credits the rest of the tax's base gives back exactly what is left,
    // and none gives back more. None at all when it would give back more on
    // more than is left.
    std::optional<Decimal> rendu_sur(const Decimal& sur, const Decimal& calcule) const {
        if (!base) return std::min(calcule, reste());
        const Decimal reste_base = *base - base_rendue;
        if (sur > reste_base && calcule > reste()) return std::nullopt;
        return sur >= reste_base ? reste() : std::min(calcule, reste());
    }
};

// What a credit note's taxes read of the issued invoice it credits, once.
struct FaitsCredit {
    // The invoice's row, with the credit note's client and status beside it.
    bd::Ligne facture;
    bool inscrite = false;  // issued taxed, under registration
    std::optional<std::string> province = std::nullopt;
    std::vector<std::string> non_applicables = {};
    // The invoice's exemption as the credit note repeats it, without the
    // taxes that did not apply to its client.
    std::string exoneration_repetee = {};
    // What its issued credit notes left of its subtotal to credit; none on
    // an invoice that froze no subtotal.
    std::optional<Decimal> reste = std::nullopt;
    // The credit note's lines, each of an article the invoice bore carrying
    // what that article was exempt of on the invoice, or what is to be told.
    std::vector<taxes::LigneTaxable> credites = {};
    taxes::ExemptionsArticles articles = {};
    std::vector<TaxeFacturee> facturees = {};
};
// None when `note_id` credits no issued invoice.
std::optional<FaitsCredit> faits_credit(bd::Connexion& conn, std::optional<std::int64_t> note_id,
                                        const std::vector<taxes::LigneTaxable>& lignes);

// Why the draft of a credit note dated `date` for `client_id` cannot be
// issued against its invoice: dated before it, which it cannot adjust (a
// sale not yet made), or in another client's name. An issued credit note is
// left as it was issued.
std::optional<std::string> refus_credit(const FaitsCredit& credit, const std::string& date,
                                        std::optional<std::int64_t> client_id);

// A credit note's taxes from what its invoice froze, reading nothing: each
// tax the invoice charged, at the invoice's rate, on the credited lines that
// bear it, never more than what the invoice's issued credit notes left of
// that tax, and all of what is left once it credits the rest of that tax's
// base; an invoice issued untaxed gives back none, whatever the regime or the
// rates of any date say since. What goes beyond what is left to credit,
// before taxes or of a tax, is refused; so is a line whose taxes its invoice
// cannot tell until the user says them (`questions_taxes`). Read on a draft:
// the invoice's issued credit notes are the others.
taxes::TaxesDocument taxes_rendues(const FaitsCredit& credit);

// What each article an issued document bore was exempt of at its issue, by
// article, as its lines froze it (`lignes_emises`): with what is to be told
// of it where the document, issued before its lines froze it, cannot tell.
// `connues`: what the user said of such articles, taken as known.
std::map<std::int64_t, lignes_emises::Exemptions> exemptions_facturees(
    bd::Connexion& conn, std::int64_t facture_id, const std::map<std::int64_t, taxes::CodesExemptes>& connues = {});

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
RegimeCredite regime_credite(const FaitsCredit& credit);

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

// Once a credit note is issued, inside the issue's own savepoint: the
// invoice it credits, when nothing is owed on it any longer, is settled.
// Does not commit.
void regler(bd::Connexion& conn, std::int64_t note_id);

}  // namespace moteur::notes_credit
