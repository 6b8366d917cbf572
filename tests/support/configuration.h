#pragma once
// The first-run assistant's hand-off for a company registered for TPS and
// TVQ with both numbers (or not, regime "sans"), and its registration date
// when one is given.

#include "moteur/commun/json.h"

namespace test {

inline const char* const NO_TPS = "123456789 RT0001";
inline const char* const NO_TVQ = "1234567890 TQ0001";

inline moteur::Json configuration_assistant(const char* regime, const char* inscrit_depuis = "") {
    moteur::Json d = moteur::Json::object();
    d["entreprise"] = moteur::Json{{"nom_legal", "Atelier inc."}, {"nom_commercial", "Atelier"}};
    d["regime"] = regime;
    d["taux_tps"] = "5";
    d["taux_tvq"] = "9,975";
    d["no_tps"] = NO_TPS;
    d["no_tvq"] = NO_TVQ;
    d["date_inscription"] = inscrit_depuis;
    return d;
}

}  // namespace test
