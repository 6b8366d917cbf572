#include "moteur/plateforme/memoire.h"

#include <cstddef>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace moteur::plateforme {

namespace {

std::mutex verrou;
int portees = 0;

#if defined(__GLIBC__)
// The allocator's own starting values of both thresholds.
constexpr int DEPART = 128 * 1024;
// Blocks up to the largest size the allocator takes from its heap, and up to
// this much memory kept free at the top of it.
constexpr int BLOC_MAX = 32 * 1024 * 1024;
constexpr int GARDEE = 256 * 1024 * 1024;
#endif

}  // namespace

MemoireGardee::MemoireGardee() {
    const std::lock_guard<std::mutex> garde(verrou);
    if (portees++ > 0) return;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, BLOC_MAX);
    mallopt(M_TRIM_THRESHOLD, GARDEE);
#endif
}

MemoireGardee::~MemoireGardee() {
    const std::lock_guard<std::mutex> garde(verrou);
    if (--portees > 0) return;
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, DEPART);
    mallopt(M_MMAP_THRESHOLD, DEPART);
    malloc_trim(0);
#endif
}

}  // namespace moteur::plateforme
