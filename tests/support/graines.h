#pragma once
// The seeds a randomized test runs: the suite's few, or those an environment
// variable names ("N": seeds 1 to N, "A-B": seeds A to B).

#include <cstdlib>
#include <string>
#include <vector>

namespace test {

inline std::vector<unsigned> graines_demandees(const char* variable, std::vector<unsigned> defaut) {
    const char* v = std::getenv(variable);
    if (!v || !*v) return defaut;
    const std::string texte = v;
    const auto tiret = texte.find('-');
    const unsigned premiere = tiret == std::string::npos ? 1u : static_cast<unsigned>(std::stoul(texte.substr(0, tiret)));
    const unsigned derniere = static_cast<unsigned>(std::stoul(tiret == std::string::npos ? texte : texte.substr(tiret + 1)));
    std::vector<unsigned> r;
    for (unsigned g = premiere; g <= derniere; ++g) r.push_back(g);
    return r;
}

}  // namespace test
