#pragma once
// A small model of the money rules, written apart from the engine and
// calling none of it: whole cents, its own rounding (half away from zero),
// its own table of rates by date, its own regime by date, its own place of
// supply, statuses and balances. What a company lived (rates, its
// registration, clients, documents with the exemptions they were issued
// under, payments, expenses) and the figures every report of a period must
// then give, computed from that list of events alone. The randomized life
// test checks the program against it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test::modele {

using Cents = std::int64_t;
// A tax rate in thousandths of a percent: 9.975 % is 9975.
using Taux = std::int64_t;
// Amounts by tax code.
using Taxes = std::map<std::string, Cents>;

// `numerateur / denominateur` (denominator above zero) to the nearest whole
// number, half away from zero.
std::int64_t arrondi(__int128 numerateur, __int128 denominateur);
// The tax on a base, to the cent.
Cents taxe(Cents base, Taux taux);
// A line's amount: a quantity and a unit price, both in thousandths (of a
// unit, of a dollar), to the cent.
Cents montant_ligne(std::int64_t quantite_milliemes, std::int64_t prix_milliemes);

// "1234.50", "-0.05": the text the engine is given and reads back.
std::string texte(Cents cents);
// Thousandths as a decimal text without trailing zeros: 9975 is "9.975",
// 1500 is "1.5", 13000 is "13".
std::string texte_milliemes(std::int64_t milliemes);
// A decimal text as whole cents; none when it is not one ("12.345", "abc").
std::optional<Cents> lire_cents(const std::string& texte);

inline const std::vector<std::string> CODES{"TPS", "TVQ", "TVH"};

// A harmonised tax, remitted with the TPS: the TVH, or a second one an
// older program made a company keep for one province, named like it
// ("TVHNE", "HSTNS").
bool harmonisee(const std::string& code);
// The one province such a second tax is of: Nova Scotia's here ("" for the
// TVH and any other tax).
std::string province_de(const std::string& code);

// The place of supply: whether a client in `province` ("QC", "ON"; "HC"
// outside Canada) is charged `code`. The TPS everywhere in Canada but where
// the harmonised TVH replaces it, the TVQ in Quebec only, the TVH in the
// harmonised provinces only, each at its own rate, a second harmonised tax
// in its province only; none outside Canada.
bool s_applique(const std::string& code, const std::string& province);
inline const std::vector<std::string> PROVINCES_TVH{"ON", "NB", "NS", "PE", "NL"};
// "au Nouveau-Brunswick": where a sentence says the client is.
std::string dans(const std::string& province);

// A client as the model knows it: where it is and what its card exempts.
struct Client {
    std::int64_t id = 0;
    std::string nom;
    std::string province;         // "QC" or a harmonised province
    std::set<std::string> exempt;  // ticked on its card, among the taxes that apply to it
};

// One line as issued: what it bears is decided at issue.
struct Ligne {
    Cents montant = 0;
    // As typed, in thousandths (of a unit, of a dollar); a price of 0 when
    // only the amount is known.
    std::int64_t quantite = 1000;
    std::int64_t prix = 0;
    std::string nature = "taxable";  // "taxable", "detaxee" (zero-rated) or "exoneree" (exempt)
    std::optional<std::int64_t> article;
    std::set<std::string> exemptions;  // the article's, as they were at issue
    int origine = -1;                  // a credit note's line: the invoice line it credits

    bool taxable() const { return nature == "taxable"; }
};

// A tax as its document froze it. A compound rate's base is its lines' and
// what each tax charged before it comes to on those of its lines that bear
// that one too (`avant`).
struct Taxe {
    Taux taux = 0;
    Cents base = 0;
    Cents montant = 0;
    Cents avant = 0;
    bool compose = false;

    Cents des_lignes() const { return base - avant; }
};

struct Paiement {
    std::string date;
    Cents montant = 0;
    std::string methode;
};

struct Document {
    std::int64_t id = 0;
    std::string numero;
    bool note = false;
    std::string date;
    std::int64_t client = 0;
    std::vector<Ligne> lignes;
    std::optional<std::int64_t> facture;  // a credit note of an invoice
    bool inscrit = false;                 // the regime the document was issued under
    // What its client was exempt of, and the taxes that did not apply to
    // it, at issue (a credit note of an invoice: that invoice's).
    std::set<std::string> exonere;
    std::set<std::string> non_applicables;
    // Where its client was ("HC" outside Canada), as its reports know it.
    std::string province;
    std::map<std::string, Taxe> taxes;
    Cents sous_total = 0;
    Cents total = 0;
    std::vector<Paiement> paiements;  // an invoice's
    std::string echeance;

    int signe() const { return note ? -1 : 1; }
    Cents paye() const;
};

// An expense as its card saved it, split by category or not.
struct Depense {
    std::int64_t id = 0;
    std::string categorie;
    std::string date;
    Cents total = 0;
    Cents tps = 0;
    Cents tvq = 0;
    std::vector<std::pair<std::string, Cents>> ventilation;  // by category, what each line holds
};

// An expense by category, taxes included: each line of its split, what they
// leave unplaced under its own category; the whole when not split.
std::vector<std::pair<std::string, Cents>> parts_de(const Depense& d);
// The same at its cost (paid, less the taxes recovered): the taxes come off
// what the lines leave unplaced first, then off the lines in proportion, to
// the cent, the last cent off the largest line.
std::vector<std::pair<std::string, Cents>> au_cout(const Depense& d, Cents cout);

// Every figure a report of a period gives, by the rules.
struct Chiffres {
    bool partielle = false;               // some days of the period are outside the return
    Cents ventes = 0;                     // every document, before taxes, credit notes negative
    std::map<std::string, Cents> taxes;   // every document's taxes, by code
    Cents total_facture = 0;
    Cents declarees = 0;                  // line 101
    std::map<std::string, Cents> percues;  // the return's taxes collected, by code
    Cents tps_payee = 0;                  // line 108
    Cents tvq_payee = 0;                  // line 208
    Cents ventes_hors = 0;                // sales outside the return
    std::map<std::string, Cents> percues_hors;
    Cents depenses = 0;                   // expenses paid, taxes included
    Cents depenses_tps = 0;
    Cents depenses_tvq = 0;
    Cents dep_hors = 0;
    Cents dep_hors_tps = 0;
    Cents dep_hors_tvq = 0;
    Cents cout = 0;                       // expenses, less the taxes recovered
    std::map<std::string, Cents> cout_par_categorie;
    std::map<std::string, Cents> paye_par_categorie;  // taxes included, split expenses by their lines
    Cents benefice = 0;
    std::int64_t nb_documents = 0;
    std::int64_t nb_depenses = 0;
    // The Taxes sheet's section of the sales that bore no tax (`Monde::sans_taxes`)
    // and the invoices sheet's untaxed total.
    std::vector<std::string> sans_taxes;
    Cents non_taxable = 0;

    Cents percue(const std::string& code) const;
    // The harmonised tax of another province is remitted with the TPS.
    bool avec_tvh() const;
    Cents federale() const;
    // Every code a figure is given of: the usual ones, then those documents bore.
    std::vector<std::string> codes() const;
    Cents tps_nette() const { return federale() - tps_payee; }
    Cents tvq_nette() const { return percue("TVQ") - tvq_payee; }
    Cents a_payer() const { return tps_nette() + tvq_nette(); }
};

// What an issue must give: the document as frozen, or the refusal, as the
// words that must be in its sentence.
struct Issue {
    std::optional<std::string> refus;
    Document document;
};

// What the clients list says of one client.
struct LigneClient {
    std::int64_t nb_factures = 0;
    Cents total_facture = 0;  // invoices less credit notes, taxes included
    Cents solde = 0;          // what its invoices still owe
    Cents a_rembourser = 0;   // what is owed back to it
};

// The small supplier's threshold on a day, by the law: the consideration for
// the taxable supplies (zero-rated ones included) of the twelve months up to
// that day, before taxes, exempt supplies left out, credit notes netted.
struct Seuil {
    Cents douze_mois = 0;
    std::string niveau;  // "ok", "orange" or "rouge"
};

class Monde {
public:
    // ------------------------------------------------------------ the company

    // A rate from a day on; `compose`: on the subtotal and the taxes before
    // it. The TVH's rates are each a harmonised province's (`province`),
    // every other tax's none's.
    void taux_depuis(const std::string& code, const std::string& debut, Taux taux, bool compose = false,
                     const std::string& province = "");
    std::optional<Taux> taux_le(const std::string& code, const std::string& date,
                                const std::string& province = "") const;
    bool compose_le(const std::string& code, const std::string& date, const std::string& province = "") const;
    // A rate of the tax at all (the TVH's: in any province).
    bool a_taux(const std::string& code) const;
    // The provinces with a rate of the TVH in force on the date.
    std::vector<std::string> provinces_tvh_le(const std::string& date) const;
    // The day the tax's latest rate (in that province) starts, "" without any.
    std::string dernier_debut(const std::string& code, const std::string& province = "") const;
    // The TPS and TVQ a receipt of `total`, taxes included, holds at the
    // rates of its day: the amount before taxes each rate gives back, a
    // compound rate on it and the taxes before it, each to the cent.
    Taxes taxes_incluses(const std::string& date, Cents total) const;
    // The regime from a date of effect; among the changes in effect on a
    // date, the one recorded last decides.
    void regime_depuis(const std::string& effet, bool inscrit);
    bool inscrit_le(const std::string& date) const;
    // The stretches of the period registered (or not), "du 2025-10-14 au
    // 2025-12-31", joined by " · "; "" when there is none.
    std::string dates_regime(const std::string& debut, const std::string& fin, bool inscrit) const;
    // The regime the company declares now: the change recorded last.
    bool inscrit_declare() const;
    // The latest recorded change's date of effect, "" without any.
    std::string dernier_effet() const;
    std::vector<std::string> effets() const;

    void client(Client c);
    Client& client(std::int64_t id);
    const Client& client(std::int64_t id) const;
    const std::vector<Client>& clients() const { return clients_; }
    // The company's taxes (those with a rate) that do not apply where the client is.
    std::set<std::string> non_applicables(const Client& c) const;
    void article(std::int64_t id, std::set<std::string> exemptions) { articles_[id] = std::move(exemptions); }
    const std::set<std::string>& article(std::int64_t id) const { return articles_.at(id); }

    // ------------------------------------------------------------ documents

    // An invoice or a credit note of no invoice for a client, dated `date`
    // and issued on `aujourdhui`: its lines bear their articles' exemptions
    // of that day, its client's exemptions and place of that day. Refused
    // when a tax the company charges today and the lines would bear has no
    // rate on the date.
    Issue emettre(std::int64_t id, bool note, const std::string& date, std::vector<Ligne> lignes,
                  std::int64_t client_id, const std::string& aujourdhui) const;
    // A credit note of an invoice: each of its lines credits an invoice line.
    // Refused when dated before the invoice, when it credits more than is
    // left before taxes, or of a tax more than is left of it.
    Issue crediter(std::int64_t id, std::int64_t facture, const std::string& date, std::vector<Ligne> lignes) const;
    void ajouter(Document d) { documents_.push_back(std::move(d)); }
    // A document issued then cancelled: listed, counted in no figure.
    void annulee(const std::string& numero) { annulees_.insert(numero); }
    const std::set<std::string>& annulees() const { return annulees_; }
    Document& document(std::int64_t id);
    const Document& document(std::int64_t id) const;
    const std::vector<Document>& documents() const { return documents_; }
    void payer(std::int64_t facture, const std::string& date, Cents montant, const std::string& methode);

    // What is left to credit of an invoice line, of its subtotal.
    Cents reste_ligne(std::int64_t facture, int ligne) const;
    Cents reste_a_crediter(std::int64_t facture) const;
    Cents credite(std::int64_t facture) const;
    // Total less payments and credit notes: below zero, owed back.
    Cents solde(std::int64_t facture) const;
    // The status stored: "payee" once nothing is owed, else "emise" (a
    // credit note stays "emise").
    std::string statut(const Document& d) const;
    // Settled by credit notes alone: paid, no payment, credited.
    bool creditee(const Document& d) const;
    // The status a list shows on `jour`: "note_credit", "creditee", "payee",
    // "en_retard" (the day after its due day on, while owed), "a_recevoir".
    std::string etat(const Document& d, const std::string& jour) const;

    // ------------------------------------------------------------ expenses

    void depense(Depense d) { depenses_.push_back(std::move(d)); }
    std::vector<Depense>& depenses() { return depenses_; }
    const std::vector<Depense>& depenses() const { return depenses_; }
    void retirer_depense(std::int64_t id);

    // ------------------------------------------------------------ reports

    Chiffres chiffres(const std::string& debut, const std::string& fin) const;
    // The Taxes sheet's sales that bore no tax, among the period's documents
    // on the return: each reason's family, the total, then the taxed sales
    // that did not bear every tax, under their headings; as "label = amount",
    // sorted. The untaxed part of every document of the period, signed.
    std::vector<std::string> sans_taxes(const std::string& debut, const std::string& fin) const;
    Cents non_taxable(const std::string& debut, const std::string& fin) const;
    // The untaxed part of one document, as issued (a credit note's not negated).
    Cents part_non_taxee(const Document& d) const;
    // The dashboard: a calendar year's invoiced total and expenses; what is
    // owed on every invoice, and on those past due on `jour`.
    Cents facture_annee(const std::string& annee) const;
    Cents depenses_annee(const std::string& annee) const;
    Cents a_recevoir() const;
    Cents en_retard(const std::string& jour, std::int64_t& nombre) const;
    std::map<std::int64_t, LigneClient> liste_clients() const;
    // The threshold on `jour`, by the law; the legal amount and the alert's.
    Seuil seuil(const std::string& jour, Cents legal = 3000000, Cents alerte = 2600000) const;

    // The side of the return a document sits on, as the journal tells its
    // supply's date: a credit note of an invoice on its invoice's.
    bool declare(const Document& d) const;

private:
    // What the lines give `code` as its base.
    static Cents base_de(const std::vector<Ligne>& lignes, const std::string& code);

    struct TauxDate {
        std::string debut;
        Taux taux = 0;
        bool compose = false;
    };
    const TauxDate* en_vigueur(const std::string& code, const std::string& date, const std::string& province) const;

    // By code and province ("" for all but the TVH).
    std::map<std::pair<std::string, std::string>, std::vector<TauxDate>> taux_;
    std::vector<std::pair<std::string, bool>> regimes_;  // in the order recorded
    std::vector<Client> clients_;
    std::map<std::int64_t, std::set<std::string>> articles_;
    std::vector<Document> documents_;
    std::set<std::string> annulees_;
    std::vector<Depense> depenses_;
};

}  // namespace test::modele
