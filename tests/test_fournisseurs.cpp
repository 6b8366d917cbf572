// What the purchase-side cards read from the engine: the suppliers each menu
// offers, and a supplier's or an article's whole row.

#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/fournisseurs.h"

#include "support/base_societe.h"

#include <string>
#include <vector>

namespace {

using moteur::fournisseurs::FournisseurOffert;

// Fixture whose suppliers are written straight into the table with SQL, while the tests read them
// back through the engine. What the engine offers or returns is therefore checked against rows it
// did not write itself.
class Fournisseurs : public test::BaseSociete {
protected:
    // Returns the id of the new row. The two flags are independent: a supplier can be inactive,
    // archived or both, and without archiving a default Valeur goes into archive_le.
    std::int64_t fournisseur(const std::string& nom, int actif = 1, bool archive = false) {
        return c().executer("INSERT INTO fournisseur (nom, actif, archive_le) VALUES (?,?,?)",
                            {nom, actif, archive ? moteur::bd::Valeur("2025-01-01") : moteur::bd::Valeur()})
            .dernier_id;
    }
    // Keeps the order of the offer, so comparing one vector checks both who is offered and in what
    // order.
    std::vector<std::string> noms(const std::vector<FournisseurOffert>& offerts) {
        std::vector<std::string> n;
        for (const FournisseurOffert& f : offerts) n.push_back(f.nom);
        return n;
    }
};

TEST_F(Fournisseurs, ChaqueCarteOffreLesVivantsEnOrdreFrancais) {
    // Inserted out of order so that insertion order cannot pass. Plain byte order would put "Zinc
    // inc." before "ateliers Gagné" and "Ébéniste Roy" last, while the expected order ignores case
    // and files É with E. The inactive and the archived supplier must each drop out for its own
    // reason.
    const std::int64_t zinc = fournisseur("Zinc inc.");
    fournisseur("Écoles fermées", 0);
    fournisseur("Bois d'antan", 1, true);
    const std::int64_t ebeniste = fournisseur("Ébéniste Roy");
    fournisseur("ateliers Gagné");
    // The expense card offers the built-in supplier, last whatever its name.
    EXPECT_EQ(noms(moteur::fournisseurs::pour_depense(c())),
              (std::vector<std::string>{"ateliers Gagné", "Ébéniste Roy", "Zinc inc.", "Divers"}));
    // The article card offers the user's own only.
    const std::vector<FournisseurOffert> article = moteur::fournisseurs::pour_article(c());
    EXPECT_EQ(noms(article), (std::vector<std::string>{"ateliers Gagné", "Ébéniste Roy", "Zinc inc."}));
    // The ids must travel with the names through the sort, since Zinc was inserted before Ébéniste
    // but is offered after it.
    EXPECT_EQ(article[1].id, ebeniste);
    EXPECT_EQ(article[2].id, zinc);
}

TEST_F(Fournisseurs, UneFicheSeLitEntiereArchiveeOuNonEtUnIdInconnuNeDonneRien) {
    // Both inactive and archived, hence absent from the offers, yet reading by id must still find
    // it.
    const std::int64_t archive = fournisseur("Bois d'antan", 0, true);
    const std::optional<moteur::bd::Ligne> f = moteur::fournisseurs::lire(c(), archive);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)["nom"].texte(), "Bois d'antan");
    EXPECT_EQ((*f)["archive_le"].texte(), "2025-01-01");
    EXPECT_FALSE(moteur::fournisseurs::lire(c(), archive + 100));

    moteur::catalogue::Article a;
    a.code = "B-1";
    a.libelle_court = "Planche";
    a.prix_unitaire = moteur::Decimal::depuis_texte("12.50");
    // The article points to the archived supplier and is itself inactive; neither may stop it from
    // being saved or read back whole.
    a.fournisseur_id = archive;
    a.actif = false;
    const std::int64_t article = moteur::catalogue::enregistrer_article(c(), std::nullopt, a);
    const std::optional<moteur::bd::Ligne> lu = moteur::catalogue::lire(c(), article);
    ASSERT_TRUE(lu);
    EXPECT_EQ((*lu)["code"].texte(), "B-1");
    EXPECT_EQ((*lu)["fournisseur_id"].entier(), archive);
    EXPECT_EQ((*lu)["prix_unitaire"].decimal(), moteur::Decimal::depuis_texte("12.50"));
    EXPECT_FALSE(moteur::catalogue::lire(c(), article + 100));
}

}  // namespace
