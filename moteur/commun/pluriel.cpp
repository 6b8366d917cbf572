#include "moteur/commun/pluriel.h"

namespace moteur::pluriel {

namespace {
const QString MARQUE = QStringLiteral("%1");
}  // namespace

bool est_pluriel(long long nombre) { return nombre >= 2 || nombre <= -2; }

QString accorder(long long nombre, const QString& singulier, const QString& pluriel) {
    const QString& texte = est_pluriel(nombre) ? pluriel : singulier;
    if (!texte.contains(MARQUE)) return texte;
    // Only %1: a caller's %2 is left for its own arg().
    return QString(texte).replace(MARQUE, QString::number(nombre));
}

std::string accorder(long long nombre, std::string_view singulier, std::string_view pluriel) {
    const QString texte = accorder(nombre, QString::fromUtf8(singulier.data(), static_cast<qsizetype>(singulier.size())),
                                   QString::fromUtf8(pluriel.data(), static_cast<qsizetype>(pluriel.size())));
    return texte.toStdString();
}

std::string accorder(long long nombre, const char* singulier, const char* pluriel) {
    return accorder(nombre, std::string_view(singulier), std::string_view(pluriel));
}

}  // namespace moteur::pluriel
