#pragma once
// Saving a document from the editor: the row with its client, its lines
// replaced in the order shown, its header, what the typing taught (payment
// condition, delivery mode, delivery address) and the new catalogue articles
// the user agreed to, all under one savepoint. Nothing here commits: the
// caller commits once, right after.

#include "moteur/commun/decimal.h"
#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::enregistrement {

// The header as typed; texts are trimmed here (any Unicode space), an empty
// one stored as null. Which fields are kept follows the document: delivery
// only with the delivery box, recurrence only with its box (and only an
// invoice recurs), the walk-in name only for the walk-in client, the issue
// date only while a draft or for a quote.
struct Entete {
    std::optional<std::string> note_client;
    std::optional<std::string> note_interne;
    std::optional<std::string> bon_commande;
    bool recurrente = false;
    std::optional<std::string> frequence;
    std::optional<std::string> prochaine_echeance;
    std::optional<std::string> nom_occasionnel;
    std::optional<std::string> date_echeance;
    bool livraison = false;
    std::optional<std::string> livre_a_nom;
    std::optional<std::string> livre_a_adresse;
    std::optional<std::string> mode_livraison;
    std::optional<std::string> livre_note;
    std::optional<std::string> condition_paiement;
    std::optional<std::string> date_emission;
};

// A code typed in the grid that the user wants in the catalogue.
struct NouvelArticle {
    std::string code;
    std::string description;
    std::string type_art = "service";
    Decimal prix_unitaire;
    std::string nature = "taxable";
};

struct Document {
    std::optional<std::int64_t> facture_id;  // none for a document never saved
    std::int64_t client_id = 0;
    std::string type_doc = "facture";
    std::string statut = "brouillon";  // as loaded by the editor
    std::vector<factures::LigneSaisie> lignes;
    Entete entete;
    std::vector<NouvelArticle> nouveaux_articles;
};

struct Resultat {
    std::int64_t facture_id = 0;
    bool cree = false;                         // this save created the row
    std::optional<std::string> mode_appris;    // a delivery mode added to the list
    bool adresse_apprise = false;              // an address added to the client's book
    std::vector<std::string> articles_refuses; // codes the catalogue refused (duplicates)
};

// Refuses (ErreurValidation, one sentence naming the field) a header text
// that breaks the rule of the other texts (`saisies::texte`): notes and
// addresses of at most LONGUEUR_TEXTE characters, the purchase order of at
// most LONGUEUR_LIGNE, names, the delivery mode and the payment condition of
// at most LONGUEUR_NOM; no control character. Texts are judged trimmed, as
// they are stored.
void verifier_entete(const Entete& entete);

// Writes a document's internal note alone (the preview's box), whatever the
// document's status: trimmed, NULL when blank, checked as the editor checks
// it (`verifier_entete`). A document that no longer exists is refused with
// "Document inconnu".
void ecrire_note_interne(bd::Connexion& conn, std::int64_t facture_id, const std::string& note);

// The walk-in client's id, absent when the base has none.
std::optional<std::int64_t> client_occasionnel(bd::Connexion& conn);

// Writes the whole document under one savepoint and gives its id; the
// header is checked first (`verifier_entete`). Any failure rolls everything
// back (a row created by this call included) and goes on to the caller. The
// learning steps swallow their own storage failures; an article the
// catalogue refuses is named in the result.
Resultat enregistrer_brouillon(bd::Connexion& conn, const Document& doc);

// The learning steps alone (inside the caller's transaction).
std::optional<std::string> apprendre_condition(bd::Connexion& conn, const std::optional<std::string>& condition);
std::optional<std::string> apprendre_mode(bd::Connexion& conn, const std::optional<std::string>& mode);
bool apprendre_adresse(bd::Connexion& conn, std::optional<std::int64_t> client_id, const Entete& entete);
// Creates one catalogue article; false when the catalogue refuses it.
bool creer_article(bd::Connexion& conn, const NouvelArticle& article);

// The live recurring template a draft was generated from: its id and its
// frequency as stored. Absent for a document that is not a draft, that came
// from no template, or whose template was deleted or no longer recurs.
struct ModeleSource {
    std::int64_t id = 0;
    std::optional<std::string> frequence;
};
std::optional<ModeleSource> modele_source(bd::Connexion& conn, std::int64_t facture_id);

// Ends a template's recurrence; the template stays, deactivated. No commit.
void arreter_recurrence(bd::Connexion& conn, std::int64_t modele_id);

}  // namespace moteur::enregistrement
