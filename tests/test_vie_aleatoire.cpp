// Years of a company lived at random, with fixed seeds, as a user lives them
// (tests/support/vie_aleatoire.h). After each year, every report of the year
// and of its quarters is read back from its file, and the lists, the
// dashboard, the threshold and each document's status, payments and balance
// are read; each figure is checked against a small model of the rules in
// whole cents (tests/support/modele_fiscal.h), which calls none of the
// engine: every report must then tell the same story.
//
// ZELO_VIE_GRAINES=N lives seeds 1 to N rather than the suite's few ("A-B":
// seeds A to B), and
// ZELO_VIE_ANNEES=N that many years each; ZELO_VIE_JOURNAL=1 prints the
// operations of every seed (bench/README.md).

#include "support/environnement.h"
#include "support/graines.h"
#include "support/vie_aleatoire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int entier_env(const char* nom, int defaut) {
    const char* v = std::getenv(nom);
    return v && *v ? std::atoi(v) : defaut;
}

class VieAleatoire : public test::EnvironnementTest {
protected:
    void vivre(std::uint64_t graine, int annees) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        moteur::bd::ConnexionActive source(nouvelle_base("graine" + std::to_string(graine) + ".db"));
        // Figures, not durability, are looked at: a flush per commit would
        // take most of the time.
        source.courante().executer("PRAGMA synchronous = OFF");
        const std::string ecarts = test::vivre(source, graine, annees, chemin("rapports" + std::to_string(graine)));
        if (!ecarts.empty()) ADD_FAILURE() << ecarts;
    }
};

}  // namespace

// A few seeds, a few years each: every report of every year and quarter
// agrees with the model.
TEST_F(VieAleatoire, ChaqueRapportSuitLesRegles) {
    const int annees = entier_env("ZELO_VIE_ANNEES", 2);
    for (const unsigned g : test::graines_demandees("ZELO_VIE_GRAINES", {1u, 2u, 3u})) vivre(g, annees);
}
