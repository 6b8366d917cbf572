#pragma once
// The runs of programs on this computer: which one this is (its machine, its
// boot, its process and the moment it started), and whether another one is
// still running. A process number alone is not enough: the system gives it
// again to another program once the first has ended.

#include <cstdint>
#include <string>

namespace moteur::plateforme {

// This computer's machine identifier and its current boot's, as the system
// keeps them; empty when it gives none. Both are the system's own values:
// whoever writes them beside the data writes a fingerprint instead.
std::string identifiant_machine();
std::string identifiant_amorce();

// This process's number.
std::int64_t processus_courant();

// When the process `pid` started, in the system's own count since the boot,
// as text; empty when no such process runs (an ended one waiting to be
// reaped included) or the system does not say.
std::string lancement_processus(std::int64_t pid);

enum class Vie {
    vivante,  // the process runs, the same one that started then (stopped or asleep counts)
    finie,    // no process of that number runs, or another one took the number since
    inconnue, // the system does not say
};

// Whether the run `pid`, started at `lancement` (what lancement_processus
// gave for it), still runs on this computer.
Vie vie_processus(std::int64_t pid, const std::string& lancement);

}  // namespace moteur::plateforme
