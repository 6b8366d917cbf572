// What an issue freezes on a document that was prepared before: its tax rows
// and its language.

#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/factures.h"

#include <optional>
#include <string>

using namespace moteur;

namespace {

// Each test drafts a one-line document of 100.00, recalculates it or changes the issuer's
// settings, commits, then issues it with factures::finaliser and reads back what the base holds.
// The fixture gives each test a new base with a company registered in Quebec and a clock set to 10
// May 2026. The helpers write through the fixture's one connection and leave the commit to the
// test.
Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

class EmissionFigee : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
        horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
        test::entreprise_inscrite_quebec(conn());
    }
    void TearDown() override {
        // The connection is dropped before the parent's teardown, the reverse of the order in
        // SetUp.
        base_.reset();
        EnvironnementTest::TearDown();
    }
    bd::Connexion& conn() { return *base_; }

    std::int64_t client(const std::optional<std::string>& langue) {
        return conn().executer("INSERT INTO client (nom, langue) VALUES ('Client', ?)", {langue}).dernier_id;
    }
    std::int64_t brouillon(std::int64_t client_id, const char* type = "facture") {
        const auto id = factures::creer_brouillon(conn(), client_id, type);
        factures::ajouter_ligne(conn(), id, "Travaux", D("1"), D("100.00"));
        return id;
    }

private:
    std::optional<bd::Connexion> base_;
};

}  // namespace

TEST_F(EmissionFigee, LesTaxesDuBrouillonRecalculeSontRemplacees) {
    const auto cli = client(std::string("fr"));
    struct Cas {
        const char* type;
        int recalculs;
    };
    // With 0 recalculations the issue must produce the tax rows by itself; with more, a row left
    // over from the draft would break the count of two below.
    for (const Cas& c : {Cas{"facture", 0}, Cas{"facture", 1}, Cas{"facture", 3}, Cas{"note_credit", 2}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.recalculs));
        const auto id = brouillon(cli, c.type);
        for (int i = 0; i < c.recalculs; ++i) factures::recalculer_totaux(conn(), id);
        conn().commit();
        const factures::Emission e = factures::finaliser(conn(), id, std::string("2026-05-01"));
        // On 100.00, 5 % gives 5.00 and 9.975 % gives 9.975, rounded to 9.98: 14.98 together.
        EXPECT_EQ(e.total_taxes.texte(), "14.98");
        const auto taxes = conn().executer("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? "
                                           "ORDER BY code_fige",
                                           {id})
                               .lignes;
        // Stops here on a wrong count, as the indexing below needs both rows.
        ASSERT_EQ(taxes.size(), 2u);
        EXPECT_EQ(taxes[0][0].texte(), "TPS");
        EXPECT_EQ(taxes[1][0].texte(), "TVQ");
        Decimal somme;
        for (const auto& t : taxes) somme += t[1].decimal();
        EXPECT_EQ(somme, e.total_taxes);
    }
}

TEST_F(EmissionFigee, UnBrouillonRecalculeSousUnAutreRegimeNeGardeQueLesTaxesDeLEmission) {
    const auto id = brouillon(client(std::string("fr")));
    factures::recalculer_totaux(conn(), id);
    // Changed after the recalculation, so the draft's taxes were worked out under the earlier
    // regime.
    conn().executer("UPDATE emetteur SET regime='petit_fournisseur'");
    conn().commit();
    EXPECT_EQ(factures::finaliser(conn(), id).total_taxes, Decimal());
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {id}).entier(), 0);
}

TEST_F(EmissionFigee, LangueInconnueFigeeSansValeur) {
    struct Cas {
        const char* nom;
        std::optional<std::string> langue_client;
        std::optional<std::string> langue_defaut;
        std::optional<std::string> figee;
    };
    // The client's language is frozen first, then the issuer's default; two empty texts must end
    // as no value, not as an empty text.
    const Cas cas[] = {
        {"client anglais", "en", std::nullopt, "en"},
        {"défaut de l'émetteur", std::nullopt, "fr", "fr"},
        {"aucune langue", std::nullopt, std::nullopt, std::nullopt},
        {"textes vides", "", "", std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share the issuer's row, so each one sets the default again, even to nothing.
        conn().executer("UPDATE emetteur SET langue_defaut=?", {c.langue_defaut});
        const auto id = brouillon(client(c.langue_client));
        conn().commit();
        factures::finaliser(conn(), id);
        const bd::Valeur figee = conn().valeur("SELECT langue_figee FROM facture WHERE id=?", {id});
        EXPECT_EQ(figee.texte_opt(), c.figee);
    }
}
