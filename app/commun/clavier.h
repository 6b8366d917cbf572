#pragma once
// The keyboard in every window: Tab leaves every table, Return opens a
// list's row, and a window starts in its first field.

#include <QTableWidget>

#include <functional>

class QAbstractItemView;
class QAbstractScrollArea;
class QKeyEvent;
class QWidget;

namespace app::clavier {

// A grid typed in as a spreadsheet is: Tab and Shift+Tab go from cell to
// cell and, past the last cell or before the first, leave the grid for the
// window's next (or previous) field; Ctrl+Tab and Ctrl+Shift+Tab leave it at
// once from any cell, a cell being typed in included (its text is kept).
class GrilleSaisie : public QTableWidget {
public:
    GrilleSaisie(int rangees, int colonnes, QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool suivant) override;
    void keyPressEvent(QKeyEvent* evenement) override;
    void closeEditor(QWidget* editeur, QAbstractItemDelegate::EndEditHint indice) override;

private:
    // Tab (Shift+Tab) from the current cell would go round to the first
    // (last) one: the grid is left instead.
    bool au_bord(bool suivant);
};

// A read-only list: Tab leaves it at once (the arrows move in it) and, with
// `ouvrir`, Return or Enter opens the current row as a double-click does.
void liste(QAbstractItemView* vue, const std::function<void(int)>& ouvrir = {});

// Gives the focus to the field after (before) `depuis` in its window's Tab
// order, leaving out the fields inside it. False when there is none.
bool sortir(QWidget* depuis, bool suivant);

// A scrolling area that holds fields: Tab stops on its fields, never on the
// area itself (the area scrolls to the field reached), and a window does not
// start on it.
void zone_de_champs(QAbstractScrollArea* zone);

// The first field under `racine` that Tab reaches, in Tab order; nullptr
// when there is none.
QWidget* premier_champ(const QWidget* racine);

// The window starts in `champ` (or, by default, in the first field under
// `racine`): the focus is taken there when the window shows.
void commencer_par(QWidget* champ);
void commencer_au_premier_champ(const QWidget* racine);

}  // namespace app::clavier
