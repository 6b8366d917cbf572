#pragma once
// The date entry of the whole interface: a date edit whose calendar opens on
// a left click anywhere in the field, not only on its small arrow.

#include <QDate>
#include <QDateEdit>

namespace app::widgets_dates {

class ChampDate : public QDateEdit {
    Q_OBJECT
public:
    explicit ChampDate(QWidget* parent = nullptr);
    explicit ChampDate(QDate date, QWidget* parent = nullptr);

    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void installer();
};

}  // namespace app::widgets_dates
