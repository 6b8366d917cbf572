#pragma once
// A small model of the tax rules, written apart from the engine's tax code:
// what a company lived (rates by date, its registration by date, documents
// with the exemptions they were issued under, payments, expenses) and the
// figures every report of a period must then give, computed from that list
// of events alone. The randomized life test checks the program against it.

#include "moteur/commun/decimal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test::modele {

using moteur::Decimal;

// To the cent, half away from zero: how a tax and a line amount round.
Decimal au_cent(const Decimal& montant);

inline const std::vector<std::string> CODES{"TPS", "TVQ", "TVH"};

// The place of supply: whether a client in `province` ("QC", "ON") is
// charged `code`. The TPS everywhere but where the harmonised TVH replaces
// it, the TVQ in Quebec only, the TVH in the harmonised provinces only.
bool s_applique(const std::string& code, const std::string& province);

struct Taux {
    std::string debut;
    Decimal taux;  // percent
};

// One line as issued: what it bears is decided at issue.
struct Ligne {
    Decimal montant;
    bool taxable = true;
    bool detaxee = false;              // not taxable: zero-rated rather than exempt
    std::set<std::string> exemptions;  // the article's, as they were at issue
    std::optional<std::int64_t> article;
    int origine = -1;                  // a credit note's line: the invoice line it credits
};

struct Taxe {
    Decimal taux;
    Decimal base;
    Decimal montant;
};

struct Document {
    std::int64_t id = 0;
    bool note = false;
    std::string date;
    std::vector<Ligne> lignes;
    std::optional<std::int64_t> facture;  // a credit note of an invoice
    bool inscrit = false;                 // the regime the document was issued under
    // What its client was exempt of, and the taxes that did not apply to
    // it, at issue (a credit note of an invoice: that invoice's).
    std::set<std::string> exonere;
    std::set<std::string> non_applicables;
    std::map<std::string, Taxe> taxes;
    Decimal sous_total;
    Decimal total;
    Decimal paye;  // an invoice's payments
    std::string echeance;

    int signe() const { return note ? -1 : 1; }
};

struct Depense {
    std::int64_t id = 0;
    std::string categorie;
    std::string date;
    Decimal total;
    Decimal tps;
    Decimal tvq;
};

// Every figure a report of a period gives, by the rules.
struct Chiffres {
    bool partielle = false;        // some days of the period are outside the return
    Decimal ventes;                // every document, before taxes, credit notes negative
    Decimal sous_total_factures;   // the same
    std::map<std::string, Decimal> taxes;  // every document's taxes, by code
    Decimal total_facture;
    Decimal declarees;             // line 101
    std::map<std::string, Decimal> percues;  // the return's taxes collected, by code
    Decimal tps_payee;             // line 108
    Decimal tvq_payee;             // line 208
    Decimal ventes_hors;           // sales outside the return
    std::map<std::string, Decimal> percues_hors;
    Decimal depenses;              // expenses paid, taxes included
    Decimal depenses_tps;
    Decimal depenses_tvq;
    Decimal dep_hors;
    Decimal dep_hors_tps;
    Decimal dep_hors_tvq;
    Decimal cout;                  // expenses, less the taxes recovered
    std::map<std::string, Decimal> cout_par_categorie;
    Decimal benefice;
    // The Taxes sheet's section of the sales that bore no tax (`Monde::sans_taxes`)
    // and the invoices sheet's untaxed total.
    std::vector<std::string> sans_taxes;
    Decimal non_taxable;

    Decimal percue(const std::string& code) const;
    // The harmonised tax of another province is remitted with the TPS.
    bool avec_tvh() const { return percues.count("TVH") > 0; }
    Decimal federale() const { return percue("TPS") + percue("TVH"); }
    Decimal tps_nette() const { return federale() - tps_payee; }
    Decimal tvq_nette() const { return percue("TVQ") - tvq_payee; }
    Decimal a_payer() const { return tps_nette() + tvq_nette(); }
};

class Monde {
public:
    // Rates and regime by date.
    void taux_depuis(const std::string& code, const std::string& debut, const Decimal& taux);
    std::optional<Decimal> taux_le(const std::string& code, const std::string& date) const;
    void regime_depuis(const std::string& effet, bool inscrit);
    bool inscrit_le(const std::string& date) const;
    // The latest recorded change's date of effect, "" without any.
    std::string dernier_effet() const;
    std::vector<std::string> effets() const;
    bool a_taux(const std::string& code) const { return taux_.count(code) > 0; }

    // An invoice or a credit note of no invoice, issued on its date: its
    // lines, the taxes its client is exempt of at issue and those that are
    // another province's.
    Document emettre(std::int64_t id, bool note, const std::string& date, std::vector<Ligne> lignes,
                     const std::set<std::string>& exonere, const std::set<std::string>& non_applicables);
    // A credit note of an invoice: each of its lines credits an invoice line.
    Document crediter(std::int64_t id, std::int64_t facture, const std::string& date, std::vector<Ligne> lignes);
    void ajouter(Document d) { documents_.push_back(std::move(d)); }
    Document& document(std::int64_t id);
    const std::vector<Document>& documents() const { return documents_; }
    void depense(Depense d) { depenses_.push_back(std::move(d)); }
    std::vector<Depense>& depenses() { return depenses_; }
    void retirer_depense(std::int64_t id);

    // What is left to credit of an invoice line.
    Decimal reste_ligne(std::int64_t facture, int ligne) const;
    // Total less payments and credit notes.
    Decimal solde(std::int64_t facture) const;

    Chiffres chiffres(const std::string& debut, const std::string& fin) const;
    // The Taxes sheet's sales that bore no tax, among the period's documents
    // on the return: each reason's family, the total, then the taxed sales
    // that did not bear every tax, under their headings; as "label = amount",
    // sorted. The untaxed part of every document of the period, signed.
    std::vector<std::string> sans_taxes(const std::string& debut, const std::string& fin) const;
    Decimal non_taxable(const std::string& debut, const std::string& fin) const;
    // The dashboard: a calendar year's invoiced total and expenses; what is
    // owed on every invoice, and on those past due on `jour`.
    Decimal facture_annee(const std::string& annee) const;
    Decimal depenses_annee(const std::string& annee) const;
    Decimal a_recevoir() const;
    Decimal en_retard(const std::string& jour, std::int64_t& nombre) const;

private:
    // The side of the return a document sits on: a credit note of an
    // invoice on its invoice's.
    bool declare(const Document& d) const;

    std::map<std::string, std::vector<Taux>> taux_;
    std::vector<std::pair<std::string, bool>> regimes_;  // in the order recorded
    std::vector<Document> documents_;
    std::vector<Depense> depenses_;
};

}  // namespace test::modele
