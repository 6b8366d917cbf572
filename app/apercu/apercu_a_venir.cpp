// The preview's roads built with later work: e-mail and payment say so
// through the door of questions. Putting one in means replacing its body.

#include "apercu_facture.h"

#include "app/commun/demandes.h"

#include "moteur/chemins.h"

namespace app::apercu {

void ApercuFacture::_courriel(const std::optional<QString>&, const std::optional<QString>&) {
    information(this, QString::fromUtf8(moteur::chemins::NOM_APP), tr("Bientôt disponible."));
}

void ApercuFacture::_marquer_payee() {
    information(this, QString::fromUtf8(moteur::chemins::NOM_APP), tr("Bientôt disponible."));
}

}  // namespace app::apercu
