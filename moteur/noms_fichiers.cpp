/*
 * Turns the user's words into one file or folder name by dropping forbidden characters, trimming
 * the ends and falling back when nothing is left.
 */
#include "noms_fichiers.h"

#include <QString>

namespace moteur::noms_fichiers {

namespace {

bool interdit(QChar c) {
    static const QString INTERDITS = QStringLiteral("<>:\"/\\|?*");
    return INTERDITS.contains(c);
}

}  // namespace

std::string nettoyer_nom_fichier(std::string_view nom, std::string_view si_vide) {
    QString propre = QString::fromUtf8(nom.data(), static_cast<qsizetype>(nom.size()));
    propre.removeIf(interdit);
    propre = propre.trimmed();
    // Dots and spaces may alternate, so one loop takes both: "Nord. ." becomes "Nord" and ".."
    // becomes empty.
    qsizetype fin = propre.size();
    while (fin > 0 && (propre[fin - 1] == u'.' || propre[fin - 1] == u' ')) --fin;
    propre.truncate(fin);
    if (propre.isEmpty()) return std::string(si_vide);
    return propre.toStdString();
}

}  // namespace moteur::noms_fichiers
