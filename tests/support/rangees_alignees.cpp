/*
 * Finds table rows whose words do not sit on the same line, by reading pixels rather than trusting
 * layout figures. Each visible list of a window with two columns or more is grabbed as an image,
 * and for each cell that can be read the lowest row of ink is measured from the cell's top. Words
 * with descenders are left out, so that lowest ink stands for the baseline and can be compared
 * across a row. The text's place is recomputed from the style and the model's roles, so it has to
 * agree with how the cells are really painted.
 */
#include "rangees_alignees.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace test::rangees {

namespace {

// A pixel of a word, not of its edge's smoothing: more than half as far
// from the cell's background as black is from white.
constexpr int ENCRE = 380;
// The rows looked at in each list: those a window shows at once.
constexpr int RANGEES_MAX = 40;

// Sum of the three channel differences, from 0 for equal colours to 765 between black and white;
// alpha is ignored.
int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Where the words of `texte` begin: after a leading pictograph and its space.
qsizetype debut_des_mots(const QString& texte) {
    if (texte.isEmpty() || texte.front().isLetterOrNumber() || texte.front() == QLatin1Char('-')) return 0;
    const qsizetype espace = texte.indexOf(QLatin1Char(' '));
    // "✓ Total" gives 2. With no space at all the whole text counts as pictograph, which leaves no
    // words and the cell is not read.
    return espace < 0 ? texte.size() : espace + 1;
}

// Whether `mots` reach below the baseline, or hold a pictograph of their own.
bool descend(const QString& mots) {
    static const QString SOUS_LA_LIGNE = QStringLiteral("gjpqyQ$,;()[]{}|/@çµ_");
    for (const QChar c : mots) {
        // The 0x2000 bound also leaves out "…", "€" and the narrow no-break space, so amounts
        // written with them are not measured.
        if (SOUS_LA_LIGNE.contains(c) || c.isSurrogate() || c.unicode() >= 0x2000) return true;
    }
    return false;
}

QStyleOptionViewItem option_de(const QAbstractItemView& vue, const QModelIndex& index, const QString& texte) {
    QStyleOptionViewItem opt;
    // Comes first, because initFrom fills in the widget's own rectangle and font, which the cell's
    // values then replace.
    opt.initFrom(&vue);
    opt.rect = vue.visualRect(index);
    const QVariant police = index.data(Qt::FontRole);
    opt.font = police.isValid() ? police.value<QFont>() : vue.font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.text = texte;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    const QVariant image = index.data(Qt::DecorationRole);
    if (image.isValid() && !image.isNull()) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        // The icon's width shifts the text's rectangle, so a size is needed even when the view
        // sets none.
        opt.decorationSize = vue.iconSize().isValid() ? vue.iconSize() : QSize(16, 16);
    }
    const QVariant alignement = index.data(Qt::TextAlignmentRole);
    opt.displayAlignment = alignement.isValid() ? Qt::Alignment(alignement.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
    return opt;
}

// The lowest row of ink of the words of `index`'s cell, in the image's
// pixels from the cell's top; none for a cell that is not read.
std::optional<int> bas_des_mots(const QAbstractItemView& vue, const QImage& image, const QModelIndex& index) {
    const QString texte = index.data(Qt::DisplayRole).toString();
    const qsizetype debut = debut_des_mots(texte);
    const QString mots = texte.mid(debut);
    // One letter may touch the baseline with its stem alone (F, P): a word is read.
    if (mots.trimmed().size() < 2 || texte.contains(QLatin1Char('\n')) || descend(mots) || vue.indexWidget(index)) {
        return std::nullopt;
    }
    const QStyleOptionViewItem opt = option_de(vue, index, texte);
    QRect zone = vue.style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, &vue);
    // Qt's common style insets item text by this same margin inside the rectangle it returns.
    const int marge = vue.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &vue) + 1;
    zone.adjust(marge, 0, -marge, 0);
    QTextLayout disposition(texte, opt.font);
    disposition.beginLayout();
    QTextLine ligne = disposition.createLine();
    // Wide enough that the text never wraps, so the natural width is that of the whole text on one
    // line.
    ligne.setLineWidth(1e6);
    disposition.endLayout();
    const qreal largeur = ligne.naturalTextWidth();
    // A text cut with "…" is drawn otherwise: not read.
    if (largeur > zone.width()) return std::nullopt;
    qreal gauche = zone.left();
    // With a zone starting at 10, 100 wide, and a text of 40, right alignment starts at 70 and
    // centring at 40.
    if (opt.displayAlignment & Qt::AlignRight) gauche = zone.left() + zone.width() - largeur;
    if (opt.displayAlignment & Qt::AlignHCenter) gauche = zone.left() + (zone.width() - largeur) / 2;
    const qreal dpr = image.devicePixelRatio();
    // The grab is in device pixels while the geometry is logical, hence the ratio. Both ends are
    // drawn in by one pixel, and the start skips the pictograph, whose ink may hang lower than the
    // words.
    const int x0 = static_cast<int>(std::ceil((gauche + ligne.cursorToX(static_cast<int>(debut)) + 1) * dpr));
    const int x1 = static_cast<int>(std::floor((gauche + largeur - 1) * dpr));
    const int haut = static_cast<int>(opt.rect.top() * dpr);
    const int bas = static_cast<int>((opt.rect.top() + opt.rect.height()) * dpr) - 1;
    if (x0 >= x1 || bas >= image.height() || x1 >= image.width()) return std::nullopt;
    // The background is sampled near the cell's top left corner, so selected or tinted rows are
    // compared with their own colour.
    const QRgb fond = image.pixel(static_cast<int>((opt.rect.left() + 2) * dpr), haut + static_cast<int>(2 * dpr));
    // Going upwards, the first ink met is the lowest; the result is relative to the cell's top.
    for (int y = bas; y > haut; --y) {
        for (int x = x0; x <= x1; ++x) {
            if (distance(image.pixel(x, y), fond) > ENCRE) return y - haut;
        }
    }
    return std::nullopt;
}

QString nom(const QWidget& w) {
    return QString::fromLatin1(w.metaObject()->className()) + QStringLiteral(" « ") +
           (w.accessibleName().isEmpty() ? w.objectName() : w.accessibleName()) + QStringLiteral(" »");
}

}  // namespace

QStringList decalees(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    for (const QAbstractItemView* vue : fenetre.findChildren<QAbstractItemView*>()) {
        // A popup list has a window of its own and is passed over.
        if (!vue->isVisible() || vue->window() != &fenetre || vue->model() == nullptr) continue;
        const QAbstractItemModel& modele = *vue->model();
        if (modele.columnCount() < 2 || modele.rowCount() == 0) continue;
        const QImage image = vue->viewport()->grab().toImage();
        const QRect vu = vue->viewport()->rect();
        int lues = 0;
        for (int r = 0; r < modele.rowCount() && lues < RANGEES_MAX; ++r) {
            if (!vu.contains(vue->visualRect(modele.index(r, 0)).adjusted(0, 0, 0, -1).bottomLeft())) continue;
            ++lues;
            std::vector<std::pair<int, QString>> bas;
            for (int c = 0; c < modele.columnCount(); ++c) {
                const QModelIndex index = modele.index(r, c);
                // A cell cut by the viewport's edge would lack some of its pixels.
                if (!vu.contains(vue->visualRect(index))) continue;
                if (const std::optional<int> b = bas_des_mots(*vue, image, index)) bas.emplace_back(*b, index.data().toString());
            }
            if (bas.size() < 2) continue;
            const auto [bas_min, bas_max] =
                std::minmax_element(bas.begin(), bas.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            // One logical pixel of rounding is tolerated: at a ratio of 2, a gap of 2 passes and 3
            // is reported.
            if (bas_max->first - bas_min->first <= image.devicePixelRatio()) continue;
            f << ou + QStringLiteral(" · ") + nom(*vue) +
                     QStringLiteral(" rangée %1 : « %2 » plus haut de %3 px que « %4 »")
                         .arg(r + 1)
                         .arg(bas_min->second.left(30))
                         .arg(bas_max->first - bas_min->first)
                         .arg(bas_max->second.left(30));
            // One message per list is enough; its other rows are not examined.
            break;
        }
    }
    return f;
}

}  // namespace test::rangees
