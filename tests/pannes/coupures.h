#pragma once
// Kills this process before a chosen call to the file system: the harness
// arms it in a child, at call n, and learns what every moment of a piece of
// work leaves behind. Only calls that change something on disk count
// (opening to write, writing to a file, flushing, renaming, removing,
// creating, truncating, changing rights or times); reads never do. Linked
// into a test program, it stands in front of the C library for the
// program's own code, Qt's, SQLite's and the C++ library's alike.

#include <cstdint>
#include <filesystem>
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

// The same calls refused instead of killed, as a disk that fills up or fails
// refuses them, below one folder only: the harness learns what the program
// says and leaves when the n-th of them fails.
namespace pannes::refus {

enum class Panne {
    plein,          // that call fails with ENOSPC, and so does every later write or flush: the disk stays full
    entree_sortie,  // that call alone fails with EIO
    moitie,         // a write writes half its bytes, then the disk is full as above
};

// From now on, the calls that change the disk below `racine` (opening to
// write, writing, flushing, renaming into it) are counted from 1, and the
// `n`-th fails as `panne` says. 0: counts without refusing.
void armer(const std::filesystem::path& racine, std::int64_t n, Panne panne);
void desarmer();
// Calls counted since `armer`.
std::int64_t compte();
// True once the chosen call was met.
bool declenchee();
// While set, flushes to disk return at once, done: what these tests look at
// never needs the disk's own durability, and a busy machine's flushes take
// seconds.
void sans_synchronisation(bool oui);

}  // namespace pannes::refus

// Every name the program opens below a folder, for reading as well as for
// writing, and every name it renames or links a file to there.
namespace pannes::ouverts {

void noter(const std::filesystem::path& racine);
// Stops noting; the names seen, each once, in the order first seen.
std::vector<std::filesystem::path> arreter();
// Among them, the names the program made or renamed a folder to: a folder
// there is its own.
const std::vector<std::filesystem::path>& dossiers();

}  // namespace pannes::ouverts
