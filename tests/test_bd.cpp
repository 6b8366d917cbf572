#include "support/environnement.h"

#include "moteur/bd.h"
#include "moteur/coffre.h"
#include "moteur/migrations_moteur.h"

using namespace moteur;
namespace fs = std::filesystem;

class Bd : public test::EnvironnementTest {};

TEST_F(Bd, FumeeChiffree) {
    const std::string cle(64, 'a');
    {
        auto c = bd::connexion(chemin("c.db"), false, cle);
        migrations_moteur::appliquer_migrations(c);
        c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('TPS', 'TPS', 1)");
        c.commit();
        coffre::CLE_SESSION.definir(cle);
        auto p = bd::sauvegarder(c, chemin("copies/c.db"));
        EXPECT_EQ(bd::verifier_sauvegarde(p), 0);
        EXPECT_TRUE(coffre::est_chiffree(p));
        auto c2 = bd::connexion(p, false, cle);
        EXPECT_EQ(c2.valeur("SELECT count(*) FROM taxe").entier(), 1);
        EXPECT_EQ(c2.valeur("PRAGMA user_version").entier(), migrations_moteur::version_max());
    }
    EXPECT_TRUE(coffre::est_chiffree(chemin("c.db")));
    EXPECT_THROW(bd::connexion(chemin("c.db"), false, std::string(64, 'b')), ErreurValidation);
}
