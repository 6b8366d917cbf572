#include "moteur/fiches/depenses.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/fiches/listes.h"

#include <algorithm>
#include <map>

namespace moteur::depenses {

namespace {

const char* const SANS_CATEGORIE = "(sans catégorie)";

void cumuler(TotauxCategories& totaux, const bd::Valeur& categorie, const bd::Valeur& montant) {
    std::string cle = categorie.texte();
    if (cle.empty()) cle = SANS_CATEGORIE;
    auto it = std::find_if(totaux.begin(), totaux.end(), [&](const auto& p) { return p.first == cle; });
    if (it == totaux.end()) it = totaux.insert(totaux.end(), {cle, Decimal(0)});
    it->second += montant.decimal();
}

void verifier(const std::optional<std::string>& date_depense, const std::optional<Decimal>& montant_total,
              const Details& d) {
    if (!date_depense || date_depense->empty() || !montant_total) throw ErreurValidation("date et montant requis");
    saisies::date_iso(*date_depense, "Date de la dépense");
    saisies::montant(*montant_total, "Montant de la dépense");
    saisies::montant(d.tps_payee, "TPS payée");
    saisies::montant(d.tvq_payee, "TVQ payée");
    saisies::texte(d.fournisseur_texte, "Le fournisseur", saisies::LONGUEUR_NOM);
    saisies::texte(d.no_facture, "Le numéro de facture", saisies::LONGUEUR_LIGNE);
    saisies::texte(d.categorie, "La catégorie", saisies::LONGUEUR_NOM);
    saisies::texte(d.methode, "La méthode de paiement", saisies::LONGUEUR_NOM);
    saisies::texte(d.reference, "La référence", saisies::LONGUEUR_LIGNE);
    saisies::texte(d.description, "La description", saisies::LONGUEUR_TEXTE);
}

// The supplier's list step, then its id by exact name, else its name as text.
void resoudre_fournisseur(bd::Connexion& conn, const NomSaisi& saisi, Details& d) {
    if (saisi.geste == GesteListe::reactiver) listes::reactiver(conn, "fournisseur", saisi.nom);
    if (saisi.geste == GesteListe::ajouter) listes::ajouter(conn, "fournisseur", saisi.nom);
    d.fournisseur_id = conn.valeur("SELECT id FROM fournisseur WHERE nom=?", {saisi.nom}).entier_opt();
    d.fournisseur_texte = d.fournisseur_id ? std::nullopt : std::optional<std::string>(saisi.nom);
}

std::optional<std::string> resoudre_methode(bd::Connexion& conn, const NomSaisi& saisi) {
    if (saisi.geste == GesteListe::reactiver) listes::reactiver(conn, "methode_paiement", saisi.nom);
    if (saisi.geste == GesteListe::ajouter) return listes::ajouter(conn, "methode_paiement", saisi.nom);
    return std::nullopt;
}

}  // namespace

std::int64_t creer_depense(bd::Connexion& conn, const std::optional<std::string>& date_depense,
                           const std::optional<Decimal>& montant_total, const Details& d) {
    verifier(date_depense, montant_total, d);
    bd::Valeur categorie(d.categorie);
    if (!d.categorie && d.fournisseur_id) {
        if (const auto f = conn.premiere("SELECT categorie_defaut FROM fournisseur WHERE id=?", {*d.fournisseur_id}))
            categorie = (*f)[0];
    }
    return conn
        .executer("INSERT INTO depense (date_depense, fournisseur_id, fournisseur_texte, no_facture, description, "
                  "categorie, montant_total, tps_payee, tvq_payee, methode, reference) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                  {*date_depense, d.fournisseur_id, d.fournisseur_texte, d.no_facture, d.description, categorie,
                   *montant_total, d.tps_payee, d.tvq_payee, d.methode, d.reference})
        .dernier_id;
}

void modifier_depense(bd::Connexion& conn, std::int64_t depense_id, const std::optional<std::string>& date_depense,
                      const std::optional<Decimal>& montant_total, const Details& d) {
    verifier(date_depense, montant_total, d);
    conn.executer("UPDATE depense SET date_depense=?, montant_total=?, fournisseur_id=?, fournisseur_texte=?, "
                  "no_facture=?, description=?, categorie=?, tps_payee=?, tvq_payee=?, methode=? WHERE id=?",
                  {*date_depense, *montant_total, d.fournisseur_id, d.fournisseur_texte, d.no_facture, d.description,
                   d.categorie, d.tps_payee, d.tvq_payee, d.methode, depense_id});
}

DepenseEnregistree enregistrer_depense(bd::Connexion& conn, const std::optional<std::int64_t>& depense_id,
                                       const std::string& date_depense, const Decimal& montant_total,
                                       Details details, const SaisiesListes& listes) {
    verifier(date_depense, montant_total, details);
    bd::PointSauvegarde point(conn, "enregistrer_depense");
    DepenseEnregistree fait;
    if (listes.fournisseur) resoudre_fournisseur(conn, *listes.fournisseur, details);
    if (listes.methode) fait.methode_ajoutee = resoudre_methode(conn, *listes.methode);
    if (depense_id) {
        modifier_depense(conn, *depense_id, date_depense, montant_total, details);
        fait.id = *depense_id;
    } else {
        fait.id = creer_depense(conn, date_depense, montant_total, details);
    }
    point.valider();
    return fait;
}

void ventiler(bd::Connexion& conn, std::int64_t depense_id, const std::vector<LigneVentilee>& lignes) {
    for (const auto& l : lignes) saisies::montant(l.montant, "Montant de la ligne");
    bd::PointSauvegarde point(conn, "ventiler");
    conn.executer("DELETE FROM depense_ligne WHERE depense_id=?", {depense_id});
    std::int64_t position = 0;
    for (const auto& l : lignes) {
        conn.executer("INSERT INTO depense_ligne (depense_id, position, description, categorie, montant) "
                      "VALUES (?,?,?,?,?)",
                      {depense_id, ++position, l.description, l.categorie, l.montant});
    }
    point.valider();
}

std::optional<Decimal> ecart_ventilation(bd::Connexion& conn, std::int64_t depense_id) {
    const auto lignes = conn.executer("SELECT montant FROM depense_ligne WHERE depense_id=?", {depense_id});
    if (lignes.vide()) return std::nullopt;
    Decimal somme(0);
    for (const auto& l : lignes) somme += l[0].decimal();
    return conn.valeur("SELECT montant_total FROM depense WHERE id=?", {depense_id}).decimal() - somme;
}

TotauxCategories totaux_par_categorie(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    TotauxCategories totaux;
    // What a split expense's lines leave unplaced (often its taxes, when the
    // lines were typed before taxes) stays under the expense's own category:
    // the totals then add up to what was paid, as every other figure does.
    struct Ecart {
        bd::Valeur categorie;
        Decimal reste;
    };
    std::map<std::int64_t, Ecart> ecarts;
    conn.pour_chaque("SELECT l.categorie, l.montant, d.id, d.categorie, d.montant_total FROM depense_ligne l "
                     "JOIN depense d ON d.id = l.depense_id WHERE d.date_depense BETWEEN ? AND ? "
                     "ORDER BY d.id, l.position",
                     {debut, fin}, [&](const bd::Ligne& r) {
                         cumuler(totaux, r[0], r[1]);
                         auto [it, nouveau] = ecarts.try_emplace(r[2].entier(), Ecart{r[3], r[4].decimal()});
                         it->second.reste -= r[1].decimal();
                     });
    conn.pour_chaque("SELECT d.categorie, d.montant_total FROM depense d WHERE d.date_depense BETWEEN ? AND ? "
                     "AND NOT EXISTS (SELECT 1 FROM depense_ligne l WHERE l.depense_id = d.id)",
                     {debut, fin}, [&](const bd::Ligne& r) { cumuler(totaux, r[0], r[1]); });
    for (const auto& [id, ecart] : ecarts) {
        if (!ecart.reste.est_zero()) cumuler(totaux, ecart.categorie, bd::Valeur(ecart.reste));
    }
    return totaux;
}

TaxesPayees taxes_payees(bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    TaxesPayees taxes{Decimal(0), Decimal(0)};
    conn.pour_chaque("SELECT tps_payee, tvq_payee FROM depense WHERE date_depense BETWEEN ? AND ?", {debut, fin},
                     [&](const bd::Ligne& r) {
                         taxes.tps += r[0].decimal();
                         taxes.tvq += r[1].decimal();
                     });
    return taxes;
}

void supprimer_depense(bd::Connexion& conn, std::int64_t depense_id) {
    conn.executer("DELETE FROM depense WHERE id=?", {depense_id});
}

// ------------------------------------------------------------ the chart of accounts

namespace {

constexpr char CATEGORIES_VIVANTES[] =
    "SELECT nom, groupe, no_compte, info FROM categorie_depense WHERE actif=1 AND archive_le IS NULL ";

Categorie categorie_de(const bd::Ligne& l) {
    return {l["nom"].texte(), l["groupe"].texte(), l["no_compte"].texte(), l["info"].texte()};
}

std::vector<Categorie> categories_vivantes(bd::Connexion& conn, const std::string& ordre) {
    std::vector<Categorie> categories;
    conn.pour_chaque(CATEGORIES_VIVANTES + ordre, {},
                     [&](const bd::Ligne& l) { categories.push_back(categorie_de(l)); });
    return categories;
}

}  // namespace

std::vector<Categorie> plan_comptable(bd::Connexion& conn) {
    return categories_vivantes(conn, "ORDER BY (groupe='cmv') DESC, no_compte, nom COLLATE FRANCAIS");
}

std::vector<std::string> noms_categories(bd::Connexion& conn) {
    std::vector<std::string> noms;
    for (const Categorie& c : categories_vivantes(conn, "ORDER BY nom COLLATE FRANCAIS")) noms.push_back(c.nom);
    return noms;
}

std::optional<Categorie> categorie(bd::Connexion& conn, const std::string& nom) {
    const std::optional<bd::Ligne> l =
        conn.premiere("SELECT nom, groupe, no_compte, info FROM categorie_depense WHERE nom=?", {nom});
    if (!l) return std::nullopt;
    return categorie_de(*l);
}

std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t depense_id) {
    return conn.premiere("SELECT * FROM depense WHERE id=?", {depense_id});
}

}  // namespace moteur::depenses
