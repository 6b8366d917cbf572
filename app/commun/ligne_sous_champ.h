#pragma once
// A line of text that a field shows under itself (why what was typed is
// refused), placed in whatever layout holds the field without the window
// having to make room for it beforehand: under the field's row in a form or
// a column, else beside the field in its row.

#include <QString>

class QLabel;
class QWidget;

namespace app::ligne_sous_champ {

// The line of `champ`, made and placed the first time it is needed (its
// object name: the field's followed by "_refus"); shown with `texte`, hidden
// when `texte` is empty. The same line each time.
QLabel* montrer(QWidget& champ, const QString& texte);

// The line of `champ` when it has one; nullptr else.
QLabel* ligne_de(const QWidget& champ);

}  // namespace app::ligne_sous_champ
