// The article, supplier and expense cards, opened empty from the menus and
// the tabs' "new" buttons, or on a row of the catalogue, suppliers and
// expenses tabs.

#include "fenetre_principale.h"

#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_depense.h"
#include "app/fiches/fiche_fournisseur.h"

namespace app {

using SansId = std::optional<std::int64_t>;

void FenetrePrincipale::nouvel_article() { _ouvrir<fiches::DialogueArticle>(SansId()); }
void FenetrePrincipale::nouveau_fournisseur() { _ouvrir<fiches::DialogueFournisseur>(SansId()); }
void FenetrePrincipale::nouvelle_depense() { _ouvrir<fiches::DialogueDepense>(SansId()); }

}  // namespace app
