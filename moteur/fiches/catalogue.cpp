/*
 * Checks an article card, writes it as one row of the article table, and reads rows back either
 * whole or cut down to what a document line needs. On a save, verifier runs first, valeurs then
 * lists the values, and the statement built from COLONNES receives them by position, so the two
 * lists must keep the same order. The write sits in a savepoint validated only on success, and a
 * duplicate code comes back as a validation refusal. The readers for document lines share one
 * column list and one row mapping.
 */
#include "moteur/fiches/catalogue.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"
#include "moteur/stockage/sqlite.h"

namespace moteur::catalogue {

namespace {

// A blank code or label is tested first, so an empty card gets that message before the other
// checks run. The texts are passed as typed, before valeurs trims them. The two stock figures are
// checked only when given.
void verifier(const Article& a) {
    if (texte::rogner(a.code).empty() || texte::rogner(a.libelle_court).empty()) {
        throw ErreurValidation(CODE_ET_LIBELLE_REQUIS);
    }
    saisies::texte(a.code, "Le code", saisies::LONGUEUR_NOM);
    saisies::texte(a.libelle_court, "Le libellé", saisies::LONGUEUR_NOM);
    saisies::texte(a.description, "La description", saisies::LONGUEUR_TEXTE);
    saisies::texte(a.unite, "L'unité", saisies::LONGUEUR_NOM);
    saisies::texte(a.code_barre_fournisseur, "Le code-barres du fournisseur", saisies::LONGUEUR_NOM);
    saisies::texte(a.code_barre_interne, "Le code-barres interne", saisies::LONGUEUR_NOM);
    saisies::unitaire(a.prix_unitaire, "Prix unitaire");
    saisies::unitaire(a.prix_coutant, "Prix coûtant");
    if (a.quantite_stock) saisies::nombre(*a.quantite_stock, "Quantité en stock");
    if (a.seuil_reappro) saisies::nombre(*a.seuil_reappro, "Seuil d'alerte");
}

// The columns in statement order, the article's id last when it has one.
bd::Parametres valeurs(const Article& a) {
    // Trimmed once because it serves twice: as the label, and as the description when that is
    // blank. A label " Vis " with a description of blanks stores "Vis" in both columns.
    const std::string libelle = texte::rogner(a.libelle_court);
    return {texte::rogner(a.code),
            libelle,
            texte::rogner_ou_rien(a.description).value_or(libelle),
            a.type_art,
            texte::rogner_ou_rien(a.unite).value_or("unité"),
            a.prix_unitaire,
            a.nature,
            a.actif,
            a.prix_coutant,
            a.fournisseur_id,
            texte::rogner_ou_rien(a.code_barre_fournisseur),
            texte::rogner_ou_rien(a.code_barre_interne),
            a.en_rupture,
            a.quantite_stock,
            a.seuil_reappro};
}

// Each name stands at the position of its value in valeurs, fifteen on both sides. A column added,
// removed or moved here needs the same change there, or values land in the wrong columns.
const char* const COLONNES[] = {"code",          "libelle_court",  "description",           "type_art",
                                "unite",         "prix_unitaire",  "nature",                "actif",
                                "prix_coutant",  "fournisseur_id", "code_barre_fournisseur", "code_barre_interne",
                                "en_rupture",    "quantite_stock", "seuil_reappro"};

std::string sql_insertion() {
    std::string noms, marques;
    for (const char* c : COLONNES) {
        noms += (noms.empty() ? "" : ", ") + std::string(c);
        marques += marques.empty() ? "?" : ",?";
    }
    return "INSERT INTO article (" + noms + ") VALUES (" + marques + ")";
}

// The id takes the sixteenth placeholder, after the fifteen columns, so the caller appends it at
// the end of the same parameters.
std::string sql_mise_a_jour() {
    std::string affectations;
    for (const char* c : COLONNES) affectations += (affectations.empty() ? "" : ", ") + std::string(c) + "=?";
    return "UPDATE article SET " + affectations + " WHERE id=?";
}

}  // namespace

std::int64_t enregistrer_article(bd::Connexion& conn, const std::optional<std::int64_t>& article_id,
                                 const Article& article) {
    verifier(article);
    bd::Parametres parametres = valeurs(article);
    // A throw below leaves before valider(), so a refused write is never validated.
    bd::PointSauvegarde point(conn, "article");
    std::int64_t id = 0;
    try {
        if (article_id) {
            parametres.emplace_back(*article_id);
            conn.executer(sql_mise_a_jour(), parametres);
            id = *article_id;
        } else {
            id = conn.executer(sql_insertion(), parametres).dernier_id;
        }
    } catch (const ErreurBD& e) {
        // Only the unique code is the user's to mend; anything else is a fault.
        if (e.code() == SQLITE_CONSTRAINT_UNIQUE) throw ErreurValidation(CODE_EXISTANT);
        throw;
    }
    point.valider();
    return id;
}

std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t article_id) {
    return conn.premiere("SELECT * FROM article WHERE id=?", {article_id});
}

// ------------------------------------------------------------ an article on a document line

namespace {

constexpr char COLONNES_LIGNE[] = "SELECT id, code, libelle_court, description, type_art, nature, prix_unitaire FROM article";

// Appended to a named string: GCC 12 warns falsely on a temporary's operator+.
std::string requete_lignes(const char* condition) {
    std::string requete(COLONNES_LIGNE);
    requete.append(condition);
    return requete;
}

// Expects a row read with COLONNES_LIGNE. A NULL kind or nature becomes "service" or "taxable"
// here, so callers never meet an empty one for NULL.
ArticleLigne article_ligne(const bd::Ligne& l) {
    return {l["id"].entier(),
            l["code"].texte(),
            l["libelle_court"].texte(),
            l["description"].texte(),
            l["type_art"].texte_opt().value_or("service"),
            l["nature"].texte_opt().value_or("taxable"),
            l["prix_unitaire"].decimal()};
}

}  // namespace

std::vector<ArticleLigne> actifs(bd::Connexion& conn) {
    std::vector<ArticleLigne> articles;
    // FRANCAIS is not one of SQLite's built-in collations: it must be registered on the
    // connection, or the statement fails to prepare.
    conn.pour_chaque(requete_lignes(" WHERE actif=1 ORDER BY code COLLATE FRANCAIS"), {},
                     [&](const bd::Ligne& l) { articles.push_back(article_ligne(l)); });
    return articles;
}

std::optional<ArticleLigne> pour_ligne(bd::Connexion& conn, std::int64_t article_id) {
    const std::optional<bd::Ligne> l = conn.premiere(requete_lignes(" WHERE id=?"), {article_id});
    if (!l) return std::nullopt;
    return article_ligne(*l);
}

}  // namespace moteur::catalogue
