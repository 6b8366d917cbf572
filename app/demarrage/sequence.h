#pragma once
// The start-up sequence from the command line to an open company: the
// vault, the data file's situation and its doors, the opening lock read
// before anything is written, the opening (or a read-only consultation), the
// notices, the agreement and the first run. It hands the open company to
// whoever shows it (the main window, built above this family).

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace moteur::bd {
class ConnexionActive;
}

namespace app::demarrage {

class VerrouOuverture;

// Shows the open company and runs the event loop; returns its result. The
// opening lock tells, through its `sur_perte`, that another computer took
// the company.
using Ouvrir = std::function<int(moteur::bd::ConnexionActive& source, VerrouOuverture& verrou)>;

// Runs the sequence with the process's arguments (without the program
// path) and returns the exit code: 0 when a check ended start-up at the
// user's choice, 1 for damaged or newer data, else what `ouvrir` returns.
// Data another program keeps busy while the start or the window first reads
// them are said so, with the way to try again; other errors pass on to the
// caller.
int executer_sequence(const QStringList& arguments, const Ouvrir& ouvrir);

// What the please-wait box says while the data of an older version are
// brought up to date.
QString message_mise_a_jour();

// Another run took the company: the connection goes read-only (what it had
// pending is rolled back; every write meets `motif`) and the session is
// marked as a consultation.
void basculer_en_consultation(moteur::bd::ConnexionActive& source, const std::string& motif);

}  // namespace app::demarrage
