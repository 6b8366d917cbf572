/*
 * Keeps the function that makes a tab page and runs it on first need, putting the result in the
 * scroll area. The stored function doubles as the state: once it is empty nothing is left to make,
 * so the tab signal and the search by name can both call construire freely.
 */
#include "page_differee.h"

#include "accessibilite.h"
#include "clavier.h"
#include "filet.h"

#include <QTabWidget>

#include <utility>

namespace app {

PageDifferee::PageDifferee(std::function<QWidget*()> fabrique, QWidget* parent)
    : QScrollArea(parent), fabrique_(std::move(fabrique)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    clavier::zone_de_champs(this);
}

void PageDifferee::construire() {
    if (!fabrique_) return;
    // Taken out first: a page whose making reaches for itself is not made twice.
    std::function<QWidget*()> fabrique = std::exchange(fabrique_, nullptr);
    try {
        setWidget(fabrique());
    } catch (...) {
        // Put back so that the page still counts as not made.
        fabrique_ = std::move(fabrique);
        throw;
    }
    accessibilite::nommer_les_rangees(widget());
    emit construite();
}

void construire_page(QTabWidget& onglets, int index) {
    if (auto* page = qobject_cast<PageDifferee*>(onglets.widget(index))) page->construire();
}

void construire_a_l_affichage(QTabWidget& onglets) {
    // currentChanged does not fire for the tab that is current already.
    construire_page(onglets, onglets.currentIndex());
    QObject::connect(&onglets, &QTabWidget::currentChanged, &onglets,
                     garde([&onglets](int index) { construire_page(onglets, index); }));
}

void construire_pages_differees(const QObject& racine) {
    for (PageDifferee* page : racine.findChildren<PageDifferee*>()) page->construire();
}

}  // namespace app
