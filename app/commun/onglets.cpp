#include "onglets.h"

#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace app {

namespace {

class BarreOnglets : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // The wider of the tab's two looks, chosen and not, as the style sheet
    // sizes each of them.
    QSize tabSizeHint(int index) const override {
        QSize taille = QTabBar::tabSizeHint(index);
        QStyleOptionTab ici;
        initStyleOption(&ici, index);
        QStyleOptionTab autre = ici;
        autre.state ^= QStyle::State_Selected;
        const int largeur_ici = style()->sizeFromContents(QStyle::CT_TabBarTab, &ici, taille, this).width();
        const int largeur_autre = style()->sizeFromContents(QStyle::CT_TabBarTab, &autre, taille, this).width();
        taille.rwidth() += std::max(0, largeur_autre - largeur_ici);
        return taille;
    }
};

}  // namespace

Onglets::Onglets(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new BarreOnglets(this));
    // Where the titles scroll, the arrow keys on the bar already go from tab
    // to tab: its scrolling arrows are for the mouse, not Tab stops.
    for (QToolButton* fleche : tabBar()->findChildren<QToolButton*>()) fleche->setFocusPolicy(Qt::NoFocus);
}

}  // namespace app
