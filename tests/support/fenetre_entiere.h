#pragma once
// Whether a shown window can be seen and used whole where it opens: inside
// the room its screen gives windows, and not one of its controls squeezed
// below the size it asks for. A layout squeezes a window's content when the
// window is smaller than the content needs: a field then loses the bottom of
// its text, a wrapped message its last lines, a button its frame.

#include <QString>
#include <QStringList>

class QWidget;

namespace test::entiere {

// The room the screen `fenetre` opens on gives windows, in its own pixels.
QString ecran(const QWidget& fenetre);

// What of `fenetre` (a shown window) is not whole, one line each, each line
// beginning with `ou`:
// - its frame not inside its screen's available geometry (the room the
//   desktop leaves windows);
// - a control that its size policy forbids to shrink in height (a line, a
//   button, a box to tick, a list, a number or a date field) lower than its
//   size hint, unless its own maximum height is lower;
// - a label with word wrap lower than its text needs at its width, or than
//   its size hint's height without;
// - a label with word wrap given more than a line of blank beyond its lines
//   where it stands in a column (a form's row): a gap that parts it from
//   what it speaks of;
// - a page of fields in a scrolling area wider than its view (see
//   defilent_de_cote);
// - two push buttons that stand on one another;
// - a widget in a list's cell taller or shorter than its like of the same
//   column, or placed otherwise in its row.
// Controls inside a list's cells are the list's business and left out.
QStringList fautes(const QWidget& fenetre, const QString& ou);

// What the texts under `fenetre` that wrap at their width (wrapped labels,
// read-only pages, tooltips in markup) break by hand: a line break typed
// inside a sentence, or an amount that may part from its "$"
// (support/phrases_entieres.h), whatever the width they have now: written
// for one size of text, the break leaves a stub at another.
QStringList lignes_hachees(const QWidget& fenetre, const QString& ou);

// The widgets shown in a list's cells under `fenetre` that sit otherwise
// than their like of the same column: taller or shorter, or higher or lower
// in their row.
QStringList cellules_inegales(const QWidget& fenetre, const QString& ou);

// The scrolling areas of pages (not lists nor texts) under `fenetre` that
// scroll sideways: the end of their rows is out of view.
QStringList defilent_de_cote(const QWidget& fenetre, const QString& ou);

}  // namespace test::entiere
