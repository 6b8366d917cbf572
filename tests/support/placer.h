#pragma once
// A window just shown, resized or changed is laid out, polished and painted
// over a few turns of the event loop: its sizes are read once they have run.
// Under a real window system, what a window asks of it (to show, a size, a
// place) is answered later, by events of their own, which the toolkit takes
// in from a thread of its own, later still on a loaded machine: each turn
// first waits until every answer to what was asked so far is taken in.

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWindow>

namespace test {

namespace detail {

// A window of one pixel shown, and waited for until the system says it
// shows. The system answers in the order it was asked: by then, every
// answer to what the program's windows asked before has come, and has been
// taken in.
inline void attendre_les_reponses() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QWindow temoin;
    temoin.setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                    Qt::WindowTransparentForInput);
    temoin.setGeometry(0, 0, 1, 1);
    temoin.show();
    while (!temoin.isExposed()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace detail

inline void laisser_placer() {
    for (int i = 0; i < 5; ++i) {
        detail::attendre_les_reponses();
        QCoreApplication::processEvents();
    }
}

}  // namespace test
