// The problem report, from the menu bar's corner link and the Help menu.

#include "fenetre_principale.h"

#include "app/commun/demandes.h"
#include "app/probleme/probleme.h"

namespace app {

void FenetrePrincipale::_signaler_probleme() {
    // The window itself is what the report photographs.
    probleme::DialogueProbleme dialogue(this, &conn(), this);
    demandes().executer(dialogue);
}

}  // namespace app
