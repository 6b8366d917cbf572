#pragma once
// One document read whole, as the editor and the printed document need it:
// its header, its client, the issuer, its lines with their kind, nature and
// article, its stored taxes and its payments. Reads only; columns that an
// older database lacks read as absent.

#include "moteur/commun/decimal.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::document_lu {

using Texte = std::optional<std::string>;

// The document row. Texts are as stored (absent for NULL or a missing column).
struct Entete {
    std::int64_t id = 0;
    std::int64_t client_id = 0;
    std::string type_doc;  // facture, soumission, note_credit
    std::string statut;    // brouillon, emise, payee, annulee
    Texte numero;
    std::optional<std::int64_t> sequence;
    Texte serie;
    Texte date_emission;
    Texte emis_le;
    Texte cree_le;
    Texte date_echeance;
    Texte condition_paiement;
    Texte bon_commande;
    Texte nom_occasionnel;
    Texte livre_a_nom;
    Texte livre_a_adresse;
    Texte mode_livraison;
    Texte livre_note;
    Texte note_client;
    Texte note_interne;
    bool est_recurrente = false;
    Texte frequence;
    Texte prochaine_echeance;
    std::optional<std::int64_t> facture_liee_id;
    Texte regime_fige;
    Texte no_tps_fige;
    Texte no_tvq_fige;
    Texte langue_figee;
    Texte texte_pied_fige;
    // The exemption sentence frozen at issue ("" for none); absent on a
    // draft and on a document issued before it was frozen.
    Texte exoneration_figee;
    std::optional<std::int64_t> logo_id_fige;
    std::optional<Decimal> sous_total;
    std::optional<Decimal> total_taxes;
    std::optional<Decimal> total;

    bool est_brouillon() const { return statut == "brouillon"; }
    // True when the delivery group holds anything (name, address, mode or note).
    bool a_livraison() const;
};

struct Client {
    std::int64_t id = 0;
    std::string nom;
    Texte prenom;
    Texte nom_famille;
    Texte compagnie;
    Texte adresse;
    Texte telephone;
    Texte langue;
    Texte note_facture;
    Texte motif_exoneration;
    Texte courriel_principal;  // the living address marked main, when one is
    bool po_obligatoire = false;
    bool exonere = false;
    bool systeme = false;  // the walk-in client
    bool actif = true;
};

struct Emetteur {
    Texte nom_legal;
    Texte nom_commercial;
    Texte neq;
    Texte rbq;
    Texte adresse;
    Texte telephone;
    Texte cellulaire;
    Texte courriel;
    Texte site_web;
    std::string regime;  // inscrit or petit_fournisseur ("" when unset)
    Texte no_tps;
    Texte no_tvq;
    Texte conditions_paiement;
    Texte instructions_paiement;
    Texte texte_pied;
    Texte langue_defaut;

    bool est_inscrit() const { return regime == "inscrit"; }
    // The name the business goes by: its trade name, else its legal name;
    // empty when it has neither.
    std::string nom_affiche() const;
};

struct Ligne {
    std::int64_t id = 0;
    std::int64_t position = 0;
    std::optional<std::int64_t> article_id;
    Texte code_fige;
    std::string type_ligne = "service";  // service, bien or texte (stored `type_fige`)
    std::string description;
    Decimal quantite;
    Texte unite_figee;
    Decimal prix_unitaire;
    std::string nature = "taxable";  // taxable, detaxee or exoneree
    Decimal montant;

    bool est_texte() const { return type_ligne == "texte"; }
    // The description as printed: followed by its nature's mark, so the
    // client sees which line bears no tax.
    std::string description_imprimee() const;
};

// The mark that tells a line's nature after its description: " (détaxée)",
// " (exonérée)", nothing for a taxable line.
std::string marque_nature(const std::string& nature);
// `description` followed by its nature's mark, unless it already ends with it
// (a description saved with the mark typed in).
std::string avec_marque_nature(const std::string& description, const std::string& nature);

// A tax stored on the document (frozen at issue, or written by a re-total).
struct Taxe {
    std::string code;
    Decimal taux;
    std::string base;
    Decimal montant_base;
    Decimal montant;
};

struct Paiement {
    std::int64_t id = 0;
    Texte date_paiement;
    Decimal montant;
    Texte methode;
    Texte reference;
};

struct Document {
    Entete entete;
    Client client;
    std::optional<Emetteur> emetteur;  // absent before the first-run configuration
    std::vector<Ligne> lignes;         // by position
    std::vector<Taxe> taxes;           // in stored order
    std::vector<Paiement> paiements;   // by date, then entry order

    Decimal total_paye() const;
};

// The whole document; ErreurValidation("Document inconnu") when there is no
// such row. A document whose client row is gone gets an empty client with
// its id.
Document lire(bd::Connexion& conn, std::int64_t id);

// The pieces, for a reader that needs only one.
std::optional<Entete> lire_entete(bd::Connexion& conn, std::int64_t id);
std::optional<Client> lire_client(bd::Connexion& conn, std::int64_t client_id);
std::optional<Emetteur> lire_emetteur(bd::Connexion& conn);
std::vector<Ligne> lire_lignes(bd::Connexion& conn, std::int64_t facture_id);
std::vector<Taxe> lire_taxes(bd::Connexion& conn, std::int64_t facture_id);
std::vector<Paiement> lire_paiements(bd::Connexion& conn, std::int64_t facture_id);

// What issuing a document asks about before it goes: its lines that say
// something and come to 0 $, and whether its lines add up to 0 $.
struct MontantsNuls {
    int lignes = 0;
    bool total_nul = true;
    bool operator==(const MontantsNuls&) const = default;
};
MontantsNuls montants_nuls(bd::Connexion& conn, std::int64_t facture_id);

}  // namespace moteur::document_lu
