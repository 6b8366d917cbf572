#include "support/environnement.h"

#include "moteur/premier_demarrage.h"

using namespace moteur;
namespace pd = moteur::premier_demarrage;

namespace {

std::int64_t compter(bd::Connexion& c, const std::string& table) {
    return c.valeur("SELECT COUNT(*) FROM " + table).entier();
}

}  // namespace

class Acceptation : public test::EnvironnementTest {};

TEST_F(Acceptation, NomVideRefuseSansRienEcrire) {
    auto c = nouvelle_base();
    for (const std::string nom : {"", "   ", "\t\n ", "\u3000"}) {
        try {
            pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "texte", nom);
            ADD_FAILURE() << "accepté : «" << nom << "»";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Le nom est requis pour accepter.");
        }
    }
    EXPECT_EQ(compter(c, "cluf"), 0);
    EXPECT_EQ(compter(c, "acceptation_cluf"), 0);
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_FALSE(pd::cluf_accepte(c));
}

TEST_F(Acceptation, PremierTexteGardeEtUneLigneParAcceptation) {
    auto c = nouvelle_base();
    EXPECT_FALSE(pd::cluf_accepte(c));
    pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "premier texte", "  Marie  Tremblay \n");
    EXPECT_TRUE(pd::cluf_accepte(c));
    EXPECT_FALSE(c.transaction_ouverte());
    pd::enregistrer_acceptation(c, pd::VERSION_CLUF, "autre texte", "Luc");

    EXPECT_EQ(c.valeur("SELECT texte FROM cluf WHERE version = ?", {pd::VERSION_CLUF}).texte(), "premier texte");
    EXPECT_EQ(compter(c, "cluf"), 1);
    const auto lignes = c.executer("SELECT version_cluf, nom_saisi, accepte_le FROM acceptation_cluf ORDER BY id");
    ASSERT_EQ(lignes.taille(), 2U);
    EXPECT_EQ(lignes.lignes[0]["nom_saisi"].texte(), "Marie  Tremblay");
    EXPECT_EQ(lignes.lignes[1]["nom_saisi"].texte(), "Luc");
    EXPECT_EQ(lignes.lignes[0]["version_cluf"].texte(), "0.4-provisoire");
    EXPECT_EQ(lignes.lignes[0]["accepte_le"].texte().size(), 19U);

    // Committed: another connection sees both acceptances.
    auto autre = bd::connexion(chemin("donnees.db"), true);
    EXPECT_EQ(compter(autre, "acceptation_cluf"), 2);
}

TEST_F(Acceptation, AutresVersionsSeulementNeSuffisentPas) {
    auto c = nouvelle_base();
    pd::enregistrer_acceptation(c, "0.3", "ancien", "Marie");
    pd::enregistrer_acceptation(c, "0.4", "ancien", "Marie");
    EXPECT_FALSE(pd::cluf_accepte(c));
    EXPECT_EQ(c.valeur("SELECT version FROM cluf ORDER BY id LIMIT 1").texte(), "0.3");
}

TEST_F(Acceptation, EmetteurConfigureCompteLaLigne) {
    auto c = nouvelle_base();
    EXPECT_FALSE(pd::emetteur_configure(c));
    c.executer("INSERT INTO emetteur (nom_legal) VALUES ('X')");
    EXPECT_TRUE(pd::emetteur_configure(c));
}
