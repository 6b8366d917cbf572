#pragma once
// The program's entry: command line, data folder, database, main loop.

#include <filesystem>

namespace app {

// The program folder, where the window icon app/icone.ico is looked for.
std::filesystem::path racine();

int principal(int argc, char** argv);

}  // namespace app
