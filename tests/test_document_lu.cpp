/*
 * Builds documents through the `factures` functions and plain SQL, then reads them back through
 * `lu` and compares every part that matters: header, client, issuer, lines, frozen taxes and
 * payments. The fixture stores one client and one catalogue article, and `brouillon()` turns them
 * into a three-line draft that several tests read or issue. Drafts and issued documents are read
 * by the same `lire`; the tests differ in what was done to the document beforehand. The last two
 * tests go straight to the smaller readers with tables of cases.
 */
#include "support/base_societe.h"

#include "moteur/commun/erreurs.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/factures.h"

#include <gtest/gtest.h>

using namespace moteur;
namespace lu = moteur::document_lu;
namespace bd = moteur::bd;

namespace {

// Amounts are written as text so that a value such as 37.50 never passes through a binary double
// before an exact comparison.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

// The base class must be set up first, since everything here goes through its connection `c()`.
// The ids of the client and the article are kept for the tests to compare against.
class DocumentLu : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        test::entreprise_inscrite_quebec(c());
        client_ = c().executer("INSERT INTO client (nom, prenom, nom_famille, adresse, note_facture, po_obligatoire) "
                               "VALUES ('Roy', 'Anne', 'Roy', '1 rue A\nVille', 'Merci!', 1)")
                      .dernier_id;
        c().executer("INSERT INTO client_courriel (client_id, courriel, principal, actif) VALUES (?, 'vieux@ex.ca', 1, 0)",
                     {client_});
        c().executer("INSERT INTO client_courriel (client_id, courriel, principal, actif) VALUES (?, 'anne@ex.ca', 1, 1)",
                     {client_});
        // Price and nature differ on purpose from what `brouillon()` passes for this article (0
        // and "taxable"), which shows that the article's own values win.
        article_ = c().executer("INSERT INTO article (code, description, type_art, unite, prix_unitaire, nature) "
                                "VALUES ('PAIN', 'Pain de blé', 'bien', 'u', 4.25, 'detaxee')")
                       .dernier_id;
        c().commit();
    }

    // One line of each sort: a free one worth 2 x 37.50 = 75.00, a catalogue one left without
    // description or price so that the article fills them in (3 x 4.25 = 12.75), and a text line
    // that bills nothing. The tests rely on this order and on these amounts.
    std::int64_t brouillon() {
        const std::int64_t id = factures::creer_brouillon(c(), client_, "facture");
        factures::ajouter_ligne(c(), id, "Conception", D("2"), D("37.50"));
        factures::ajouter_ligne(c(), id, "", D("3"), D("0"), "taxable", article_);
        factures::ajouter_ligne(c(), id, "Livré par la porte arrière", D("1"), D("0"), "taxable", std::nullopt,
                                "texte");
        // A delivery name and mode are set but no delivery address, so the reader must report a
        // delivery and still leave the address empty.
        c().executer("UPDATE facture SET bon_commande='PO-7', date_emission='2025-06-30', date_echeance='2025-07-30', "
                     "condition_paiement='Net 30', livre_a_nom='Entrepôt', mode_livraison='Purolator', "
                     "note_client='Imprimée', note_interne='Secrète' WHERE id=?",
                     {id});
        c().commit();
        return id;
    }

    std::int64_t client_ = 0;
    std::int64_t article_ = 0;
};

TEST_F(DocumentLu, UnBrouillonSeLitAvecSonEnteteSonClientEtSesLignesEnOrdre) {
    const lu::Document d = lu::lire(c(), brouillon());

    EXPECT_EQ(d.entete.type_doc, "facture");
    EXPECT_TRUE(d.entete.est_brouillon());
    EXPECT_FALSE(d.entete.numero.has_value());
    EXPECT_EQ(d.entete.bon_commande, "PO-7");
    EXPECT_EQ(d.entete.date_echeance, "2025-07-30");
    EXPECT_EQ(d.entete.condition_paiement, "Net 30");
    EXPECT_EQ(d.entete.note_interne, "Secrète");
    EXPECT_TRUE(d.entete.a_livraison());
    EXPECT_FALSE(d.entete.livre_a_adresse.has_value());

    EXPECT_EQ(d.client.id, client_);
    EXPECT_EQ(d.client.adresse, "1 rue A\nVille");
    EXPECT_EQ(d.client.courriel_principal, "anne@ex.ca");
    EXPECT_TRUE(d.client.po_obligatoire);
    EXPECT_FALSE(d.client.systeme);

    ASSERT_TRUE(d.emetteur.has_value());
    EXPECT_TRUE(d.emetteur->est_inscrit());

    // Stops the test when the count is wrong, because the checks below index into the lines.
    ASSERT_EQ(d.lignes.size(), 3U);
    EXPECT_EQ(d.lignes[0].description, "Conception");
    EXPECT_EQ(d.lignes[0].montant, D("75.00"));
    EXPECT_EQ(d.lignes[0].type_ligne, "service");
    EXPECT_FALSE(d.lignes[0].article_id.has_value());
    // The catalogue line carries its article, its kind, nature, code and unit.
    EXPECT_EQ(d.lignes[1].article_id, article_);
    EXPECT_EQ(d.lignes[1].description, "Pain de blé");
    EXPECT_EQ(d.lignes[1].type_ligne, "bien");
    EXPECT_EQ(d.lignes[1].nature, "detaxee");
    EXPECT_EQ(d.lignes[1].code_fige, "PAIN");
    EXPECT_EQ(d.lignes[1].unite_figee, "u");
    EXPECT_EQ(d.lignes[1].prix_unitaire, D("4.25"));
    EXPECT_EQ(d.lignes[1].montant, D("12.75"));
    EXPECT_TRUE(d.lignes[2].est_texte());
    // The text line was added with a quantity of 1, yet it is stored as 0.
    EXPECT_EQ(d.lignes[2].quantite, D("0"));
    // Taxes are frozen at issue, so a draft has none to read.
    EXPECT_TRUE(d.taxes.empty());
    EXPECT_TRUE(d.paiements.empty());
}

TEST_F(DocumentLu, UneFactureEmiseDonneSesTaxesFigeesEtSesPaiements) {
    const std::int64_t id = brouillon();
    factures::finaliser(c(), id, "2025-06-30");
    // The later payment is recorded first, so the order checked below comes from the payment dates
    // and not from insertion. Together they make 30, less than the total, and the status stays
    // "emise".
    factures::marquer_payee(c(), id, "2025-07-05", "Virement", D("20"), "R-1");
    factures::marquer_payee(c(), id, "2025-07-02", "Comptant", D("10"));
    c().commit();

    const lu::Document d = lu::lire(c(), id);
    EXPECT_EQ(d.entete.statut, "emise");
    ASSERT_TRUE(d.entete.numero.has_value());
    EXPECT_EQ(d.entete.no_tps_fige, d.emetteur->no_tps);
    ASSERT_EQ(d.taxes.size(), 2U);
    EXPECT_EQ(d.taxes[0].code, "TPS");
    EXPECT_EQ(d.taxes[0].montant_base, D("75.00"));  // the zero-rated bread stays out of the base
    EXPECT_EQ(d.taxes[0].montant, D("3.75"));
    EXPECT_EQ(d.taxes[1].code, "TVQ");
    // 75.00 + 12.75: the bread counts in the subtotal though not in the tax base.
    EXPECT_EQ(d.entete.sous_total, D("87.75"));
    EXPECT_EQ(d.entete.total, *d.entete.sous_total + d.taxes[0].montant + d.taxes[1].montant);
    ASSERT_EQ(d.paiements.size(), 2U);
    EXPECT_EQ(d.paiements[0].date_paiement, "2025-07-02");
    EXPECT_EQ(d.paiements[1].reference, "R-1");
    EXPECT_EQ(d.total_paye(), D("30"));
}

TEST_F(DocumentLu, UnDocumentInconnuEstRefuseEtUnClientDisparuResteVide) {
    // An unknown id makes the full read throw, while the readers of a single part return an empty
    // optional.
    EXPECT_THROW(lu::lire(c(), 999), ErreurValidation);
    EXPECT_FALSE(lu::lire_entete(c(), 999).has_value());
    EXPECT_FALSE(lu::lire_client(c(), 999).has_value());

    // The walk-in client is flagged; its typed name rides on the document.
    const std::int64_t occ = c().valeur("SELECT id FROM client WHERE systeme=1").entier();
    const std::int64_t id = factures::creer_brouillon(c(), occ, "soumission");
    c().executer("UPDATE facture SET nom_occasionnel='Passant' WHERE id=?", {id});
    c().commit();
    const lu::Document d = lu::lire(c(), id);
    EXPECT_TRUE(d.client.systeme);
    EXPECT_EQ(d.entete.nom_occasionnel, "Passant");
    EXPECT_EQ(d.entete.type_doc, "soumission");
    EXPECT_FALSE(d.entete.a_livraison());
    EXPECT_TRUE(d.lignes.empty());
}

TEST_F(DocumentLu, SansEmetteurLeDocumentSeLitQuandMeme) {
    // Removed before the draft is made, so the document never had an issuer; the commit in
    // `brouillon()` covers this delete too.
    c().executer("DELETE FROM emetteur");
    const std::int64_t id = brouillon();
    EXPECT_FALSE(lu::lire(c(), id).emetteur.has_value());
}

TEST_F(DocumentLu, LeMotifDExonerationDuClientEtLeNomDeLEntreprise) {
    EXPECT_EQ(lu::lire_client(c(), client_)->motif_exoneration, std::nullopt);
    const std::int64_t exonere = s().client("Bande", "Bande indienne");
    EXPECT_EQ(lu::lire_client(c(), exonere)->motif_exoneration, "Bande indienne");

    // The trade name wins unless it is empty or NULL, then the legal name is used, and with
    // neither the result is an empty string. A null pointer in the table is stored as SQL NULL,
    // which keeps that case apart from the empty text.
    const struct {
        const char* commercial;
        const char* legal;
        const char* nom;
    } cas[] = {
        {"Boulangerie Roy", "9999-0000 Québec inc.", "Boulangerie Roy"},
        {"", "9999-0000 Québec inc.", "9999-0000 Québec inc."},
        {nullptr, "9999-0000 Québec inc.", "9999-0000 Québec inc."},
        {nullptr, nullptr, ""},
    };
    for (const auto& k : cas) {
        c().executer("UPDATE emetteur SET nom_commercial=?, nom_legal=?",
                     {k.commercial ? bd::Valeur(k.commercial) : bd::Valeur(), k.legal ? bd::Valeur(k.legal) : bd::Valeur()});
        EXPECT_EQ(lu::lire_emetteur(c())->nom_affiche(), k.nom) << k.nom;
    }
}

TEST_F(DocumentLu, LesMontantsNulsQueLEmissionSignale) {
    const struct {
        const char* quoi;
        std::vector<std::pair<const char*, const char*>> lignes;  // description, price (quantity 1)
        // First the number of described lines whose amount is zero, then whether the whole
        // document comes to zero. The two are independent: 5 and -5 give {0, true}, while 10 and 0
        // give {1, false}.
        lu::MontantsNuls attendu;
    } cas[] = {
        {"aucune ligne", {}, {0, true}},
        {"tout facturé", {{"Pose", "10"}, {"Vis", "2.50"}}, {0, false}},
        {"une ligne à zéro", {{"Pose", "10"}, {"Gratuit", "0"}}, {1, false}},
        {"une ligne vide ne compte pas", {{"Pose", "10"}, {"  ", "0"}}, {0, false}},
        {"un crédit qui annule tout", {{"Pose", "5"}, {"Rabais", "-5"}}, {0, true}},
        {"tout à zéro", {{"A", "0"}, {"B", "0"}}, {2, true}},
    };
    for (const auto& k : cas) {
        const std::int64_t id = factures::creer_brouillon(c(), client_, "facture");
        // With a quantity of 1 the amount of each line is simply its price.
        for (const auto& [description, prix] : k.lignes) factures::ajouter_ligne(c(), id, description, D("1"), D(prix));
        EXPECT_EQ(lu::montants_nuls(c(), id), k.attendu) << k.quoi;
    }
    // An unknown document answers like one without lines instead of throwing as `lire` does.
    EXPECT_EQ(lu::montants_nuls(c(), 999), (lu::MontantsNuls{0, true}));
}

}  // namespace
