/*
 * Writes tax rates as form text; a rate suggested for a code goes through texte_taux too, so both
 * read alike.
 */
#include "taux_texte.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/documents/taxes.h"

namespace app {

QString texte_taux(const moteur::Decimal& taux) {
    return QString::fromStdString(moteur::nombres_qc::texte_nombre(taux));
}

QString taux_suggere(const std::optional<std::string>& code) {
    const auto taux = moteur::taxes::taux_qc_suggere(code);
    return taux ? texte_taux(*taux) : QString();
}

}  // namespace app
