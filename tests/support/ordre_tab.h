#pragma once
// Whether Tab reads a window as the eyes do: rows from top to bottom, and
// left to right within a row. A control shown under another comes after it
// in the Tab order, and one beside it on its right comes after it too; a
// list, a drop-down, a number or date field is one stop whatever it holds,
// and a scrolling area is one block to what stands around it.

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace test::ordre_tab {

// The stops Tab goes through in `fenetre` (a shown window), from the one the
// eyes read first, once round: the focus chain's widgets that take the focus
// by Tab, shown and enabled, each as the control the user sees (a list's
// cell widget is the list), the same control twice in a row as one stop.
std::vector<QWidget*> arrets(const QWidget& fenetre);

// The control the user sees for `w` (the focus widget): the outermost list,
// drop-down or number field that holds it, else itself.
QWidget* controle(QWidget* w);

// Each pair of stops that Tab takes against the reading order, one line
// each, beginning with `ou`: « B » comes before « A » although it is shown
// under it (or on its right); and each control Tab reaches twice in one
// round of the window.
QStringList fautes(const QWidget& fenetre, const QString& ou);

}  // namespace test::ordre_tab
