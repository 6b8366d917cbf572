/*
 * Measures how much of a laid-out window is really in sight and words each shortfall as a line of
 * text. Everything rests on one clipping function: the row count applies it to a table's viewport,
 * and the two checks walk the window's visible children, so an empty list means no shortfall was
 * found.
 */
#include "en_vue.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>

namespace test::en_vue {

QRect partie_vue(const QWidget& w) {
    QRect vue = w.rect();
    QPoint depuis(0, 0);
    // `depuis` adds up positions, so its opposite is the holder's origin seen from `w`. A 100 × 50
    // widget at (10, -30) in a 200 × 100 holder is cut by a rectangle starting at (-10, 30), which
    // leaves its rows 30 to 49.
    for (const QWidget* p = &w; !p->isWindow() && p->parentWidget() != nullptr; p = p->parentWidget()) {
        depuis += p->pos();
        vue &= QRect(-depuis, p->parentWidget()->size());
    }
    return vue;
}

int rangees_vues(const QTableView& liste) {
    // The division drops a row only partly in sight: 100 px for rows of 30 gives 3.
    const int rangee = liste.verticalHeader()->defaultSectionSize();
    return rangee > 0 ? partie_vue(*liste.viewport()).height() / rangee : 0;
}

QStringList totaux_coupes(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    for (const QLabel* l : fenetre.findChildren<QLabel*>()) {
        if (!l->isVisible() || !l->objectName().startsWith(QLatin1String("lbl_tot"))) continue;
        const QRect vue = partie_vue(*l);
        // A cut in width counts too, though the line gives heights.
        if (vue != l->rect()) {
            f << ou + QStringLiteral(" · « %1 » : %2 px sur %3 en vue")
                          .arg(l->text().left(60))
                          .arg(vue.isEmpty() ? 0 : vue.height())
                          .arg(l->height());
        }
    }
    return f;
}

QStringList listes_trop_courtes(const QWidget& fenetre, const QString& ou, int minimum) {
    QStringList f;
    for (const QTabWidget* onglets : fenetre.findChildren<QTabWidget*>()) {
        if (!onglets->isVisible() || onglets->currentWidget() == nullptr) continue;
        for (const QTableView* liste : onglets->currentWidget()->findChildren<QTableView*>()) {
            if (!liste->isVisible()) continue;
            const int vues = rangees_vues(*liste);
            if (vues < minimum) {
                f << ou + QStringLiteral(" · la liste « %1 » n'a place que pour %2 rangées en vue (au moins %3)")
                              .arg(liste->accessibleName())
                              .arg(vues)
                              .arg(minimum);
            }
        }
    }
    return f;
}

}  // namespace test::en_vue
