/*
 * Trims, quotes, cuts and flattens text by Unicode character rather than by byte. UTF-8 input is
 * decoded to a QString, worked on there and, where the caller wants a standard string, encoded
 * again. The functions keep no state; quoting and line cutting share one test of what ends a line,
 * so both agree on it.
 */
#include "moteur/commun/texte.h"

#include <QStringDecoder>

namespace moteur::texte {

QString depuis_utf8(std::string_view texte) {
    return QString::fromUtf8(texte.data(), static_cast<qsizetype>(texte.size()));
}

QString depuis_utf8(const std::optional<std::string>& texte) {
    // The explicit view picks the overload above; a plain std::string would convert equally well
    // to either one.
    return texte ? depuis_utf8(std::string_view(*texte)) : QString();
}

std::string rogner(std::string_view texte) { return depuis_utf8(texte).trimmed().toStdString(); }

std::string citation(std::string_view texte, qsizetype longueur) {
    QString q;
    for (const char32_t c : depuis_utf8(texte).toUcs4()) {
        if (c < 0x20 || c == 0x7f || fin_de_ligne(c)) q += QLatin1Char('?');
        else q += QString::fromUcs4(&c, 1);
    }
    if (q.size() <= longueur) return q.toStdString();
    // Never within a character.
    const qsizetype coupe = q.at(longueur - 1).isHighSurrogate() ? longueur - 1 : longueur;
    return (q.left(coupe) + QStringLiteral("…")).toStdString();
}

// Without this overload a std::string argument would be ambiguous between the view and the
// optional.
std::string rogner(const std::string& texte) { return rogner(std::string_view(texte)); }

std::string rogner(const std::optional<std::string>& texte) { return depuis_utf8(texte).trimmed().toStdString(); }

std::optional<std::string> rogner_ou_rien(const std::optional<std::string>& texte) {
    std::string net = rogner(texte);
    if (net.empty()) return std::nullopt;
    return net;
}

bool fin_de_ligne(char32_t c) {
    switch (c) {
    case U'\n': case U'\r': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringList lignes_utf8(std::string_view octets) {
    // Bad bytes become U+0000, which the removal below then takes out, along with NULs really
    // present in the input.
    QStringDecoder decodeur(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInvalidToNull);
    const QString texte = QString(decodeur(QByteArrayView(octets.data(), static_cast<qsizetype>(octets.size()))))
                              .remove(QChar(u'\0'));
    QStringList lignes;
    QString courante;
    bool cr = false;
    for (const char32_t c : texte.toUcs4()) {
        // The CR has already ended the line, so its LF is skipped once: "a\r\n\nb" gives "a", ""
        // and "b".
        if (c == U'\n' && cr) {
            cr = false;
            continue;
        }
        cr = c == U'\r';
        if (fin_de_ligne(c)) {
            lignes << courante;
            courante.clear();
        } else {
            courante.append(QString::fromUcs4(&c, 1));
        }
    }
    if (!courante.isEmpty()) lignes << courante;
    return lignes;
}

QString sans_accents(const QString& texte) {
    QString resultat;
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    resultat.reserve(decompose.size());
    // Appended unit by unit: a text made for each character would cost an
    // allocation each, and a long import flattens every name it reads.
    for (const char32_t c : decompose.toUcs4()) {
        // "é" arrives here as "e" followed by U+0301, and only the "e" is kept. Nothing is
        // recomposed afterwards.
        if (QChar::category(c) == QChar::Mark_NonSpacing) continue;
        if (QChar::requiresSurrogates(c)) {
            resultat.append(QChar(QChar::highSurrogate(c)));
            resultat.append(QChar(QChar::lowSurrogate(c)));
        } else {
            resultat.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return resultat;
}

std::string enumeration(const std::vector<std::string>& termes, std::string_view avant) {
    std::string texte;
    for (std::size_t i = 0; i < termes.size(); ++i) {
        // The parentheses append the joining word first, then `avant`. With three terms, the
        // second gets ", " and the last " et ".
        if (i > 0) (texte += i + 1 == termes.size() ? " et " : ", ") += avant;
        texte += termes[i];
    }
    return texte;
}

}  // namespace moteur::texte
