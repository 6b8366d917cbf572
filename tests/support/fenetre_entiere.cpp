#include "fenetre_entiere.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace test::entiere {

namespace {

QString rectangle(const QRect& r) {
    return QStringLiteral("%1 × %2 en (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString nom(const QWidget& w) {
    QStringList noms;
    for (const QWidget* p = &w; p != nullptr; p = p->isWindow() ? nullptr : p->parentWidget()) {
        noms.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    }
    const QString texte = w.property("text").toString();
    return noms.join(QLatin1Char('/')) + (texte.isEmpty() ? QString() : QStringLiteral(" « ") + texte.left(50) + QStringLiteral(" »"));
}

// A cell's editor or widget takes the cell's height: the list's own
// business; a list's or a number field's own line is measured as its field.
bool partie_d_un_autre(const QWidget& w) {
    if (qobject_cast<const QComboBox*>(w.parentWidget()) || qobject_cast<const QAbstractSpinBox*>(w.parentWidget())) return true;
    for (const QWidget* p = w.parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        if (const auto* vue = qobject_cast<const QAbstractItemView*>(p->parentWidget()); vue && vue->viewport() == p) return true;
    }
    return false;
}

// The controls a layout must give their size hint's height: one line of
// text or one mark, which their size policy keeps from shrinking.
bool controle_d_une_ligne(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) != nullptr || qobject_cast<const QAbstractButton*>(&w) != nullptr ||
           qobject_cast<const QComboBox*>(&w) != nullptr || qobject_cast<const QAbstractSpinBox*>(&w) != nullptr;
}

// The height `w` needs to show all it holds, or none when it may take less.
std::optional<int> hauteur_voulue(const QWidget& w) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) {
        if (l->text().isEmpty()) return std::nullopt;
        return l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
    }
    if (!controle_d_une_ligne(w) || (w.sizePolicy().verticalPolicy() & QSizePolicy::ShrinkFlag) != 0) return std::nullopt;
    return std::min(w.sizeHint().height(), w.maximumHeight());
}

}  // namespace

QString ecran(const QWidget& fenetre) {
    const QScreen* s = fenetre.screen();
    return s == nullptr ? QStringLiteral("aucun écran") : rectangle(s->availableGeometry());
}

QStringList defilent_de_cote(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    for (const QScrollArea* zone : fenetre.findChildren<QScrollArea*>()) {
        if (zone->isVisible() && zone->horizontalScrollBar()->maximum() > 0) {
            f << ou + QStringLiteral(" · ") + nom(*zone) + QStringLiteral(" défile de côté de ") +
                     QString::number(zone->horizontalScrollBar()->maximum()) + QStringLiteral(" px");
        }
    }
    return f;
}

QStringList fautes(const QWidget& fenetre, const QString& ou) {
    QStringList f = defilent_de_cote(fenetre, ou);
    if (const QScreen* s = fenetre.screen(); s != nullptr && !s->availableGeometry().contains(fenetre.frameGeometry())) {
        f << ou + QStringLiteral(" · la fenêtre (") + rectangle(fenetre.frameGeometry()) +
                 QStringLiteral(") sort de l'écran (") + rectangle(s->availableGeometry()) + QLatin1Char(')');
    }
    for (const QWidget* w : fenetre.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != &fenetre || partie_d_un_autre(*w)) continue;
        const std::optional<int> voulue = hauteur_voulue(*w);
        if (voulue && w->height() < *voulue) {
            f << ou + QStringLiteral(" · ") + nom(*w) + QStringLiteral(" écrasé : hauteur %1 < %2").arg(w->height()).arg(*voulue);
        }
    }
    return f;
}

}  // namespace test::entiere
