#pragma once
// Figures of a report period, the untaxed part of an issued document, and the
// accountant's CSV pack. Everything here only reads the database.
//
// Amounts stay exact decimals; the spreadsheet writers turn them into numbers
// at the cell only.

#include "moteur/commun/decimal.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace moteur::rapport {

// ---------------------------------------------------------------------------
// The period cut by regime: what the GST-QST return covers.

struct RegimesPeriode {
    std::vector<taxes::PartieRegime> parties;  // in date order

    // An expense, or a document supplied (`Totaux::declare`), on a day
    // registered enters the return. A day of unknown regime (a company set
    // up as registered without saying since when) counts as registered, as
    // the company says it is.
    bool declare_le(const std::string& date_iso) const;
    // Some days of the period lie outside the return.
    bool partielle() const;
    // No day of the period lies in the return.
    bool aucune_declaree() const;
    // "Inscrit" or "Petit fournisseur", as the workbook names a regime.
    std::string regime_le(const std::string& date_iso) const;
    // The stretches in the return (or outside it), "du 2025-10-14 au
    // 2025-12-31", joined by " · "; empty when there is none.
    std::string dates(bool declarees) const;
};

RegimesPeriode regimes_periode(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// ---------------------------------------------------------------------------
// Period figures, computed once per workbook.

// Expenses before taxes of one category of the chart of accounts.
struct CategorieDepense {
    std::string groupe;                    // "cmv" or "frais_generaux"
    std::string categorie;                 // "(Sans catégorie)" when the expense has none
    std::optional<std::string> no_compte;  // absent when no category row bears that name
    Decimal avant_taxes;                   // paid, less the taxes recovered
};

// The documents and expenses on one side of the return: an expense by its
// date, a document by its supply's (a credit note by its invoice's).
struct PartiePeriode {
    Decimal ventes;                          // invoices minus credit notes, before taxes
    std::map<std::string, Decimal> percues;  // frozen tax code -> collected (credit notes negative)
    Decimal dep_total;                       // expenses, taxes included
    Decimal dep_tps;                         // taxes paid on them, as entered
    Decimal dep_tvq;
    std::int64_t nb_documents = 0;
    std::int64_t nb_depenses = 0;

    // The amount collected under `code`, 0 when no counted document carries it.
    Decimal percue(const std::string& code) const;
};

struct Totaux {
    RegimesPeriode regimes;  // the period's days: an expense sits by its date
    // The regimes from the earliest to the latest supply a counted document
    // belongs to (`notes_credit::date_de_fourniture`): a credit note sits on
    // its invoice's side of the return, though its period is its own date's.
    RegimesPeriode fournitures;
    Decimal ventes;           // every counted document: the period's sales
    Decimal dep_total;        // every expense, taxes included
    // The expenses' cost: paid, less the taxes recovered. Taxes paid while
    // not registered are not recovered: they stay in the cost.
    Decimal dep_avant_taxes;
    PartiePeriode declaration;       // on a registered day: the return's figures
    PartiePeriode hors_declaration;  // on a day not registered: shown apart
    std::vector<CategorieDepense> par_categorie;  // cmv first, then by account number, then name

    // Taxes paid on expenses that are part of their cost.
    bool taxes_non_recuperables() const;
    // A document supplied on `date_fourniture` enters the return.
    bool declare(const std::string& date_fourniture) const;
    // Something of the period lies outside the return: days not registered,
    // or credit notes of invoices dated while not registered.
    bool hors_declaration_montree() const;
    // The stretches outside the return, "du … au …"; when every day is
    // registered, what stands there all the same.
    std::string dates_hors_declaration() const;
    // Nothing enters the return: no day registered, and no credit note of
    // an invoice dated while registered.
    bool rien_a_declarer() const;
};

// The regimes of the period's counted documents' supplies, both bounds
// included (`Totaux::fournitures`).
RegimesPeriode regimes_fournitures(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// A few queries over the documents issued (emise, payee) and the expenses of
// the period, both bounds included, each counted on its side of the return.
Totaux _totaux(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// ---------------------------------------------------------------------------
// Untaxed part of an issued document.

inline constexpr char MOTIF_PETIT_FOURNISSEUR[] = "Petit fournisseur (sans taxes)";
inline constexpr char MOTIF_CLIENT_EXONERE[] = "Client exonéré";
// Taxable lines without any tax while the client owed them (an issue made
// when no rate was in force on its date): the accountant must look.
inline constexpr char MOTIF_SANS_TAXE[] = "Aucune taxe perçue — à vérifier";
// Taxable lines that bore no tax because none of the company's taxes in
// force applies where the client is: a supply outside Canada (an export,
// zero-rated), or taxes of another province than the client's.
inline constexpr char MOTIF_HORS_CANADA[] = "Client hors du Canada (exportation détaxée)";
inline constexpr char MOTIF_NON_APPLICABLES[] = "Taxes qui ne s'appliquent pas au client";
// Taxable lines whose article was exempt, at issue, of every tax their
// document bore (of every tax, on a document that bore none).
inline constexpr char MOTIF_ARTICLE_EXONERE[] = "Article exonéré";
// Taxable lines that may have borne none of their document's taxes: issued
// before lines froze their articles' exemptions, on a document whose frozen
// tax bases fit more than one choice of its lines.
inline constexpr char MOTIF_ARTICLE_A_VERIFIER[] = "Exemption d'article à vérifier";
// Between a reason's family and its details ("Client exonéré — OBNL").
inline constexpr char SEPARATEUR_MOTIF[] = " — ";
// Between the reasons of a document that has more than one.
inline constexpr char SEPARATEUR_MOTIFS[] = " ; ";

// The amount is as stored: a credit note's part is not negated here.
struct PartNonTaxee {
    Decimal montant;
    std::string motif;  // empty when nothing went untaxed
    // Each reason with its amount, in the order `motif` names them; they
    // add up to `montant`.
    std::vector<std::pair<std::string, Decimal>> parts;
};

// One line of a document as the untaxed part sees it.
struct LigneNature {
    std::optional<std::string> nature;
    Decimal montant;
    // What its article was exempt of at issue (`lignes_emises`); none off
    // the catalogue.
    std::set<std::string> exemptions = {};
    // The taxes of its document that what the document froze cannot tell it
    // bore or not.
    std::set<std::string> a_verifier = {};
};

// What the taxable lines add up to.
Decimal montant_taxable(const std::vector<LigneNature>& lignes);

// `f` holds at least `id` and `regime_fige` of an issued document, read as
// `DocumentPeriode::part_non_taxee` reads it. A failed read of the lines
// gives (0, "").
PartNonTaxee _part_non_taxee(bd::Connexion& conn, const bd::Ligne& f);

// The text of a reason before its first " — ".
std::string famille_motif(const std::string& motif);

// Untaxed sales of the period, by reason family in order of first appearance.
struct VentesNonTaxees {
    Decimal total;
    std::vector<std::pair<std::string, Decimal>> par_motif;
};

// Zero and no family when the documents cannot be read at all.
VentesNonTaxees _ventes_non_taxees(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// ---------------------------------------------------------------------------
// The issued documents of a period with everything the sheets show of them,
// read with a handful of queries whatever their number (and three more for
// a document whose catalogue lines froze nothing of their articles'
// exemptions, in a base not yet upgraded).

struct DocumentPeriode {
    std::int64_t id = 0;
    std::string type_doc;
    std::string numero;
    std::string date_emission;
    std::string date_fourniture;  // whose regime says its side of the return
    std::string statut;
    std::string regime_fige;
    std::string client;         // the walk-in name when there is one, else the client's
    std::optional<std::int64_t> client_id;
    // What its page printed of its client's exemption at issue ("" for
    // none); absent for a document issued before that was frozen.
    std::optional<std::string> exoneration_figee;
    // What that sentence says (`taxes::lire_phrase_exoneration`): none for
    // "" or for a document that froze none.
    std::optional<taxes::Exoneration> exoneration_lue;
    // For such a document only, its client's card: the exemption reason,
    // and whether the client is exempt of every tax in force on the issue
    // date (only looked at without tax rows, its taxable lines counting).
    std::string motif_client;
    bool client_exonere = false;
    // Where its client was at issue, and which taxes in force did not apply
    // there (`provinces`): none, nor these, for a document issued before.
    std::optional<std::string> province_figee;
    std::set<std::string> non_applicables;
    // The harmonised codes among those it bore or its page named
    // (`taxes::Harmonisees`).
    std::set<std::string> harmonisees;
    std::string payee_le;       // latest payment date, only for a document fully paid
    std::string methodes;       // distinct payment methods, comma separated
    std::string credits;        // an invoice: the issued credit notes that credit it, comma separated
    Decimal sous_total;
    Decimal total;
    std::map<std::string, Decimal> taxes;         // frozen tax rows by code
    std::optional<std::vector<LigneNature>> lignes;  // absent when unreadable

    int signe() const { return type_doc == "note_credit" ? -1 : 1; }
    // Settled by its credit notes alone: no money was received for it.
    bool creditee() const { return statut == "payee" && payee_le.empty() && !credits.empty(); }
    // A cancelled document is listed but counts in no total.
    bool compte() const { return statut != "annulee"; }
    PartNonTaxee part_non_taxee() const;
    // Why its taxable lines that no article's exemption explains bore no
    // tax: none of the taxes in force applied to its client, or, when some
    // did, a tax left to verify.
    std::string motif_sans_taxe() const;
    // The client's exemption when the document was issued, without the
    // taxes that did not apply where it was: none when it took no tax off,
    // else the reason ("" for none).
    std::optional<taxes::Exoneration> exoneration_client() const;
    // Where its client was and what it bore.
    taxes::LieuFige lieu() const;
};

// Invoices and credit notes issued or paid in the period (and cancelled ones
// when asked), by issue date then sequence.
std::vector<DocumentPeriode> documents_periode(bd::Connexion& conn, const std::string& debut,
                                               const std::string& fin, bool avec_annulees);

// The period's counted documents (no cancelled one), as the tax figures read
// them; none when they cannot be read at all.
std::vector<DocumentPeriode> documents_comptes(bd::Connexion& conn, const std::string& debut,
                                               const std::string& fin);

// The untaxed sales among those documents.
VentesNonTaxees ventes_non_taxees(const std::vector<DocumentPeriode>& docs);

// The taxed sales that did not bear every tax, among those documents,
// signed as sales: each document of a client exempt of some taxes only
// under the one heading that names every tax it was not charged and its
// client was exempt of at issue ("Client exonéré de la TVQ seulement"); then
// each line whose article was exempt of some taxes only, under the heading
// that names those its document could bear ("Article exonéré de la TVQ
// seulement"), or, where what its document froze cannot tell, that its
// article may have been ("Article peut-être exonéré de la TVQ — à
// vérifier"); headings in the order of taxes. They explain why a tax's base
// is below the taxed sales. A tax that does not apply to the client (another
// province's) is no exemption.
std::vector<std::pair<std::string, Decimal>> exonerees_en_partie(bd::Connexion& conn,
                                                                 const std::vector<DocumentPeriode>& docs);
// ---------------------------------------------------------------------------
// What the combined GST-QST return asks to remit. TPS and the harmonised
// TVH of another province are one federal tax on the return: the TVH
// collected joins the TPS collected (line 105) and the total to pay, and so
// does a harmonised tax of one province the company keeps apart, or one an
// upgrade joined to the TVH whose code documents still bear.

struct ARemettre {
    // The harmonised codes collected in the period, in the order of taxes.
    std::vector<std::string> harmonisees;
    bool avec_tvh = false;   // some harmonised tax was collected in the period
    Decimal federal_percu;  // TPS and TVH collected (line 105)
    Decimal federal;        // less the TPS paid: line 113
    Decimal tvq;            // TVQ collected less TVQ paid: line 213
    Decimal total;          // both, negative when it is to receive
};

// Amounts by tax code in the program's one order of taxes (TPS, TVQ, TVH…).
std::vector<std::pair<std::string, Decimal>> en_ordre(bd::Connexion& conn, const std::map<std::string, Decimal>& montants);

ARemettre a_remettre(bd::Connexion& conn, const std::map<std::string, Decimal>& percues, const Decimal& tps_payee,
                     const Decimal& tvq_payee);

// ---------------------------------------------------------------------------
// The accountant's CSV pack.

struct ResumePaquet {
    std::filesystem::path dossier;
    std::vector<std::filesystem::path> fichiers;
    std::int64_t nb_factures = 0;
    Decimal total_facture;
    Decimal total_depenses;
    // The return's: documents and expenses on a registered day (`Totaux`).
    std::map<std::string, Decimal> taxes_percues;
    depenses::TaxesPayees taxes_payees;
    // Dated while not registered, outside the return.
    PartiePeriode hors_declaration;
};

// Writes "Rapport <debut> au <fin>" inside `dossier` with its five files and
// returns what they hold. Files already written stay when a later one fails.
ResumePaquet generer(bd::Connexion& conn, const std::string& debut, const std::string& fin,
                     const std::filesystem::path& dossier);

// One CSV file: UTF-8 with a byte-order mark, ";" between fields, CR LF after
// every row, quotes only where needed. Returns `chemin`.
std::filesystem::path _ecrire(const std::filesystem::path& chemin, const std::vector<std::string>& entetes,
                              const std::vector<std::vector<std::string>>& lignes);

// An amount with two decimals (halves to even) and a decimal comma: "9998,50".
std::string _fmt(const bd::Valeur& m);

}  // namespace moteur::rapport
