#pragma once
// The printed page of a document, once every value is decided: what the
// renderer chose (frozen or current values, estimate or stored taxes) goes
// in, one HTML text for Qt's rich-text engine comes out. Every text taken
// from the data is escaped here; the logo pieces come from the logo store
// and the figures are formatted here, so nothing else reaches the page raw.

#include "moteur/commun/decimal.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace app::apercu {

// Document names by kind: "FACTURE" on the page, "Facture" in file names,
// subjects and messages; an unknown kind reads as an invoice.
QString titre_document(const std::string& type_doc);
QString nom_type(const std::string& type_doc);
// Whom the document is addressed to, in its kind's words: "Facturé à :",
// "Soumission pour :", "Crédité à :".
QString destinataire(const std::string& type_doc);

// One value of the data made safe for the page: & < > escaped, line feeds
// as line breaks, nothing for an absent value.
QString _e(const std::optional<std::string>& x);
QString _e(const std::string& x);
QString _e(const QString& x);

// Two decimals with a point, ties to the even digit, minus sign in front.
QString chiffre(const moteur::Decimal& montant);

struct LigneImprimee {
    bool commentaire = false;
    std::string description;
    std::string quantite;  // as stored
    moteur::Decimal prix;
    moteur::Decimal montant;
};

struct TaxeImprimee {
    std::string code;
    std::string taux;  // percent, as stored
    moteur::Decimal montant;
    bool estimee = false;
};

// Another issued document the page names: its number, issue date and total.
struct DocumentNomme {
    std::string numero;
    std::string date;
    moteur::Decimal total;
};

struct Livraison {
    std::string nom;
    std::string adresse;
    std::string mode;
    std::string note;
};

// The pieces of one page, in reading order.
struct PageDocument {
    bool demo = false;
    // The logo store's own image element (empty: no logo) and its place:
    // gauche (in the issuer's cell), centre, banniere (across the page);
    // any other place puts it on the right.
    QString logo;
    std::string position_logo = "gauche";
    // The issuer's name element is left out only beside a logo.
    bool nom_emetteur_visible = true;
    std::string nom_emetteur;
    std::optional<std::optional<std::string>> payee;  // set: paid, with its date when known
    bool creditee = false;  // settled by credit notes alone: stamped so, never as paid
    bool brouillon = false;  // a draft: stamped so it never passes for an issued document
    std::string coordonnees;
    std::optional<std::string> no_tps;  // the frozen numbers; none on a draft
    std::string no_tvq;
    std::string type_doc;
    std::string numero;  // the shown number, placeholder included
    std::string date_document;
    std::string echeance;  // empty: no due date line
    std::string bon_commande;
    std::optional<DocumentNomme> facture_creditee;  // a credit note: the invoice it credits
    std::string nom_client;
    std::string adresse_client;
    std::optional<Livraison> livraison;
    std::vector<LigneImprimee> lignes;
    std::optional<std::string> exemption;  // set: the exemption row, its whole sentence
    moteur::Decimal sous_total;
    std::vector<TaxeImprimee> taxes;
    moteur::Decimal total;
    // A draft whose issue would be refused on its date (its regime or a rate
    // unknown): why, printed in place of its total.
    std::optional<std::string> refus;
    // An issued invoice: the credit notes that credit it, the payments
    // received, and what is left (below zero: owed back to the client).
    std::vector<DocumentNomme> credits;
    moteur::Decimal paye;
    moteur::Decimal solde;
    std::string note_client;
    bool signature = true;
    std::string conditions;
    std::string instructions;
    std::string texte_pied;
};

QString assembler(const PageDocument& page);

}  // namespace app::apercu
