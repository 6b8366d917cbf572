#include "montant_texte.h"

namespace app {

QString montant_texte(const moteur::Decimal& montant) {
    // Two decimals or more: padding to the cents is exact, never a rounding.
    const moteur::Decimal affiche = montant.exposant() > -2 ? montant.quantize(-2) : montant;
    return QString::fromStdString(affiche.texte_fixe());
}

}  // namespace app
