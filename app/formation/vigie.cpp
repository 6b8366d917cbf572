// Keeping the arrow on its target: the watch's events, a 350 ms pulse for
// what they do not show (scrolling, late layouts), and one re-aim shortly
// after each step. A re-aim runs only when the target really moved.

#include "vigie.h"

#include "bulle.h"
#include "fleche.h"
#include "formation.h"

#include "app/principale/fenetre_principale.h"

#include <QEvent>

namespace app::formation {

namespace {

constexpr int POULS_MS = 350;

}  // namespace

bool _Vigie::eventFilter(QObject*, QEvent* ev) {
    const QEvent::Type type = ev->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) f._reviser();
    return false;
}

void Formation::_surveiller(QWidget* fenetre) {
    if (!_vigie) _vigie = new _Vigie(*this);
    for (QWidget* w : {fenetre, static_cast<QWidget*>(&p)}) {
        if (!w) continue;
        // Never twice on the same window, however many steps point at it.
        w->removeEventFilter(_vigie);
        w->installEventFilter(_vigie);
    }
    if (!_pouls) {
        _pouls = new QTimer(&p);
        _pouls->setInterval(POULS_MS);
        QObject::connect(_pouls, &QTimer::timeout, _vigie.data(), [this] { _reviser(); });
    }
    _pouls->start();
}

void Formation::_reviser() {
    const auto [f, c] = _cible_courante;
    if (!c || !bulle) return;
    if (!c->isVisible()) return;
    const QRect rect = _rect_global(*c);
    if (!fleche || !fleche->isVisible() || fleche->_cible != rect) _viser(f, c);
}

}  // namespace app::formation
