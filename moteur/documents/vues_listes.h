#pragma once
// What the main window's list tabs show, read from the database as plain
// records: the documents of a period with their footer, the expenses of a
// period with their totals, and the clients, articles and suppliers. The
// windows only display these; every total is added here with exact decimals.
// Nothing here writes.

#include "moteur/commun/decimal.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::vues_listes {

// A period of ISO dates, both ends included.
struct Periode {
    std::string du;
    std::string au;
};

// The clients list's own bound, below the machine's.
inline constexpr int LIMITE_CLIENTS = 300;

// Rows the documents and expenses lists show at most on this computer
// (fewer in the light mode); the clients list keeps its own lower bound.
int limite(bd::Connexion& conn);

// ------------------------------------------------------------ documents

struct LigneDocument {
    std::int64_t id = 0;
    std::optional<std::string> numero;  // none for a draft
    // The kind's series (the year, or empty) and the place in it: what the
    // number is made of, in the order numbers are given.
    std::string serie;
    std::optional<std::int64_t> sequence;
    std::string type_doc;
    std::string statut;  // as stored
    Decimal total;
    std::string date_emission;  // empty when none
    std::string date_echeance;  // empty when none
    std::string nom;            // the walk-in sale's name, else the client's `nom`
    std::optional<std::string> date_paiement;  // latest payment
    factures::StatutDocument etat;             // code and label for today
    // A credit note: the number of the invoice it credits, when it names one.
    std::optional<std::string> facture_creditee;
    // An invoice: the numbers of the issued credit notes that credit it,
    // joined by ", " (empty when none), and what they and the payments took
    // off beyond its total, owed back to the client (none unless above zero).
    std::string credits;
    std::optional<Decimal> a_rembourser;

    bool est_brouillon() const { return statut == "brouillon"; }
    // The total as the list shows it: a credit note gives money back, so it
    // reads negative, as the footer and the reports count it.
    Decimal total_affiche() const { return notes_credit::montant_montre(type_doc, total); }
};

struct FiltreDocuments {
    Periode periode;
    std::optional<std::int64_t> client_id;  // none or 0: every client
    std::string statut;                     // a status code; empty: every status
    std::optional<std::string> aujourdhui;  // ISO date; the clock's today when absent
    int limite = 400;
};

struct ListeDocuments {
    std::vector<LigneDocument> lignes;
    int masquees = 0;  // rows read but left out by the status filter
};

// Every draft whatever its dates and the documents issued in the period,
// drafts first then by decreasing id, at most `limite` read; the status
// filter applies to the rows read.
ListeDocuments documents(bd::Connexion& conn, const FiltreDocuments& filtre);

// The issue date of document `id`, as stored; none for a document without
// one or that does not exist.
std::optional<std::string> date_emission(bd::Connexion& conn, std::int64_t id);

struct TaxePeriode {
    std::string code;
    Decimal montant;
    bool operator==(const TaxePeriode&) const = default;
};

// The small supplier's taxable supplies of the last twelve months against
// the threshold, as `taxes::etat_seuil` counts them.
struct SeuilPied {
    Decimal montant;         // the threshold
    std::string en_date_du;  // the date of that information
    Decimal douze_mois;      // taxable supplies of the last 365 days, before taxes
    // Supplies as a percentage of the threshold; none when the threshold is 0.
    std::optional<double> pourcentage;
    bool atteint = false;  // the threshold reached, to the cent (`etat_seuil`'s red)
};

// Invoices and credit notes issued or paid in the period, whatever the
// filters: credit notes count negatively in the sub-total, every tax and the
// total.
struct PiedDocuments {
    std::int64_t emises = 0;
    Decimal sous_total;
    std::vector<TaxePeriode> taxes;  // by frozen code, in code order
    Decimal total;
    std::optional<SeuilPied> seuil;  // only for a small supplier
};

PiedDocuments pied_documents(bd::Connexion& conn, const Periode& periode,
                             const std::optional<std::string>& aujourdhui = std::nullopt);

// The polite reminder of an overdue invoice: its balance with two decimals,
// its due date and the company's name (commercial, else legal) filled in.
factures::Relance relance(bd::Connexion& conn, std::int64_t facture_id);

// ------------------------------------------------------------ expenses

struct LigneDepense {
    std::int64_t id = 0;
    std::string date;
    std::string fournisseur;  // the supplier's current name, else the typed one, else empty
    std::string categorie;
    Decimal montant_total;
    std::optional<Decimal> tps;
    std::optional<Decimal> tvq;
};

struct TotauxDepenses {
    Decimal total;
    Decimal tps;
    Decimal tvq;
    Decimal avant_taxes;  // total less both taxes
};

// The expenses of the period, newest first, at most `limite`.
std::vector<LigneDepense> depenses(bd::Connexion& conn, const Periode& periode, int limite = 400);
// Every expense of the period, beyond the rows shown.
TotauxDepenses totaux_depenses(bd::Connexion& conn, const Periode& periode);

// ------------------------------------------------------------ clients, articles, suppliers

// The label that names a client in every list: "Famille, Prénom — Compagnie",
// or the person, the company, or the stored name.
std::string affichage_client(const bd::Ligne& c);

struct LigneClient {
    std::int64_t id = 0;
    bool systeme = false;  // the walk-in client
    bool archive = false;
    std::string affichage;
    std::string prenom;
    std::string telephone;
    std::string cellulaire;
    std::string courriel;
    bool po_obligatoire = false;
};

// The clients whose stored name, first name, family name or company holds
// `recherche` (trimmed; LIKE wildcards kept), the walk-in client first, then
// the living ones, then (when asked) the archived ones, at most `limite`.
std::vector<LigneClient> clients(bd::Connexion& conn, const std::string& recherche, bool voir_archives,
                                 int limite = LIMITE_CLIENTS);

// What archiving a client depends on, read again from the stored row.
struct EtatClient {
    bool systeme = false;  // the walk-in client
    bool archive = false;
    std::int64_t documents = 0;  // documents of any kind and status naming the client
};
// None when the client does not exist.
std::optional<EtatClient> etat_client(bd::Connexion& conn, std::int64_t client_id);

// The living clients for a filter: the walk-in client first, then by name.
struct ClientFiltre {
    std::int64_t id = 0;
    std::string affichage;
};
std::vector<ClientFiltre> clients_filtre(bd::Connexion& conn);

struct LigneArticle {
    std::int64_t id = 0;
    std::string code;
    std::string libelle;
    std::string type_art;
    std::optional<Decimal> prix;  // none for a text article or a missing price
    std::string nature;
    bool actif = false;  // living: active and not archived
};

// Every article, the living ones first, each group by code.
std::vector<LigneArticle> articles(bd::Connexion& conn);

struct LigneFournisseur {
    std::int64_t id = 0;
    std::string nom;
    std::string telephone;
    std::string courriel;
    std::string categorie_defaut;
    bool actif = false;  // living: active and not archived
};

// Every supplier, the living ones first, each group by name.
std::vector<LigneFournisseur> fournisseurs(bd::Connexion& conn);

// ------------------------------------------------------------ the welcome screen

// No client of the user's (the walk-in client is none) and no document of
// any kind: the company has nothing to show yet. Only whether a row exists
// is read, so a company with years of history answers at once.
bool entreprise_vide(bd::Connexion& conn);

}  // namespace moteur::vues_listes
