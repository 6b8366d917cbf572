#pragma once
// The keyboard in every window: Tab leaves every table and every text,
// Return opens a list's row and presses the button that has the focus, the
// Tab order follows the screen, and a window starts in its first field.

#include <QTableWidget>

#include <functional>
#include <vector>

class QAbstractItemView;
class QAbstractScrollArea;
class QKeyEvent;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace app::clavier {

// Once per program, before the first window: Return and Enter press the
// push or tool button that has the focus, in every window, as Space does.
// No button becomes a default one: Return in a field still does the
// field's own job.
void installer();

// A text of several lines takes no tab: Tab and Shift+Tab go on to the
// next or previous field, as from any other field. Empty, it shows its
// placeholder whole (indication_longue.h).
QTextEdit* multiligne(QTextEdit* texte);
QPlainTextEdit* multiligne(QPlainTextEdit* texte);

// The Tab order of the fields under `racine` made the order of its layouts:
// top to bottom, left to right, as the screen reads. Call it once the
// widgets are placed in their layouts.
void suivre_l_ecran(QWidget* racine);

// The Tab order through `parties`, one after the other: a part that takes
// the focus itself is one stop, any other gives its fields in the order
// suivre_l_ecran does. For a window whose parts are made at different times
// (a page built when its tab is first reached, after the window's buttons).
void enchainer(const std::vector<QWidget*>& parties);

// Which row a list filled again shows current.
enum class Rangee {
    // The row current before, found by its record (else the one now at its
    // place): a list brought up to date.
    gardee,
    // After an action on a list: the row the action added (the one record
    // that was not there before), else the row it acted on, else its
    // neighbour when it went away.
    apres_action,
    // The row of the record current before, wherever it now stands, while
    // it is listed; else none: a filter or a period never hands the list's
    // actions a record the user did not choose.
    meme_fiche,
};
// In every way, a record a filter hid (no row current since) is the one
// chosen again once a later filling lists it.

// Runs `remplir` (which fills the lists under `racine` anew) and gives each
// list its current row back, selected. A row's record is its first cell's
// id and type, or that cell's text when it has no id.
void garder_rangees(QWidget* racine, const std::function<void()>& remplir, Rangee rangee = Rangee::gardee);
// The same for the lists `vues` only.
void garder_rangees_de(const std::vector<QAbstractItemView*>& vues, const std::function<void()>& remplir,
                       Rangee rangee = Rangee::gardee);
// The same for a list that `refaire` makes anew (a page built again whole):
// the list named `nom` in `fenetre` that shows afterwards takes the row, and
// the focus, of the one before.
void garder_rangee_refaite(QWidget* fenetre, const QString& nom, const std::function<void()>& refaire,
                           Rangee rangee = Rangee::gardee);

// Whether `w` shows once its window does: not hidden by the program, nor
// any of its parents (a widget just placed in a layout is not shown yet).
bool se_montre(const QWidget* w);

// `w` shown in the cell (`rangee`, `colonne`) of `table`, and in the Tab
// order with its list: made after the window's other fields, it would
// otherwise be reached once round the window, out of its list.
void dans_la_cellule(QTableWidget* table, int rangee, int colonne, QWidget* w);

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
    // Tab steps over the cells that cannot be typed in (a computed amount).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modificateurs) override;

private:
    // Tab (Shift+Tab) from the current cell would go round to the first
    // (last) one: the grid is left instead.
    bool au_bord(bool suivant);
};

// A read-only list: Tab leaves it at once (the arrows move in it) and, with
// `ouvrir`, Return or Enter opens the current row as a double-click does,
// the row selected first so that the list's actions find it afterwards.
void liste(QAbstractItemView* vue, const std::function<void(int)>& ouvrir = {});

// A read-only list whose rows open nothing: Return, Enter and a double-click
// on a row say why, in an information box titled `titre`.
void liste_qui_explique(QAbstractItemView* vue, const QString& titre, const QString& pourquoi);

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
