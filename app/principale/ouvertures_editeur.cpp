// The main window's ways into the invoice and quote editor: a new invoice,
// a new quote, and a stored draft or quote picked in a list.

#include "fenetre_principale.h"

#include "app/editeur/editeur_facture.h"

namespace app {

void FenetrePrincipale::nouvelle_facture() {
    _ouvrir<editeur::EditeurFacture>(std::optional<std::int64_t>(), std::string("facture"));
}

void FenetrePrincipale::nouvelle_soumission() {
    _ouvrir<editeur::EditeurFacture>(std::optional<std::int64_t>(), std::string("soumission"));
}

void FenetrePrincipale::_ouvrir_editeur(std::int64_t facture_id) {
    // The stored kind wins over the one passed here.
    _ouvrir<editeur::EditeurFacture>(std::optional<std::int64_t>(facture_id), std::string("facture"));
}

}  // namespace app
