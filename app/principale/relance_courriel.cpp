// The overdue invoice's reminder leaves by e-mail, with the invoice's PDF,
// through the preview built without being shown.

#include "fenetre_principale.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/filet.h"

namespace app {

void FenetrePrincipale::_courriel_relance(std::int64_t facture_id, const QString& sujet, const QString& corps) {
    sous_filet([&] {
        apercu::ApercuFacture apercu(conn(), facture_id, this);
        apercu._courriel(sujet, corps);
    });
}

}  // namespace app
