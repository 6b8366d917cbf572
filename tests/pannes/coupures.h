#pragma once
// Kills this process before a chosen call to the file system: the harness
// arms it in a child, at call n, and learns what every moment of a piece of
// work leaves behind. Only calls that change something on disk count
// (opening to write, writing to a file, flushing, renaming, removing,
// creating, truncating, changing rights or times); reads never do. Linked
// into a test program, it stands in front of the C library for the
// program's own code, Qt's, SQLite's and the C++ library's alike.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pannes::coupures {

// From now on, the `n`-th counted call (from 1) kills the process with
// SIGKILL before it is made. 0: counts without killing. With `noter`, each
// counted call is noted: what it does and to which file or descriptor.
void armer(std::int64_t n, bool noter = false);
// The calls noted since `armer`, in order ("pwrite:7", "rename:/…/coffre.json").
const std::vector<std::string>& notes();
// From now on, counting without killing, `guet` is told before each counted
// call what it does and to which file or descriptor, as `notes` writes
// them, and may change the disk meanwhile: its own calls are not counted.
void guetter(std::function<void(const std::string& quoi, const std::string& sur)> guet);
// Stops counting, and watching.
void desarmer();
// Counted calls since the last `armer`.
std::int64_t compte();

}  // namespace pannes::coupures
