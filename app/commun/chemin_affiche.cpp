#include "chemin_affiche.h"

#include <QTextBoundaryFinder>

namespace app {

namespace {

// Invisible marks: a break allowed here; no break on either side. The text
// engine breaks after a space whatever follows it: a space of a name is one
// that does not break.
constexpr QChar COUPURE(0x200B);
constexpr QChar SOUDURE(0x2060);
constexpr QChar ESPACE_INSECABLE(0x00A0);

bool separateur(QStringView grappe) { return grappe == u"/" || grappe == u"\\"; }

}  // namespace

QString chemin_affiche(const QString& chemin) {
    QString affiche;
    // Whole letters (a letter and its accents) are joined, never split.
    QTextBoundaryFinder lettres(QTextBoundaryFinder::Grapheme, chemin);
    qsizetype debut = 0;
    bool apres_separateur = true;
    for (qsizetype fin = lettres.toNextBoundary(); fin != -1; fin = lettres.toNextBoundary()) {
        const QStringView grappe = QStringView(chemin).sliced(debut, fin - debut);
        // A space of a name is told from a sentence's own by the mark before
        // it, even first in the path or after a separator.
        if (!apres_separateur || grappe == u" ") affiche += SOUDURE;
        if (grappe == u" ") {
            affiche += ESPACE_INSECABLE;
        } else {
            affiche += grappe;
        }
        apres_separateur = separateur(grappe);
        if (apres_separateur) affiche += COUPURE;
        debut = fin;
    }
    return affiche;
}

QString sans_marques_de_chemin(const QString& texte) {
    QString entendu;
    entendu.reserve(texte.size());
    QChar avant;
    for (const QChar c : texte) {
        if (c == COUPURE || c == SOUDURE) {
            avant = c;
            continue;
        }
        // A space of a name always follows a mark; a sentence's own
        // non-breaking spaces ("Total :") stay as they are.
        const bool dans_un_nom = c == ESPACE_INSECABLE && (avant == COUPURE || avant == SOUDURE);
        entendu += dans_un_nom ? QChar(u' ') : c;
        avant = c;
    }
    return entendu;
}

QString chemin_affiche(const std::filesystem::path& chemin) { return chemin_affiche(QString::fromStdString(chemin.string())); }

}  // namespace app
