/*
 * Lays items out from left to right and starts a new line when the next one no longer fits.
 * disposer does the whole job, measuring for heightForWidth and placing for setGeometry, so both
 * find the same lines and heights. Its helpers give an item its wished width, share out the room a
 * line has left, then ask for the height at the final width. The layout owns its items until
 * takeAt hands one to the caller.
 */
#include "rangee_souple.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace app {

namespace {

bool est_ressort(QLayoutItem* element) { return element->spacerItem() != nullptr; }

bool s_etire(QLayoutItem* element) { return (element->expandingDirections() & Qt::Horizontal) != 0; }

// The width an element asks for, never wider than the line.
int largeur_voulue(QLayoutItem* element, int ligne) {
    // Whatever width the spacer asks for, a spring starts at zero and grows only in repartir.
    if (est_ressort(element)) return 0;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const int voulue = std::clamp(element->sizeHint().width(), element->minimumSize().width(),
                                  std::max(element->minimumSize().width(), element->maximumSize().width()));
    return std::min(voulue, ligne);
}

int hauteur_pour(QLayoutItem* element, int largeur) {
    if (est_ressort(element)) return 0;
    return element->hasHeightForWidth() ? element->heightForWidth(largeur) : element->sizeHint().height();
}

struct Place {
    QLayoutItem* element;
    int largeur;
};

// Gives the room left on a line to its springs, else to the elements that
// stretch, in equal shares.
void repartir(std::vector<Place>& ligne, int reste) {
    if (reste <= 0) return;
    std::vector<Place*> preneurs;
    for (Place& p : ligne) {
        if (est_ressort(p.element)) preneurs.push_back(&p);
    }
    // One spring on the line is enough to take all the room: items that stretch then keep their
    // wished width.
    if (preneurs.empty()) {
        for (Place& p : ligne) {
            if (s_etire(p.element)) preneurs.push_back(&p);
        }
    }
    for (std::size_t i = 0; i < preneurs.size(); ++i) {
        // The first takers get the odd pixels: 10 shared by 3 gives 4, 3 and 3.
        const int part = reste / static_cast<int>(preneurs.size()) +
                         (static_cast<int>(i) < reste % static_cast<int>(preneurs.size()) ? 1 : 0);
        // What an item cannot take because of its maximum is not shared again, so the line may end
        // short of the right edge.
        const int plafond =
            est_ressort(preneurs[i]->element) ? QWIDGETSIZE_MAX : preneurs[i]->element->maximumSize().width();
        preneurs[i]->largeur = std::min(preneurs[i]->largeur + part, plafond);
    }
}

}  // namespace

RangeeSouple::RangeeSouple(QWidget* parent) : QLayout(parent) {}

// takeAt answers nullptr once the list is empty, which ends the loop. The layout items are
// deleted, not the widgets they hold.
RangeeSouple::~RangeeSouple() {
    while (QLayoutItem* element = takeAt(0)) delete element;
}

void RangeeSouple::addGroupe(std::initializer_list<QWidget*> widgets) { insertGroupe(-1, widgets); }

void RangeeSouple::insertGroupe(int index, std::initializer_list<QWidget*> widgets) {
    auto* groupe = new QHBoxLayout;
    groupe->setContentsMargins(0, 0, 0, 0);
    // Gives the group this layout as its parent, which putting it in elements_ would not do.
    addChildLayout(groupe);
    for (QWidget* w : widgets) groupe->addWidget(w);
    // An index past the end also means the end.
    const int position = index < 0 || index > elements_.size() ? static_cast<int>(elements_.size()) : index;
    elements_.insert(position, groupe);
    invalidate();
}

void RangeeSouple::addStretch() { addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)); }

void RangeeSouple::addItem(QLayoutItem* item) {
    elements_.append(item);
    invalidate();
}

int RangeeSouple::count() const { return static_cast<int>(elements_.size()); }

QLayoutItem* RangeeSouple::itemAt(int index) const {
    return index >= 0 && index < elements_.size() ? elements_.at(index) : nullptr;
}

QLayoutItem* RangeeSouple::takeAt(int index) {
    if (index < 0 || index >= elements_.size()) return nullptr;
    QLayoutItem* element = elements_.takeAt(index);
    invalidate();
    return element;
}

Qt::Orientations RangeeSouple::expandingDirections() const { return Qt::Horizontal; }

bool RangeeSouple::hasHeightForWidth() const { return true; }

// disposer does not read the rectangle's height, so zero will do.
int RangeeSouple::heightForWidth(int largeur) const { return disposer(QRect(0, 0, largeur, 0), false); }

QSize RangeeSouple::minimumSize() const {
    // As narrow as its widest element: the others go to lines of their own.
    QSize taille;
    for (QLayoutItem* element : elements_) {
        if (!element->isEmpty()) taille = taille.expandedTo(element->minimumSize());
    }
    const QMargins m = contentsMargins();
    // The height is that of the tallest item alone; the room for further lines is asked for
    // through heightForWidth.
    return taille + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize RangeeSouple::sizeHint() const {
    // Everything on one line.
    int largeur = 0;
    int hauteur = 0;
    int visibles = 0;
    for (QLayoutItem* element : elements_) {
        if (element->isEmpty() || est_ressort(element)) continue;
        largeur += element->sizeHint().width();
        hauteur = std::max(hauteur, element->sizeHint().height());
        ++visibles;
    }
    const QMargins m = contentsMargins();
    // Three visible items have two gaps; the max keeps a row with none from counting minus one.
    return {largeur + std::max(visibles - 1, 0) * espacement(Qt::Horizontal) + m.left() + m.right(),
            hauteur + m.top() + m.bottom()};
}

void RangeeSouple::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int RangeeSouple::espacement(Qt::Orientation sens) const {
    // A negative spacing leaves the choice to the style, which may answer differently for the two
    // directions.
    if (spacing() >= 0) return spacing();
    const QWidget* parent = parentWidget();
    const QStyle* style = parent ? parent->style() : QApplication::style();
    return style->pixelMetric(
        sens == Qt::Horizontal ? QStyle::PM_LayoutHorizontalSpacing : QStyle::PM_LayoutVerticalSpacing, nullptr,
        parent);
}

// For each line the widths are settled first, then the height, then the positions: an item's
// height can depend on its width, and its vertical place on the height of the line.
int RangeeSouple::disposer(const QRect& rect, bool placer) const {
    const QRect zone = rect.marginsRemoved(contentsMargins());
    const int entre = espacement(Qt::Horizontal);
    const int sous = espacement(Qt::Vertical);
    int y = zone.y();
    bool premiere = true;
    for (qsizetype i = 0; i < elements_.size();) {
        // One line: the elements that fit, at least one.
        std::vector<Place> ligne;
        int occupe = 0;
        // Counts the items that are not springs; they alone bring gaps and line breaks.
        int pleins = 0;
        for (; i < elements_.size(); ++i) {
            QLayoutItem* element = elements_.at(i);
            // Skips hidden widgets. A spacer reports itself empty too, hence the exception for
            // springs.
            if (element->isEmpty() && !est_ressort(element)) continue;
            const int largeur = largeur_voulue(element, zone.width());
            // The first item has no gap before it: with a gap of 6, widths of 100 and 80 occupy
            // 100, then 86 more, 186 in all.
            const int ajout = est_ressort(element) || pleins == 0 ? largeur : entre + largeur;
            // The break leaves i on the item that did not fit, so the next line begins with it. A
            // spring just before it stays at the end of the current line.
            if (pleins > 0 && !est_ressort(element) && occupe + ajout > zone.width()) break;
            ligne.push_back({element, largeur});
            occupe += ajout;
            if (!est_ressort(element)) ++pleins;
        }
        // Only springs or hidden items were left: they make no line and add no height.
        if (pleins == 0) break;
        repartir(ligne, zone.width() - occupe);
        int hauteur = 0;
        for (const Place& p : ligne) hauteur = std::max(hauteur, hauteur_pour(p.element, p.largeur));
        if (!premiere) y += sous;
        premiere = false;
        if (placer) {
            int x = zone.x();
            bool debut = true;
            for (const Place& p : ligne) {
                // Must place the same gaps as were counted above, or the line would overrun its
                // width.
                if (!est_ressort(p.element) && !debut) x += entre;
                const int h = std::min(hauteur_pour(p.element, p.largeur), hauteur);
                // Centred in the line: an item 20 high in a line of 30 starts 5 lower.
                p.element->setGeometry(QRect(x, y + (hauteur - h) / 2, p.largeur, est_ressort(p.element) ? 0 : h));
                x += p.largeur;
                if (!est_ressort(p.element)) debut = false;
            }
        }
        y += hauteur;
    }
    const QMargins m = contentsMargins();
    // Taking zone.y() off makes the height the same wherever rect lies; the margins removed at the
    // start are added back.
    return y - zone.y() + m.top() + m.bottom();
}

}  // namespace app
