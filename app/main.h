#pragma once
// The program's entry: command line, data folder, database, main loop.

#include <filesystem>

class QApplication;

namespace app {

// Item data roles of every list of the main window: a row's record id, its
// second key (document type), its stored status.
inline constexpr int ROLE_ID = 256;
inline constexpr int ROLE_TYPE = 257;
inline constexpr int ROLE_STATUT = 258;

// The program folder, where the window icon app/icone.ico is looked for.
std::filesystem::path racine();

// Qt's own Canadian-French texts (Annuler, Oui, Non…), when the catalogue is there.
void traduire_boite_a_outils(QApplication& application);

// The program's own language, whatever the system's: French (Canada) for
// numbers, dates and calendars (so a date field reads and writes
// yyyy-MM-dd), and Qt's own texts in French. Runs before any window exists.
void parler_francais_canadien(QApplication& application);

int principal(int argc, char** argv);

}  // namespace app
