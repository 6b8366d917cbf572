// Whether the windows may write through a connection: every way a connection
// can refuse writes answers no.

#include "support/environnement.h"

#include "moteur/demarrage/connexion_active.h"

namespace {

namespace bd = moteur::bd;

class EcriturePermise : public test::EnvironnementTest {};

TEST_F(EcriturePermise, SeuleUneConnexionOuverteQuiPeutEcrireLePermet) {
    bd::Connexion ordinaire = nouvelle_base();
    EXPECT_TRUE(bd::ecriture_permise(ordinaire));

    bd::Connexion lecture = bd::connexion(chemin("donnees.db"), true);
    EXPECT_FALSE(bd::ecriture_permise(lecture));

    bd::Connexion consultation = bd::connexion_consultation(chemin("donnees.db"), std::nullopt);
    EXPECT_FALSE(bd::ecriture_permise(consultation));

    // Set on the connection itself, not through its opening.
    ordinaire.executer("PRAGMA query_only = ON");
    EXPECT_FALSE(bd::ecriture_permise(ordinaire));
    ordinaire.executer("PRAGMA query_only = OFF");
    EXPECT_TRUE(bd::ecriture_permise(ordinaire));

    ordinaire.fermer();
    EXPECT_FALSE(bd::ecriture_permise(ordinaire));
}

}  // namespace
