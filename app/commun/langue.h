#pragma once
// The program's own language, whatever the system's: French (Canada) for
// numbers, dates and calendars, Qt's own texts (buttons, file choosers) in
// French too.

class QApplication;
class QFileDialog;

namespace app {

// Qt's own Canadian-French texts (Annuler, Oui, Non, Dossier…), when the
// catalogue is there.
void traduire_boite_a_outils(QApplication& application);

// French (Canada) for numbers, dates and calendars (so a date field reads
// and writes yyyy-MM-dd), and Qt's own texts in French. Runs before any
// window exists.
void parler_francais_canadien(QApplication& application);

// A file chooser drawn by Qt (no system one at hand): its sizes and dates in
// the program's language, not the system's ("4.2 Kio", "2026-03-14 10 h 05").
void franciser(QFileDialog& dialogue);

}  // namespace app
