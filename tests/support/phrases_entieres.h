#pragma once
// A text shown in a box that wraps at its width (a message box, a wrapped
// label, a page of help, a tooltip in markup) is broken into lines by that
// width alone: a line break typed inside a sentence, written for one width,
// leaves a stub at every other, and an amount parted from its "$" at the end
// of a line reads as two figures. The breaks it may hold end a sentence or a
// clause, stand before an item of a list, or part paragraphs.

#include <QString>
#include <QStringList>

class QTextDocument;

namespace test::phrases {

// The running text `balisage` shows when read as markup, each of its breaks
// and paragraphs as "\n"; a table's cells, which its page lays out, are
// blank lines.
QString texte_du_balisage(const QString& balisage);
// The same for a document a page shows.
QString texte_du_document(const QTextDocument& document);

// Each line break of `texte` (plain, its lines parted by "\n") typed inside
// a sentence, as « end of the line ⏎ start of the next »: the line before
// does not end a sentence or a clause, and the next goes on with it (a small
// letter, a dash, after a word no sentence ends on) rather than start an
// item of a list.
QStringList coupures(const QString& texte);

// Each amount of `texte` followed by its "$" across a space a line may break
// at, as « 114.98 $ »: the no-break space keeps them on one line. What the
// text quotes between « » (a value as the user typed it) is left out.
QStringList montants_separables(const QString& texte);

// Both, one line each, beginning with `ou`: what a box that wraps must not show.
QStringList fautes(const QString& texte, const QString& ou);

// The same for a message box titled `titre`: its text and its informative
// text, shown as written, wrapped at the box's width.
QStringList fautes_de_boite(const QString& titre, const QString& texte, const QString& informatif);

}  // namespace test::phrases
