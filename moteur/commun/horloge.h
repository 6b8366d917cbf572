#pragma once
// "Today" and "now" for the whole program, from one place that tests can set.

#include <QDate>
#include <QDateTime>

#include <string>

namespace moteur::horloge {

QDateTime maintenant();

// Now to the microsecond: the moment (to the millisecond) and the
// microseconds within its second, read once. A frozen clock gives its own
// milliseconds times 1000.
struct Precis {
    QDateTime moment;
    int microsecondes = 0;
};
Precis maintenant_precis();
QDate aujourdhui();

// ISO date "YYYY-MM-DD" of today.
std::string aujourdhui_iso();
// Local time stamp "YYYY-MM-DD HH:MM:SS", as the database's defaults write it.
std::string horodatage_local();

// Seconds on this computer's steady clock: it goes on while the computer
// sleeps and never moves when the date and time are set, so two readings on
// one computer give the time that passed between them. It starts again from
// zero when the computer restarts: a reading taken before a restart can only
// make the time since look shorter, never longer.
double secondes_ecoulees();

// Tests: freeze the clock at a moment (the steady clock follows it, as if
// that much time had passed), or give both back to the system.
void fixer(const QDateTime& moment);
void liberer();
// Tests: the date and time are set `secondes` ahead (behind when negative)
// without any time passing; the clock is frozen first when it was not.
void sauter(qint64 secondes);

}  // namespace moteur::horloge
