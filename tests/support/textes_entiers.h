#pragma once
// Whether every text of a shown window can be read whole: walks the widgets
// under a window and names each label, button, line, list, header section
// or table cell whose text is elided or clipped at its present size. It
// measures with each widget's own font and style, so it holds whatever font
// the system gives the program's font family.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

namespace test::textes {

// One text the user cannot read whole.
struct Coupure {
    const QWidget* widget = nullptr;
    // The object names from the window down to the widget, for the message.
    QString ou;
    QString texte;
    // What is short, in pixels ("largeur 212 < 240").
    QString cause;
    // The widget stands past the edge of what holds it: part of it is
    // hidden however long or short its text.
    bool depasse = false;
};

// Every visible text under `racine` (itself included) that does not fit:
// - a one-line label wider or taller than its place, a wrapped label whose
//   height for its width exceeds its height or whose longest word is wider
//   than it, a label showing an elided form of its tooltip;
// - a button's text wider than the space inside its frame and padding;
// - a line's text (or placeholder, when empty) wider than its text area;
// - an empty multi-line field's placeholder that does not fit its view,
//   wrapped at its width;
// - a closed list's current text wider than its field;
// - a column title narrower than the header's own measure of it;
// - a table cell whose text needs more than its column's width;
// - any of these standing past the edge of its parent or its window (what
//   a scrolling area holds aside).
std::vector<Coupure> coupures(const QWidget& racine);

// The placeholders alone, of the fields still empty under `racine` (lines
// and multi-line texts), that do not show whole: the hint a new record
// gives before anything is typed, at whatever size its window has.
std::vector<Coupure> indications_coupees(const QWidget& racine);

// The cuts, one per line, for a test's message; empty when there is none.
std::string decrire(const std::vector<Coupure>& coupures);

// The cuts as a window's faults, each line beginning with `ou`.
QStringList lignes(const std::vector<Coupure>& coupures, const QString& ou);

}  // namespace test::textes
