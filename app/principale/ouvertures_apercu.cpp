// The main window's road to the preview of a document.

#include "fenetre_principale.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/filet.h"

namespace app {

void FenetrePrincipale::_ouvrir_apercu(std::int64_t facture_id) {
    // A document that cannot be rendered goes to the error net, not past the event loop.
    sous_filet([&] { _ouvrir<apercu::ApercuFacture>(facture_id); });
}

}  // namespace app
