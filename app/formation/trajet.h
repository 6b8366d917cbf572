#pragma once
// The way of the tours' arrow from the bubble to its target: straight where a
// straight arrow crosses nothing the user reads or clicks, else bent around
// it, and never over the target itself.

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

namespace app::formation {

struct Trajet {
    QPoint depart;
    // The bends between the start and the tip, in order; none for a straight arrow.
    std::vector<QPoint> coudes;
    QPoint pointe;
};

// From the bubble `bulle` to the target `cible`, clear of `obstacles`, on
// the screen `ecran` (all global); nothing when no way is clear. The tip
// stops outside the target's halo, pointing at the target. Straight first:
// to the target's middle from the bubble's side at its height, then to its
// edges and corners from near the bubble's top or bottom, then from anywhere
// on the bubble's edge; bent only when no straight way is clear.
std::optional<Trajet> trajet_libre(const QRect& bulle, const QRect& cible, const QRegion& obstacles,
                                   const QRect& ecran);
// The first of those ways, whatever it crosses.
Trajet trajet_direct(const QRect& bulle, const QRect& cible);

// Where the arrow leaves the bubble for a target at `cible` by default: by
// the side that faces the target, at its height.
QPoint depart_vers(const QRect& bulle, const QRect& cible);

}  // namespace app::formation
