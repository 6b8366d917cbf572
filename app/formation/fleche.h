#pragma once
// The arrow from the bubble to the widget being taught, with a halo around
// that widget: a frameless overlay over the whole screen of the window,
// which every click goes through. The arrow is straight, or bends where a
// straight one would run over what the user reads or clicks.

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

class QScreen;

namespace app::formation {

class Fleche : public QWidget {
public:
    Fleche();

    // Draws the arrow from `depart` through `coudes` to `pointe` and the
    // halo around `cible_rect` (all global), and shows the overlay over
    // `ecran` (none: where it stands).
    void viser(QPoint depart, const std::vector<QPoint>& coudes, QPoint pointe, QRect cible_rect, QScreen* ecran);

    // What the overlay paints, in its own coordinates: the halo's outline,
    // the shaft and the head. Where translucent windows are not composited
    // the overlay is cut to it, so nothing else of the screen is covered.
    QRegion _region_dessin() const;
    // The shaft and the head alone.
    QRegion _region_trait() const;

    std::optional<QPoint> _depart;
    std::vector<QPoint> _coudes;
    std::optional<QPoint> _pointe;
    std::optional<QRect> _cible;

protected:
    void paintEvent(QPaintEvent* ev) override;

private:
    struct Trace;
    std::optional<Trace> trace() const;
    void ajuster_masque();
};

// False on an X11 display without a compositor: translucent windows there
// show their unpainted pixels as an opaque block.
bool transparence_composee();

}  // namespace app::formation
