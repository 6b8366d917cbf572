// The guided tours, started from the "Montrez-moi" menu; and their closing
// whenever the window lets go of its connection.

#include "fenetre_principale.h"


namespace app {

void FenetrePrincipale::_formation(const QString& cle) {
    if (!_form) _form = creer_visites(*this);
    _form->demarrer(cle);
}

bool FenetrePrincipale::fermer_visites() { return !_form || _form->fermer_tout(); }

}  // namespace app
