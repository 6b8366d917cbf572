#include "fleche.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace app::formation {

namespace {

const QColor BLEU(QStringLiteral("#1E3A8A"));
constexpr double LONGUEUR_POINTE = 13.0;
constexpr double OUVERTURE_POINTE = std::numbers::pi / 7;
// Half the widest stroke (the white one, 8): without a compositor, every
// pixel of the cut-out that is not painted shows black.
constexpr double DEMI_TRAIT = 4.0;
constexpr int BORD_HALO = 4;
constexpr int EPAISSEUR_HALO = 3;
// The halo's outline, 3 pixels wide, straddles the rectangle's edge.
constexpr int DEMI_HALO = 2;

template <class T>
using Reponse = std::unique_ptr<T, decltype(&std::free)>;

// The rectangle of a thick segment from `a` to `b`, its round caps included.
QPolygon segment_epais(QPointF a, QPointF b, double demi) {
    const QPointF d = b - a;
    const double l = std::max(std::hypot(d.x(), d.y()), 1.0);
    const QPointF u = d / l * demi;
    const QPointF n(-u.y(), u.x());
    return QPolygonF({a - u + n, b + u + n, b + u - n, a - u - n}).toPolygon();
}

}  // namespace

struct Fleche::Trace {
    // From the start through the bends to the tip.
    QPolygonF chemin;
    QRectF cible;
    QPolygonF tete;
};

namespace {

// The selection a compositing manager owns for as long as it runs. Its atom
// never changes while the display lives: it is asked once, not at each aim.
xcb_atom_t selection_compositeur(xcb_connection_t* c) {
    static xcb_connection_t* demandee = nullptr;
    static xcb_atom_t atome = XCB_ATOM_NONE;
    if (c != demandee) {
        static const QByteArray nom = QByteArrayLiteral("_NET_WM_CM_S0");
        const Reponse<xcb_intern_atom_reply_t> reponse(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(nom.size()), nom.constData()),
                                  nullptr),
            &std::free);
        atome = reponse ? reponse->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        demandee = c;
    }
    return atome;
}

}  // namespace

bool transparence_composee() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    const xcb_atom_t selection = selection_compositeur(c);
    if (selection == XCB_ATOM_NONE) return false;
    // The owner is asked at each aim: a compositor may start or stop meanwhile.
    const Reponse<xcb_get_selection_owner_reply_t> proprietaire(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return proprietaire && proprietaire->owner != XCB_WINDOW_NONE;
}

Fleche::Fleche()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt's own delivery lets clicks through as the window system does.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Fleche::viser(QPoint depart, const std::vector<QPoint>& coudes, QPoint pointe, QRect cible_rect,
                   QScreen* ecran) {
    _depart = depart;
    _coudes = coudes;
    _pointe = pointe;
    _cible = cible_rect;
    if (ecran) setGeometry(ecran->geometry());
    ajuster_masque();
    show();
    raise();
    update();
}

std::optional<Fleche::Trace> Fleche::trace() const {
    if (!_depart || !_pointe || !_cible) return std::nullopt;
    const QPointF o = geometry().topLeft();
    QPolygonF chemin{QPointF(*_depart) - o};
    for (const QPoint& coude : _coudes) chemin << QPointF(coude) - o;
    const QPointF t = QPointF(*_pointe) - o;
    // The head points along the last stretch.
    const QPointF d = chemin.back();
    chemin << t;
    const QRectF r(_cible->x() - o.x(), _cible->y() - o.y(), _cible->width(), _cible->height());
    const double ang = std::atan2(t.y() - d.y(), t.x() - d.x());
    const QPolygonF tete({t,
                          t - LONGUEUR_POINTE * QPointF(std::cos(ang - OUVERTURE_POINTE), std::sin(ang - OUVERTURE_POINTE)),
                          t - LONGUEUR_POINTE * QPointF(std::cos(ang + OUVERTURE_POINTE), std::sin(ang + OUVERTURE_POINTE))});
    return Trace{chemin, r, tete};
}

QRegion Fleche::_region_dessin() const {
    const std::optional<Trace> t = trace();
    if (!t) return {};
    // The halo's outline only: its faint fill cannot be shown without a
    // compositor, and the taught widget must stay visible inside it.
    const QRect halo = t->cible.toAlignedRect().adjusted(-BORD_HALO, -BORD_HALO, BORD_HALO, BORD_HALO);
    const QRegion region = QRegion(halo.adjusted(-DEMI_HALO, -DEMI_HALO, DEMI_HALO, DEMI_HALO)) -
                           QRegion(halo.adjusted(DEMI_HALO, DEMI_HALO, -DEMI_HALO, -DEMI_HALO));
    return region + _region_trait();
}

QRegion Fleche::_region_trait() const {
    const std::optional<Trace> t = trace();
    if (!t) return {};
    QRegion region(t->tete.toPolygon());
    for (qsizetype i = 1; i < t->chemin.size(); ++i) region += QRegion(segment_epais(t->chemin[i - 1], t->chemin[i], DEMI_TRAIT));
    return region;
}

void Fleche::ajuster_masque() {
    if (transparence_composee()) {
        clearMask();
    } else {
        setMask(_region_dessin());
    }
}

void Fleche::paintEvent(QPaintEvent*) {
    const std::optional<Trace> t = trace();
    if (!t) return;
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);

    QPen halo(BLEU);
    halo.setWidth(EPAISSEUR_HALO);
    peintre.setPen(halo);
    peintre.setBrush(QColor(30, 58, 138, 28));
    peintre.drawRoundedRect(t->cible.adjusted(-BORD_HALO, -BORD_HALO, BORD_HALO, BORD_HALO), 6, 6);

    peintre.setBrush(Qt::NoBrush);
    peintre.setPen(QPen(QColor(255, 255, 255, 220), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    peintre.drawPolyline(t->chemin);
    peintre.setPen(QPen(BLEU, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    peintre.drawPolyline(t->chemin);

    peintre.setPen(Qt::NoPen);
    peintre.setBrush(BLEU);
    peintre.drawPolygon(t->tete);
}

}  // namespace app::formation
