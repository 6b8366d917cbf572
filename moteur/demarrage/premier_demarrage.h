#pragma once
// First start: the end-user agreement's acceptances, the issuer's first
// configuration and its later changes.

#include "moteur/commun/decimal.h"
#include "moteur/commun/json.h"
#include "moteur/commun/nombres_qc.h"
#include "moteur/stockage/bd.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moteur::premier_demarrage {

// The assistant reads its typed rates with the shared Quebec parser.
using nombres_qc::decimal_qc;

// The agreement version this build presents; compared for equality only.
inline constexpr char VERSION_CLUF[] = "0.4-provisoire";

// True when the current agreement version has been accepted in this database.
bool cluf_accepte(bd::Connexion& conn);

// Archives the text of `version` (the first text archived stays) and records
// one acceptance by the trimmed `nom`; commits. An empty name is refused.
void enregistrer_acceptation(bd::Connexion& conn, const std::string& version, const std::string& texte,
                             const std::string& nom);

// True when the issuer row exists, that is once the first-run configuration ran.
bool emetteur_configure(bd::Connexion& conn);

// Turns the first-run assistant's answers into the issuer, its first regime
// entry, its taxes and rates and the numbering; commits once. Everything is
// checked before the first write, and a refusal or a failure leaves nothing
// written. Refuses a company already configured.
//
// `d`: entreprise {nom_legal, nom_commercial, neq, rbq, adresse, telephone,
// courriel}; regime "sans" | "tps_tvq" | "personnalise"; no_tps, no_tvq;
// taux_tps, taux_tvq (typed text); taxes_perso [{code, nom, taux, base}];
// numerotation (a numbering block); textes {langue_defaut,
// conditions_paiement, instructions_paiement, texte_pied}.
void appliquer_configuration(bd::Connexion& conn, const Json& d);

// The assistant's own settings, written in the same savepoint as the
// configuration: the fiscal year end and the backup places.
struct ReglagesDepart {
    int mois_fin = 12;
    int jour_fin = 31;
    // Trimmed; empty gives the default backup folder.
    std::string dossier_sauvegarde;
    // Trimmed; empty leaves the second place as found.
    std::string dossier_sauvegarde2;
};
void appliquer_configuration(bd::Connexion& conn, const Json& d, const std::optional<ReglagesDepart>& reglages);

// Refuses two custom taxes whose trimmed codes differ only by letter case.
void refuser_codes_en_double(const Json& taxes_perso);

// The days of a month in a fiscal-year end (29 for February).
int jours_dans_mois(int mois);
// "MM-JJ" for the fiscal-year end; refuses a day the month does not have.
std::string fin_annee_mmjj(int mois, int jour);

// Refuses a company name that holds a NUL or another control character (a
// line break, a tab…): such a name neither prints on one line nor makes a
// file name. `champ` names the field in the sentence ("nom commercial").
void verifier_nom_entreprise(const std::optional<std::string>& nom, const std::string& champ);

using ChampsEmetteur = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The company page's save: each value trimmed (an empty one stored as NULL),
// all in one UPDATE of the issuer row, in the given order; an empty trade
// name is stored as the legal name. Refuses a missing legal name, then a
// name holding a control character, before writing anything. A column the company page does not
// hold (the issuer's names, addresses, numbers and printed texts) is a
// programming error (std::invalid_argument). Does not commit.
void enregistrer_entreprise(bd::Connexion& conn, const ChampsEmetteur& champs);

// The company page's columns as stored, by column name, "" for none; none
// before the company is set up.
std::optional<std::map<std::string, std::string>> lire_entreprise(bd::Connexion& conn);

}  // namespace moteur::premier_demarrage
