// The settings dialog and the recurring invoices window, opened from the
// menus, the toolbar and the banners.

#include "fenetre_principale.h"

#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

namespace app {

void FenetrePrincipale::_parametres(const QString& onglet) {
    _ouvrir_dialogue([this, onglet](QWidget* parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<parametres::DialogueParametres>(source(), parent, onglet);
    });
}

void FenetrePrincipale::_recurrences() {
    _ouvrir_dialogue([this](QWidget* parent) -> std::unique_ptr<QDialog> {
        return std::make_unique<parametres::FenetreRecurrences>(
            source(), [this](QWidget*, std::int64_t facture_id) { _ouvrir_editeur(facture_id); }, parent);
    });
}

}  // namespace app
