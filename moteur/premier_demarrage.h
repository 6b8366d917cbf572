#pragma once
// First start: the Quebec decimal parser shared by every typed amount, the
// end-user agreement's acceptances, and the issuer's first configuration.

#include "bd.h"
#include "decimal.h"
#include "json.h"

#include <optional>
#include <string>

namespace moteur::premier_demarrage {

// Reads an amount, quantity or rate typed the Quebec way: decimal comma or
// point, thousands grouped with ordinary spaces. Refuses anything else with
// "Nombre invalide : « … »" quoting the text as typed.
Decimal decimal_qc(const std::optional<std::string>& texte);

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

}  // namespace moteur::premier_demarrage
