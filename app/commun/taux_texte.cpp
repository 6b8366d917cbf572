#include "taux_texte.h"

#include "moteur/documents/taxes.h"

namespace app {

QString texte_taux(const moteur::Decimal& taux) {
    return QString::fromStdString(taux.normaliser().texte_fixe()).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString taux_suggere(const std::optional<std::string>& code) {
    const auto taux = moteur::taxes::taux_qc_suggere(code);
    return taux ? texte_taux(*taux) : QString();
}

}  // namespace app
