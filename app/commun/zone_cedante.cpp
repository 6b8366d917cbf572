/*
 * Splits a tab's height between a list and the content above it, which gives way first by
 * shrinking and scrolling. ceder_au_dessus_de_la_liste moves the tab's column into a scrolling
 * zone and a lower column, then puts both under a DispositionCedante. The zone reports two heights
 * for a width, its whole content and the least it accepts; setGeometry picks one between them from
 * what the lower part leaves. As these heights depend on the width, the zone asks for a new layout
 * when its width or its content changes.
 */
#include "zone_cedante.h"

#include "clavier.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace app {

namespace {

// The height `item` takes at `largeur`: wrapped, or its own.
int hauteur_a(const QLayoutItem& item, int largeur) {
    return item.hasHeightForWidth() ? item.heightForWidth(largeur) : item.sizeHint().height();
}

int hauteur_a(const QWidget& w, int largeur) {
    return w.hasHeightForWidth() ? w.heightForWidth(largeur) : w.sizeHint().height();
}

// The cast is unchecked: it holds because zone_ is only ever filled by the constructor, from a
// ZoneCedante.
const ZoneCedante& zone_de(const QLayoutItem& item) { return *static_cast<const ZoneCedante*>(item.widget()); }

}  // namespace

// ------------------------------------------------------------ the zone

ZoneCedante::ZoneCedante(QWidget* contenu, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("zone_cedante"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width and wraps to it, which the heights computed below
    // assume.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Never taller than its content; shorter when the list needs the room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setWidget(contenu);
    // On its window's own background, as if it did not scroll.
    viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns this property on for the widget it receives.
    contenu->setAutoFillBackground(false);
    clavier::zone_de_champs(this);
}

// The frame is taken off the width before measuring and added back to the height; 0 without
// content.
int ZoneCedante::hauteur_contenu(int largeur) const {
    const QWidget* contenu = widget();
    return contenu == nullptr ? 0 : hauteur_a(*contenu, std::max(1, largeur - 2 * frameWidth())) + 2 * frameWidth();
}

// The smallest of the whole content, its first visible row with margins, and two text lines plus
// 12. With a line spacing of 16, content of 200 and a first row of 40, min(200, 40, 44) gives 40;
// a first row of 90 gives 44.
int ZoneCedante::hauteur_minimale(int largeur) const {
    const QWidget* contenu = widget();
    const QLayout* colonne = contenu ? contenu->layout() : nullptr;
    int premiere = 0;
    if (colonne != nullptr) {
        const QMargins marges = colonne->contentsMargins();
        for (int i = 0; i < colonne->count(); ++i) {
            const QLayoutItem* item = colonne->itemAt(i);
            // Hidden widgets and spacers are empty items, so the first row is the first one that
            // shows.
            if (item->isEmpty()) continue;
            premiere = hauteur_a(*item, std::max(1, largeur - 2 * frameWidth() - marges.left() - marges.right())) +
                       marges.top() + marges.bottom();
            break;
        }
    }
    const int deux_lignes = 2 * fontMetrics().lineSpacing() + 12;
    return std::min({hauteur_contenu(largeur), premiere + 2 * frameWidth(), deux_lignes});
}

// With the Maximum policy this height is also the ceiling. It is measured at the present width,
// hence the updateGeometry in resizeEvent.
QSize ZoneCedante::sizeHint() const { return {QScrollArea::sizeHint().width(), hauteur_contenu(width())}; }

QSize ZoneCedante::minimumSizeHint() const {
    return {QScrollArea::minimumSizeHint().width(), hauteur_minimale(width())};
}

// Sees the content's events because QScrollArea::setWidget installs the area as a filter on its
// widget.
bool ZoneCedante::eventFilter(QObject* objet, QEvent* evenement) {
    // A line shown or hidden in the content (a list unfolded) changes the height asked.
    if (objet == widget() && evenement->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(objet, evenement);
}

// A change of height alone asks for nothing: the height comes from the layout, and answering it
// would only start another pass.
void ZoneCedante::resizeEvent(QResizeEvent* evenement) {
    QScrollArea::resizeEvent(evenement);
    // Its content wraps: another width asks another height.
    if (evenement->size().width() != evenement->oldSize().width()) updateGeometry();
}

// ------------------------------------------------------------ the column

DispositionCedante::DispositionCedante(QWidget* parent, ZoneCedante* zone, QLayoutItem* dessous) : QLayout(parent) {
    // Takes over `dessous`, which must not be null. A QLayout is its own item, so dessous_ may
    // hold the very layout adopted here.
    addChildWidget(zone);
    zone_.reset(new QWidgetItem(zone));
    if (QLayout* disposition = dessous->layout()) {
        addChildLayout(disposition);
    } else if (QWidget* w = dessous->widget()) {
        addChildWidget(w);
    }
    dessous_.reset(dessous);
}

DispositionCedante::~DispositionCedante() = default;

void DispositionCedante::addItem(QLayoutItem* item) {
    // The column holds its two parts only.
    delete item;
}

int DispositionCedante::count() const { return (zone_ ? 1 : 0) + (dessous_ ? 1 : 0); }

// Indexes stay contiguous: once the zone is taken, the lower part answers to 0, as count()
// implies.
QLayoutItem* DispositionCedante::itemAt(int index) const {
    if (index == 0) return zone_ ? zone_.get() : dessous_.get();
    if (index == 1 && zone_) return dessous_.get();
    return nullptr;
}

// Ownership passes to the caller, and the emptied pointer drops out of every later measure.
QLayoutItem* DispositionCedante::takeAt(int index) {
    if (index == 0 && zone_) return zone_.release();
    if ((index == 0 && !zone_) || index == 1) return dessous_.release();
    return nullptr;
}

// The gap counts only between two parts present, and a negative spacing counts as none.
int DispositionCedante::marges_verticales() const {
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + (zone_ && dessous_ ? std::max(0, spacing()) : 0);
}

// The height the lower part would like: its hint, or more if it wraps to more at this width.
int DispositionCedante::hauteur_dessous(int largeur) const {
    if (!dessous_) return 0;
    const int propre = dessous_->sizeHint().height();
    return dessous_->hasHeightForWidth() ? std::max(propre, dessous_->heightForWidth(largeur)) : propre;
}

QSize DispositionCedante::sizeHint() const {
    int largeur = 0;
    for (const QLayoutItem* item : {zone_.get(), dessous_.get()}) {
        if (item != nullptr) largeur = std::max(largeur, item->sizeHint().width());
    }
    const QMargins m = contentsMargins();
    // Laid out already: the heights at the width it has.
    const int dedans = geometry().isValid() ? geometry().width() - m.left() - m.right() : largeur;
    // The zone's whole content is counted here, while heightForWidth counts only its least height.
    const int zone = zone_ ? zone_de(*zone_).hauteur_contenu(dedans) : 0;
    return {largeur + m.left() + m.right(), zone + hauteur_dessous(dedans) + marges_verticales()};
}

QSize DispositionCedante::minimumSize() const {
    QSize s(0, marges_verticales());
    for (const QLayoutItem* item : {zone_.get(), dessous_.get()}) {
        if (item == nullptr) continue;
        s = {std::max(s.width(), item->minimumSize().width()), s.height() + item->minimumSize().height()};
    }
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), 0);
}

// Only the lower part can ask for spare room; the zone never does.
Qt::Orientations DispositionCedante::expandingDirections() const {
    return dessous_ ? dessous_->expandingDirections() : Qt::Orientations();
}

bool DispositionCedante::hasHeightForWidth() const { return true; }

// Answers with least heights: a parent layout reads this as the height needed, and counting the
// whole zone would claim the room it is meant to give up.
int DispositionCedante::heightForWidth(int largeur) const {
    const QMargins m = contentsMargins();
    const int dedans = largeur - m.left() - m.right();
    const int zone = zone_ ? zone_de(*zone_).hauteur_minimale(dedans) : 0;
    int dessous = 0;
    if (dessous_) dessous = dessous_->hasHeightForWidth() ? dessous_->heightForWidth(dedans) : dessous_->minimumSize().height();
    return zone + dessous + marges_verticales();
}

void DispositionCedante::setGeometry(const QRect& rect) {
    // Records the rectangle that sizeHint later reads through geometry().
    QLayout::setGeometry(rect);
    const QRect dedans = rect.marginsRemoved(contentsMargins());
    const int ecart = zone_ && dessous_ ? std::max(0, spacing()) : 0;
    int haut = 0;
    if (zone_) {
        const ZoneCedante& zone = zone_de(*zone_);
        const int toute = zone.hauteur_contenu(dedans.width());
        // std::clamp needs its lower bound no greater than its upper one.
        const int moindre = std::min(toute, zone.hauteur_minimale(dedans.width()));
        // The zone gets what the lower part's wish leaves. With a zone of 44 to 200, a gap of 6
        // and a wish of 400, a height of 500 gives 94 to the zone; 400 gives 44 and leaves the
        // lower part 350; 800 gives 200 and leaves it 594.
        haut = std::clamp(dedans.height() - ecart - hauteur_dessous(dedans.width()), moindre, toute);
        zone_->setGeometry(QRect(dedans.x(), dedans.y(), dedans.width(), haut));
    }
    if (dessous_) {
        dessous_->setGeometry(
            QRect(dedans.x(), dedans.y() + haut + ecart, dedans.width(), std::max(0, dedans.height() - haut - ecart)));
    }
}

// ------------------------------------------------------------ a list's tab

namespace {

// `item` taken from a column, put at the end of `dans` as it stood.
void deplacer(QLayoutItem* item, int etirement, QBoxLayout* dans) {
    if (QLayout* disposition = item->layout()) {
        // addLayout refuses a layout that still has a parent.
        disposition->setParent(nullptr);
        dans->addLayout(disposition, etirement);
    } else if (QWidget* w = item->widget()) {
        dans->addWidget(w, etirement, item->alignment());
        // addWidget made a new item for the widget, so the old wrapper, its alignment already
        // copied, is deleted.
        delete item;
    } else {
        dans->addItem(item);
    }
}

QVBoxLayout* colonne_vide(QWidget* parent, int ecart) {
    auto* colonne = new QVBoxLayout(parent);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(ecart);
    return colonne;
}

}  // namespace

void ceder_au_dessus_de_la_liste(QWidget* onglet) {
    auto* colonne = qobject_cast<QVBoxLayout*>(onglet->layout());
    if (colonne == nullptr) return;
    int liste = -1;
    // Only a view placed directly in the column counts, not one inside a nested layout.
    for (int i = 0; i < colonne->count() && liste < 0; ++i) {
        if (qobject_cast<QAbstractItemView*>(colonne->itemAt(i)->widget())) liste = i;
    }
    // No list, or nothing above it: the tab keeps its layout untouched.
    if (liste <= 0) return;
    const QMargins marges = colonne->contentsMargins();
    const int ecart = colonne->spacing();
    // The zone is the tab's own before its content moves in: the fields keep
    // their places in the tab's order of Tab.
    auto* dessus = new QWidget;
    auto* zone = new ZoneCedante(dessus, onglet);
    QVBoxLayout* haut = colonne_vide(dessus, ecart);
    // Without a parent until DispositionCedante adopts it: the tab still has its old layout.
    QVBoxLayout* bas = colonne_vide(nullptr, ecart);
    // The front item is taken each time, so i is its original position: with the list at 2, items
    // 0 and 1 go above, the rest below. The stretch is read before the take shifts the column.
    for (int i = 0; colonne->count() > 0; ++i) {
        const int etirement = colonne->stretch(0);
        deplacer(colonne->takeAt(0), etirement, i < liste ? haut : bas);
    }
    // A widget holds one layout at a time, so the old column goes before the new one is installed.
    delete colonne;
    auto* disposition = new DispositionCedante(onglet, zone, bas);
    // The tab's margins go here only, both inner columns having none.
    disposition->setContentsMargins(marges);
    disposition->setSpacing(ecart);
}

}  // namespace app
