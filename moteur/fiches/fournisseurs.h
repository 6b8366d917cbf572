#pragma once
// Suppliers as the supplier card writes them, and the one-line history the
// card shows. Both categories are copied as text. Nothing here commits.

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::fournisseurs {

inline constexpr char NOM_REQUIS[] = "Le nom est requis.";

// One supplier as typed. Texts are trimmed on writing; an optional text left
// blank is stored as NULL.
struct Fournisseur {
    std::string nom;
    std::optional<std::string> telephone;
    std::optional<std::string> courriel;
    std::optional<std::string> adresse;
    std::optional<std::string> ville;
    std::optional<std::string> province;
    std::optional<std::string> code_postal;
    std::optional<std::string> categorie;         // the supplier category's name
    std::optional<std::string> categorie_defaut;  // the expense category its expenses get
    std::optional<std::string> notes;
    bool actif = true;
};

// Writes the supplier: a new row when `fournisseur_id` is none, else that
// row. Returns the row's id. Refuses a blank name (NOM_REQUIS).
std::int64_t enregistrer_fournisseur(bd::Connexion& conn, const std::optional<std::int64_t>& fournisseur_id,
                                     const Fournisseur& fournisseur);

struct Historique {
    std::int64_t depenses = 0;
    Decimal total;  // the expenses' amounts added exactly
    std::int64_t articles = 0;
};

// Every expense and every catalogue article (living or not) that names the supplier.
Historique historique(bd::Connexion& conn, std::int64_t fournisseur_id);

// ------------------------------------------------------------ what the cards offer

// A living supplier as a card's menu offers it.
struct FournisseurOffert {
    std::int64_t id = 0;
    std::string nom;
    bool operator==(const FournisseurOffert&) const = default;
};

// The living suppliers an expense can name, in French order, the built-in
// "Divers" last.
std::vector<FournisseurOffert> pour_depense(bd::Connexion& conn);
// The user's own living suppliers (the built-in one left out) an article can
// name, in French order.
std::vector<FournisseurOffert> pour_article(bd::Connexion& conn);

// The whole stored row of a supplier, archived or not; none when no row has that id.
std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t fournisseur_id);

}  // namespace moteur::fournisseurs
