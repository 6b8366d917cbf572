#include "ligne_de_base.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace app::ligne_de_base {

namespace {

// The top of a line `hauteur` high centred in `zone`, as the toolkit places
// a cell's text (its height taken whole, the rest shared in whole pixels).
int haut_centre(const QRect& zone, qreal hauteur) { return zone.y() + (zone.height() - static_cast<int>(hauteur)) / 2; }

class Poseur : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objet, QEvent* ev) override {
        if (ev->type() != QEvent::Polish) return false;
        auto* vue = qobject_cast<QAbstractItemView*>(objet);
        // Only the toolkit's own delegate: one of the program's draws as it means to.
        if (vue != nullptr && vue->itemDelegate() != nullptr &&
            vue->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject) {
            vue->setItemDelegate(new Delegue(vue));
        }
        return false;
    }
};

}  // namespace

int decalage(const QStyleOptionViewItem& option) {
    if (option.text.isEmpty() || (option.displayAlignment & Qt::AlignVCenter) == 0 ||
        option.text.contains(QLatin1Char('\n'))) {
        return 0;
    }
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    const QRect zone = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int marge = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    // Laid out as the toolkit lays it out: a text that wraps onto several
    // lines keeps their layout.
    QTextOption mise;
    mise.setWrapMode((option.features & QStyleOptionViewItem::WrapText) != 0 ? QTextOption::WordWrap
                                                                              : QTextOption::ManualWrap);
    QTextLayout disposition(option.text, option.font);
    disposition.setTextOption(mise);
    disposition.beginLayout();
    QTextLine ligne = disposition.createLine();
    if (ligne.isValid()) ligne.setLineWidth(zone.width() - 2 * marge);
    const bool une_ligne = ligne.isValid() && !disposition.createLine().isValid();
    disposition.endLayout();
    if (!une_ligne) return 0;
    const QFontMetricsF police(option.font);
    const qreal tiree = haut_centre(zone, ligne.height()) + ligne.ascent();
    const qreal voulue = haut_centre(zone, police.ascent() + police.descent()) + police.ascent();
    return qRound(voulue - tiree);
}

void Delegue::paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int d = decalage(opt);
    // A box to tick would be drawn twice: such a cell stays as the toolkit draws it.
    if (d == 0 || (opt.features & QStyleOptionViewItem::HasCheckIndicator) != 0) {
        QStyledItemDelegate::paint(peintre, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The cell without its words, then its words alone moved onto the
    // baseline, inside the cell: its background, drawn again under them,
    // is the same.
    QStyleOptionViewItem fond(opt);
    fond.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &fond, peintre, widget);
    QStyleOptionViewItem mots(opt);
    mots.icon = QIcon();
    mots.state &= ~QStyle::State_HasFocus;
    peintre->save();
    peintre->setClipRect(opt.rect, Qt::IntersectClip);
    peintre->translate(0, d);
    style->drawControl(QStyle::CE_ItemViewItem, &mots, peintre, widget);
    peintre->restore();
}

void installer() {
    static bool installe = false;
    if (installe || qApp == nullptr) return;
    installe = true;
    qApp->installEventFilter(new Poseur(qApp));
}

}  // namespace app::ligne_de_base
