#pragma once
// The program's own look for one test (its style and style sheet), taken
// back when the test ends: sizes measured under it are the user's sizes.

#include "app/commun/style.h"

#include <QApplication>

namespace test {

struct Theme {
    Theme() { app::style::appliquer(*qApp); }
    ~Theme() { qApp->setStyleSheet(QString()); }
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;
};

}  // namespace test
