#pragma once
// The tours' floating bubble: where the user stands, the step's text and
// the three buttons that drive the tour. Always in front, dragged anywhere
// by its body while the arrow keeps pointing, and driven by the keys too:
// each step shown takes the keyboard to its "Suivant →" (Return or Space),
// Tab goes from button to button, Escape leaves the tour, and F6 goes from
// the bubble to the step's window and back. A screen reader hears it as a
// dialog named by the tour, its text as its description.

#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace app::formation {

class Formation;

class Bulle : public QFrame {
    Q_OBJECT
public:
    explicit Bulle(Formation& formation);

    QLabel* lbl_ou = nullptr;
    QLabel* lbl = nullptr;
    // The keys that drive the tour, under its buttons.
    QLabel* lbl_touches = nullptr;
    QPushButton* b_quitter = nullptr;
    QPushButton* b_passer = nullptr;
    QPushButton* b_suivant = nullptr;

    // Once the step's texts are set: what a screen reader hears of them, and
    // the keyboard on "Suivant →", where the reader says the step.
    void prendre_le_clavier();
    // F6: from the bubble to the step's window (its target, when it takes
    // the keys), and from any window of the program back to the bubble.
    void basculer();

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
