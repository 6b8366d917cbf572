#pragma once
// A list's cell sits its text on the baseline of the list's own font, as
// the style does for buttons, tabs and labels: a pictograph drawn from a
// taller font (« 🟠 À recevoir », « 🔒 Fermée le … ») would otherwise make
// its line taller and, centred, lift its words above those of the row.

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace app::ligne_de_base {

class Delegue : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// How far a single line of `option`'s text, centred in its cell as the
// toolkit centres it, must move down (up when negative) to stand on the
// baseline its font alone would give; 0 for a text of several lines.
int decalage(const QStyleOptionViewItem& option);

// Once per program, with the style: every list that draws its cells with
// the toolkit's own delegate draws them with `Delegue`.
void installer();

}  // namespace app::ligne_de_base
