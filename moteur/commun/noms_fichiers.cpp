/*
 * Builds file names from free text and recognises the temporary names used while a file is
 * written. Document names are assembled first and then cleaned as a whole, with the extension
 * added afterwards. The temporary names follow one pattern shared by nom_en_cours, which makes
 * them, and est_nom_en_cours, which matches them, so the two must change together.
 */
#include "moteur/commun/noms_fichiers.h"

#include <QRandomGenerator>

#include <algorithm>
#include <QString>

namespace moteur::noms_fichiers {

namespace {

// Control characters, and invisible format marks (a right-to-left override
// would show the name in another order than it is), never reach a file or
// folder name.
bool interdit(QChar c) {
    static const QString INTERDITS = QStringLiteral("<>:\"/\\|?*");
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || INTERDITS.contains(c);
}

// Windows drops trailing dots and spaces from a name. The loop takes them in any mix, so "Nom. ."
// becomes "Nom" and ".." becomes empty.
void retirer_points_et_espaces_de_fin(QString& texte) {
    qsizetype fin = texte.size();
    while (fin > 0 && (texte[fin - 1] == u'.' || texte[fin - 1] == u' ')) --fin;
    texte.truncate(fin);
}

// The longest start of `texte` whose UTF-8 form fits in `octets_max` bytes;
// a character is never split, a surrogate pair neither.
QString debut_borne(const QString& texte, std::size_t octets_max) {
    std::size_t octets = 0;
    qsizetype fin = 0;
    while (fin < texte.size()) {
        const bool paire = texte[fin].isHighSurrogate() && fin + 1 < texte.size() && texte[fin + 1].isLowSurrogate();
        const qsizetype largeur = paire ? 2 : 1;
        // Sizes are counted in UTF-8 bytes, not QChars: "é" takes two, a surrogate pair four.
        const std::size_t taille = static_cast<std::size_t>(texte.mid(fin, largeur).toUtf8().size());
        if (octets + taille > octets_max) break;
        octets += taille;
        fin += largeur;
    }
    return texte.left(fin);
}

}  // namespace

std::string nettoyer_nom_fichier(std::string_view nom, std::string_view si_vide, std::size_t octets_max) {
    QString propre = QString::fromUtf8(nom.data(), static_cast<qsizetype>(nom.size()));
    // Removal comes before trimming because it can expose a space at the end: "Nom :" leaves "Nom
    // ".
    propre.removeIf(interdit);
    propre = propre.trimmed();
    retirer_points_et_espaces_de_fin(propre);
    if (static_cast<std::size_t>(propre.toUtf8().size()) > octets_max) {
        // The cut may land just after a space or a dot, hence the second trimming.
        propre = debut_borne(propre, octets_max).trimmed();
        retirer_points_et_espaces_de_fin(propre);
    }
    // The fallback is returned as given, neither cleaned nor shortened.
    if (propre.isEmpty()) return std::string(si_vide);
    return propre.toStdString();
}

std::string nom_pdf_document(std::string_view nom_type, const std::optional<std::string>& numero, bool brouillon,
                             bool demo) {
    // A number made only of spaces counts as no number.
    const QString n = numero ? QString::fromStdString(*numero).trimmed() : QString();
    const std::string marque = !n.isEmpty() ? n.toStdString() : brouillon ? "(brouillon)" : "(sans numéro)";
    const std::string nom = std::string(demo ? "DÉMO — " : "") + std::string(nom_type) + " " + marque;
    // Added after the cleaning, the extension survives the cut to OCTETS_MAX and comes on top of
    // that limit. A number "2026/001" appears as "2026001".
    return nettoyer_nom_fichier(nom, "Document") + ".pdf";
}

bool est_nom_en_cours(const std::string& nom, const std::string& final) {
    static constexpr std::string_view FIN = ".en_cours", NOMBRES = ".nombres.en_cours";
    constexpr std::size_t CHIFFRES = 16;
    if (!nom.starts_with(final + ".")) return false;
    std::string_view reste = std::string_view(nom).substr(final.size() + 1);
    // remove_prefix below needs at least this many characters.
    if (reste.size() < CHIFFRES) return false;
    const std::string_view jeton = reste.substr(0, CHIFFRES);
    // Lower case only, as QString::number writes hexadecimal digits.
    const bool hexa = std::all_of(jeton.begin(), jeton.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    reste.remove_prefix(CHIFFRES);
    return hexa && (reste == FIN || (reste.starts_with(FIN) && reste.substr(FIN.size()) == NOMBRES));
}

std::string nom_en_cours(const std::string& final) {
    const quint64 jeton = QRandomGenerator::system()->generate64();
    // Padding keeps the width at sixteen: 255 gives "00000000000000ff". A shorter token would not
    // be matched by est_nom_en_cours.
    return final + "." + QString::number(jeton, 16).rightJustified(16, u'0').toStdString() + ".en_cours";
}

}  // namespace moteur::noms_fichiers
