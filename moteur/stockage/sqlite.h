#pragma once
// The one SQLite the program links: SQLCipher's, with its codec API.

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
