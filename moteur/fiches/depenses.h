#pragma once
// The register of supplier invoices (expenses): a date and an amount, the
// taxes paid as printed on the receipt, and an optional split into lines by
// category. Category and payment method are copied as text. Totals are added
// with exact decimals. Nothing here commits.

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moteur::depenses {

// Everything an expense may carry besides its date and amount.
struct Details {
    std::optional<std::int64_t> fournisseur_id{};
    std::optional<std::string> fournisseur_texte{};
    std::optional<std::string> no_facture{};
    std::optional<std::string> description{};
    std::optional<std::string> categorie{};  // none: the supplier's default category
    std::optional<Decimal> tps_payee{};
    std::optional<Decimal> tvq_payee{};
    std::optional<std::string> methode{};
    std::optional<std::string> reference{};
};

// Creates an expense and returns its id. Refuses a missing date or amount
// ("date et montant requis"); any amount, zero or negative, is accepted.
std::int64_t creer_depense(bd::Connexion& conn, const std::optional<std::string>& date_depense,
                           const std::optional<Decimal>& montant_total, const Details& details = {});

// Rewrites an expense's header with the same checks as creer_depense. Its
// split and its reference stay; no default category is applied.
void modifier_depense(bd::Connexion& conn, std::int64_t depense_id, const std::optional<std::string>& date_depense,
                      const std::optional<Decimal>& montant_total, const Details& details);

// What the user chose to do with the managed list for a name it did not show.
enum class GesteListe { aucun, reactiver, ajouter };
struct NomSaisi {
    std::string nom;  // the look-alike's stored name once the user took it
    GesteListe geste = GesteListe::aucun;
};

// The names typed on the expense card that its lists did not show.
struct SaisiesListes {
    // A supplier: after its list step the expense is linked to the supplier
    // of exactly that name, archived or not, else keeps the name as text.
    std::optional<NomSaisi> fournisseur;
    std::optional<NomSaisi> methode;
};

struct DepenseEnregistree {
    std::int64_t id = 0;
    // The name under which a payment method just added lives in its list.
    std::optional<std::string> methode_ajoutee;
};

// Taxes paid that go past the total they are part of: the taxes, and the
// amount before taxes they would leave (the total less the taxes, of the
// other sign than the total, or not zero beside a total of zero). None when
// the taxes fit in the total. A refund (a negative total) is judged alike.
struct TaxesAuDelaDuTotal {
    Decimal taxes;
    Decimal avant_taxes;
};
std::optional<TaxesAuDelaDuTotal> taxes_au_dela_du_total(const Decimal& montant_total, const Details& details);

// The expense card's save as one step: the supplier's and the payment
// method's list changes, then the expense created (no `depense_id`) or
// rewritten. A refusal or a failure leaves nothing of it.
DepenseEnregistree enregistrer_depense(bd::Connexion& conn, const std::optional<std::int64_t>& depense_id,
                                       const std::string& date_depense, const Decimal& montant_total,
                                       Details details, const SaisiesListes& listes = {});

// One line of a split.
struct LigneVentilee {
    std::optional<std::string> description{};
    std::optional<std::string> categorie{};
    std::optional<Decimal> montant{};
};

// Replaces the whole split of an expense (an empty list unsplits it), as one
// step: a failure part way leaves the previous split in place.
void ventiler(bd::Connexion& conn, std::int64_t depense_id, const std::vector<LigneVentilee>& lignes);

// Total entered minus the sum of the lines; none when the expense is not split.
std::optional<Decimal> ecart_ventilation(bd::Connexion& conn, std::int64_t depense_id);

// ------------------------------------------------------------ by category

// What one category holds of an expense: a line of its split, the whole of
// an expense not split, or what its split's lines leave unplaced, under the
// expense's own category.
enum class SortePart { ligne, entiere, reste };
struct PartCategorie {
    std::optional<std::string> categorie;  // as stored: none (or "") when it has none
    Decimal montant;
    SortePart sorte = SortePart::entiere;
};

// An expense of a period and its parts, which add up to its total paid.
struct DepenseVentilee {
    std::int64_t id = 0;
    std::string date_depense;
    std::optional<std::string> categorie;  // its own, as stored
    Decimal montant_total;
    Decimal tps_payee;  // 0 when none was entered
    Decimal tvq_payee;
    std::vector<PartCategorie> parts;
};

// The expenses of a period (inclusive) in id order, each by category: every
// report that totals expenses by category starts from these parts.
std::vector<DepenseVentilee> depenses_ventilees(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// The expense's parts with `cout` spread over them in place of its total
// paid, adding up to it exactly. What the total carries beyond the cost (the
// taxes recovered) comes off first what the lines leave unplaced, which holds
// those taxes when the lines were typed before taxes, then off the lines in
// proportion to their amounts, to the cent; the last cent goes to the
// largest line.
std::vector<PartCategorie> au_cout(const DepenseVentilee& depense, const Decimal& cout);

// Every report files an expense, or a line of its split, without a category
// (none, or an empty text) by one rule: the workbook's sheets under
// "(Sans catégorie)", the totals by category (and the pack's file of them)
// under "(sans catégorie)", as each has always been written.
inline constexpr char SANS_CATEGORIE[] = "(Sans catégorie)";
inline constexpr char SANS_CATEGORIE_TOTAUX[] = "(sans catégorie)";
bool sans_categorie(const std::optional<std::string>& categorie);
std::string libelle_categorie(const std::optional<std::string>& categorie, std::string_view sans = SANS_CATEGORIE);

// Totals paid by category over a period (inclusive), in the order each
// category first appeared: split expenses by their lines, the others by
// their own category, then what the lines leave unplaced under the split
// expense's own category, so the totals add up to the amounts paid; no
// category is `SANS_CATEGORIE_TOTAUX`.
using TotauxCategories = std::vector<std::pair<std::string, Decimal>>;
TotauxCategories totaux_par_categorie(bd::Connexion& conn, const std::string& debut, const std::string& fin);

struct TaxesPayees {
    Decimal tps;
    Decimal tvq;
};
// GST and QST entered on the expenses of a period (inclusive).
TaxesPayees taxes_payees(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// Deletes an expense and, through the cascade, its lines.
void supprimer_depense(bd::Connexion& conn, std::int64_t depense_id);

// ------------------------------------------------------------ the chart of accounts

// A living expense category: its group ("cmv" for the cost of goods sold),
// its account number and what it is for ("" when none).
struct Categorie {
    std::string nom;
    std::string groupe;
    std::string no_compte;
    std::string info;
    bool operator==(const Categorie&) const = default;
};

// The living categories in the chart's order: cost of goods sold first, then
// by account number and French name.
std::vector<Categorie> plan_comptable(bd::Connexion& conn);
// The living categories' names in French order.
std::vector<std::string> noms_categories(bd::Connexion& conn);
// The category of that exact name, living or not; none when unknown.
std::optional<Categorie> categorie(bd::Connexion& conn, const std::string& nom);

// The whole stored row of an expense; none when no row has that id.
std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t depense_id);

}  // namespace moteur::depenses
