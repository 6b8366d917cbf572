#include "phrases_entieres.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTextDocument>

#include <set>

namespace test::phrases {

namespace {

constexpr QChar TIRET(0x2014);

// The end of a sentence or of a clause that a line may end on (a closing
// parenthesis or quote may end one, or go on with the sentence).
bool fin_de_phrase(const QString& ligne) {
    static const QString FINS = QStringLiteral(".!?:;…");
    const QString t = ligne.trimmed();
    return t.isEmpty() || FINS.contains(t.back());
}

// The words no sentence ends on: an article, a preposition, a conjunction.
bool mot_de_liaison(const QString& ligne) {
    static const std::set<QString> MOTS = [] {
        std::set<QString> m;
        for (const char* mot : {"de", "du", "des", "la", "le", "les", "l'", "d'", "à", "au", "aux", "et", "ou", "en",
                                "sur", "pour", "par", "avec", "un", "une", "que", "qui", "qu'", "dans", "sans", "son",
                                "sa", "ses", "votre", "vos", "leur", "leurs", "ce", "cet", "cette", "ces", "mais", "car",
                                "donc", "ni", "ne", "se", "sous", "vers", "chez", "entre", "est", "sont", "plus", "très",
                                "notre", "nos", "mon", "ma", "mes", "lui", "y"}) {
            m.insert(QString::fromUtf8(mot));
        }
        return m;
    }();
    const QStringList mots = ligne.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !mots.isEmpty() && MOTS.count(mots.back().toLower()) != 0;
}

// A line that starts an item of a list: set in, or after a mark of its own
// (a bullet, a pictograph, a number and its point); or an aside in
// parentheses set on a line of its own.
bool debut_d_element(const QString& ligne) {
    if (ligne.isEmpty() || ligne.front().isSpace()) return true;
    static const QRegularExpression NUMERO(QStringLiteral("^\\d+[.)] "));
    if (NUMERO.match(ligne).hasMatch()) return true;
    const QChar c = ligne.front();
    return !c.isLetterOrNumber() && c != TIRET && c != QChar(0x00AB) && c != QLatin1Char('"');
}

// A line that is one name of a file, a folder, a site or an address, no
// words of a sentence: a list of them puts one on each line.
bool un_nom(const QString& ligne) {
    static const QRegularExpression NOM(QStringLiteral("^\\S*(?:[/\\\\@_]|://|\\w\\.\\w)\\S*$"));
    return NOM.match(ligne.trimmed()).hasMatch();
}

bool coupure_dans_la_phrase(const QString& avant, const QString& apres) {
    if (fin_de_phrase(avant) || apres.trimmed().isEmpty() || debut_d_element(apres)) return false;
    if (un_nom(avant) || un_nom(apres.trimmed().split(QLatin1Char(' ')).front())) return false;
    const QString t = avant.trimmed();
    const QChar suite = apres.front();
    if (suite.isLower() || suite == TIRET) return true;
    // After a parenthesis or a quote closed, only what is plainly the same sentence.
    if (t.back() == QLatin1Char(')') || t.back() == QChar(0x00BB)) return false;
    return t.back() == TIRET || t.back() == QLatin1Char(',') || mot_de_liaison(t);
}

}  // namespace

QString texte_du_document(const QTextDocument& document) {
    QStringList lignes;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // A table's cells are set as their page lays them out (a heading, a
        // figure, a column of lines): only running text wraps as it likes.
        if (QTextCursor(b).currentTable() != nullptr) {
            lignes << QString();
            continue;
        }
        lignes << b.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    return lignes.join(QLatin1Char('\n'));
}

QString texte_du_balisage(const QString& balisage) {
    QTextDocument document;
    document.setHtml(balisage);
    return texte_du_document(document);
}

QStringList coupures(const QString& texte) {
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    QStringList c;
    for (qsizetype i = 0; i + 1 < lignes.size(); ++i) {
        if (!coupure_dans_la_phrase(lignes[i], lignes[i + 1])) continue;
        c << QStringLiteral("« ") + lignes[i].trimmed().right(30) + QStringLiteral(" ⏎ ") + lignes[i + 1].left(30) +
                 QStringLiteral(" »");
    }
    return c;
}

QStringList montants_separables(const QString& texte) {
    static const QRegularExpression MONTANT(QStringLiteral("\\d+(?:\\.\\d+)? +\\$"));
    // What the user typed, quoted as typed, is the user's.
    static const QRegularExpression CITE(QStringLiteral("«[^»]*»"));
    const QString compose = QString(texte).remove(CITE);
    QStringList m;
    for (auto it = MONTANT.globalMatch(compose); it.hasNext();) m << QStringLiteral("« ") + it.next().captured(0) + QStringLiteral(" »");
    return m;
}

QStringList fautes(const QString& texte, const QString& ou) {
    QStringList f;
    for (const QString& c : coupures(texte)) f << ou + QStringLiteral(" · phrase coupée à la main : ") + c;
    for (const QString& m : montants_separables(texte)) f << ou + QStringLiteral(" · montant séparable de son signe : ") + m;
    return f;
}

QStringList fautes_de_boite(const QString& titre, const QString& texte, const QString& informatif) {
    const QString ou = QStringLiteral("boîte « ") + titre + QStringLiteral(" »");
    return fautes(texte, ou) + fautes(informatif, ou);
}

}  // namespace test::phrases
