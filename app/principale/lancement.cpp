#include "lancement.h"

#include "fenetre_principale.h"

#include "app/commun/demandes.h"
#include "app/demarrage/sequence.h"
#include "app/demarrage/verrou_ouverture.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/bd.h"

#include <QCoreApplication>

namespace app {

namespace {

// The window's company was taken over by another computer: the window goes
// on read-only, says so, and is rebuilt.
void passer_en_consultation(FenetrePrincipale& fenetre) {
    demarrage::basculer_en_consultation(fenetre.source());
    avertissement(&fenetre, QCoreApplication::translate("demarrage", "Zelo — quelqu'un d'autre est dedans"),
                  QCoreApplication::translate(
                      "demarrage",
                      "Un autre poste vient de prendre cette compagnie. Ce que vous avez enregistré jusqu'ici est "
                      "conservé.\n\nPour ne pas abîmer le fichier, cette fenêtre passe en consultation : vous pouvez "
                      "tout regarder et imprimer, mais plus rien modifier. Fermez Zelo et rouvrez-le quand l'autre "
                      "poste aura terminé."));
    fenetre._maj_titre();
    fenetre.rafraichir();
}

}  // namespace

int lancer(const QStringList& arguments, const Boucle& boucle) {
    return demarrage::executer_sequence(
        arguments, [&boucle](moteur::bd::ConnexionActive& source, demarrage::VerrouOuverture& verrou) {
            FenetrePrincipale fenetre(source);
            // The first run may have created the vault: its key is the session's.
            fenetre._cle_coffre = moteur::bd::CLE_SESSION.valeur();
            verrou.sur_perte = [&fenetre] { passer_en_consultation(fenetre); };
            const int code = boucle(fenetre);
            verrou.sur_perte = nullptr;
            return code;
        });
}

}  // namespace app
