#pragma once
// The watch that keeps the arrow on its target while windows move, grow or
// appear: an event filter on the step's window and on the main window.

#include <QObject>

namespace app::formation {

class Formation;

class _Vigie : public QObject {
public:
    explicit _Vigie(Formation& f) : f(f) {}
    bool eventFilter(QObject* obj, QEvent* ev) override;

    Formation& f;
};

}  // namespace app::formation
