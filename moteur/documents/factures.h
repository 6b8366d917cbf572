#pragma once
// The document life cycle: drafts and lines, issue with gap-free numbers and
// frozen values, payments and status, re-totalling, duplication, conversion,
// deletion, recurring templates, dashboard figures, payment reminders and
// the older quarter-based threshold alert.

#include "moteur/commun/decimal.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"

#include <QDate>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace moteur::factures {

// ------------------------------------------------------------ drafts and lines

std::int64_t creer_brouillon(bd::Connexion& conn, std::int64_t client_id, const std::string& type_doc = "facture");

// Appends a line; a catalogue line copies the article's code, unit, type and
// nature, and its description and price where the caller leaves them open.
std::int64_t ajouter_ligne(bd::Connexion& conn, std::int64_t facture_id, const std::optional<std::string>& description,
                           const Decimal& quantite = Decimal(1), const Decimal& prix_unitaire = Decimal(0),
                           const std::string& nature = "taxable",
                           std::optional<std::int64_t> article_id = std::nullopt,
                           const std::string& type_ligne = "service");

// A line as the editor shows it: its nature and its price are the ones the
// user saw, kept even on a catalogue line (a deliberate price of 0, a nature
// changed from the line menu).
struct LigneSaisie {
    std::string description;
    Decimal quantite = Decimal(1);
    Decimal prix_unitaire;
    std::optional<std::int64_t> article_id;
    std::string type_ligne = "service";
    std::string nature = "taxable";
    bool operator==(const LigneSaisie&) const = default;
};

// The value of a line that a refusal concerns.
enum class ChampLigne { description, quantite, prix, montant };

// A refusal of one line: its place among the lines given (from 0), the value
// concerned, and the sentence, as any refusal.
class RefusLigne : public ErreurValidation {
public:
    RefusLigne(std::size_t ligne, ChampLigne champ, const std::string& phrase)
        : ErreurValidation(phrase), ligne_(ligne), champ_(champ) {}
    std::size_t ligne() const { return ligne_; }
    ChampLigne champ() const { return champ_; }

private:
    std::size_t ligne_;
    ChampLigne champ_;
};

// Appends such a line; a catalogue line takes only the article's code and
// unit, and its description when the line has none. A value of the line
// refused is a RefusLigne (its place 0: the caller knows which line it gave).
std::int64_t ajouter_ligne_saisie(bd::Connexion& conn, std::int64_t facture_id, const LigneSaisie& ligne);

// ------------------------------------------------------------ issue

// What an issue gave the document.
struct Emission {
    std::string numero;
    std::int64_t sequence = 0;
    Decimal sous_total;
    Decimal total_taxes;
    Decimal total;
    // "payee" for an invoice of 0 $, settled at its issue; else "emise".
    std::string statut = "emise";
};

// Issues a draft: next number of its kind and series, frozen issuer values,
// taxes with exemptions at the issue date (a credit note of an issued
// invoice: that invoice's regime and the taxes it froze); commits the
// connection. An invoice below 0 $ is refused (a credit note gives money
// back); one of 0 $ owes nothing and is settled at once. Two connections
// issuing at once are serialised by the database's write lock.
Emission finaliser(bd::Connexion& conn, std::int64_t facture_id,
                   const std::optional<std::string>& date_emission = std::nullopt);

std::string _format_numero(const Json& cfg, const std::string& type_doc, const std::string& serie,
                           std::int64_t sequence);

// Freezes the current logo on a document just issued; does not commit.
void figer_logo(bd::Connexion& conn, std::int64_t facture_id);

// ------------------------------------------------------------ payments and status

// Total minus the payments and the issued credit notes that credit it,
// added exactly; may be negative (then owed back to the client).
Decimal solde(bd::Connexion& conn, std::int64_t facture_id);

struct ResultatPaiement {
    Decimal reste;
    std::string date;
    std::string statut;
};

// Records one payment (the whole balance when `montant` is absent) and marks
// the invoice paid once nothing is owed.
ResultatPaiement marquer_payee(bd::Connexion& conn, std::int64_t facture_id,
                               const std::optional<std::string>& date_paiement = std::nullopt,
                               const std::optional<std::string>& methode = std::nullopt,
                               const std::optional<Decimal>& montant = std::nullopt,
                               const std::optional<std::string>& reference = std::nullopt);

// A payment of `montant` beyond what the invoice still owes: the balance
// before it and the part owed back to the client after it, in the figures
// `marquer_payee` would leave. None when it does not go past the balance.
struct Depassement {
    Decimal solde;
    Decimal a_rembourser;
};
std::optional<Depassement> depassement_paiement(bd::Connexion& conn, std::int64_t facture_id, const Decimal& montant);

std::optional<std::string> date_payee(bd::Connexion& conn, std::int64_t facture_id);

struct StatutDocument {
    std::string code;
    std::string libelle;
    bool operator==(const StatutDocument&) const = default;
};

// The status every list shows, from a row with `statut`, `type_doc` and
// optionally `date_echeance`. An issued credit note has a status of its own
// (`note_credit`): it is never to receive nor overdue.
StatutDocument statut_document(const bd::Ligne& row, const std::optional<std::string>& aujourd_hui = std::nullopt);

// ------------------------------------------------------------ re-totalling

struct Totaux {
    Decimal sous_total;
    Decimal total_taxes;
    Decimal total;
};

// Drafts of every kind and quotes in every status.
Totaux recalculer_totaux(bd::Connexion& conn, std::int64_t facture_id);

// ------------------------------------------------------------ duplication, conversion, deletion

// A new draft with the document's client, kind (unless `type_doc` names
// another), lines and note to the client. A credit note's copy credits the
// same invoice, while that invoice is issued or paid.
std::int64_t dupliquer(bd::Connexion& conn, std::int64_t facture_id,
                       const std::optional<std::string>& type_doc = std::nullopt);
std::int64_t convertir_soumission(bd::Connexion& conn, std::int64_t facture_id, bool supprimer_source = false);
// Deletes a draft of any kind or a quote; an issued document is refused with
// the sentence below.
void supprimer_document(bd::Connexion& conn, std::int64_t facture_id);
// Why a document that is neither a draft nor a living quote stays, and what
// the program offers instead: an invoice is corrected by a credit note.
std::string refus_suppression(const std::string& type_doc, const std::string& statut);

// ------------------------------------------------------------ recurring templates

// Next date of a series; month steps clamp the day to the month's length.
std::string _avancer(const std::string& date_iso, const std::optional<std::string>& frequence);

// Copies a due template into a new draft and moves its next date past today.
std::int64_t executer_recurrente(bd::Connexion& conn, std::int64_t facture_id);
// The same, then issues the copy; a refused issue leaves nothing behind.
Emission executer_recurrente_emettre(bd::Connexion& conn, std::int64_t facture_id,
                                     const std::optional<std::string>& date_emission = std::nullopt);
std::string sauter_recurrente(bd::Connexion& conn, std::int64_t facture_id);
// Every recurring template (a draft marked recurring, of any kind, whatever
// its client's state) with its client: id, nom, frequence,
// prochaine_echeance; by next date, templates without one first.
std::vector<bd::Ligne> modeles_recurrents(bd::Connexion& conn);

// ------------------------------------------------------------ dashboard and reminder

struct TableauBord {
    std::string annee;
    Decimal facture_annee;
    Decimal a_recevoir;
    Decimal en_retard;
    std::int64_t nb_retard = 0;
    Decimal depenses_annee;
};

TableauBord tableau_bord(bd::Connexion& conn, const std::optional<std::string>& aujourd_hui = std::nullopt);

struct Relance {
    std::string sujet;
    std::string corps;
};

Relance corps_relance(const std::string& numero, const std::string& solde,
                      const std::optional<std::string>& date_echeance, const std::string& entreprise);

// ------------------------------------------------------------ quarter-based threshold

// The law's threshold (`taxes::MONTANT_SEUIL_LEGAL`); the banner's follows
// the settings (`taxes::etat_seuil`).
extern const Decimal SEUIL;

struct AlerteSeuil {
    Decimal cumul;
    Decimal seuil;
    Decimal pct;
    std::string niveau;  // "ok", "approche_80" or "seuil_depasse"
};

QDate _debut_trimestre(const QDate& d);
// The taxable supplies (`taxes::fournitures_taxables`) of the last four
// calendar quarters, up to `date_ref` included.
Decimal cumul_fournitures_taxables(bd::Connexion& conn, const std::optional<QDate>& date_ref = std::nullopt);
AlerteSeuil alerte_seuil(bd::Connexion& conn, const std::optional<QDate>& date_ref = std::nullopt);

}  // namespace moteur::factures
