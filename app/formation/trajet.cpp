#include "trajet.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <queue>
#include <utility>

namespace app::formation {

namespace {

// The halo's outline reaches 6 pixels out of the target and the shaft's
// round end 4 pixels past its tip: the tip stops beyond both, so the arrow
// never covers the widget it points at.
constexpr int RETRAIT_POINTE = 12;
// Half the width of what is drawn along the shaft: the head spreads 13
// pixels at π/7 on either side (about 5.6), the white stroke 4.
constexpr double DEMI_TRAIT = 6.0;
// How far inside the bubble's top and bottom edges the arrow may leave:
// clear of its rounded corners.
constexpr int RETRAIT_DEPART = 10;
// Between two starts tried along the bubble's edge; how many aims across
// the target, along each of its sides.
constexpr int PAS_DEPARTS = 12;
constexpr int VISEES_PAR_COTE = 5;
// The side of the squares a bent way is looked for on.
constexpr int CASE = 8;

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

QPointF borne(QPointF p, const QRectF& r) {
    return {std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom())};
}

// What the arrow goes through, and what it must keep clear of.
class Terrain {
public:
    Terrain(const QRect& bulle, const QRect& cible, const QRegion& obstacles, const QRect& ecran)
        : bulle_(bulle),
          cible_(cible),
          zone_(QRectF(cible).adjusted(-RETRAIT_POINTE, -RETRAIT_POINTE, RETRAIT_POINTE, RETRAIT_POINTE)),
          ecran_(ecran),
          sur_l_ecran_(ecran) {
        for (const QRect& r : obstacles) obstacles_.emplace_back(r);
    }

    // A stretch that crosses no obstacle, neither the target nor its halo,
    // and stays on the screen; under the bubble it does not show.
    bool libre(QPointF a, QPointF b) const {
        if (!sur_l_ecran_.contains(a) || !sur_l_ecran_.contains(b)) return false;
        if (touche(a, b, cible_, RETRAIT_POINTE - 1)) return false;
        return std::none_of(obstacles_.begin(), obstacles_.end(),
                            [&](const QRectF& r) { return touche(a, b, r, DEMI_TRAIT); });
    }
    // The tip of an arrow from `depart` aimed at `vise`, a point of the target.
    QPointF pointe(QPointF depart, QPointF vise) const { return sortie(zone_, vise, depart); }

    const QRect& bulle() const { return bulle_; }
    const QRectF& cible() const { return cible_; }
    const QRectF& zone() const { return zone_; }
    const QRect& ecran() const { return ecran_; }
    const std::vector<QRectF>& obstacles() const { return obstacles_; }

private:
    QRect bulle_;
    QRectF cible_;
    QRectF zone_;
    QRect ecran_;
    QRectF sur_l_ecran_;
    std::vector<QRectF> obstacles_;
};

Trajet droit(QPointF depart, QPointF pointe) { return {depart.toPoint(), {}, pointe.toPoint()}; }

// The usual ways, in order: at the middle from the bubble's side at the
// target's height, then at the edges and corners, from that height or near
// the bubble's top or bottom.
std::vector<std::pair<QPointF, QPointF>> droits_habituels(const Terrain& t) {
    const QRect cible = t.cible().toRect();
    const QPoint c = cible.center();
    const QPoint visees[] = {c,
                             {c.x(), cible.top()},
                             {c.x(), cible.bottom()},
                             cible.topLeft(),
                             cible.bottomLeft(),
                             cible.topRight(),
                             cible.bottomRight()};
    const std::optional<int> hauteurs[] = {std::nullopt, t.bulle().top() + RETRAIT_DEPART,
                                           t.bulle().bottom() - RETRAIT_DEPART};
    std::vector<std::pair<QPointF, QPointF>> droits;
    for (const std::optional<int>& hauteur : hauteurs) {
        for (const QPoint& vise : visees) {
            QPoint depart = depart_vers(t.bulle(), QRect(vise, QSize(1, 1)));
            if (hauteur) depart.setY(*hauteur);
            droits.emplace_back(depart, t.pointe(depart, vise));
        }
    }
    return droits;
}

std::optional<Trajet> droit_habituel(const Terrain& t) {
    for (const auto& [depart, pointe] : droits_habituels(t)) {
        if (t.libre(depart, pointe)) return droit(depart, pointe);
    }
    return std::nullopt;
}

// The shortest clear straight way from anywhere along the bubble's edge
// (clear of its rounded corners) to a point across the target.
std::optional<Trajet> droit_le_plus_court(const Terrain& t) {
    std::vector<QPointF> departs;
    const QRect& b = t.bulle();
    for (int y = b.top() + RETRAIT_DEPART; y <= b.bottom() - RETRAIT_DEPART; y += PAS_DEPARTS) {
        departs.emplace_back(b.left(), y);
        departs.emplace_back(b.right(), y);
    }
    for (int x = b.left() + RETRAIT_DEPART; x <= b.right() - RETRAIT_DEPART; x += PAS_DEPARTS) {
        departs.emplace_back(x, b.top());
        departs.emplace_back(x, b.bottom());
    }
    const QRectF& c = t.cible();
    std::optional<Trajet> meilleur;
    double plus_court = std::numeric_limits<double>::max();
    for (int i = 0; i < VISEES_PAR_COTE; ++i) {
        for (int j = 0; j < VISEES_PAR_COTE; ++j) {
            const QPointF vise(c.left() + c.width() * i / (VISEES_PAR_COTE - 1),
                               c.top() + c.height() * j / (VISEES_PAR_COTE - 1));
            for (const QPointF& depart : departs) {
                const QPointF pointe = t.pointe(depart, vise);
                const double longueur = QLineF(depart, pointe).length();
                if (longueur >= plus_court || !t.libre(depart, pointe)) continue;
                plus_court = longueur;
                meilleur = droit(depart, pointe);
            }
        }
    }
    return meilleur;
}

// The squares of the screen a bent way runs through, from the bubble to
// the target: free where a shaft through their middle keeps clear.
class Grille {
public:
    explicit Grille(const Terrain& t)
        : origine_(t.ecran().topLeft()), l_(t.ecran().width() / CASE), h_(t.ecran().height() / CASE),
          sorte_(static_cast<std::size_t>(std::max(l_ * h_, 0)), Sorte::libre) {
        // Grown by half a square more: every stretch between two free
        // neighbours' middles stays as clear as the middles.
        const double marge = CASE / 2.0;
        for (const QRectF& r : t.obstacles()) marquer(r.adjusted(-DEMI_TRAIT - marge, -DEMI_TRAIT - marge, DEMI_TRAIT + marge, DEMI_TRAIT + marge), Sorte::prise);
        marquer(QRectF(t.bulle()).adjusted(-1, -1, 1, 1), Sorte::bulle);
        marquer(t.zone().adjusted(-marge, -marge, marge, marge), Sorte::cible);
    }

    // The middles of the squares of the shortest way from beside the bubble
    // to beside the target; nothing when the target cannot be reached.
    std::optional<std::vector<QPointF>> chemin() const {
        constexpr int INFINI = std::numeric_limits<int>::max();
        std::vector<int> distance(sorte_.size(), INFINI);
        std::vector<int> venant(sorte_.size(), -1);
        using Attente = std::pair<int, int>;
        std::priority_queue<Attente, std::vector<Attente>, std::greater<>> attente;
        for (int i = 0; i < l_ * h_; ++i) {
            if (sorte(i) == Sorte::libre && a_cote(i, Sorte::bulle)) {
                distance[idx(i)] = 0;
                attente.emplace(0, i);
            }
        }
        while (!attente.empty()) {
            const auto [d, i] = attente.top();
            attente.pop();
            if (d != distance[idx(i)]) continue;
            if (a_cote(i, Sorte::cible)) return remonter(venant, i);
            const int x = i % l_;
            const int y = i / l_;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || !libre(x + dx, y + dy)) continue;
                    // Never across the corner of what is in the way.
                    if (dx != 0 && dy != 0 && (!libre(x + dx, y) || !libre(x, y + dy))) continue;
                    const int j = (y + dy) * l_ + x + dx;
                    const int nd = d + (dx != 0 && dy != 0 ? 14 : 10);
                    if (nd >= distance[idx(j)]) continue;
                    distance[idx(j)] = nd;
                    venant[idx(j)] = i;
                    attente.emplace(nd, j);
                }
            }
        }
        return std::nullopt;
    }

private:
    enum class Sorte : char { libre, prise, bulle, cible };

    static std::size_t idx(int i) { return static_cast<std::size_t>(i); }
    Sorte sorte(int i) const { return sorte_[idx(i)]; }
    bool dedans(int x, int y) const { return x >= 0 && y >= 0 && x < l_ && y < h_; }
    bool libre(int x, int y) const { return dedans(x, y) && sorte(y * l_ + x) == Sorte::libre; }
    QPointF milieu(int i) const {
        return {origine_.x() + (i % l_) * CASE + CASE / 2.0, origine_.y() + (i / l_) * CASE + CASE / 2.0};
    }
    bool a_cote(int i, Sorte s) const {
        const int x = i % l_;
        const int y = i / l_;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dedans(x + dx, y + dy) && sorte((y + dy) * l_ + x + dx) == s) return true;
            }
        }
        return false;
    }
    // Every square whose middle lies in `r`.
    void marquer(const QRectF& r, Sorte s) {
        const auto premier = [](double bord, double o) { return static_cast<int>(std::ceil((bord - o - CASE / 2.0) / CASE)); };
        const auto dernier = [](double bord, double o) { return static_cast<int>(std::floor((bord - o - CASE / 2.0) / CASE)); };
        const int x0 = std::max(0, premier(r.left(), origine_.x()));
        const int x1 = std::min(l_ - 1, dernier(r.right(), origine_.x()));
        const int y0 = std::max(0, premier(r.top(), origine_.y()));
        const int y1 = std::min(h_ - 1, dernier(r.bottom(), origine_.y()));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                Sorte& ici = sorte_[idx(y * l_ + x)];
                // The target's and the bubble's own squares stay theirs.
                if (ici == Sorte::libre || s != Sorte::prise) ici = s;
            }
        }
    }
    std::vector<QPointF> remonter(const std::vector<int>& venant, int fin) const {
        std::vector<QPointF> milieux;
        for (int i = fin; i >= 0; i = venant[idx(i)]) milieux.push_back(milieu(i));
        std::reverse(milieux.begin(), milieux.end());
        return milieux;
    }

    QPoint origine_;
    int l_;
    int h_;
    std::vector<Sorte> sorte_;
};

// A bent way: the grid's way started on the bubble's edge, then drawn taut:
// from each point kept, straight to the target when that is clear, else to
// the farthest point of the way in clear sight.
std::optional<Trajet> contourne(const Terrain& t) {
    const std::optional<std::vector<QPointF>> milieux = Grille(t).chemin();
    if (!milieux || milieux->empty()) return std::nullopt;
    const QRectF bulle(t.bulle());
    const QRectF bord_bulle = bulle.adjusted(0, RETRAIT_DEPART, 0, -RETRAIT_DEPART);
    std::vector<QPointF> points{borne(milieux->front(), bord_bulle.height() > 0 ? bord_bulle : bulle)};
    points.insert(points.end(), milieux->begin(), milieux->end());
    const std::size_t n = points.size();
    // Aimed at the nearest point of the target, the tip heads into it.
    const auto vers_la_cible = [&](QPointF p) { return t.pointe(p, borne(p, t.cible())); };
    std::vector<QPointF> tendu{points.front()};
    for (std::size_t i = 0;;) {
        const QPointF pointe = vers_la_cible(points[i]);
        if (i + 1 == n || t.libre(points[i], pointe)) {
            tendu.push_back(pointe);
            break;
        }
        std::size_t j = n - 1;
        while (j > i + 1 && !t.libre(points[i], points[j])) --j;
        tendu.push_back(points[j]);
        i = j;
    }
    Trajet trajet{tendu.front().toPoint(), {}, tendu.back().toPoint()};
    for (std::size_t k = 1; k + 1 < tendu.size(); ++k) trajet.coudes.push_back(tendu[k].toPoint());
    return trajet;
}

}  // namespace

QPoint depart_vers(const QRect& bulle, const QRect& cible) {
    const int x = cible.center().x() < bulle.center().x() ? bulle.left() : bulle.right();
    const int y = std::max(bulle.top() + RETRAIT_DEPART, std::min(cible.center().y(), bulle.bottom() - RETRAIT_DEPART));
    return {x, y};
}

std::optional<Trajet> trajet_libre(const QRect& bulle, const QRect& cible, const QRegion& obstacles,
                                   const QRect& ecran) {
    const Terrain t(bulle, cible, obstacles, ecran);
    if (std::optional<Trajet> d = droit_habituel(t)) return d;
    if (std::optional<Trajet> d = droit_le_plus_court(t)) return d;
    return contourne(t);
}

Trajet trajet_direct(const QRect& bulle, const QRect& cible) {
    const Terrain t(bulle, cible, {}, {});
    const auto [depart, pointe] = droits_habituels(t).front();
    return droit(depart, pointe);
}

}  // namespace app::formation
