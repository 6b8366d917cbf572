#pragma once
// The tours' floating bubble: where the user stands, the step's text and
// the three buttons that drive the tour. Always in front, never activated,
// and dragged anywhere by its body while the arrow keeps pointing.

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace app::formation {

class Formation;

class Bulle : public QFrame {
    Q_DECLARE_TR_FUNCTIONS(Bulle)
public:
    explicit Bulle(Formation& formation);

    QLabel* lbl_ou = nullptr;
    QLabel* lbl = nullptr;
    QPushButton* b_quitter = nullptr;
    QPushButton* b_passer = nullptr;
    QPushButton* b_suivant = nullptr;

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;

private:
    // After the bubble moved: the anchor follows it and the arrow re-aims.
    void suivre_deplacement();

    Formation& _formation;
    // Cursor minus the frame's corner while a drag is under way.
    std::optional<QPoint> _prise;
    // Re-aims the arrow once a frame during a drag.
    QTimer _reviser;
};

}  // namespace app::formation
