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

// Tests: freeze the clock at a moment, or give it back to the system.
void fixer(const QDateTime& moment);
void liberer();

}  // namespace moteur::horloge
