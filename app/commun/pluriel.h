#pragma once
// Counts in words: the noun agrees with its number, never "facture(s)".

#include <QString>
#include <QStringList>

namespace app {

// "0 facture", "1 facture", "2 factures": French takes 0 and 1 as singular.
QString nombre_de(qint64 n, const QString& singulier, const QString& pluriel);

// The one of the two texts that agrees with `n`, for a sentence that places
// the number itself: selon(n, tr("%1 ligne refusée : %2"), tr("%1 lignes
// refusées : %2")).arg(n).arg(…).
QString selon(qint64 n, const QString& singulier, const QString& pluriel);

// When something comes, seen from today: "aujourd'hui", "demain", "dans 2
// jours", never "dans 0 jour".
QString dans_jours(qint64 n);

// "1er", "2e", "21e": a rank written short, as in "(2e refus)".
QString rang(qint64 n);

// "a", "a et b", "a, b et c".
QString enumerer(const QStringList& parties);

}  // namespace app
