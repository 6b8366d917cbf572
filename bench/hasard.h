#pragma once
// A small deterministic generator: the same draws on every machine, for the
// benchmarks' bases and the tests' random lives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace banc {

// splitmix64.
class Hasard {
public:
    explicit Hasard(std::uint64_t graine) : etat_(graine) {}

    std::uint64_t suivant() {
        std::uint64_t z = (etat_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [bas, haut].
    std::int64_t entier(std::int64_t bas, std::int64_t haut) {
        return bas + static_cast<std::int64_t>(suivant() % static_cast<std::uint64_t>(haut - bas + 1));
    }
    double reel() { return static_cast<double>(suivant() >> 11) / 9007199254740992.0; }
    bool chance(double p) { return reel() < p; }
    template <typename T, std::size_t N>
    const T& parmi(const std::array<T, N>& choix) {
        return choix[static_cast<std::size_t>(entier(0, N - 1))];
    }
    template <typename T>
    const T& parmi(const std::vector<T>& choix) {
        return choix.at(static_cast<std::size_t>(entier(0, static_cast<std::int64_t>(choix.size()) - 1)));
    }

private:
    std::uint64_t etat_;
};

}  // namespace banc
