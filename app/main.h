#pragma once
// The program's entry: command line, data folder, database, main loop.

#include <filesystem>

namespace app {

// Item data roles of every list of the main window: a row's record id, its
// second key (document type), its stored status.
inline constexpr int ROLE_ID = 256;
inline constexpr int ROLE_TYPE = 257;
inline constexpr int ROLE_STATUT = 258;

// The program folder, where the window icon app/icone.ico is looked for.
std::filesystem::path racine();

int principal(int argc, char** argv);

}  // namespace app
