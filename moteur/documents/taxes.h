#pragma once
// The tax model: dated rates entered by the user, the computation rounded tax
// by tax, client and article exemptions, the regime history, the
// small-supplier threshold and the taxes-included suggestion.

#include "moteur/commun/decimal.h"
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/lignes_emises.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace moteur::taxes {

// ------------------------------------------------------------ rates and computation

// The two bases of a rate: the subtotal alone, or the subtotal and the
// taxes applied before it (a compound rate).
inline constexpr char BASE_SOUS_TOTAL[] = "sous_total";
inline constexpr char BASE_COMPOSEE[] = "sous_total_plus_taxes_avant";

// A rate in force on a date.
struct TauxApplicable {
    std::string code;
    Decimal taux;      // percent: 9.975 means 9.975 %
    std::string base;  // "sous_total" or "sous_total_plus_taxes_avant"
    std::int64_t ordre = 0;
    // The province a rate of the harmonised tax belongs to; "" for a rate
    // charged wherever its tax applies.
    std::string province = {};

    bool operator==(const TauxApplicable&) const = default;
};

// One entry of a tax computation; `montant` always carries two decimals.
// A compound rate's `montant_base` holds the taxes applied before it on its
// lines: `taxes_avant`, 0 for a rate on the subtotal alone.
struct TaxeCalculee {
    std::string code;
    Decimal taux;
    std::string base;
    Decimal montant_base;
    Decimal montant;
    Decimal taxes_avant = Decimal();

    // What its lines alone gave it.
    Decimal base_des_lignes() const { return montant_base - taxes_avant; }

    bool operator==(const TaxeCalculee&) const = default;
};

// A suggested Quebec tax, only to pre-fill forms; `depuis` is the day its
// rate took effect.
struct TaxeSuggeree {
    std::string code;
    std::string nom;
    Decimal taux;
    std::int64_t ordre = 0;
    std::string base;
    std::string depuis;
};

extern const Decimal DEUX_DEC;
// TPS then TVQ, both on the subtotal.
extern const std::vector<TaxeSuggeree> TAXES_QC;

// The day a Quebec rate really took effect (TPS 5 % on 2008-01-01, TVQ
// 9.975 % on 2013-01-01); none for another code or another rate.
std::optional<std::string> debut_taux_connu(const std::string& code, const Decimal& taux);

// To the cent, half away from zero, always two decimals.
Decimal arrondir(const Decimal& montant);

// Rates whose period holds the date (both ends included), by `ordre`; the
// harmonised tax's rate of every province that has one.
std::vector<TauxApplicable> taux_en_vigueur(bd::Connexion& conn, const std::string& date_iso);

// The rates of `taux` a client of `province` (none: not known) is charged:
// the harmonised tax at the rate of its own province. A client of a
// harmonised province without such a rate gets none, and a client elsewhere
// (charged it by its card's choice) the one province's rate when only one
// has a rate, none when several do: those codes are in `a_preciser`.
struct TauxDuClient {
    std::vector<TauxApplicable> taux;
    std::vector<std::string> a_preciser;
    // The provinces whose rate of a code of `a_preciser` is in force.
    std::map<std::string, std::vector<std::string>> provinces_en_vigueur;
};
TauxDuClient taux_du_client(const std::vector<TauxApplicable>& taux, const std::optional<std::string>& province);

// Taxes of a taxable amount, applied by `ordre` (stable); a compound rate adds
// the rounded taxes before it to its base.
std::vector<TaxeCalculee> calculer(const Decimal& base_taxable, const std::vector<TauxApplicable>& taux);

// Sum of the computed amounts.
Decimal total_taxes(const std::vector<TaxeCalculee>& taxes);

std::optional<Decimal> taux_qc_suggere(const std::optional<std::string>& code);

// ------------------------------------------------------------ exemptions

// Tax code -> reason ("" when none).
using CarteExemptions = std::map<std::string, std::string>;

// The two kinds of a per-tax row. An exemption is the client's own status
// (a band council, an exempt body): the tax is not charged and its documents
// print why. A tax that does not apply to the client (the TVH for a
// client in Quebec, the TPS and TVQ for one in Ontario) is not charged
// either, and its documents say nothing of it: it is no exemption.
inline constexpr char GENRE_EXONERATION[] = "exoneration";
inline constexpr char GENRE_NON_APPLICABLE[] = "non_applicable";

// The target's rows of `genre`, of every kind when none. Never fails:
// anything that goes wrong reads as "exempt of nothing".
CarteExemptions exemptions(bd::Connexion& conn, const std::string& portee, std::optional<std::int64_t> cible_id,
                           const std::optional<std::string>& genre = std::nullopt);

// Replaces the target's rows of `genre` by `codes`, each with the same
// reason; a tax has one kind: a row of the other kind for one of `codes`
// gives way.
void poser_exemptions(bd::Connexion& conn, const std::string& portee, std::int64_t cible_id,
                      const std::vector<std::string>& codes, const std::optional<std::string>& motif = std::nullopt,
                      const std::string& genre = GENRE_EXONERATION);

// Replaces the taxes that do not apply to the client by `codes`: each keeps
// the reason it was recorded with, a new one its reason in `motifs` (none
// when it has none there); an exemption of one of them gives way.
void poser_non_applicables(bd::Connexion& conn, std::int64_t client_id, const std::vector<std::string>& codes,
                           const CarteExemptions& motifs = {});

// How a client stands toward one tax.
enum class SituationTaxe { due, exoneree, non_applicable };

// A client's per-tax rows and general flag, as every reader of them (the
// computation, the printed sentence, the client card, the reports) sees
// them. A tax that does not apply comes first; then its exemption rows, or,
// when it has none, its flag exempts it of every tax that applies.
struct ExemptionsClient {
    CarteExemptions exonerations;
    CarteExemptions non_applicables;
    bool de_toutes = false;  // the flag, without any exemption row
    // What its documents print after the sentence: the card's reason, else
    // the first reason of its exemption rows; "" when none.
    std::string motif;
    // Where it is (`provinces`), which decides the harmonised tax's rate;
    // none when not known.
    std::optional<std::string> province = std::nullopt;
    // Where it is not known, the company's taxes its rows leave it charged.
    std::vector<std::string> payees = {};

    // An exemption row of a tax that does not apply where the client is
    // (the old card wrote one for every tax it did not charge), or, where
    // that is not known, of a tax that what it is charged excludes
    // (`provinces::exclue_par_ce_qu_il_paie`), is none: the tax does not
    // apply.
    SituationTaxe situation(const std::string& code) const;
    bool facturee(const std::string& code) const { return situation(code) == SituationTaxe::due; }
};

// Never fails: a client without rows or flag, or none at all, owes every tax.
ExemptionsClient exemptions_client(bd::Connexion& conn, std::optional<std::int64_t> client_id);

// The taxes a line's article was exempt of when its document was issued.
using CodesExemptes = lignes_emises::Codes;

// A line as the computation with exemptions sees it.
struct LigneTaxable {
    std::string nature;
    Decimal montant;
    std::optional<std::int64_t> article_id;  // absent or 0: not from the catalogue
    // Its article's exemptions as its document (or the invoice it credits)
    // froze them; none: its article's exemptions of today.
    std::optional<CodesExemptes> exemptions_figees = std::nullopt;
    // The taxes its document bore that what the document froze cannot tell
    // the line bore or not (`lignes_emises`): none when it can.
    CodesExemptes a_verifier = {};
    // Its row, for a line read from the database with its id.
    std::optional<std::int64_t> id = std::nullopt;
};

// Lines read from the database (columns `nature`, `montant`, optionally
// `id`, `article_id` and `exemptions_figees`); a line without a nature is
// taxable.
std::vector<LigneTaxable> lignes_taxables(const std::vector<bd::Ligne>& lignes);

// What the lines come to before taxes.
Decimal sous_total(const std::vector<LigneTaxable>& lignes);

// The stored form of frozen exemptions: the codes joined by ",", "" for
// none; NULL stays for a line not frozen.
using lignes_emises::lire_codes;
using lignes_emises::texte_codes;

// What the articles of lines not frozen are exempt of today, by article.
using ExemptionsArticles = std::map<std::int64_t, CarteExemptions>;

// Read once for `lignes`: the exemptions of each of their articles that a
// frozen line does not already carry.
ExemptionsArticles exemptions_articles(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes);

// Each tax in force on its own base: taxable lines whose article is not
// exempt of it, unless the client is. A compound rate adds to it what each
// tax charged before it comes to on those of its lines that bear that tax
// too, so that without any exemption it gives what `calculer` gives. A base
// of zero or less (its lines', or with the taxes before it) gives no entry.
std::vector<TaxeCalculee> calculer_avec_exemptions(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                                                   const std::string& date_iso,
                                                   std::optional<std::int64_t> client_id = std::nullopt);

// The same computation with the given rates (applied by `ordre`, stable)
// and the lines' exemptions alone (no client's): what a credit note gives
// back of the taxes its invoice charged.
std::vector<TaxeCalculee> calculer_sur_lignes(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                                              const std::vector<TauxApplicable>& taux);
// The same on the articles' exemptions already read.
std::vector<TaxeCalculee> calculer_sur_lignes(const std::vector<LigneTaxable>& lignes, const ExemptionsArticles& articles,
                                              const std::vector<TauxApplicable>& taux);

// True when the client is exempt of every tax in force on the date that
// applies to it, one at least (of every tax the company has when none is in
// force, of all by its general flag when it has none): why a registered
// issuer's document for it carries no tax. A client to whom none of them
// applies is not exempt.
bool client_exonere_au(bd::Connexion& conn, std::optional<std::int64_t> client_id, const std::string& date_iso);

// Active clients (the walk-in client included) who would be charged `code`:
// it applies to them and they are not exempt of it, and their province does
// not decide it (`provinces::selon_province`): what adding a tax asks about.
std::vector<std::int64_t> clients_assujettis(bd::Connexion& conn, const std::string& code);

// Records that `code` does not apply to those clients, with one reason
// (optional: it is never printed), each keeping its other rows; returns how
// many. Does not commit.
std::int64_t declarer_non_applicable(bd::Connexion& conn, const std::string& code, const std::string& motif);

// ------------------------------------------------------------ the regime of a date

// Setting written when a company is set up as registered without its
// registration date: its set-up day, before which its regime is unknown
// until that date is given. A registration dated on or before it, entered
// in the settings, clears it (null).
inline constexpr char CLE_REGIME_INCONNU_AVANT[] = "regime_inconnu_avant";

enum class Regime { petit_fournisseur, inscrit, inconnu };

// The regime a document dated `date_iso` falls under. The regime journal
// decides: the entry in force that day, a change recorded later taking over
// from its date of effect on. Before the journal's first entry the company
// was not registered, except before the set-up day of a company set up as
// registered without its registration date: unknown. A base without any
// entry follows the issuer's current regime; no issuer, no taxes.
Regime regime_a_la_date(bd::Connexion& conn, const std::string& date_iso);

// The regime the issuer declares now ("inscrit" or "petit_fournisseur");
// none before the company is set up, or when it declares none.
std::optional<std::string> regime_declare(bd::Connexion& conn);

// Whether the company declares itself registered now, so charges taxes on
// today's documents: not set up yet, or a small supplier, charges none.
bool inscrit_declare(bd::Connexion& conn);

// What a change of regime can alter, as one text: the issuer's regime and
// numbers, and the size of the journal, which only grows. The same text
// before and after a change: it changed nothing.
std::string empreinte_regime(bd::Connexion& conn);

// The day before which the regime is unknown, when it is.
std::optional<std::string> regime_inconnu_avant(bd::Connexion& conn);

// Why a document dated `date_iso` carries no tax, for a company not
// registered that day, naming the dates the journal gives: not yet
// registered (and from when), no longer registered (since when), or between
// the two; "Aucune taxe (petit fournisseur)." for a company never registered.
std::string phrase_sans_taxes(bd::Connexion& conn, const std::string& date_iso);

// A stretch of the regime's history, from its first day until the next one's.
struct PeriodeRegime {
    std::string debut;
    bool inscrit = false;
};

// The regime in force last, as the journal tells it, from its first day:
// since when the company is registered, or not; none without a journal.
std::optional<PeriodeRegime> regime_en_cours(bd::Connexion& conn);

// A stretch of a report period under one regime, both days included.
struct PartieRegime {
    std::string debut;
    std::string fin;
    Regime regime = Regime::petit_fournisseur;

    bool operator==(const PartieRegime&) const = default;
};

// The period from `debut` to `fin` cut where the regime of a date
// (`regime_a_la_date`) changes: one stretch when it holds no change, none
// for an inverted period.
std::vector<PartieRegime> parties_regime(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// The sentence that refuses a document dated `date_iso`, before `avant`,
// when the regime of that day is unknown: it asks for the registration date
// and says where to give it.
std::string phrase_regime_inconnu(const std::string& date_iso, const std::string& avant);

// ------------------------------------------------------------ a document's taxes

// The taxes in force that a client's exemption takes off a document, and
// the reason the client card gives for it. A tax that does not apply to the
// client is none of them.
struct Exoneration {
    std::vector<std::string> codes;  // in order of application
    bool de_toutes = false;          // every tax in force on the date that applies to it
    std::string motif;               // "" when the card gives none
};

// The sentence a document prints for it: "Client exonéré de taxes" when
// every tax is taken off, else "Client exonéré de la TVQ" (each code named),
// followed by " — " and the reason when there is one.
std::string phrase_exoneration(const Exoneration& exoneration);

// What a sentence of `phrase_exoneration` says, read back from a document
// that froze it: the taxes named (none for "de taxes", which takes off every
// one) and the reason as printed. None for "" (no exemption was printed).
std::optional<Exoneration> lire_phrase_exoneration(const std::string& phrase);

// A document's taxes on a date: the one computation behind the editor's
// live totals, a draft's printed estimate, the re-total of a quote and the
// issue, so that the figures shown before issue are the figures frozen.
struct TaxesDocument {
    bool inscrit = false;             // the company charges taxes on that date
    std::vector<TaxeCalculee> taxes;  // as the issue freezes them
    Decimal total;                    // their sum
    // Set when the client's exemption takes a tax in force off the document
    // (never a tax that does not apply to it): what its page prints, the
    // issue freezing it.
    std::optional<Exoneration> exoneration;
    // The sentence a document repeats rather than says anew: a credit note
    // prints what its invoice froze ("" for nothing).
    std::optional<std::string> exoneration_figee;
    // Taxes the company charges today that these lines would bear but that
    // have no rate in force on the date: the issue refuses them.
    std::vector<std::string> sans_taux;
    // The taxes in force on the date that do not apply to the client, in
    // order of application, and where it is: what the issue freezes, so
    // that the reports say why those taxes were not charged.
    std::vector<std::string> non_applicables;
    std::optional<std::string> province;
    // Why a document of that date cannot be issued (its regime unknown, or
    // `sans_taux`): the sentence the issue refuses with, which the editor
    // shows in place of a total. None when it can.
    std::optional<std::string> refus;
    // The refusal is the client card's to mend: what its boxes and its
    // province leave the client charged is no supply's taxes.
    bool refus_de_la_fiche = false;
};

// What a document's taxes read of the company for its date and its lines,
// read once: its regime that day, the rates in force then (and today, when
// the date is another day), what the lines' articles are exempt of.
struct FaitsFiscaux {
    std::string date;
    std::string aujourdhui;
    Regime regime = Regime::petit_fournisseur;
    std::optional<std::string> regime_inconnu_avant;  // read when the regime is unknown
    std::vector<TauxApplicable> en_vigueur;
    std::vector<TauxApplicable> en_vigueur_aujourdhui;
    ExemptionsArticles articles;
};
FaitsFiscaux faits_fiscaux(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes, const std::string& date_iso);

// The taxes of `lignes` for `client` from those facts, reading nothing:
// nothing for a company that is not registered on the date (or without an
// issuer); else the taxes with the client's and the articles' exemptions
// (`calculer_avec_exemptions`). What a document bears, whether it can be
// issued included, is `decision::decider`, which calls it.
TaxesDocument taxes_document(const FaitsFiscaux& faits, const std::vector<LigneTaxable>& lignes,
                             const ExemptionsClient& client);
// The same, its facts read for the date and the client.
TaxesDocument taxes_document(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                             const std::string& date_iso, std::optional<std::int64_t> client_id);
// The same for a client as a card would save it, before it is.
TaxesDocument taxes_document(bd::Connexion& conn, const std::vector<LigneTaxable>& lignes,
                             const std::string& date_iso, const ExemptionsClient& client);

// ------------------------------------------------------------ where a document's client was

// Which tax codes are harmonised tax, remitted with the TPS, read once: the
// TVH, a harmonised tax of one province the company keeps apart, and the
// codes of those an upgrade joined to the TVH, which documents still bear.
class Harmonisees {
public:
    explicit Harmonisees(bd::Connexion& conn);
    bool contient(const std::string& code) const;
    std::set<std::string> parmi(const std::set<std::string>& codes) const;

private:
    std::map<std::string, std::string> noms_;
    std::set<std::string> jointes_;
};

// Where an issued document's client was, as the document froze it, and the
// taxes it bore.
struct LieuFige {
    std::optional<std::string> province;
    std::set<std::string> non_applicables;
    std::set<std::string> portees;      // the codes of its tax rows
    std::set<std::string> harmonisees;  // the harmonised codes among those in question
};

// Whether `code` applied to that client: not frozen as not applying, a tax
// of where it was; where a document bore a harmonised tax, neither the TPS,
// the TVQ nor another harmonised tax (another province's); where it bore
// none and its place is not known, no harmonised tax.
bool s_appliquait(const LieuFige& lieu, const std::string& code);

// What an exemption a document printed leaves once the taxes that did not
// apply to its client are taken out: an earlier card named every tax it did
// not charge, and outside Canada none of the taxes applies. None when
// nothing is left of it.
std::optional<Exoneration> exoneration_ou_il_etait(Exoneration exoneration, const LieuFige& lieu);
// The same for its sentence: the sentence itself when it names none of
// them, "" when nothing is left.
std::string phrase_ou_il_etait(const std::string& phrase, const LieuFige& lieu);

// What the document prints of its client's exemption: the sentence it
// repeats, else the one its exemption makes; "" for none.
std::string exoneration_imprimee(const TaxesDocument& taxes);

// The sentence that refuses an issue for `codes` without a rate on the date.
std::string phrase_sans_taux(const std::vector<std::string>& codes, const std::string& date_iso);

// The sentence that refuses a document dated `date_iso` whose client owes
// the harmonised tax `code` when no rate of it can be chosen for its
// `province` (`taux_du_client`): none of its province, or several of others.
std::string phrase_taux_province(const std::string& code, const std::optional<std::string>& province,
                                 const std::vector<std::string>& provinces_en_vigueur, const std::string& date_iso);

// The tax codes in the one order every list, footer and total shows them
// in: the taxes' order of application (TPS, TVQ, TVH), then the codes frozen
// on documents that no tax carries any more, alphabetically.
std::vector<std::string> codes_en_ordre(bd::Connexion& conn);
// The same order for `codes` alone, frozen codes among them: the order of
// them all without reading every document's taxes.
std::vector<std::string> codes_en_ordre(bd::Connexion& conn, const std::set<std::string>& codes);
// The place of `code` in `ordre`; a code absent from it comes after all.
std::size_t rang_code(const std::vector<std::string>& ordre, const std::string& code);

// ------------------------------------------------------------ the taxes as defined

// A tax the company defined.
struct TaxeDefinie {
    std::int64_t id = 0;
    std::string code;
    std::string nom;
    bool operator==(const TaxeDefinie&) const = default;
};

// Every tax the company defined, in order of application (then by id).
std::vector<TaxeDefinie> definies(bd::Connexion& conn);

// Whether a tax of that exact code is defined.
bool code_existe(bd::Connexion& conn, const std::string& code);

// One rate entered for a tax, or a tax without any rate yet (`taux` none).
struct TauxSaisi {
    std::string code;
    std::string nom;
    std::optional<Decimal> taux;
    std::string base;        // "" without a rate
    std::string date_debut;  // "" without a rate
    std::string date_fin;    // "" while the rate is open
    std::string province = {};  // a rate of the harmonised tax's province
    bool operator==(const TauxSaisi&) const = default;
};

// Every tax with each of its rates, the taxes in order of application and
// each tax's rates latest first (the harmonised tax's by province, in the
// order of `provinces::harmonisees`); a tax without a rate comes once, with
// none.
std::vector<TauxSaisi> taux_saisis(bd::Connexion& conn);

// ------------------------------------------------------------ administration

// A code already present is refused with "Ce code existe déjà.".
std::int64_t creer_taxe(bd::Connexion& conn, const std::string& code, const std::string& nom, std::int64_t ordre,
                        const std::optional<std::string>& utilisateur = std::nullopt);

// A rate to enter for a tax; the harmonised tax's belongs to a province
// (`provinces::harmonisees`), any other tax's to none.
struct SaisieTaux {
    std::string code;
    Decimal taux;
    std::string base = BASE_SOUS_TOTAL;
    std::string date_debut;
    std::optional<std::string> date_fin = std::nullopt;
    std::optional<std::string> utilisateur = std::nullopt;
    std::string province = {};
};

// Refuses, with a sentence naming the tax, a rate of `code` below 0 or above
// 100 %, or of more digits than a stored number keeps.
void verifier_taux(const std::string& code, const Decimal& taux);

// Enters a rate from `date_debut`, closing the tax's open rate (of that
// province, for the harmonised tax) the day before. Refuses a start that
// does not come after every period already entered for the tax (in that
// province): two rates would then be in force together; a rate below 0 or
// above 100 %, a sign or a decimal mark gone astray; a rate of the
// harmonised tax without its province, or a province given to another tax.
std::int64_t saisir_taux(bd::Connexion& conn, const SaisieTaux& saisie);
std::int64_t saisir_taux(bd::Connexion& conn, const std::string& code, const Decimal& taux, const std::string& base,
                         const std::string& date_debut, const std::optional<std::string>& date_fin = std::nullopt,
                         const std::optional<std::string>& utilisateur = std::nullopt);

// Enters the rate only when the tax has none in force on `date_debut`. A
// tax without any rate yet that takes a Quebec rate starts it on the day it
// really took effect when that is earlier (`debut_taux_connu`).
bool assurer_taux(bd::Connexion& conn, const std::string& code, const Decimal& taux, const std::string& date_debut,
                  const std::string& base = "sous_total", const std::optional<std::string>& utilisateur = std::nullopt);

// ------------------------------------------------------------ regime history

// Journals a change when it is a real one: another regime or other numbers
// than the latest entry's, or a date of effect before every entry (a past
// the journal did not hold). Returns the new entry's id.
std::optional<std::int64_t> enregistrer_changement_regime(bd::Connexion& conn, const std::string& regime,
                                                          const std::string& date_effet,
                                                          const std::optional<std::string>& no_tps = std::nullopt,
                                                          const std::optional<std::string>& no_tvq = std::nullopt,
                                                          const std::optional<std::string>& note = std::nullopt);

// A change of regime as the settings ask for it.
struct ChangementRegime {
    std::string regime;  // "inscrit" or "petit_fournisseur"
    std::string date_effet;
    std::optional<std::string> no_tps;  // kept only for "inscrit"; blank is none
    std::optional<std::string> no_tvq;
    Decimal taux_tps = Decimal(5);
    Decimal taux_tvq = Decimal::depuis_texte("9.975");
    std::optional<std::string> utilisateur;  // journal of the rates
    std::optional<std::string> note;         // journal of the regime
};

// The whole change in one savepoint, without committing, its two rates
// checked first (`verifier_taux`) even where one in force keeps them unused:
// the issuer row, for
// "inscrit" a TPS or TVQ tax created when missing (before its rate) and each
// rate set when none is in force on the date of effect, then the journal
// entry when the change is a real one. A registration dated on or before the
// day the regime was unknown until gives that registration date: the regime
// is known from then on. Refuses without an issuer row.
// Returns the codes whose rate was set, TPS before TVQ.
std::vector<std::string> changer_regime(bd::Connexion& conn, const ChangementRegime& changement);

void enregistrer_numeros_taxes(bd::Connexion& conn, const std::optional<std::string>& no_tps,
                               const std::optional<std::string>& no_tvq,
                               const std::optional<std::string>& note = std::nullopt);

// The journal entry in force on a date: among the entries in effect on or
// before it, the one recorded last (a change dated back takes over from its
// date of effect on); none before the first entry.
std::optional<bd::Ligne> regime_au(bd::Connexion& conn, const std::string& date_iso);

// Changes of regime effective after `debut` and up to `fin` included: the
// company's first record is its start, not a change, and a record that only
// changes the numbers keeps the regime.
std::vector<bd::Ligne> changements_regime(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// ------------------------------------------------------------ small-supplier threshold

// The law's small-supplier threshold: the setting's default, and the older
// quarter-based alert's fixed amount.
inline constexpr char MONTANT_SEUIL_LEGAL[] = "30000";
extern const Json SEUIL_DEFAUT;
extern const std::string ALERTE_DEFAUT;

struct Seuil {
    Decimal montant;
    std::string en_date_du;
};

struct EtatSeuil {
    bool applicable = false;
    Decimal douze_mois;  // taxable supplies of the 365 days, before taxes
    std::string niveau;  // "ok", "orange" or "rouge"
    Decimal alerte;
    Decimal legal;
    std::string legal_date;
};

Seuil seuil_petit_fournisseur(bd::Connexion& conn);

// What the threshold counts: the consideration for taxable supplies,
// zero-rated ones included, before taxes (the tax is no consideration), of
// the invoices issued or paid from `du` to `au` included, less that of the
// credit notes issued then. Exempt lines count for nothing, on an invoice as
// on a credit note. Added from the lines as issued, exactly.
Decimal fournitures_taxables(bd::Connexion& conn, const std::string& du, const std::string& au);

// A small supplier's taxable supplies (`fournitures_taxables`) of the 365
// days up to today included. Not applicable to a registered company.
EtatSeuil etat_seuil(bd::Connexion& conn, const std::optional<std::string>& aujourd_hui = std::nullopt);

// ------------------------------------------------------------ taxes included

// Tax code -> amount, in order of application.
using MontantsParCode = std::vector<std::pair<std::string, Decimal>>;

// The TPS and TVQ that a Quebec receipt of `total` holds at the rates in
// force on `date_iso`; a tax of another province never enters the split.
MontantsParCode suggerer_taxes_incluses(bd::Connexion& conn, const std::string& date_iso, const Decimal& total);

}  // namespace moteur::taxes
