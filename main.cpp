/*
 * Hands the command line to `app::principal` and returns its exit code.
 */
#include "app/main.h"

int main(int argc, char** argv) { return app::principal(argc, argv); }
