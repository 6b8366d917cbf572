#pragma once
// The program's own look for one test (its style and style sheet, at the
// chosen text size or at `base` points), taken back when the test ends: sizes
// measured under it are the user's sizes.

#include "app/commun/style.h"

#include <QApplication>

namespace test {

struct Theme {
    Theme() { app::style::appliquer(*qApp); }
    explicit Theme(qreal base) { app::style::appliquer(*qApp, base); }
    ~Theme() {
        app::style::appliquer(*qApp, avant_);
        qApp->setStyleSheet(QString());
        QApplication::setFont(police_);
    }
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

private:
    const qreal avant_ = app::style::taille_base();
    const QFont police_ = QApplication::font();
};

}  // namespace test
