/*
 * Turns a step index into the bubble's caption by looking up the lesson's title and computing a
 * one-based rank. An ordinary lesson is counted over its own steps, while the full tour is split
 * into a welcome followed by the blocks in `BLOCS_TOUT()` order, so the steps must be laid out in
 * that same order.
 */
#include "legende.h"

#include "app/principale/lecons.h"

namespace app::formation {

namespace {

const QString CLE_TOUT = QStringLiteral("tout");

// The menu title of a lesson, emoji included.
QString titre(const QString& cle) {
    for (const auto& [c, t] : LECONS) {
        if (cle == QLatin1String(c)) return QString::fromUtf8(t);
    }
    return {};
}

qsizetype longueur(const std::map<QString, ListeEtapes>& catalogue, const QString& cle) {
    const auto trouve = catalogue.find(cle);
    // A key absent from the catalogue counts as zero steps, so its block matches no index.
    return trouve == catalogue.end() ? 0 : static_cast<qsizetype>(trouve->second.size());
}

QString fraction(qsizetype rang, qsizetype total) { return QStringLiteral("%1/%2").arg(rang).arg(total); }

}  // namespace

QString ou_suis_je(const QString& cle, const ListeEtapes& etapes, int i) {
    return ou_suis_je(cle, etapes, i, ETAPES());
}

QString ou_suis_je(const QString& cle, const ListeEtapes& etapes, int i,
                   const std::map<QString, ListeEtapes>& catalogue) {
    const auto total = static_cast<qsizetype>(etapes.size());
    if (cle != CLE_TOUT) return titre(cle) + QStringLiteral(" — étape ") + fraction(i + 1, total);

    const std::vector<QString>& blocs = BLOCS_TOUT();
    qsizetype dans_les_blocs = 0;
    for (const QString& bloc : blocs) dans_les_blocs += longueur(catalogue, bloc);
    // Whatever precedes the blocks is the welcome.
    const qsizetype accueil = total - dans_les_blocs;
    // With 10 steps and blocks of 3 and 4, the welcome has 3, and `i` = 2 reads 3/3.
    if (i < accueil) return QStringLiteral("Bienvenue — ") + fraction(i + 1, accueil);

    qsizetype depart = accueil;
    for (std::size_t rang = 0; rang < blocs.size(); ++rang) {
        const qsizetype n = longueur(catalogue, blocs[rang]);
        // Continuing that example, `i` = 6 falls in the second block, which starts at 6: 1/4, bloc
        // 2/2.
        if (depart <= i && i < depart + n) {
            return titre(blocs[rang]) + QStringLiteral(" — ") + fraction(i - depart + 1, n) +
                   QStringLiteral("   ·   bloc ") +
                   fraction(static_cast<qsizetype>(rang) + 1, static_cast<qsizetype>(blocs.size()));
        }
        depart += n;
    }
    // Reached only when `i` is at or past `total`.
    return {};
}

}  // namespace app::formation
