/*
 * Checks a new database through plain SQL: that its tables, columns and starting rows are there,
 * that defaults and unique keys hold, and that the schema itself refuses changes to issued
 * invoices and credit notes. Each test takes its own base from nouvelle_base(), so rows written by
 * one are not counted on by another. The tests on locked documents start from facture_emise, which
 * takes a draft to the issued state, then send further statements at it. A refusal is expected as
 * ErreurBD from the connection. Within a test the statements build on each other, so their order
 * matters.
 */
#include "support/environnement.h"

#include "moteur/stockage/bd.h"

#include <map>
#include <set>

using namespace moteur;

namespace {

std::set<std::string> colonnes(bd::Connexion& c, const std::string& table) {
    std::set<std::string> noms;
    for (const auto& l : c.executer("PRAGMA table_info(" + table + ")")) noms.insert(l["name"].texte());
    return noms;
}

// Issues a draft by hand, the way the issuing operation does, and returns its id.
std::int64_t facture_emise(bd::Connexion& c, const std::string& type_doc = "facture") {
    // Client 1 is the one a new base already holds, so no client has to be created first. The
    // status is left out and takes its default, 'brouillon', which keeps the document open for the
    // line that follows.
    const auto id = c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, ?)", {type_doc}).dernier_id;
    // The line has to go in before the status changes: on an issued invoice or credit note this
    // insert is refused.
    c.executer(
        "INSERT INTO ligne_facture (facture_id, position, description, quantite, prix_unitaire, nature, montant) "
        "VALUES (?, 1, 'Service', 1, 100, 'taxable', 100)",
        {id});
    // Number, totals and status are set in one statement because the lock refuses changes to the
    // number or total once the document is issued. The amounts agree with the rows around it: 1 x
    // 100 gives the subtotal, 5 of tax makes 105.
    c.executer(
        "UPDATE facture SET statut = 'emise', numero = '2026-001', sequence = 1, serie = '2026', "
        "date_emission = '2026-08-15', sous_total = 100, total_taxes = 5, total = 105 WHERE id = ?",
        {id});
    // Tax rows come after the status change, which works because adding one to an issued document
    // is allowed, while changing or deleting one is not. Here 5 % of the base of 100 gives 5.
    c.executer(
        "INSERT INTO facture_taxe (facture_id, code_fige, taux_fige, base_figee, montant_base, montant) "
        "VALUES (?, 'TPS', 5, 'sous_total', 100, 5)",
        {id});
    return id;
}

}  // namespace

class Schema : public test::EnvironnementTest {};

TEST_F(Schema, ToutesLesTablesEtColonnes) {
    auto c = nouvelle_base();
    // Columns each table must have at least. An empty set, as for gabarit_courriel, asks only that
    // the table exist.
    const std::map<std::string, std::set<std::string>> attendu = {
        {"config", {"cle", "valeur"}},
        {"emetteur",
         {"nom_legal", "nom_commercial", "neq", "rbq", "adresse", "telephone", "cellulaire", "courriel", "site_web",
          "regime", "no_tps", "no_tvq", "conditions_paiement", "instructions_paiement", "texte_pied",
          "langue_defaut"}},
        {"regime_historique", {"id", "date_effet", "regime", "no_tps", "no_tvq", "note"}},
        {"client",
         {"id", "nom", "prenom", "nom_famille", "compagnie", "type_cli", "adresse", "telephone", "cellulaire",
          "courriel_affiche", "langue", "po_obligatoire", "exonere", "motif_exoneration", "a_savoir", "note_interne",
          "note_facture", "systeme", "actif", "archive_le"}},
        {"client_courriel", {"id", "client_id", "courriel", "principal", "actif"}},
        {"adresse_livraison", {"id", "client_id", "nom", "adresse", "mode", "actif"}},
        {"note_client", {"id", "client_id", "texte", "horodatage", "modifie_le"}},
        {"article",
         {"id", "code", "libelle_court", "description", "type_art", "unite", "prix_unitaire", "prix_coutant",
          "nature", "categorie", "quantite_stock", "seuil_reappro", "en_rupture", "fournisseur_id",
          "code_barre_fournisseur", "code_barre_interne", "actif", "archive_le"}},
        {"fournisseur",
         {"id", "nom", "telephone", "courriel", "adresse", "ville", "province", "code_postal", "categorie",
          "categorie_defaut", "notes", "systeme", "actif", "archive_le"}},
        {"categorie_fournisseur", {"nom", "ordre", "archive_le"}},
        {"mode_livraison", {"nom", "ordre", "actif", "archive_le"}},
        {"methode_paiement", {"nom", "ordre", "actif", "archive_le"}},
        {"condition_paiement", {"nom", "jours", "ordre", "actif", "archive_le"}},
        {"categorie_depense", {"nom", "groupe", "no_compte", "info", "actif", "archive_le"}},
        {"depense",
         {"id", "date_depense", "fournisseur_id", "fournisseur_texte", "no_facture", "description", "categorie",
          "montant_total", "tps_payee", "tvq_payee", "methode", "reference"}},
        {"depense_ligne", {"depense_id", "position", "description", "categorie", "montant"}},
        {"facture",
         {"id", "client_id", "type_doc", "statut", "numero", "sequence", "serie", "date_emission", "emis_le",
          "cree_le", "date_echeance", "condition_paiement", "bon_commande", "nom_occasionnel", "livre_a_nom",
          "livre_a_adresse", "mode_livraison", "livre_note", "note_client", "note_interne", "est_recurrente",
          "frequence", "prochaine_echeance", "facture_liee_id", "regime_fige", "no_tps_fige", "no_tvq_fige",
          "langue_figee", "texte_pied_fige", "exoneration_figee", "logo_id_fige", "sous_total", "total_taxes",
          "total"}},
        {"ligne_facture",
         {"id", "facture_id", "position", "article_id", "code_fige", "type_fige", "description", "quantite",
          "unite_figee", "prix_unitaire", "nature", "montant", "exemptions_figees", "exemptions_a_verifier"}},
        {"facture_taxe", {"facture_id", "code_fige", "taux_fige", "base_figee", "montant_base", "montant", "taxes_avant"}},
        {"paiement", {"facture_id", "date_paiement", "montant", "methode", "reference"}},
        {"taxe", {"id", "code", "nom", "ordre"}},
        {"taux_taxe", {"taxe_id", "taux", "base", "date_debut", "date_fin"}},
        {"audit_taux", {"utilisateur", "action", "taxe_code", "detail"}},
        {"exemption_taxe", {"portee", "cible_id", "code_taxe", "motif", "genre"}},
        {"exercice", {"id", "date_debut", "date_fin", "ferme_le"}},
        {"exercice_evenement", {"exercice_id", "evenement", "note", "horodatage"}},
        {"logo_archive", {"id", "donnees", "mime"}},
        {"cluf", {"version", "texte"}},
        {"acceptation_cluf", {"version_cluf", "nom_saisi"}},
        {"gabarit_courriel", {}},
    };
    // Guards the list above rather than the database: a map silently drops a repeated key, so a
    // table entered twice or removed by mistake shows up here as a wrong count.
    EXPECT_EQ(attendu.size(), 30U);
    for (const auto& [table, noms] : attendu) {
        const auto presentes = colonnes(c, table);
        EXPECT_FALSE(presentes.empty()) << table;
        // The comparison goes one way: a listed column that is absent fails, while an extra column
        // in the base passes. A new column must therefore be added to the list to be covered.
        for (const auto& n : noms) EXPECT_TRUE(presentes.count(n)) << table << "." << n;
    }
    // Amount columns are declared DECIMAL so they read back exact.
    for (const auto& l : c.executer("PRAGMA table_info(facture)")) {
        const std::string n = l["name"].texte();
        // This only looks at columns it finds; their presence is already required by the list
        // above.
        if (n == "sous_total" || n == "total_taxes" || n == "total") {
            EXPECT_EQ(l["type"].texte(), "DECIMAL");
        }
    }
}

TEST_F(Schema, LignesDeDepart) {
    auto c = nouvelle_base();
    EXPECT_EQ(c.valeur("SELECT count(*) FROM client").entier(), 1);
    // Taken with the total just before, this says that the only client is the active system one.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM client WHERE systeme = 1 AND actif = 1").entier(), 1);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM fournisseur WHERE nom = 'Divers' AND systeme = 1 AND actif = 1").entier(), 1);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM mode_livraison WHERE nom = 'Ramassage' AND actif = 1").entier(), 1);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM methode_paiement").entier(), 12);
    // The name breaks ties between equal ranks, so the first method is the same on each run.
    EXPECT_EQ(c.valeur("SELECT nom FROM methode_paiement ORDER BY ordre, nom LIMIT 1").texte(), "Interac");
    EXPECT_EQ(c.valeur("SELECT jours FROM condition_paiement WHERE nom = 'Net 30'").entier(), 30);
    for (const char* nom : {"Virement Interac", "Net 15", "Comptant"}) {
        EXPECT_EQ(c.valeur("SELECT count(*) FROM condition_paiement WHERE nom = ?", {nom}).entier(), 1) << nom;
    }
    // At least 11 categories must be complete. A NULL account number or info text makes its
    // comparison NULL, so such a row is left out of the count just like an empty one.
    EXPECT_GT(c.valeur("SELECT count(*) FROM categorie_depense WHERE groupe IN ('cmv', 'frais_generaux') "
                       "AND no_compte <> '' AND info <> ''").entier(),
              10);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM categorie_depense WHERE groupe NOT IN ('cmv', 'frais_generaux')").entier(), 0);
    // Issuer, taxes and invoices start empty: they are not seeded. The next test relies on this
    // when it inserts the tax code 'TPS' and expects the first insert to succeed.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM emetteur").entier(), 0);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM taxe").entier(), 0);
    EXPECT_EQ(c.valeur("SELECT count(*) FROM facture").entier(), 0);
}

TEST_F(Schema, ValeursParDefautEtUnicite) {
    auto c = nouvelle_base();
    // Gives only the client and the type, so what is read back below comes from the column
    // defaults.
    c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')");
    const auto l = c.premiere("SELECT * FROM facture");
    EXPECT_EQ((*l)["statut"].texte(), "brouillon");
    EXPECT_EQ((*l)["est_recurrente"].entier(), 0);
    // Checks the length alone: a date and time such as '2026-08-15 10:00:00' is 10 + 1 + 8 = 19
    // characters.
    EXPECT_EQ((*l)["cree_le"].texte().size(), 19U);
    // A draft has no number and no totals yet, and these must read as NULL, not as zero or empty
    // text.
    for (const char* col : {"numero", "sequence", "serie", "sous_total", "total"}) EXPECT_TRUE((*l)[col].est_nul()) << col;

    c.executer("INSERT INTO taxe (code) VALUES ('TPS')");
    EXPECT_THROW(c.executer("INSERT INTO taxe (code) VALUES ('TPS')"), ErreurBD);
    c.executer("INSERT INTO article (code) VALUES ('A1')");
    EXPECT_THROW(c.executer("INSERT INTO article (code) VALUES ('A1')"), ErreurBD);
    // 'Net 30' is among the starting rows, so even a first insert here collides.
    EXPECT_THROW(c.executer("INSERT INTO condition_paiement (nom) VALUES ('Net 30')"), ErreurBD);
    // OR IGNORE skips the row on the name conflict and raises nothing. The seeded row must survive
    // untouched: still 30 days rather than 0, and not rank 99.
    c.executer("INSERT OR IGNORE INTO condition_paiement (nom, jours, ordre) VALUES ('Net 30', 0, 99)");
    const auto net30 = c.premiere("SELECT jours, ordre FROM condition_paiement WHERE nom = 'Net 30'");
    EXPECT_EQ((*net30)["jours"].entier(), 30);
    EXPECT_NE((*net30)["ordre"].entier(), 99);
    c.executer("INSERT INTO config (cle, valeur) VALUES ('a', '1')");
    // OR REPLACE only replaces when the key is unique; without that constraint the count below
    // would be 2.
    c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('a', '2')");
    EXPECT_EQ(c.valeur("SELECT count(*) FROM config WHERE cle = 'a'").entier(), 1);
}

TEST_F(Schema, SupprimerUneDepenseSupprimeSesLignes) {
    auto c = nouvelle_base();
    const auto id = c.executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2026-08-01', 30)").dernier_id;
    for (int i = 1; i <= 3; ++i) {
        c.executer("INSERT INTO depense_ligne (depense_id, position, montant) VALUES (?, ?, 10)", {id, i});
    }
    // Only the parent is deleted by hand. Its three lines of 10 must go with it, whichever way the
    // schema does that.
    c.executer("DELETE FROM depense WHERE id = ?", {id});
    EXPECT_EQ(c.valeur("SELECT count(*) FROM depense_ligne").entier(), 0);
}

TEST_F(Schema, VerrouDesDocumentsEmis) {
    auto c = nouvelle_base();
    const auto id = facture_emise(c);
    // Stored before the cases run, so that the one setting logo_id_fige to 1 has an archived logo
    // to point at.
    c.executer("INSERT INTO logo_archive (donnees, mime) VALUES (x'00', 'image/png')");
    struct Cas {
        const char* sql;
        bool permis;
    };
    // The cases run in this order on the same invoice, so each allowed one changes what the next
    // ones meet. Status may go from 'emise' to 'payee' but not back to 'brouillon' or on to
    // 'annulee', and the internal note stays open even after payment. The case that sets client_id
    // to 1 keeps the same client and is still refused.
    const std::vector<Cas> cas = {
        {"UPDATE facture SET note_interne = 'à rappeler' WHERE id = ?", true},
        {"UPDATE facture SET logo_id_fige = 1 WHERE id = ?", true},
        {"UPDATE facture SET date_echeance = '2026-09-15' WHERE id = ?", true},
        {"UPDATE facture SET total = 999 WHERE id = ?", false},
        {"UPDATE facture SET numero = '2026-999' WHERE id = ?", false},
        {"UPDATE facture SET exoneration_figee = 'Client exonéré de taxes' WHERE id = ?", false},
        {"UPDATE facture SET client_id = 1, note_client = 'x' WHERE id = ?", false},
        {"UPDATE facture SET statut = 'brouillon' WHERE id = ?", false},
        {"UPDATE facture SET statut = 'annulee' WHERE id = ?", false},
        {"DELETE FROM facture WHERE id = ?", false},
        {"DELETE FROM ligne_facture WHERE facture_id = ?", false},
        {"UPDATE ligne_facture SET montant = 1 WHERE facture_id = ?", false},
        {"INSERT INTO ligne_facture (facture_id, position) VALUES (?, 2)", false},
        {"UPDATE facture_taxe SET montant = 1 WHERE facture_id = ?", false},
        {"DELETE FROM facture_taxe WHERE facture_id = ?", false},
        {"INSERT INTO facture_taxe (facture_id, code_fige, montant) VALUES (?, 'TVQ', 9.98)", true},
        {"INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2026-08-20', 105)", true},
        {"UPDATE facture SET statut = 'payee' WHERE id = ?", true},
        {"UPDATE facture SET note_interne = 'payée' WHERE id = ?", true},
    };
    for (const auto& k : cas) {
        if (k.permis) {
            EXPECT_NO_THROW(c.executer(k.sql, {id})) << k.sql;
        } else {
            // The loop carries on after a refusal, so a refused statement must undo only itself
            // and leave the earlier allowed changes in place; the reads after the commit confirm
            // it.
            EXPECT_THROW(c.executer(k.sql, {id}), ErreurBD) << k.sql;
        }
    }
    c.commit();
    EXPECT_EQ(c.valeur("SELECT statut FROM facture WHERE id = ?", {id}).texte(), "payee");
    // Still the single line from facture_emise: the refused delete and insert left no trace.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM ligne_facture WHERE facture_id = ?", {id}).entier(), 1);
    // Two rows: the TPS one from facture_emise and the TVQ one added by an allowed case.
    EXPECT_EQ(c.valeur("SELECT count(*) FROM facture_taxe WHERE facture_id = ?", {id}).entier(), 2);
    // A credit note is locked the same way.
    const auto nc = facture_emise(c, "note_credit");
    // The helper gives this credit note the same number, series and sequence as the invoice above,
    // so the test also needs the schema to accept that pair.
    EXPECT_THROW(c.executer("DELETE FROM facture WHERE id = ?", {nc}), ErreurBD);
}

// What an issued line bore is written once where it froze nothing (a line
// issued by an older version), and once more where it was to be told.
TEST_F(Schema, CeQuUneLigneEmiseAPorteSEcritUneFois) {
    auto c = nouvelle_base();
    // The helper's insert names neither exemption column, so the line starts as one that froze
    // nothing.
    const auto id = facture_emise(c);
    // Order matters, as each allowed write moves the line one step on. From nothing frozen, a
    // write that also touches the description, or that sets only exemptions_a_verifier, is
    // refused. The third case records '' with 'TVQ' still to be settled. Going back to NULL is
    // refused, then the fifth case settles it as 'TVQ' with nothing left to verify. After that
    // both columns are closed.
    const std::vector<std::pair<const char*, bool>> cas = {
        {"UPDATE ligne_facture SET exemptions_figees = 'TVQ', description = 'Autre' WHERE facture_id = ?", false},
        {"UPDATE ligne_facture SET exemptions_a_verifier = 'TVQ' WHERE facture_id = ?", false},
        {"UPDATE ligne_facture SET exemptions_figees = '', exemptions_a_verifier = 'TVQ' WHERE facture_id = ?", true},
        {"UPDATE ligne_facture SET exemptions_figees = NULL WHERE facture_id = ?", false},
        {"UPDATE ligne_facture SET exemptions_figees = 'TVQ', exemptions_a_verifier = NULL WHERE facture_id = ?", true},
        {"UPDATE ligne_facture SET exemptions_figees = '' WHERE facture_id = ?", false},
        {"UPDATE ligne_facture SET exemptions_a_verifier = 'TPS' WHERE facture_id = ?", false},
    };
    for (const auto& [sql, permis] : cas) {
        if (permis) {
            EXPECT_NO_THROW(c.executer(sql, {id})) << sql;
        } else {
            EXPECT_THROW(c.executer(sql, {id}), ErreurBD) << sql;
        }
    }
    c.commit();
    EXPECT_EQ(c.valeur("SELECT exemptions_figees || '/' || COALESCE(exemptions_a_verifier, 'ø') FROM ligne_facture "
                       "WHERE facture_id = ?",
                       {id})
                  .texte(),
              "TVQ/ø");
}

// The lock depends on both type and status: an issued quote and a draft invoice each accept edits
// and deletion. No statement is wrapped in an expectation, since an exception leaving the test
// body already fails the test.
TEST_F(Schema, SoumissionsEtBrouillonsRestentLibres) {
    auto c = nouvelle_base();
    const auto s = facture_emise(c, "soumission");
    // On an issued invoice, this and the following changes to lines, taxes and totals would be
    // refused.
    c.executer("DELETE FROM ligne_facture WHERE facture_id = ?", {s});
    c.executer("INSERT INTO ligne_facture (facture_id, position, montant) VALUES (?, 1, 50)", {s});
    c.executer("DELETE FROM facture_taxe WHERE facture_id = ?", {s});
    c.executer("UPDATE facture SET total = 50, sous_total = 50, total_taxes = 0 WHERE id = ?", {s});
    c.executer("DELETE FROM ligne_facture WHERE facture_id = ?", {s});
    c.executer("DELETE FROM facture WHERE id = ?", {s});
    // The second half keeps the type 'facture' but never issues it, so here it is the draft status
    // that leaves it free.
    const auto b = c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')").dernier_id;
    c.executer("INSERT INTO ligne_facture (facture_id, position) VALUES (?, 1)", {b});
    c.executer("UPDATE facture SET total = 3 WHERE id = ?", {b});
    c.executer("DELETE FROM ligne_facture WHERE facture_id = ?", {b});
    c.executer("DELETE FROM facture WHERE id = ?", {b});
    c.commit();
    EXPECT_EQ(c.valeur("SELECT count(*) FROM facture").entier(), 0);
}

TEST_F(Schema, EmissionDansUnPointDeSauvegarde) {
    auto c = nouvelle_base();
    const auto id = c.executer("INSERT INTO facture (client_id, type_doc) VALUES (1, 'facture')").dernier_id;
    // Commits the draft first, so that the savepoint covers the issuing alone.
    c.commit();
    bd::PointSauvegarde sp(c, "finalisation");
    c.executer("UPDATE facture SET statut = 'emise', numero = '2026-001' WHERE id = ?", {id});
    // Runs after the status has changed, inside the same savepoint: the lock must already let a
    // tax row be added at that point, before anything is committed.
    c.executer("INSERT INTO facture_taxe (facture_id, code_fige, montant) VALUES (?, 'TPS', 5)", {id});
    // Comes before the commit because in SQLite a COMMIT also ends the open savepoints, leaving
    // none to release afterwards.
    sp.valider();
    c.commit();
    EXPECT_EQ(c.valeur("SELECT count(*) FROM facture_taxe").entier(), 1);
}
