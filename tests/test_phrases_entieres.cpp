// No sentence the program can show is broken by hand: every text of the
// windows and of the engine, as its sources write it, keeps each of its
// sentences whole between its line breaks (support/phrases_entieres.h),
// whether a test ever opens the box that shows it or not; the window walks
// and every scripted answer to a box hold the texts as they are shown. A
// caption of a form's row or a column's title, a few words set on two lines
// where nothing wraps, is no sentence.

#include "support/litteraux.h"
#include "support/phrases_entieres.h"

#include <QRegularExpression>

namespace {

// The text a literal of the sources writes: its quotes gone, its escapes
// read, each break of its markup a line break.
QString ecrit(QString litteral) {
    static const QRegularExpression ENTRE_GUILLEMETS(QStringLiteral("^\"|\"$"));
    static const QRegularExpression BALISE(QStringLiteral("<[^>]*>"));
    litteral = litteral.trimmed().remove(ENTRE_GUILLEMETS);
    litteral.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    litteral.replace(QStringLiteral("<br>"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return litteral.remove(BALISE).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
}

// A caption: no line of it holds more than three words.
bool legende(const QString& texte) {
    for (const QString& ligne : texte.split(QLatin1Char('\n'))) {
        if (ligne.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() > 3) return false;
    }
    return true;
}

// Nor does one part an amount from its "$": the program writes them with
// one helper (moteur::nombres_qc::dollars), never a space of its own.
TEST(PhrasesEntieres, AucunTexteDuProgrammeNeSepareUnMontantDeSonSigne) {
    int lus = 0;
    test::pour_chaque_litteral([&](const std::string& relatif, const QString& litteral) {
        ++lus;
        for (const QString& m : test::phrases::montants_separables(ecrit(litteral))) {
            ADD_FAILURE() << relatif << " : " << m.toStdString();
        }
    });
    EXPECT_GT(lus, 1000);
}

TEST(PhrasesEntieres, AucunTexteDuProgrammeNeCoupeUnePhraseALaMain) {
    int lus = 0;
    test::pour_chaque_litteral([&](const std::string& relatif, const QString& litteral) {
        const QString texte = ecrit(litteral);
        if (!texte.contains(QLatin1Char('\n')) || legende(texte)) return;
        ++lus;
        for (const QString& c : test::phrases::coupures(texte)) ADD_FAILURE() << relatif << " : " << c.toStdString();
    });
    // The texts of several lines were read.
    EXPECT_GT(lus, 200);
}

}  // namespace
