#pragma once
// The catalogue's articles as the article card writes them: the selling side
// (code, labels, kind, unit, price, tax nature) and the purchase side (cost,
// supplier, barcodes, stock). Nothing here commits.

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::catalogue {

inline constexpr char CODE_ET_LIBELLE_REQUIS[] = "Code et libellé requis.";
inline constexpr char CODE_EXISTANT[] = "Ce code existe déjà.";

// One article as typed. Texts are trimmed on writing; an optional text left
// blank is stored as NULL.
struct Article {
    std::string code;
    std::string libelle_court;
    std::optional<std::string> description;  // blank: the short label
    std::string type_art = "service";        // service, bien or texte
    std::optional<std::string> unite;        // blank: "unité"
    Decimal prix_unitaire;
    std::string nature = "taxable";  // taxable, detaxee or exoneree
    bool actif = true;
    std::optional<Decimal> prix_coutant;  // none: no cost given
    std::optional<std::int64_t> fournisseur_id;
    std::optional<std::string> code_barre_fournisseur;
    std::optional<std::string> code_barre_interne;
    bool en_rupture = false;
    // None: the stock (or its threshold) is not followed; 0: none left.
    std::optional<Decimal> quantite_stock;
    std::optional<Decimal> seuil_reappro;
};

// Writes the article: a new row when `article_id` is none, else that row.
// Returns the row's id (a new one from the insert itself). Refuses a blank
// code or label (CODE_ET_LIBELLE_REQUIS), a code another article holds
// (CODE_EXISTANT) and out-of-bounds numbers; a refusal writes nothing.
std::int64_t enregistrer_article(bd::Connexion& conn, const std::optional<std::int64_t>& article_id,
                                 const Article& article);

// The whole stored row of an article, archived or not; none when no row has that id.
std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t article_id);

// ------------------------------------------------------------ an article on a document line

// What a document line takes from an article.
struct ArticleLigne {
    std::int64_t id = 0;
    std::string code;
    std::string libelle_court;
    std::string description;
    std::string type_art = "service";  // an article without a kind is a service
    std::string nature = "taxable";    // an article without a nature is taxable
    Decimal prix_unitaire;             // 0 when the article has none

    // The line's text: the description, else the short label.
    const std::string& texte_ligne() const { return description.empty() ? libelle_court : description; }
    bool operator==(const ArticleLigne&) const = default;
};

// The active articles by code, in French order: the codes a line offers.
std::vector<ArticleLigne> actifs(bd::Connexion& conn);
// One article, active or not (a stored line may name an archived one); none
// when no article has that id.
std::optional<ArticleLigne> pour_ligne(bd::Connexion& conn, std::int64_t article_id);

}  // namespace moteur::catalogue
