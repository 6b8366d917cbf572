#include "pluriel.h"

#include "moteur/commun/pluriel.h"

#include <QCoreApplication>

namespace app {

QString nombre_de(qint64 n, const QString& singulier, const QString& pluriel) {
    return QString::number(n) + QLatin1Char(' ') + selon(n, singulier, pluriel);
}

QString selon(qint64 n, const QString& singulier, const QString& pluriel) {
    return moteur::pluriel::est_pluriel(n) ? pluriel : singulier;
}

QString enumerer(const QStringList& parties) {
    if (parties.size() < 2) return parties.join(QString());
    const QString et = QCoreApplication::translate("pluriel", " et ");
    return parties.mid(0, parties.size() - 1).join(QStringLiteral(", ")) + et + parties.last();
}

}  // namespace app
