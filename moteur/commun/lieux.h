#pragma once
// The provinces of Canada and what is known of them without a company:
// which of the usual taxes applies where, the harmonised tax's provinces
// and the law's rates, and the place an address or a tax's name names.
// The engine's `provinces` module speaks of them with the company's data;
// the upgrade reads old clients' addresses with them.

#include "moteur/commun/decimal.h"

#include <optional>
#include <string>
#include <vector>

namespace moteur::lieux {

struct Province {
    std::string code;  // "QC", "ON", … ; "HC" outside Canada
    std::string nom;   // "Québec"
    std::string dans;  // "au Québec", as a sentence says where a client is
};

inline constexpr char QUEBEC[] = "QC";
inline constexpr char HORS_CANADA[] = "HC";

// Quebec first, then Ontario, the other provinces and territories, and
// outside Canada last.
const std::vector<Province>& toutes();
// None for an unknown code.
const Province* trouver(const std::string& code);

// Where an address is: "HC" when it ends with another country or an
// American state, or holds a postal code that cannot be Canadian (an
// American ZIP code, a British postcode, a European code before its city);
// else the province of its Canadian postal code, else of the last province
// abbreviation written in capitals (QC, ON…), else of the last province
// named outside a street's name ("rue Ontario" is in Montréal). None when
// nothing tells: "Paris" alone, a street and a city.
std::optional<std::string> de_adresse(const std::string& adresse);

// Where a text that names only a place says a client is, as a province
// column of a client file holds it: a code in any case ("QC", "on", "HC"), a
// form Quebec writes ("Qc", "Ont.", "N.-B."), a province's name in French or
// English, another country or an American state ("HC"), else what
// `de_adresse` reads in it. None when it names nothing ("Canada", "X").
std::optional<std::string> de_province_ecrite(const std::string& texte);

// Whether the tax `code` applies to a client in `province`; none for a tax
// the program knows nothing of (a code of the user's own) or an unknown
// province. A harmonised tax of one province (`province_de_la_taxe`)
// applies there only.
std::optional<bool> s_applique(const std::string& code, const std::string& province);

// Whether `code` is the harmonised tax (TVH, HST): one tax of five
// provinces, each charging its own rate, so that each of its rates belongs
// to a province.
bool harmonisee(const std::string& code);

// The province whose harmonised tax a tax other than the TVH itself is, as
// its code says ("TVHNE", "HST-NS") or else its name ("TVH
// Nouvelle-Écosse", "Harmonized sales tax — Nova Scotia"): what an earlier
// version, which kept one rate per tax, made a second tax of. None for any
// other tax.
std::optional<std::string> province_de_la_taxe(const std::string& code, const std::string& nom = {});

// Whether `code` is the TPS or the TVQ, which the harmonised tax replaces
// where it is charged.
bool remplacee_par_la_tvh(const std::string& code);

// Whether a tax's amounts are harmonised tax, remitted with the TPS: the TVH
// itself, or the harmonised tax of one province.
bool remise_avec_la_tps(const std::string& code, const std::string& nom = {});

// Where nothing says where a client is, the taxes it is charged (`payees`,
// among the company's) may: charged the TPS or the TVQ, it is in no
// harmonised province, and no harmonised tax applies to it. (Not charged a
// tax says nothing: it may have been added after the client was.)
bool exclue_par_ce_qu_il_paie(const std::string& code, const std::vector<std::string>& payees);

// The provinces whose harmonised tax replaces the TPS, in the order lists
// show them: Ontario, New Brunswick, Nova Scotia, Prince Edward Island,
// Newfoundland and Labrador.
const std::vector<std::string>& harmonisees();
// Whether `province` is one of them.
bool province_harmonisee(const std::string& province);

// The harmonised rate the law gives `province` on `date_iso` (13 % in
// Ontario, 15 % in New Brunswick, 14 % in Nova Scotia from 2025-04-01…), to
// suggest it: none before 2008 or for a province without it.
std::optional<Decimal> taux_harmonise_legal(const std::string& province, const std::string& date_iso);

// The only harmonised province whose law's rate on `date_iso` is `taux`;
// none when several or none have it.
std::optional<std::string> seule_province_au_taux(const Decimal& taux, const std::string& date_iso);

// The province a harmonised rate set up without one most likely belongs to:
// the company's own when the tax is charged there, else the one the tax's
// name names, else the only one whose rate it is on `date_iso` by law, else
// Ontario.
std::string province_harmonisee_probable(const std::string& province_entreprise, const std::string& nom_taxe,
                                         const Decimal& taux, const std::string& date_iso);

// The reason kept (never printed) on such a row: "Client en Ontario".
std::string motif(const std::string& province);

}  // namespace moteur::lieux
