#pragma once
// What of a shown window the user sees as it opens, without scrolling
// anything: a widget's part inside every area that holds it (a scrolling
// page's view, a list's, the window itself). The totals a window shows and
// the rows its lists have room for are read there.

#include <QRect>
#include <QString>
#include <QStringList>

class QTableView;
class QWidget;

namespace test::en_vue {

// The part of `w` in sight, in its own coordinates: its rectangle cut by
// each widget that holds it, up to its window.
QRect partie_vue(const QWidget& w);

// The rows of its usual height that `liste` has room for in sight.
int rangees_vues(const QTableView& liste);

// Each totals line under `fenetre` (a label named "lbl_tot…") shown but
// not whole in sight, one line each beginning with `ou`.
QStringList totaux_coupes(const QWidget& fenetre, const QString& ou);

// Each list shown in a tab of `fenetre`'s tabs that has room for fewer than
// `minimum` rows in sight.
QStringList listes_trop_courtes(const QWidget& fenetre, const QString& ou, int minimum);

}  // namespace test::en_vue
