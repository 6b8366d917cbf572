#pragma once
// Every window within its screen: it opens showing all it holds, never
// larger than the room the desktop leaves windows, and it grows with its
// content (a refusal's message that takes two lines) instead of squeezing
// the fields beside it. What a window holds beyond that room scrolls: its
// body stands in a `Corps` (or another scrolling area).

#include <QScrollArea>

class QVBoxLayout;
class QWidget;

namespace app::ecran {

// Once per program, before the first window. For each dialog and main
// window (message boxes size themselves):
// - as it shows: one the toolkit sized takes its content's whole size rather
//   than the toolkit's two thirds of the screen, one sized by the program
//   keeps its size but never lower than its content's least; both within
//   the room of its screen;
// - while it shows: when its content needs more height than it has, it
//   grows, as far as its screen allows, its foot kept on the screen.
// A maximised or full-screen window is left as it is. A message box taller
// than its screen widens its text as far as the box may be wide there.
void installer();

// The room a window's inside may take on its screen: the screen's available
// geometry less the window's frame. Empty when it has no screen.
QRect place(const QWidget& fenetre);

// The height `fenetre`'s content needs at `largeur` without squeezing any of
// it: each line, button and box its own height, each wrapped text all its
// lines.
int hauteur_minimale(const QWidget& fenetre, int largeur);

// The scrolling body of a window with much to show: no frame, never
// narrower than its page (it scrolls only down), and it asks for the page's
// whole size, so its window opens showing it all where the screen has the
// room; at least a few lines of it stay in view. Tab goes through its fields.
class Corps : public QScrollArea {
public:
    // `page` (taken) is what scrolls.
    explicit Corps(QWidget* page, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height its whole page takes in a body `largeur` wide.
    int hauteur_page(int largeur) const;

protected:
    bool eventFilter(QObject* objet, QEvent* ev) override;

private:
    void remesurer();
    int essais_ = 0;
};

// Scrolls every scrolling area that holds `w` so that `w` is in view, once
// its window is laid out: a refusal said in a body that scrolls is seen.
void amener_en_vue(QWidget* w);

// Puts what `page` holds (its layout and the widgets in it) in a scrolling
// body that fills the page: for pages a frame gives (a wizard's), built
// whole first. Their window and Tab order stay the same.
Corps* faire_defiler(QWidget* page);

// The layout of a window whose body scrolls above a foot that stays in
// view: `corps`, the page's (margins 0) to fill with the body; `pied`, the
// window's, which holds the scrolling `zone` and takes the foot after it.
struct CorpsEtPied {
    QVBoxLayout* corps = nullptr;
    QVBoxLayout* pied = nullptr;
    Corps* zone = nullptr;
};
CorpsEtPied corps_et_pied(QWidget* fenetre);

}  // namespace app::ecran
