#pragma once
// "Today" and "now" for the whole program, from one place that tests can set.

#include <QDate>
#include <QDateTime>

#include <string>
#include <string_view>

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

// A moment the program stamped, as its sentences write it to the user:
// "2026-12-24 à 18 h 39", from a backup's stamp ("2026-12-24_183933"), the
// journal's ("2026-12-24T18:39:33") or the base's ("2026-12-24 18:39:33",
// or to the minute). With `secondes`, "2026-12-24 à 18 h 39 min 33 s", for
// two moments of one minute. Any other text is given back as it stands.
std::string moment_lisible(std::string_view horodatage, bool secondes = false);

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
