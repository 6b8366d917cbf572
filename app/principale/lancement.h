#pragma once
// The program from its command line to the end of its main window: the
// start-up sequence, then the main window on the company it opened, which
// goes read-only when another computer takes the company.

#include <QStringList>

#include <functional>

namespace app {

class FenetrePrincipale;

// Shows the built window and runs the event loop; returns its result.
using Boucle = std::function<int(FenetrePrincipale&)>;

// The exit code of the start-up sequence, or what `boucle` returns.
int lancer(const QStringList& arguments, const Boucle& boucle);

}  // namespace app
