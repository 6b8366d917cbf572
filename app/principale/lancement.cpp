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

// The window's company was taken over by another run: the window goes on
// read-only, says so unless the refused write already did, and looks like
// a consultation from then on.
void passer_en_consultation(FenetrePrincipale& fenetre, const std::string& motif, const QString& titre,
                            const std::string& annonce, bool dite) {
    demarrage::basculer_en_consultation(fenetre.source(), motif);
    if (!dite) avertissement(&fenetre, titre, QString::fromStdString(annonce));
    fenetre.montrer_consultation();
}

}  // namespace

int lancer(const QStringList& arguments, const Boucle& boucle) {
    return demarrage::executer_sequence(
        arguments, [&boucle](moteur::bd::ConnexionActive& source, demarrage::VerrouOuverture& verrou) {
            FenetrePrincipale fenetre(source);
            // The first run may have created the vault: its key is the session's.
            fenetre._cle_coffre = moteur::bd::CLE_SESSION.valeur();
            verrou.sur_perte = [&fenetre](const std::string& motif, const QString& titre, const std::string& annonce,
                                          bool dite) { passer_en_consultation(fenetre, motif, titre, annonce, dite); };
            const int code = boucle(fenetre);
            verrou.sur_perte = nullptr;
            return code;
        });
}

}  // namespace app
