/*
 * Writes supplier cards and reads back what the cards show: a supplier's history, the menus and
 * the stored row. Saving trims and checks the name, checks the other texts, then runs one INSERT
 * or UPDATE inside a savepoint. Both menus share the same test of a living supplier and differ
 * only in the SQL ending they append to it.
 */
#include "moteur/fiches/fournisseurs.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"

namespace moteur::fournisseurs {

std::int64_t enregistrer_fournisseur(bd::Connexion& conn, const std::optional<std::int64_t>& fournisseur_id,
                                     const Fournisseur& f) {
    // Trimmed before the test, so a name made only of spaces is refused like an empty one.
    const std::string nom = texte::rogner(f.nom);
    if (nom.empty()) throw ErreurValidation(NOM_REQUIS);
    using saisies::LONGUEUR_LIGNE, saisies::LONGUEUR_NOM, saisies::LONGUEUR_TEXTE;
    saisies::texte(nom, "Le nom", LONGUEUR_NOM);
    // Pairs a pointer to each short field with the label used for it, so one loop applies the same
    // length limit to them. The address and the notes are checked apart, with the limit for long
    // texts.
    for (const auto& [champ, quoi] : {std::pair{&f.telephone, "Le téléphone"}, {&f.courriel, "Le courriel"},
                                      {&f.ville, "La ville"}, {&f.province, "La province"},
                                      {&f.code_postal, "Le code postal"}, {&f.categorie, "La catégorie"},
                                      {&f.categorie_defaut, "La catégorie de dépense"}}) {
        saisies::texte(*champ, quoi, LONGUEUR_LIGNE);
    }
    saisies::texte(f.adresse, "L'adresse", LONGUEUR_TEXTE);
    saisies::texte(f.notes, "Les notes", LONGUEUR_TEXTE);
    // One list serves both statements, so its order must match the columns of the UPDATE and of
    // the INSERT alike. A column added to one has to be added to the three.
    bd::Parametres valeurs{nom,
                           texte::rogner_ou_rien(f.telephone),
                           texte::rogner_ou_rien(f.courriel),
                           texte::rogner_ou_rien(f.adresse),
                           texte::rogner_ou_rien(f.ville),
                           texte::rogner_ou_rien(f.province),
                           texte::rogner_ou_rien(f.code_postal),
                           texte::rogner_ou_rien(f.categorie),
                           texte::rogner_ou_rien(f.categorie_defaut),
                           texte::rogner_ou_rien(f.notes),
                           f.actif};
    bd::PointSauvegarde point(conn, "fournisseur");
    std::int64_t id = 0;
    if (fournisseur_id) {
        // The id goes at the end because the WHERE placeholder is the last of the UPDATE; the
        // INSERT runs without it.
        valeurs.emplace_back(*fournisseur_id);
        conn.executer("UPDATE fournisseur SET nom=?, telephone=?, courriel=?, adresse=?, ville=?, province=?, "
                      "code_postal=?, categorie=?, categorie_defaut=?, notes=?, actif=? WHERE id=?",
                      valeurs);
        id = *fournisseur_id;
    } else {
        id = conn.executer("INSERT INTO fournisseur (nom, telephone, courriel, adresse, ville, province, code_postal, "
                           "categorie, categorie_defaut, notes, actif) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           valeurs)
                 .dernier_id;
    }
    point.valider();
    return id;
}

Historique historique(bd::Connexion& conn, std::int64_t fournisseur_id) {
    Historique h;
    conn.pour_chaque("SELECT montant_total FROM depense WHERE fournisseur_id=?", {fournisseur_id},
                     [&](const bd::Ligne& l) {
                         ++h.depenses;
                         // Amounts are added here as decimals, and the same pass counts the
                         // expenses, so both figures come from the same rows.
                         h.total += l[0].decimal();
                     });
    h.articles = conn.valeur("SELECT COUNT(*) FROM article WHERE fournisseur_id=?", {fournisseur_id}).entier();
    return h;
}

namespace {

// Living: active and not archived, whatever the menu.
std::vector<FournisseurOffert> vivants(bd::Connexion& conn, const std::string& filtre_et_ordre) {
    std::vector<FournisseurOffert> offerts;
    conn.pour_chaque("SELECT id, nom FROM fournisseur WHERE actif=1 AND archive_le IS NULL " + filtre_et_ordre, {},
                     [&](const bd::Ligne& l) { offerts.push_back({l[0].entier(), l[1].texte()}); });
    return offerts;
}

}  // namespace

std::vector<FournisseurOffert> pour_depense(bd::Connexion& conn) {
    // The comparison gives 0 for ordinary names and 1 for "Divers", so ascending order places that
    // one last.
    return vivants(conn, "ORDER BY (nom='Divers'), nom COLLATE FRANCAIS");
}

std::vector<FournisseurOffert> pour_article(bd::Connexion& conn) {
    // COALESCE makes a NULL flag count as 0; without it, such a supplier would fail the comparison
    // and vanish from the menu.
    return vivants(conn, "AND COALESCE(systeme,0)=0 ORDER BY nom COLLATE FRANCAIS");
}

std::optional<bd::Ligne> lire(bd::Connexion& conn, std::int64_t fournisseur_id) {
    return conn.premiere("SELECT * FROM fournisseur WHERE id=?", {fournisseur_id});
}

}  // namespace moteur::fournisseurs
