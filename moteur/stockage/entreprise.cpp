/*
 * Collapses white space in both names before choosing between them.
 */
#include "moteur/stockage/entreprise.h"

#include <QString>

namespace moteur::entreprise {

std::string nom(bd::Connexion& conn) {
    const auto l = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    if (!l) return {};
    // A trade name of blanks alone becomes empty here, so the legal name is used.
    const QString commercial = QString::fromStdString((*l)[0].texte()).simplified();
    return (commercial.isEmpty() ? QString::fromStdString((*l)[1].texte()).simplified() : commercial).toStdString();
}

}  // namespace moteur::entreprise
