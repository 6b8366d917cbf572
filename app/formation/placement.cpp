// Where the bubble stands and where the arrow points. The bubble's place is
// computed once per tour, beside the main window, and the bubble stays
// there, anchored by its bottom-left corner, while the arrow moves.

#include "formation.h"

#include "bulle.h"
#include "fleche.h"

#include "app/principale/fenetre_principale.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace app::formation {

namespace {

constexpr int MARGE = 12;
// The bubble's first place, below the top of the main window's client area.
constexpr int DECALAGE_HAUT = 80;
// How far inside the bubble's top and bottom edges the arrow may leave.
constexpr int RETRAIT_DEPART = 10;
const QRect ECRAN_INCONNU(0, 0, 1280, 800);

// Beside the main window `g`: on its right, else its left, else below it.
QPoint premiere_position(const QRect& geo, const QRect& g, QSize b) {
    int x = g.right() + MARGE;
    int y = g.y() + DECALAGE_HAUT;
    if (x + b.width() > geo.right() - MARGE) x = g.x() - b.width() - MARGE;
    if (x < geo.left() + MARGE) {
        x = std::max(geo.left() + MARGE, std::min(g.x(), geo.right() - b.width() - MARGE));
        y = g.bottom() + MARGE;
        if (y + b.height() > geo.bottom() - MARGE) y = geo.bottom() - b.height() - MARGE;
    }
    y = std::max(geo.top() + MARGE, std::min(y, geo.bottom() - b.height() - MARGE));
    return {x, y};
}

}  // namespace

void Formation::_placer(QWidget* fenetre, QWidget* cible) {
    Bulle* b = bulle;
    if (!b) return;
    b->adjustSize();
    if (_pos_bulle) {
        // A longer text grows the bubble upward: its bottom edge stays.
        b->move(_pos_bulle->x(), _pos_bulle->y() - b->height());
        _garder_dans_l_ecran(b, fenetre);
    } else {
        const QScreen* ecran = p.screen();
        const QPoint coin = premiere_position(ecran ? ecran->availableGeometry() : ECRAN_INCONNU, p.geometry(), b->size());
        _pos_bulle = QPoint(coin.x(), coin.y() + b->height());
        b->move(coin);
        _garder_dans_l_ecran(b, &p);
    }
    b->show();
    b->raise();
    // The arrow covers the screen of the window that holds the target.
    _viser(fenetre, cible);
}

void Formation::_garder_dans_l_ecran(QWidget* b, QWidget* fenetre) {
    if (!b) return;
    QScreen* ecran = fenetre && fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran) return;
    const QRect geo = ecran->availableGeometry();
    b->setMaximumSize(geo.width() - 2 * MARGE, geo.height() - 2 * MARGE);
    b->adjustSize();
    // Too narrow or too low a room: the left and top margins win.
    const int x = std::max(std::min(b->x(), geo.right() - b->width() - MARGE), geo.left() + MARGE);
    const int y = std::max(std::min(b->y(), geo.bottom() - b->height() - MARGE), geo.top() + MARGE);
    if (QPoint(x, y) != b->pos()) b->move(x, y);
}

QRect Formation::_rect_global(const QWidget& w) { return {w.mapToGlobal(w.rect().topLeft()), w.size()}; }

QPoint Formation::_depart(const QRect& bulle, const QRect& cible) {
    // The arrow leaves by the side that faces the target, at its height.
    const int x = cible.center().x() < bulle.center().x() ? bulle.left() : bulle.right();
    const int y = std::max(bulle.top() + RETRAIT_DEPART, std::min(cible.center().y(), bulle.bottom() - RETRAIT_DEPART));
    return {x, y};
}

void Formation::_viser(QWidget* fenetre, QWidget* cible) {
    if (!cible) {
        if (fleche) fleche->hide();
        return;
    }
    const QPointer<QWidget> garde_cible = cible;
    const QPointer<QWidget> garde_fenetre = fenetre;
    // Bringing into view runs pending events: the target, the window or the
    // bubble may be gone when it returns.
    _amener_en_vue(cible);
    if (!garde_cible) return;
    if (!garde_cible->isVisible()) {
        if (fleche) fleche->hide();
        return;
    }
    if (!bulle) return;
    if (!fleche) fleche = new Fleche;
    const QRect rect = _rect_global(*garde_cible);
    fleche->viser(_depart(bulle->geometry(), rect), rect, garde_fenetre ? garde_fenetre->screen() : nullptr);
    bulle->raise();
}

}  // namespace app::formation
