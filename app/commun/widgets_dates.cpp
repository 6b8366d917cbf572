#include "widgets_dates.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace app::widgets_dates {

ChampDate::ChampDate(QWidget* parent) : QDateEdit(parent) { installer(); }

ChampDate::ChampDate(QDate date, QWidget* parent) : QDateEdit(date, parent) { installer(); }

void ChampDate::installer() {
    setCalendarPopup(true);
    if (QLineEdit* ligne = lineEdit()) ligne->installEventFilter(this);
}

bool ChampDate::eventFilter(QObject* obj, QEvent* ev) {
    if (obj != lineEdit() || ev->type() != QEvent::MouseButtonPress ||
        static_cast<QMouseEvent*>(ev)->button() != Qt::LeftButton) {
        return QDateEdit::eventFilter(obj, ev);
    }
    // A press and a release on the drop-down arrow, 8 pixels inside the right
    // edge at mid-height: the date edit opens its calendar as for the arrow.
    const QPointF p(std::max(0, width() - 8), height() / 2);
    const QPointF g = mapToGlobal(p);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent clic(type, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(this, &clic);
    }
    return true;
}

}  // namespace app::widgets_dates
