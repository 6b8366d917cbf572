#pragma once
// A company base as an older release of the program would hold it: the
// program's own scripts up to a version, then the rows of a base of today
// copied into the columns that version had (what came later is left out,
// as that release never wrote it). The benchmarks' and the tests' way to
// upgrade a large or a living company from an older version.

#include <filesystem>

namespace banc {

// Writes at `cible` (replaced) the base `source` (plain, of today's version)
// brought back to `version`.
void ramener_a_la_version(const std::filesystem::path& source, const std::filesystem::path& cible, int version);

}  // namespace banc
