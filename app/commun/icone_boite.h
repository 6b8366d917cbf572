#pragma once
// The mark of a message box (information, question, warning, error) drawn at
// the density of the screen it shows on: Qt's own exist only as 32-pixel
// pictures, enlarged and blurred on a denser screen.

#include <QMessageBox>
#include <QPixmap>

namespace app {

// `cote` pixels of the box's own on each side, with `densite` times as many
// device pixels; a null picture for NoIcon.
QPixmap icone_boite(QMessageBox::Icon icone, int cote, qreal densite);

// The mark `mb` shows, as large as Qt's own there and drawn at the box's
// density; its icon() stays the one it was given.
void marquer_nettement(QMessageBox& mb);

}  // namespace app
