// Where an address is, as the client card, the import and the upgrade read
// it: real addresses of Canada and elsewhere, then addresses made at random
// whose place the maker knows.

#include "support/adresses_au_hasard.h"
#include "support/graines.h"

#include "moteur/commun/lieux.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using moteur::lieux::de_adresse;

namespace {

// Checks de_adresse, which turns a free-form address into a two-letter province code, into HC for
// a place outside Canada, or into nothing when the text does not settle it. A hand-written table
// covers the ambiguous forms one by one, and generated addresses then cover many combinations. In
// both tests the expected answer travels with the text, so no second parser is needed to judge the
// first. No answer is a result in its own right, named here so that the table shows it plainly.
const std::optional<std::string> AUCUNE = std::nullopt;

struct Cas {
    // Passed on exactly as typed: one case holds a line break and another is empty.
    const char* adresse;
    // An empty optional is an expected answer, not a case to skip; it equals only another empty
    // optional.
    std::optional<std::string> province;
};

}  // namespace

// A country or American state ending the address, a postal code that cannot
// be Canadian, else what Canada's postal codes, abbreviations and names say;
// where nothing tells, none: the card asks.
TEST(Adresses, DesAdressesReelles) {
    // Near-twins mark the limits. "1200 rue Ontario Est, Montréal" gives nothing, because a
    // province's name inside a street does not count, but adding H2L 1R5 gives QC. Five digits
    // before a city, as in 75001 Paris, mean abroad, while in "12345 rue Notre-Dame Est" they are
    // a street number. In "Ontario, CA 91761" CA is the state, not Canada. A bare Paris, London or
    // Boston stays undecided. When changing a rule, add both the case it settles and the closest
    // one it must leave alone.
    const Cas cas[] = {
        // Canada
        {"1234 boul. Guillaume-Couture, Lévis, QC G6V 4Z3", "QC"},
        {"Lévis (Qc)", "QC"},
        {"88 King Street, Cornwall ON K6H 1A1", "ON"},
        {"1200 rue Ontario Est, Montréal H2L 1R5", "QC"},
        {"1200 rue Ontario Est, Montréal QC", "QC"},
        {"1200 rue Ontario Est, Montréal", AUCUNE},
        {"1200, rue Ontario Est\nMontréal (Québec)", "QC"},
        {"55 Ontario Street, Kingston", AUCUNE},
        {"55 Quebec Street, Guelph, Ontario", "ON"},
        {"Cornwall (Ont.)", "ON"},
        {"Moncton, Nouveau-Brunswick", "NB"},
        {"Moncton (N.-B.)", "NB"},
        {"Halifax (N.-É.)", "NS"},
        {"Charlottetown (Î.-P.-É.)", "PE"},
        {"Corner Brook, Terre-Neuve-et-Labrador", "NL"},
        {"Vancouver, British Columbia", "BC"},
        {"Vancouver (C.-B.) V6B 1A1", "BC"},
        {"Halifax NS B3H 1A1", "NS"},
        {"Halifax, Nouvelle-Écosse, Canada", "NS"},
        {"Iqaluit X0A 0H0", "NU"},
        {"Yellowknife X1A 2L9", "NT"},
        {"Paris, Ontario", "ON"},
        {"Paris, Ontario N3L 2M3, Canada", "ON"},
        {"London, Ontario, Canada", "ON"},
        {"Bureau 200, 1500 Trans-Canada Hwy, Pointe-Claire", AUCUNE},
        {"Bureau 200, 1500 Trans-Canada Hwy, Pointe-Claire QC H9R 1B7", "QC"},
        {"App. 3, 12345 rue Notre-Dame Est, Montréal", AUCUNE},
        {"10500 Côte-de-Liesse, Lachine", AUCUNE},
        {"C.P. 12345, Succ. Centre-ville, Montréal", AUCUNE},
        {"Local 5, 2000 McGill College, Montréal", AUCUNE},
        {"Hôtel de France, 12 rue Saint-Louis, Québec", "QC"},
        {"12 rue de la Suisse, Québec G1R 4P5", "QC"},
        {"Communauté Exemple (territoire autochtone)", AUCUNE},
        {"on livre au 12 rue du Parc", AUCUNE},
        {"Canada", AUCUNE},
        {"", AUCUNE},
        // France
        {"8 rue de Rivoli, 75001 Paris, France", "HC"},
        {"8 rue de Rivoli, 75001 Paris", "HC"},
        {"8 rue de Rivoli 75001 PARIS FRANCE", "HC"},
        {"12 rue de Québec, 75019 Paris", "HC"},
        {"12 rue de Québec, Paris, France", "HC"},
        {"3 place Bellecour, F-69002 Lyon", "HC"},
        {"Lyon, FR", "HC"},
        {"Paris", AUCUNE},
        // Belgium, Switzerland, Germany
        {"Rue de la Loi 16, 1000 Bruxelles", "HC"},
        {"Rue de la Loi 16, 1000 Bruxelles, Belgique", "HC"},
        {"Bahnhofstrasse 1, 8001 Zürich", "HC"},
        {"CH-1204 Genève", "HC"},
        {"Rue du Rhône 42, Genève, Suisse", "HC"},
        {"Unter den Linden 77, 10117 Berlin", "HC"},
        {"Friedrichstraße 43, 10117 Berlin, Deutschland", "HC"},
        // The United Kingdom
        {"10 Downing Street, London SW1A 2AA", "HC"},
        {"221B Baker Street, London NW1 6XE, United Kingdom", "HC"},
        {"London, UK", "HC"},
        {"Edinburgh, Écosse", "HC"},
        {"London", AUCUNE},
        // The United States
        {"1 Ontario St, Boston MA 02110", "HC"},
        {"1 Ontario St, Boston, MA 02110, USA", "HC"},
        {"350 Fifth Avenue, New York, NY 10118-0110", "HC"},
        {"New York, NY", "HC"},
        {"Burlington, Vermont 05401", "HC"},
        {"Ontario, CA 91761", "HC"},
        {"Ontario, California", "HC"},
        {"Paris, Texas", "HC"},
        {"Plattsburgh, NY, États-Unis", "HC"},
        {"Boston", AUCUNE},
    };
    // Goes on after a mismatch, so one run lists all the addresses that a changed rule breaks.
    for (const Cas& c : cas) EXPECT_EQ(de_adresse(c.adresse), c.province) << c.adresse;
}

// ------------------------------------------------------------ at random

TEST(Adresses, AuHasardChacuneOuElleEst) {
    // The variable's name goes with a list of fixed seeds; with those five, 5 × 400 = 2000
    // addresses are tried.
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_ADRESSES", {1, 2, 3, 4, 5})) {
        // Built anew for each seed, so a seed's addresses do not depend on the seeds run before it
        // and a failure can be replayed alone.
        test::AdressesAuHasard f(graine);
        for (int i = 0; i < 400; ++i) {
            const test::AdressesAuHasard::Adresse a = f.suivante();
            // Stops the whole test at the first mismatch, later seeds included; the message gives
            // the seed and the text needed to reproduce it.
            ASSERT_EQ(de_adresse(a.texte), a.province) << "graine " << graine << " : « " << a.texte << " »";
        }
    }
}
