// The entries whose windows come with later work: each says so through the
// door of questions and does nothing else. Putting a window in means
// replacing its body here.

#include "fenetre_principale.h"

#include "app/commun/demandes.h"

#include "moteur/stockage/chemins.h"

namespace app {

void FenetrePrincipale::_bientot() {
    information(this, QString::fromUtf8(moteur::chemins::NOM_APP), tr("Bientôt disponible."));
}

}  // namespace app
