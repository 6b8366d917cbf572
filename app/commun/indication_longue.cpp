#include "indication_longue.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace app::indication_longue {

namespace {

// Each time the field shows, is laid out at another width or takes another
// font or style, its least height follows its placeholder. The least and
// most heights the window's own code gives it stay the bounds it starts from.
class Tenue : public QObject {
public:
    // The plain field keeps its document's margin only above and on the
    // left of its placeholder; the rich one all around.
    Tenue(QAbstractScrollArea* champ, bool tout_autour) : QObject(champ), champ_(champ), tout_autour_(tout_autour) {
        champ->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // Before it shows, its layout has not given it its width.
            if (champ_->isVisible()) ajuster();
            break;
        default:
            break;
        }
        return false;
    }

private:
    qreal marge() const {
        if (const auto* t = qobject_cast<const QTextEdit*>(champ_)) return t->document()->documentMargin();
        return static_cast<const QPlainTextEdit*>(champ_)->document()->documentMargin();
    }

    // The placeholder drawn in the view, wrapped at its width inside the
    // document's margin, plus the frame around the view. Measured from the
    // field's own size: while it is resized, its view still has the old one.
    int hauteur_voulue() const {
        const QString texte = champ_->property("placeholderText").toString();
        if (texte.isEmpty()) return 0;
        const int m = int(marge());
        const int cotes = tout_autour_ ? 2 * m : m;
        const QRect dedans = champ_->contentsRect();
        const QScrollBar* barre = champ_->verticalScrollBar();
        const int vue = dedans.width() - (barre != nullptr && barre->isVisible() ? barre->width() : 0);
        const QRect besoin = QFontMetrics(champ_->viewport()->font())
                                 .boundingRect(QRect(0, 0, std::max(1, vue - cotes), 1 << 20),
                                               Qt::AlignTop | Qt::TextWordWrap, texte);
        return besoin.height() + cotes + (champ_->height() - dedans.height());
    }

    void ajuster() {
        // Its own bounds resize it: that height asks nothing more.
        if (en_cours_) return;
        const QScopedValueRollback garde(en_cours_, true);
        // A bound that is not the one set here is the window's own.
        if (champ_->minimumHeight() != moindre_pose_) moindre_ = champ_->minimumHeight();
        if (champ_->maximumHeight() != plafond_pose_) plafond_ = champ_->maximumHeight();
        moindre_pose_ = std::max(moindre_, hauteur_voulue());
        plafond_pose_ = std::max(plafond_, moindre_pose_);
        // Never a least height above the most, even for a moment.
        if (moindre_pose_ < champ_->minimumHeight()) champ_->setMinimumHeight(moindre_pose_);
        if (plafond_pose_ != champ_->maximumHeight()) champ_->setMaximumHeight(plafond_pose_);
        if (moindre_pose_ != champ_->minimumHeight()) champ_->setMinimumHeight(moindre_pose_);
    }

    QAbstractScrollArea* champ_;
    bool tout_autour_;
    int moindre_ = 0;
    int plafond_ = QWIDGETSIZE_MAX;
    int moindre_pose_ = -1;
    int plafond_pose_ = -1;
    bool en_cours_ = false;
};

}  // namespace

void tenir(QTextEdit* champ) { new Tenue(champ, true); }

void tenir(QPlainTextEdit* champ) { new Tenue(champ, false); }

}  // namespace app::indication_longue
