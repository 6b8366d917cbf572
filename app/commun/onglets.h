#pragma once
// The tabs of the main window and of the settings: the chosen title is drawn
// bold, and every tab keeps the room of its bold title whether chosen or not,
// so choosing a tab moves nothing along the bar.

#include <QTabWidget>

namespace app {

class Onglets : public QTabWidget {
public:
    explicit Onglets(QWidget* parent = nullptr);
};

}  // namespace app
