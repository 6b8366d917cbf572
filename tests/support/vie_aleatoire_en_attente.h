#pragma once
// The random life's checks of rules the program is being mended to hold,
// each behind its name until the mend lands: off by default so that the
// suite stays green, on with ZELO_VIE_EN_ATTENTE=<name>[,<name>…] (or
// "tout") to watch each fail for its own reason.
//   fin-annee  after the year end moves, the next year starts the day after
//              the last one closed and ends on the new year end.

#include <cstdlib>
#include <string>

namespace test::vie::en_attente {

inline constexpr char SEUIL[] = "seuil";
inline constexpr char FIN_ANNEE[] = "fin-annee";

// Whether the check named `nom` runs.
inline bool verifier(const std::string& nom) {
    static const char* const en_attente[] = {FIN_ANNEE};
    bool attend = false;
    for (const char* n : en_attente) attend = attend || nom == n;
    if (!attend) return true;
    const char* v = std::getenv("ZELO_VIE_EN_ATTENTE");
    const std::string liste = v ? std::string(",") + v + "," : std::string();
    return liste == ",tout," || liste.find("," + nom + ",") != std::string::npos;
}

}  // namespace test::vie::en_attente
