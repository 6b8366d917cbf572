#pragma once
// Whether the texts of each row of a list sit on one baseline, as the eye
// reads a row: a pictograph drawn from a font taller than the list's own
// (« 🟠 À recevoir », « 🔒 Fermée le … ») must not lift its cell's words
// above those of the cells beside it. Read from the list as it is drawn.

#include <QString>
#include <QStringList>

class QWidget;

namespace test::rangees {

// The rows of the lists under `fenetre` (a shown window) whose cells' words
// stand on baselines more than a pixel apart, one line each, beginning with
// `ou`. A cell is read by the lowest ink of its words (after a leading
// pictograph); cells of a single letter, whose words reach below the
// baseline (g, p, $, a comma…), or holding a widget are left out.
QStringList decalees(const QWidget& fenetre, const QString& ou);

}  // namespace test::rangees
