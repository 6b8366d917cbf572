#pragma once
// A tab page built the first time it is reached. A window of many costly
// pages opens with the page shown only; every other page is built when its
// tab becomes current, or when code looks inside it by name (the guided
// tours, the tests).

#include <QScrollArea>

#include <functional>

class QObject;
class QTabWidget;

namespace app {

// The page inside its scrolling area (resized to the visible room, no frame),
// made by `fabrique` on first need.
class PageDifferee : public QScrollArea {
    Q_OBJECT

public:
    explicit PageDifferee(std::function<QWidget*()> fabrique, QWidget* parent = nullptr);
    // Makes the page unless it is made already. A failure leaves it to be
    // made again at the next need.
    void construire();

signals:
    // The page is made and in its place: its window can set its Tab order.
    void construite();

private:
    std::function<QWidget*()> fabrique_;
};

// Builds the page of tab `index` unless it is built already.
void construire_page(QTabWidget& onglets, int index);

// Builds the current page of `onglets` now, and each other page when its tab
// becomes current; call it once the tabs are added and the first one chosen.
void construire_a_l_affichage(QTabWidget& onglets);

// Builds every page still waiting under `racine`, for code that looks widgets
// up by name.
void construire_pages_differees(const QObject& racine);

}  // namespace app
