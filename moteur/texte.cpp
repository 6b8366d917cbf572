/*
 * Converts UTF-8 text to Qt strings, trims it and strips its accents. Trimming goes through
 * `QString`, so it removes Unicode spaces too, not just ASCII ones, and bytes that are not valid
 * UTF-8 come back replaced.
 */
#include "texte.h"

namespace moteur::texte {

QString depuis_utf8(std::string_view texte) {
    return QString::fromUtf8(texte.data(), static_cast<qsizetype>(texte.size()));
}

QString depuis_utf8(const std::optional<std::string>& texte) {
    return texte ? depuis_utf8(std::string_view(*texte)) : QString();
}

std::string rogner(std::string_view texte) { return depuis_utf8(texte).trimmed().toStdString(); }

std::string rogner(const std::string& texte) { return rogner(std::string_view(texte)); }

std::string rogner(const std::optional<std::string>& texte) { return depuis_utf8(texte).trimmed().toStdString(); }

// Absent, empty and blank text all become `nullopt`, so a value returned is never empty.
std::optional<std::string> rogner_ou_rien(const std::optional<std::string>& texte) {
    std::string net = rogner(texte);
    if (net.empty()) return std::nullopt;
    return net;
}

QString sans_accents(const QString& texte) {
    QString resultat;
    // Form D splits `é` into `e` and a combining accent, which the loop drops. Letters with no
    // such decomposition, like `œ`, stay as they are.
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    resultat.reserve(decompose.size());
    for (const char32_t c : decompose.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing) continue;
        resultat.append(QString::fromUcs4(&c, 1));
    }
    return resultat;
}

}  // namespace moteur::texte
