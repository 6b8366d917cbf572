#include "fenetre_entiere.h"
#include "phrases_entieres.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// The blank a wrapped text is given beyond the lines it needs at its width,
// where it stands in a column (a form's row, a column of a box) and that
// blank is more than a line: a gap that parts the text from what it speaks
// of. Beside a taller control, in a row, a text takes the row's height.
std::optional<int> blanc_d_un_texte(const QWidget& w) {
    const auto* l = qobject_cast<const QLabel*>(&w);
    if (l == nullptr || !l->wordWrap() || l->text().isEmpty()) return std::nullopt;
    const int blanc = l->height() - l->heightForWidth(l->width());
    if (blanc <= l->fontMetrics().lineSpacing()) return std::nullopt;
    const QWidget* parent = l->parentWidget();
    const QLayout* disposition = parent ? parent->layout() : nullptr;
    if (disposition == nullptr) return std::nullopt;
    // The row it stands in: a taller control beside it gives it its height.
    for (const QObject* o : parent->children()) {
        const auto* voisin = qobject_cast<const QWidget*>(o);
        if (voisin == nullptr || voisin == l || !voisin->isVisible() || voisin->isWindow()) continue;
        const bool meme_rangee = voisin->y() < l->y() + l->height() && l->y() < voisin->y() + voisin->height();
        if (meme_rangee && voisin->height() >= l->height() - 1) return std::nullopt;
    }
    return blanc;
}

// The push buttons of one window that stand on one another: a row of
// buttons wider than its window lets it be, squeezed past what its buttons
// allow, lays each over the next one.
QStringList chevauchements(const QWidget& fenetre, const QString& ou) {
    std::vector<std::pair<const QPushButton*, QRect>> boutons;
    for (const QPushButton* b : fenetre.findChildren<QPushButton*>()) {
        if (!b->isVisible() || b->window() != &fenetre || partie_d_un_autre(*b)) continue;
        // What of it shows: a page that scrolls hides the rest.
        const QRect vue = b->visibleRegion().boundingRect();
        if (!vue.isEmpty()) boutons.emplace_back(b, vue.translated(b->mapTo(&fenetre, QPoint(0, 0))));
    }
    QStringList f;
    for (std::size_t i = 0; i < boutons.size(); ++i) {
        for (std::size_t j = i + 1; j < boutons.size(); ++j) {
            if (!boutons[i].second.intersects(boutons[j].second)) continue;
            f << ou + QStringLiteral(" · ") + nom(*boutons[i].first) + QStringLiteral(" chevauche ") +
                     nom(*boutons[j].first);
        }
    }
    return f;
}

}  // namespace

QStringList cellules_inegales(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    for (const QAbstractItemView* vue : fenetre.findChildren<QAbstractItemView*>()) {
        if (!vue->isVisible() || vue->window() != &fenetre || vue->model() == nullptr) continue;
        const QAbstractItemModel& modele = *vue->model();
        for (int c = 0; c < modele.columnCount(); ++c) {
            std::optional<std::pair<int, int>> premiere;  // height, and place in its row
            for (int r = 0; r < modele.rowCount(); ++r) {
                const QModelIndex index = modele.index(r, c);
                const QWidget* w = vue->indexWidget(index);
                const QRect cellule = vue->visualRect(index);
                if (w == nullptr || !w->isVisible() || cellule.isEmpty()) continue;
                const std::pair<int, int> ici{w->height(), w->y() - cellule.y()};
                if (!premiere) {
                    premiere = ici;
                } else if (ici != *premiere) {
                    f << ou + QStringLiteral(" · ") + nom(*w) +
                             QStringLiteral(" rangée %1 : hauteur %2 à %3 px du haut de sa case, la première %4 à %5")
                                 .arg(r + 1).arg(ici.first).arg(ici.second).arg(premiere->first).arg(premiere->second);
                    break;
                }
            }
        }
    }
    return f;
}

QStringList lignes_hachees(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    const auto lire = [&](const QWidget& w, const QString& texte, bool balise) {
        f << phrases::fautes(balise ? phrases::texte_du_balisage(texte) : texte, ou + QStringLiteral(" · ") + nom(w));
    };
    for (const QWidget* w : fenetre.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // A tooltip in markup wraps; a plain one keeps its lines as written.
        if (Qt::mightBeRichText(w->toolTip())) lire(*w, w->toolTip(), true);
        if (const auto* l = qobject_cast<const QLabel*>(w); l && l->wordWrap() && !l->text().isEmpty()) {
            const bool balise = l->textFormat() == Qt::RichText ||
                                (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
            lire(*l, l->text(), balise);
        } else if (const auto* t = qobject_cast<const QTextEdit*>(w);
                   t && t->isReadOnly() && t->lineWrapMode() != QTextEdit::NoWrap) {
            // A page of help or of explanations: what it shows, as it wraps.
            lire(*t, phrases::texte_du_document(*t->document()), false);
        }
    }
    return f;
}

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
    f << chevauchements(fenetre, ou);
    f << cellules_inegales(fenetre, ou);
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
        if (const std::optional<int> vide = blanc_d_un_texte(*w)) {
            f << ou + QStringLiteral(" · ") + nom(*w) + QStringLiteral(" étiré : %1 px de blanc autour de son texte").arg(*vide);
        }
    }
    return f;
}

}  // namespace test::entiere
