#pragma once
// The program's entry: command line, data folder, database, main loop.

namespace app {

int principal(int argc, char** argv);

}  // namespace app
