#pragma once
// The start-up sequence from the command line to the main window: the
// vault, the data file's situation and its doors, the opening lock read
// before anything is written, the opening (or a read-only consultation), the
// notices, the agreement and the first run, then the main window.

#include <QStringList>

#include <functional>

namespace app {
class FenetrePrincipale;
}

namespace app::demarrage {

// Shows the built window and runs the event loop; returns its result.
using Boucle = std::function<int(FenetrePrincipale&)>;

// Runs the sequence with the process's arguments (without the program
// path) and returns the exit code: 0 when a check ended start-up at the
// user's choice, 1 for damaged or newer data, else what `boucle` returns.
// Errors pass on to the caller.
int executer_sequence(const QStringList& arguments, const Boucle& boucle);

// The window's company was taken over by another computer: the window goes
// on read-only, says so, and is rebuilt.
void passer_en_consultation(FenetrePrincipale& fenetre);

}  // namespace app::demarrage
