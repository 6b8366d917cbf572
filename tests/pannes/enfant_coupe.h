#pragma once
// A piece of work run in a forked child armed to die before its n-th call
// that changes the disk (see coupures.h), so that the test learns what that
// moment of the work leaves behind.

#include "coupures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace pannes::coupures {

// In a child: `avant` (its calls not counted), then `travail` armed to die
// before its `n`-th counted call (0: counted, not killed). The calls counted
// when it ran to its end, -1 when the kill ended it; a child that failed
// otherwise fails the test, named by `quoi`.
inline std::int64_t en_enfant(std::int64_t n, const std::string& quoi, const std::function<void()>& avant,
                              const std::function<void()>& travail) {
    int tube[2];
    if (::pipe(tube) != 0) throw std::runtime_error("tube");
    const pid_t p = ::fork();
    if (p == 0) {
        ::close(tube[0]);
        int code = 3;
        try {
            avant();
            armer(n);
            travail();
            desarmer();
            const std::string compte = std::to_string(coupures::compte());
            [[maybe_unused]] const auto ecrits = ::write(tube[1], compte.data(), compte.size());
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    ::close(tube[1]);
    std::string lu;
    char bloc[64];
    for (ssize_t k; (k = ::read(tube[0], bloc, sizeof bloc)) > 0;) lu.append(bloc, static_cast<std::size_t>(k));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(p, &statut, 0);
    if (WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) return -1;
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 3) << quoi << " : statut " << statut;
    return lu.empty() ? 0 : std::stoll(lu);
}

}  // namespace pannes::coupures
