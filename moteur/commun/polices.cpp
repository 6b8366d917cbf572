#include "moteur/commun/polices.h"

#include <utility>

namespace moteur::polices {

namespace {

QFont dans(QFont f, const QStringList& chaine, QFont::StyleHint indice) {
    f.setFamilies(chaine);
    // Where none of the chain is found, the fallback is of the same kind.
    f.setStyleHint(indice);
    return f;
}

// The named families quoted, the generic one last as it stands.
QString en_css(const QStringList& chaine) {
    QStringList nommees;
    for (const QString& f : chaine.first(chaine.size() - 1)) nommees << QLatin1Char('\'') + f + QLatin1Char('\'');
    return (nommees << chaine.back()).join(QStringLiteral(", "));
}

}  // namespace

const QStringList& familles() {
    static const QStringList chaine{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("sans-serif")};
    return chaine;
}

QString familles_css() { return en_css(familles()); }

QFont en_famille(QFont f) { return dans(std::move(f), familles(), QFont::SansSerif); }

QFont police(double points, bool gras) {
    QFont f = en_famille(QFont());
    f.setPointSizeF(points);
    f.setBold(gras);
    return f;
}

QFont sans_ligatures(QFont f) {
    // Qt sets no ligature in a font spaced by a percentage, and 100 % moves
    // no letter: the shaping still kerns and places the accents.
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    return f;
}

const QStringList& familles_fixes() {
    static const QStringList chaine{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    return chaine;
}

QString familles_fixes_css() { return en_css(familles_fixes()); }

QFont en_famille_fixe(QFont f) { return dans(std::move(f), familles_fixes(), QFont::Monospace); }

}  // namespace moteur::polices
