/*
 * Saves an edited document and, along the way, learns the conditions, delivery modes, addresses
 * and articles typed into it. enregistrer_brouillon checks the header before any write, then works
 * inside one savepoint: the row, its lines, its header columns, its totals where needed, then the
 * learning. A refusal on the document itself is thrown before the savepoint is validated, while a
 * failed learning step costs only itself. The remaining functions handle single needs: the
 * internal note, and finding or stopping the recurring invoice behind a draft.
 */
#include "moteur/documents/enregistrement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/commun/texte.h"

#include <set>
#include <utility>

namespace moteur::enregistrement {

namespace {

// A typed text without its surrounding white space; empty gives null.
bd::Valeur texte_ou_nul(const std::optional<std::string>& texte) {
    std::string propre = texte::rogner(texte);
    return propre.empty() ? bd::Valeur() : bd::Valeur(std::move(propre));
}

// When the condition is false, the typed text is ignored and a null is written, which clears what
// the column held before.
bd::Valeur si(bool condition, const std::optional<std::string>& texte) {
    return condition ? texte_ou_nul(texte) : bd::Valeur();
}

// Runs one learning step under its own savepoint: a refused insert (a name
// already there, an older schema) is forgotten without touching the save.
template <class F>
auto sans_echec(bd::Connexion& conn, F&& etape) -> decltype(etape()) {
    try {
        // Declared inside the try so that, on an exception, it is destroyed before the catch body
        // runs and the step is closed by then.
        bd::PointSauvegarde sp(conn, "apprentissage");
        auto resultat = etape();
        sp.valider();
        return resultat;
    } catch (const std::exception&) {
        // The step's result type needs a default value that means nothing was learned: nullopt or
        // false for the steps below.
        return {};
    }
}

std::set<std::string> colonnes_facture(bd::Connexion& conn) { return bd::colonnes_de(conn, "facture"); }

// The header columns in their order, with the values the document's state
// gives them.
std::vector<std::pair<std::string, bd::Valeur>> entete_a_ecrire(const Document& doc, bool occasionnel) {
    const Entete& e = doc.entete;
    const bool recurrente = e.recurrente;
    // A credit note gives money back: it is owed by no date, on no condition.
    const bool payable = doc.type_doc != "note_credit";
    const bool liv = e.livraison;
    std::vector<std::pair<std::string, bd::Valeur>> maj;
    // Thirteen columns are set in every case; date_emission makes the fourteenth.
    maj.reserve(14);
    const auto mettre = [&maj](const char* colonne, bd::Valeur valeur) { maj.emplace_back(colonne, std::move(valeur)); };
    mettre("note_client", texte_ou_nul(e.note_client));
    mettre("note_interne", texte_ou_nul(e.note_interne));
    mettre("bon_commande", texte_ou_nul(e.bon_commande));
    // Only an invoice is stored as recurring; another kind writes 0 even when the header says
    // otherwise.
    mettre("est_recurrente", (doc.type_doc == "facture" && recurrente) ? 1 : 0);
    mettre("frequence", recurrente ? bd::Valeur(e.frequence) : bd::Valeur());
    mettre("prochaine_echeance", recurrente ? bd::Valeur(e.prochaine_echeance) : bd::Valeur());
    mettre("nom_occasionnel", si(occasionnel, e.nom_occasionnel));
    mettre("date_echeance", payable ? bd::Valeur(e.date_echeance) : bd::Valeur());
    mettre("livre_a_nom", si(liv, e.livre_a_nom));
    mettre("livre_a_adresse", si(liv, e.livre_a_adresse));
    mettre("mode_livraison", si(liv, e.mode_livraison));
    mettre("livre_note", si(liv, e.livre_note));
    mettre("condition_paiement", si(payable, e.condition_paiement));
    // The issue date can change on a draft, and on a quote whatever its status. An issued invoice
    // or credit note keeps the date already stored, because the column is left out of the update.
    if (doc.statut == "brouillon" || doc.type_doc == "soumission") {
        mettre("date_emission", bd::Valeur(e.date_emission));
    }
    return maj;
}

// Only the columns this base has: an older schema is saved without the others.
void ecrire_entete(bd::Connexion& conn, std::int64_t facture_id, const Document& doc, bool occasionnel) {
    const std::set<std::string> cols = colonnes_facture(conn);
    std::string sql;
    bd::Parametres params;
    for (auto& [colonne, valeur] : entete_a_ecrire(doc, occasionnel)) {
        // A skipped column adds neither its text nor its parameter, so placeholders and values
        // stay paired. Without note_interne, the text begins "note_client=?, bon_commande=?".
        if (cols.count(colonne) == 0) continue;
        // Column names cannot be bound as parameters, so they are joined into the text; they come
        // from the literals in entete_a_ecrire, while what the user typed is bound.
        sql += (sql.empty() ? "" : ", ") + colonne + "=?";
        params.push_back(std::move(valeur));
    }
    if (sql.empty()) return;
    // The id goes last, to match the placeholder of the WHERE clause.
    params.emplace_back(facture_id);
    conn.executer("UPDATE facture SET " + sql + " WHERE id=?", params);
}

void apprendre(bd::Connexion& conn, const Document& doc, bool occasionnel, Resultat& r) {
    if (doc.type_doc != "note_credit") apprendre_condition(conn, doc.entete.condition_paiement);
    // Without a delivery, the mode and address are not saved on the document, so they are not
    // learned from it either.
    if (!doc.entete.livraison) return;
    r.mode_appris = apprendre_mode(conn, doc.entete.mode_livraison);
    // Addresses typed for the walk-in client are not added to an address book.
    if (!occasionnel) r.adresse_apprise = apprendre_adresse(conn, doc.client_id, doc.entete);
}

}  // namespace

void verifier_entete(const Entete& e) {
    using saisies::LONGUEUR_LIGNE;
    using saisies::LONGUEUR_NOM;
    using saisies::LONGUEUR_TEXTE;
    // The references point into `e`, so this table copies no text and is valid only during the
    // call. A new text column of the header needs its entry here to have its length checked.
    const struct {
        const std::optional<std::string>& texte;
        const char* quoi;
        std::size_t max;
    } champs[] = {
        {e.note_client, "La note au client", LONGUEUR_TEXTE},
        {e.note_interne, "La note interne", LONGUEUR_TEXTE},
        {e.bon_commande, "Le bon de commande", LONGUEUR_LIGNE},
        {e.nom_occasionnel, "Le nom du client occasionnel", LONGUEUR_NOM},
        {e.livre_a_nom, "Le nom de livraison", LONGUEUR_NOM},
        {e.livre_a_adresse, "L'adresse de livraison", LONGUEUR_TEXTE},
        {e.mode_livraison, "Le mode de livraison", LONGUEUR_NOM},
        {e.livre_note, "La note de livraison", LONGUEUR_TEXTE},
        {e.condition_paiement, "La condition de paiement", LONGUEUR_NOM},
    };
    // Lengths are measured after trimming, so surrounding white space does not count against the
    // limit.
    for (const auto& c : champs) saisies::texte(texte::rogner(c.texte), c.quoi, c.max);
}

void ecrire_note_interne(bd::Connexion& conn, std::int64_t facture_id, const std::string& note) {
    // A header holding just the note goes through the same check as a full save, so both apply one
    // limit. The document's status is not looked at.
    Entete entete;
    entete.note_interne = texte::rogner_ou_rien(note);
    verifier_entete(entete);
    const int ecrites = conn.executer("UPDATE facture SET note_interne=? WHERE id=?",
                                      {bd::Valeur(entete.note_interne), facture_id})
                            .changements;
    // SQLite counts a matched row as changed even when the value is the same, so 0 means that no
    // such document exists.
    if (ecrites == 0) throw ErreurValidation("Document inconnu");
}

std::optional<std::int64_t> client_occasionnel(bd::Connexion& conn) {
    return conn.valeur("SELECT id FROM client WHERE systeme=1").entier_opt();
}

std::optional<std::string> apprendre_condition(bd::Connexion& conn, const std::optional<std::string>& condition) {
    const std::string cond = texte::rogner(condition);
    if (cond.empty()) return std::nullopt;
    return sans_echec(conn, [&]() -> std::optional<std::string> {
        // A name the table already holds is ignored, keeps its days and counts 0 changes; the
        // caller then gets nullopt, so a returned name is a new one.
        const auto ajout =
            conn.executer("INSERT OR IGNORE INTO condition_paiement (nom, jours, ordre) VALUES (?, 0, 99)", {cond});
        return ajout.changements > 0 ? std::optional<std::string>(cond) : std::nullopt;
    });
}

std::optional<std::string> apprendre_mode(bd::Connexion& conn, const std::optional<std::string>& mode) {
    const std::string nom = texte::rogner(mode);
    if (nom.empty()) return std::nullopt;
    return sans_echec(conn, [&]() -> std::optional<std::string> {
        // The editor offers the active modes: one of them is no new mode.
        if (conn.premiere("SELECT 1 FROM mode_livraison WHERE nom=? AND actif=1", {nom})) return std::nullopt;
        // A withdrawn mode of the same name passes the test above. If the table then refuses the
        // duplicate, sans_echec turns that into nullopt.
        conn.executer("INSERT INTO mode_livraison (nom, ordre) VALUES (?, 99)", {nom});
        return nom;
    });
}

bool apprendre_adresse(bd::Connexion& conn, std::optional<std::int64_t> client_id, const Entete& entete) {
    const std::string nom = texte::rogner(entete.livre_a_nom);
    const std::string adresse = texte::rogner(entete.livre_a_adresse);
    // Either a name or an address is enough; with both blank there is nothing to learn.
    if (!client_id || (nom.empty() && adresse.empty())) return false;
    return sans_echec(conn, [&]() -> bool {
        // A withdrawn address of the book is the same address: not added twice.
        if (conn.premiere("SELECT 1 FROM adresse_livraison WHERE client_id=? AND COALESCE(nom,'')=? "
                          "AND COALESCE(adresse,'')=?",
                          {*client_id, nom, adresse})) {
            return false;
        }
        conn.executer("INSERT INTO adresse_livraison (client_id, nom, adresse, mode) VALUES (?,?,?,?)",
                      {*client_id, texte_ou_nul(nom), texte_ou_nul(adresse), texte_ou_nul(entete.mode_livraison)});
        return true;
    });
}

bool creer_article(bd::Connexion& conn, const NouvelArticle& a) {
    // Goes through QString so that the short label is cut by characters and not bytes: "é" takes
    // two bytes in UTF-8, and a cut between them would leave broken text.
    const QString description = QString::fromStdString(a.description);
    // Any kind other than "bien" is stored as a service.
    const std::string type = a.type_art == "bien" ? "bien" : "service";
    return sans_echec(conn, [&]() -> bool {
        conn.executer("INSERT INTO article (code, libelle_court, description, type_art, unite, prix_unitaire, nature, "
                      "actif) VALUES (?,?,?,?,?,?,?,1)",
                      {a.code, description.left(60), a.description, type, "unité", a.prix_unitaire, a.nature});
        return true;
    });
}

Resultat enregistrer_brouillon(bd::Connexion& conn, const Document& doc) {
    verifier_entete(doc.entete);
    bd::PointSauvegarde sp(conn, "enregistrement");
    Resultat r;
    if (doc.facture_id) {
        r.facture_id = *doc.facture_id;
        // A document deleted meanwhile is not saved into nothing.
        if (conn.executer("UPDATE facture SET client_id=? WHERE id=?", {doc.client_id, r.facture_id}).changements == 0) {
            throw ErreurValidation("Document inconnu");
        }
    } else {
        r.facture_id = factures::creer_brouillon(conn, doc.client_id, doc.type_doc);
        r.cree = true;
    }
    // The lines are replaced as a whole, not compared one by one, so a line id read before the
    // save must not be used after it.
    conn.executer("DELETE FROM ligne_facture WHERE facture_id=?", {r.facture_id});
    for (std::size_t i = 0; i < doc.lignes.size(); ++i) {
        try {
            factures::ajouter_ligne_saisie(conn, r.facture_id, doc.lignes[i]);
        } catch (const factures::RefusLigne& refus) {
            // Which line of the document, for the editor to bring it into view.
            throw factures::RefusLigne(i, refus.champ(), refus.what());
        }
    }

    // Decides both whether nom_occasionnel is kept or cleared and whether the delivery address may
    // be learned.
    const bool occasionnel = client_occasionnel(conn) == doc.client_id;
    ecrire_entete(conn, r.facture_id, doc, occasionnel);
    // An issued quote follows its lines; a draft gets its totals at issue.
    if (doc.statut != "brouillon") factures::recalculer_totaux(conn, r.facture_id);

    apprendre(conn, doc, occasionnel, r);
    for (const NouvelArticle& a : doc.nouveaux_articles) {
        // A refused article does not stop the save; its code is handed back so that the caller can
        // report it.
        if (!creer_article(conn, a)) r.articles_refuses.push_back(a.code);
    }
    // Comes last: an exception from any step above leaves before this point.
    sp.valider();
    return r;
}

std::optional<ModeleSource> modele_source(bd::Connexion& conn, std::int64_t facture_id) {
    const auto doc = conn.premiere("SELECT statut, facture_liee_id FROM facture WHERE id=?", {facture_id});
    if (!doc || (*doc)["statut"].texte() != "brouillon") return std::nullopt;
    const std::optional<std::int64_t> lie = (*doc)["facture_liee_id"].entier_opt();
    // 0 is treated like NULL, as no link.
    if (!lie || *lie == 0) return std::nullopt;
    // The linked invoice must still be recurring. Draft 12 linked to 7 gives 7 and its frequency;
    // after arreter_recurrence on 7, it gives none.
    const auto modele = conn.premiere("SELECT id, frequence FROM facture WHERE id=? AND est_recurrente=1", {*lie});
    if (!modele) return std::nullopt;
    return ModeleSource{(*modele)["id"].entier(), (*modele)["frequence"].texte_opt()};
}

void arreter_recurrence(bd::Connexion& conn, std::int64_t modele_id) {
    // Clears only the flag: the frequency and next date stay in the row. An unknown id changes
    // nothing and raises no error.
    conn.executer("UPDATE facture SET est_recurrente=0 WHERE id=?", {modele_id});
}

}  // namespace moteur::enregistrement
