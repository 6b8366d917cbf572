// Where the bubble stands and where the arrow points. The bubble's place is
// computed once per tour, beside the main window, and the bubble stays
// there, anchored by its bottom-left corner, while the arrow moves.

#include "formation.h"

#include "bulle.h"
#include "fleche.h"

#include "app/principale/fenetre_principale.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace app::formation {

namespace {

constexpr int MARGE = 12;
// The halo's outline reaches 6 pixels out of the target and the shaft's
// round end 4 pixels past its tip: the tip stops beyond both, so the arrow
// never covers the widget it points at.
constexpr int RETRAIT_POINTE = 12;
// Half the width of what is drawn along the shaft: the head spreads 13
// pixels at π/7 on either side (about 5.6), the white stroke 4.
constexpr double DEMI_TRAIT = 6.0;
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

// Where the ray from `vise` (inside `zone`) towards `depart` leaves `zone`;
// `depart` itself when it lies inside.
QPointF sortie(const QRectF& zone, QPointF vise, QPointF depart) {
    if (zone.contains(depart)) return depart;
    const QPointF v = depart - vise;
    double t = 1.0;
    if (v.x() > 0) t = std::min(t, (zone.right() - vise.x()) / v.x());
    if (v.x() < 0) t = std::min(t, (zone.left() - vise.x()) / v.x());
    if (v.y() > 0) t = std::min(t, (zone.bottom() - vise.y()) / v.y());
    if (v.y() < 0) t = std::min(t, (zone.top() - vise.y()) / v.y());
    return vise + v * t;
}

// Whether the segment from `a` to `b`, `demi` pixels thick on either side,
// touches `r` (the segment clipped to the grown rectangle, Liang–Barsky).
bool touche(QPointF a, QPointF b, const QRectF& r, double demi) {
    const QRectF z = r.adjusted(-demi, -demi, demi, demi);
    const QPointF d = b - a;
    double debut = 0.0;
    double fin = 1.0;
    const auto couper = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > fin) return false;
            debut = std::max(debut, t);
        } else {
            if (t < debut) return false;
            fin = std::min(fin, t);
        }
        return true;
    };
    return couper(-d.x(), a.x() - z.left()) && couper(d.x(), z.right() - a.x()) && couper(-d.y(), a.y() - z.top()) &&
           couper(d.y(), z.bottom() - a.y());
}

// Whether `racine` is `cible` or holds it, at any depth.
bool contient(QLayoutItem* racine, const QWidget* cible) {
    if (racine == nullptr) return false;
    if (racine->widget() != nullptr) return racine->widget() == cible || racine->widget()->isAncestorOf(cible);
    if (QLayout* rangee = racine->layout()) {
        for (int i = 0; i < rangee->count(); ++i) {
            if (contient(rangee->itemAt(i), cible)) return true;
        }
    }
    return false;
}

// Where a label's text is drawn, in global coordinates.
QRect texte_global(const QLabel& libelle) {
    const QRect dedans = libelle.contentsRect();
    const QRect texte = QStyle::alignedRect(libelle.layoutDirection(), libelle.alignment(),
                                            libelle.sizeHint().boundedTo(dedans.size()), dedans);
    return {libelle.mapToGlobal(texte.topLeft()), texte.size()};
}

}  // namespace

std::optional<QRect> Formation::_libelle_global(QWidget* cible) {
    if (cible == nullptr) return std::nullopt;
    QWidget* fenetre = cible->window();
    for (QFormLayout* formulaire : fenetre->findChildren<QFormLayout*>()) {
        for (int r = 0; r < formulaire->rowCount(); ++r) {
            if (!contient(formulaire->itemAt(r, QFormLayout::FieldRole), cible)) continue;
            QLayoutItem* item = formulaire->itemAt(r, QFormLayout::LabelRole);
            auto* libelle = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (libelle && libelle->isVisible() && !libelle->text().isEmpty()) return texte_global(*libelle);
        }
    }
    for (QLabel* libelle : fenetre->findChildren<QLabel*>()) {
        if (libelle->buddy() == cible && libelle->isVisible()) return texte_global(*libelle);
    }
    return std::nullopt;
}

Formation::Trajet Formation::_trajet(const QRect& bulle, const QRect& cible, const std::optional<QRect>& libelle) {
    const QRectF zone = QRectF(cible).adjusted(-RETRAIT_POINTE, -RETRAIT_POINTE, RETRAIT_POINTE, RETRAIT_POINTE);
    const QPoint c = cible.center();
    // Aimed at the middle first, the arrow as it always leaves the bubble;
    // then at the edges and corners, from the bubble's own height or from
    // near its top or bottom, for an arrow that would cross the label.
    const QPoint visees[] = {c,
                             {c.x(), cible.top()},
                             {c.x(), cible.bottom()},
                             cible.topLeft(),
                             cible.bottomLeft(),
                             cible.topRight(),
                             cible.bottomRight()};
    const std::optional<int> hauteurs[] = {std::nullopt, bulle.top() + RETRAIT_DEPART, bulle.bottom() - RETRAIT_DEPART};
    std::optional<Trajet> premier;
    for (const std::optional<int>& hauteur : hauteurs) {
        for (const QPoint& vise : visees) {
            QPoint depart = _depart(bulle, QRect(vise, QSize(1, 1)));
            if (hauteur) depart.setY(*hauteur);
            const Trajet t{depart, sortie(zone, QPointF(vise), QPointF(depart)).toPoint()};
            if (!premier) premier = t;
            if (!libelle || !touche(QPointF(t.depart), QPointF(t.pointe), QRectF(*libelle), DEMI_TRAIT)) return t;
        }
    }
    return *premier;
}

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
    const Trajet t = _trajet(bulle->geometry(), rect, _libelle_global(garde_cible));
    fleche->viser(t.depart, t.pointe, rect, garde_fenetre ? garde_fenetre->screen() : nullptr);
    bulle->raise();
}

}  // namespace app::formation
