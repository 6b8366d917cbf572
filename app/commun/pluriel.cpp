/*
 * Builds short French phrases around a count; the words fixed here go through the "pluriel"
 * translation context. selon asks the engine whether the number is plural, and nombre_de, and
 * dans_jours through it, rest on that answer.
 */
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

QString dans_jours(qint64 n) {
    const auto tr = [](const char* texte) { return QCoreApplication::translate("pluriel", texte); };
    if (n == 0) return tr("aujourd'hui");
    if (n == 1) return tr("demain");
    return tr("dans %1").arg(nombre_de(n, tr("jour"), tr("jours")));
}

QString rang(qint64 n) {
    return QString::number(n) + (n == 1 ? QCoreApplication::translate("pluriel", "er") : QCoreApplication::translate("pluriel", "e"));
}

QString enumerer(const QStringList& parties) {
    // A single part comes back alone and an empty list gives an empty string, so last() below has
    // a part to read.
    if (parties.size() < 2) return parties.join(QString());
    const QString et = QCoreApplication::translate("pluriel", " et ");
    return parties.mid(0, parties.size() - 1).join(QStringLiteral(", ")) + et + parties.last();
}

}  // namespace app
