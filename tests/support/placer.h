#pragma once
// A window just shown, resized or changed is laid out, polished and painted
// over a few turns of the event loop: its sizes are read once they have run.

#include <QCoreApplication>

namespace test {

inline void laisser_placer() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace test
