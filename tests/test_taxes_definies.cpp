// The taxes as the company defined them and the regime it declares now, as
// the settings, the cards and the about box read them.

#include "support/environnement.h"

#include "moteur/documents/taxes.h"

#include <optional>
#include <string>
#include <vector>

using namespace moteur;
using namespace moteur::taxes;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

class TaxesDefinies : public test::EnvironnementTest {
protected:
    bd::Connexion conn = nouvelle_base();
};

TEST_F(TaxesDefinies, LesTaxesDansLeurOrdreDApplicationEtLeurCodeExact) {
    EXPECT_TRUE(definies(conn).empty());
    const std::int64_t tvh = creer_taxe(conn, "TVH", "TVH Ontario", 3);
    const std::int64_t tvq = creer_taxe(conn, "TVQ", "TVQ", 2);
    const std::int64_t tps = creer_taxe(conn, "TPS", "TPS", 1);
    const std::int64_t eco = creer_taxe(conn, "ECO", "Écofrais", 2);
    EXPECT_EQ(definies(conn), (std::vector<TaxeDefinie>{
                                  {tps, "TPS", "TPS"}, {tvq, "TVQ", "TVQ"}, {eco, "ECO", "Écofrais"}, {tvh, "TVH", "TVH Ontario"}}));
    // The list every footer follows starts with the same codes.
    const std::vector<std::string> ordre = codes_en_ordre(conn);
    EXPECT_EQ(ordre, (std::vector<std::string>{"TPS", "TVQ", "ECO", "TVH"}));
    // Given the codes a report shows, frozen ones no tax carries among them:
    // the same order, those after the defined ones alphabetically, a row
    // without a code after all.
    const std::vector<std::string> montres = codes_en_ordre(conn, {"TVH", "PST", "", "HST", "TPS"});
    EXPECT_EQ(montres, (std::vector<std::string>{"TPS", "TVQ", "ECO", "TVH", "HST", "PST"}));
    EXPECT_EQ(rang_code(montres, ""), montres.size());
    EXPECT_TRUE(code_existe(conn, "TVQ"));
    EXPECT_FALSE(code_existe(conn, "tvq"));
    EXPECT_FALSE(code_existe(conn, "PST"));
}

TEST_F(TaxesDefinies, ChaqueTauxSaisiLePlusRecentDAbordEtUneTaxeSansTauxUneFois) {
    creer_taxe(conn, "TVQ", "TVQ", 2);
    creer_taxe(conn, "TPS", "TPS", 1);
    creer_taxe(conn, "ECO", "Écofrais", 3);
    saisir_taux(conn, "TVQ", D("9.5"), "sous_total_plus_taxes_avant", "2010-01-01", std::string("2012-12-31"));
    saisir_taux(conn, "TVQ", D("9.975"), "sous_total", "2013-01-01");
    saisir_taux(conn, "TPS", D("5"), "sous_total", "2008-01-01");
    const std::vector<TauxSaisi> saisis = taux_saisis(conn);
    ASSERT_EQ(saisis.size(), 4u);
    EXPECT_EQ(saisis[0], (TauxSaisi{"TPS", "TPS", D("5"), "sous_total", "2008-01-01", ""}));
    EXPECT_EQ(saisis[1], (TauxSaisi{"TVQ", "TVQ", D("9.975"), "sous_total", "2013-01-01", ""}));
    EXPECT_EQ(saisis[2], (TauxSaisi{"TVQ", "TVQ", D("9.5"), "sous_total_plus_taxes_avant", "2010-01-01", "2012-12-31"}));
    EXPECT_EQ(saisis[3], (TauxSaisi{"ECO", "Écofrais", std::nullopt, "", "", ""}));
    // The rate keeps its digits as entered.
    EXPECT_EQ(saisis[1].taux->texte(), "9.975");
}

TEST_F(TaxesDefinies, LeRegimeDeclareSansEmetteurPetitFournisseurOuInscrit) {
    struct Cas {
        const char* nom;
        std::optional<std::string> regime;  // none: no issuer row
        bool inscrit;
    };
    const Cas cas[] = {
        {"pas encore configurée", std::nullopt, false},
        {"petit fournisseur", std::string("petit_fournisseur"), false},
        {"inscrite", std::string("inscrit"), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        conn.executer("DELETE FROM emetteur");
        if (c.regime) conn.executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', ?)", {*c.regime});
        EXPECT_EQ(regime_declare(conn), c.regime);
        EXPECT_EQ(inscrit_declare(conn), c.inscrit);
    }
    // A row that declares nothing charges nothing, as the regime of a date reads it.
    conn.executer("UPDATE emetteur SET regime=NULL");
    EXPECT_EQ(regime_declare(conn), std::nullopt);
    EXPECT_FALSE(inscrit_declare(conn));
    EXPECT_EQ(regime_a_la_date(conn, "2025-06-30"), Regime::petit_fournisseur);
}

TEST_F(TaxesDefinies, LEmpreinteDuRegimeNeBougeQueSiUnChangementAChangeQuelqueChose) {
    conn.executer("INSERT INTO emetteur (nom_legal, regime) VALUES ('Atelier', 'petit_fournisseur')");
    const std::string depart = empreinte_regime(conn);
    EXPECT_EQ(empreinte_regime(conn), depart);

    ChangementRegime inscription;
    inscription.regime = "inscrit";
    inscription.date_effet = "2025-03-01";
    inscription.no_tps = "123456789RT0001";
    inscription.no_tvq = "1234567890TQ0001";
    changer_regime(conn, inscription);
    const std::string inscrite = empreinte_regime(conn);
    EXPECT_NE(inscrite, depart);
    // The same change again writes nothing: the same fingerprint.
    changer_regime(conn, inscription);
    EXPECT_EQ(empreinte_regime(conn), inscrite);
    // Other numbers alone are a change.
    inscription.no_tvq = "1234567890TQ0002";
    changer_regime(conn, inscription);
    EXPECT_NE(empreinte_regime(conn), inscrite);
}

}  // namespace
