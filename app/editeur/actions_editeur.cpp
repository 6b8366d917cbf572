// The actions of the button bar that write: saving, the preview and issuing.
// They come with the saving and issuing work; until then each checks what
// the editor holds and says that the action is coming, writing nothing.

#include "editeur_facture.h"

#include "app/commun/demandes.h"

#include "moteur/erreurs.h"

namespace app::editeur {

bool EditeurFacture::_enregistrer() {
    if (!_client_id()) {
        avertissement(this, tr("Client"), tr("Choisissez un client (tapez pour chercher) ou créez-le."));
        return false;
    }
    try {
        (void)_lignes_saisies();
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Lignes"), QString::fromStdString(e.what()));
        return false;
    }
    information(this, tr("Enregistrer"), tr("Bientôt disponible."));
    return false;
}

void EditeurFacture::_visualiser() {
    if (_enregistrer()) information(this, tr("Visualiser"), tr("Bientôt disponible."));
}

void EditeurFacture::_finaliser() {
    if (_enregistrer()) information(this, tr("Finaliser"), tr("Bientôt disponible."));
}

}  // namespace app::editeur
