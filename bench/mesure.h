#pragma once
// The measuring harness every benchmark program shares: its command line,
// medians of repeated runs, and the rows it prints for scripts/bench.
//
// A benchmark program runs at one scale per process (so that its peak memory
// is that scale's) and prints one row per figure, tab-separated:
//
//     <measure> TAB <value> TAB <unit> TAB <rule> TAB <floor> TAB <ratio>
//
// The floor is the least the same work costs (the smallest hand-written SQL
// or file operation giving the same result), measured in turn with the call;
// the ratio is the median of the paired ratios call/floor. Both are empty
// when the row has no floor. scripts/bench runs every program at S and at L,
// joins the rows by measure and prints the table. The rule is a list of
// clauses separated by commas, all of which must hold:
//     interactif   a call: at L at most 2x its time at S, and under 20 ms
//     liste        a list reload: at L at most 2x its time at S, and under 50 ms
//     max=<x>      the value stays at most x at each scale
//     plancher=<x> the ratio to the floor stays at most x at each scale
//     info         shown, not checked

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace banc {

// What scripts/bench gives every program.
struct Contexte {
    std::filesystem::path base;     // the cached company base of the scale; never written
    std::string echelle;            // "S" or "L"
    std::filesystem::path travail;  // a private folder the program may fill
};

// The whole life of a benchmark program: its command line, its measures,
// then its peak memory row. Returns the exit code: 1, with the reason on
// stderr, when a measure fails.
int executer(int argc, char** argv, const std::string& programme, const std::function<void(const Contexte&)>& mesures);

// Reads --base, --echelle and --travail; prints the usage and exits on
// anything else. Points LOCALAPPDATA and HOME inside the work folder and sets
// the clock to the bases' "today".
Contexte lire_arguments(int argc, char** argv);

// A private copy of the scale's base inside the work folder, for the
// measures that write.
std::filesystem::path copie_de_travail(const Contexte& ctx, const std::string& nom);

inline constexpr int REPETITIONS = 21;

// Median wall time in milliseconds of `mesurer`, after two unmeasured runs;
// `preparer` runs before each run, outside the measured time.
double mediane_ms(const std::function<void()>& mesurer, const std::function<void()>& preparer = {},
                  int repetitions = REPETITIONS);

// Wall time in milliseconds of one run.
double duree_ms(const std::function<void()>& travail);

// A measured step: its work, and what runs before each run, outside the time.
struct Etape {
    std::function<void()> travail;
    std::function<void()> preparer = {};
};

// Two steps measured in turn, one run of each per round, so that a slow
// moment of the machine weighs on both.
struct Paire {
    double a_ms = 0;   // median time of a
    double b_ms = 0;   // median time of b
    double ratio = 0;  // median of the rounds' ratios a/b
};
Paire mediane_paire(const Etape& a, const Etape& b, int repetitions = REPETITIONS);

struct Plancher {
    double valeur = 0;
    double ratio = 0;
};

void rapporter(const std::string& mesure, double valeur, const std::string& unite, const std::string& regle,
               const std::optional<Plancher>& plancher = std::nullopt);
void rapporter_interactif(const std::string& mesure, double ms);
// A call measured in turn with its floor (`p.a_ms` the call, `p.b_ms` the floor).
void rapporter_contre_plancher(const std::string& mesure, const Paire& p, const std::string& regle);

// The process's peak resident memory so far, in MiB.
double memoire_pointe_mib();
// The peak memory row of this program, under the 200 MiB goal.
void rapporter_memoire_pointe(const std::string& programme);

}  // namespace banc
