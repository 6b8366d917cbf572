#pragma once
// The date entry of the whole interface: a date edit whose calendar opens on
// a left click anywhere in the field, not only on its small arrow. A date
// typed while the calendar is open goes into the field, and a separator typed
// where the field has already moved past it is not counted twice, so the
// date typed as the program writes it (2025-03-04) is the date kept. The
// date is one Tab stop, not one per part.

#include <QDate>
#include <QDateEdit>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace app::widgets_dates {

// A date as a sentence says it, whatever the system's language: "1er janvier
// 2027", "15 janvier 2207"; the year always in four digits, so that a date
// typed in the wrong century shows it.
QString en_lettres(const QDate& date);

class ChampDate : public QDateEdit {
    Q_OBJECT
public:
    explicit ChampDate(QWidget* parent = nullptr);
    explicit ChampDate(QDate date, QWidget* parent = nullptr);

    bool eventFilter(QObject* obj, QEvent* ev) override;
    // Wide enough for its widest date in its line, margins and cursor included.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool focusNextPrevChild(bool suivant) override;
    void focusInEvent(QFocusEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;

private:
    void installer();
    QSize pour_dates(QSize taille) const;
    // The calendar is made when it first opens (a list of date fields opens
    // sooner), and takes the field's handling of typed keys then.
    void armer_calendrier();
    // A digit typed in the open calendar: the calendar closes and the field
    // takes the key, from its first section.
    bool taper_dans_le_champ(const QKeyEvent& touche);
    // True for a separator typed where the field has just passed one by
    // itself, at the end of a full part.
    bool separateur_deja_franchi() const;
    // A separator key: the next part, unless the field passed it already.
    void franchir_separateur();
    // A digit typed over a selection wider than a part types into the first
    // part it covers, as over that part alone.
    void ramener_selection_a_une_partie();

    bool calendrier_arme_ = false;
};

}  // namespace app::widgets_dates
