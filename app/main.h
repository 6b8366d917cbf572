#pragma once
// The program's entry: command line, data folder, database, main loop; the
// numbering summary.

#include <QString>

namespace moteur::bd {
class Connexion;
}

namespace app {

int principal(int argc, char** argv);

// --- Numbering summary -----------------------------------------------------

// The pattern of each document type's numbers, "AAAA-### · S-AAAA-### ·
// NC-AAAA-###" with the default settings; "—" when the settings cannot be read.
QString _format_numerotation(moteur::bd::Connexion& conn);

}  // namespace app
