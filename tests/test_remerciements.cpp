// The acknowledgements page.

#include "app/aide/remerciements.h"

#include <gtest/gtest.h>

namespace {

using app::remerciements::Testeur;
using app::remerciements::texte_html;

// The expected page is always this opening, a middle part that depends on the testers, then FIN.
// The comparison is on the whole text, so any change of wording or markup in the page must be made
// here as well.
const std::string DEBUT =
    "<h2>Merci</h2><p>Zelo a été bâti pour des travailleurs autonomes du Québec, et il a été mis à l'épreuve par des "
    "travailleurs autonomes du Québec. Ceux qui suivent ont accepté de l'utiliser pour leurs <b>vraies</b> factures "
    "avant tout le monde, quand il restait des coins croches — puis ils ont pris le temps de nous dire ce qui "
    "accrochait. Chaque remarque qu'ils ont faite est devenue une correction.</p>";
// Takes the place of the list as long as no tester is named, even when some unnamed ones are
// counted.
const std::string ATTENTE =
    "<p><i>Les noms des premiers testeurs s'inscriront ici dès qu'ils auront embarqué. Cette page leur est "
    "réservée.</i></p>";
const std::string FIN =
    "<h3>Ce qu'ils ont reçu</h3><p>La version finale au complet, gratuite, pour toujours. C'était l'entente, et elle "
    "est tenue.</p><p style='color:#475569'><i>Si vous vous servez de Zelo aujourd'hui et que quelque chose vous "
    "accroche, dites-le nous : Aide → « ✉ Signaler un problème ». C'est exactement comme ça que cette page-là s'est "
    "remplie.</i></p>";

// The sentence keeps its plural for every number, so 1 gives "Et 1 autres personnes".
std::string compte(int n) {
    return "<p>Et " + std::to_string(n) +
           " autres personnes qui ont préféré ne pas être nommées — merci pareil, votre aide a compté autant.</p>";
}

// Called without arguments, the page shows the delivered list, which is empty: adding a tester to
// it changes this expectation.
TEST(Remerciements, TelQueLivre) { EXPECT_EQ(texte_html(), DEBUT + ATTENTE + FIN); }

TEST(Remerciements, ListeEtCompte) {
    struct Cas {
        const char* nom;
        std::vector<Testeur> testeurs;
        int discrets;
        std::string milieu;
    };
    // Testers are given as name, business and town. An empty field disappears with its dash: Marc
    // without a town gives "Marc — Plomberie M". A count of 0 adds no sentence.
    const std::vector<Cas> cas = {
        {"nom seul", {{"Julie", "", ""}}, 0, "<h3>Les premiers testeurs</h3><ul><li><b>Julie</b></li></ul>"},
        {"nom et ville", {{"Julie", "", "Rimouski"}}, 0,
         "<h3>Les premiers testeurs</h3><ul><li><b>Julie</b> — Rimouski</li></ul>"},
        {"les trois, deux testeurs",
         {{"Julie", "Atelier Bois", "Rimouski"}, {"Marc", "Plomberie M", ""}},
         0,
         "<h3>Les premiers testeurs</h3><ul><li><b>Julie</b> — Atelier Bois — Rimouski</li>"
         "<li><b>Marc</b> — Plomberie M</li></ul>"},
        {"un seul discret : le pluriel quand même", {}, 1, ATTENTE + compte(1)},
        {"liste et compte", {{"Julie", "", ""}}, 4,
         "<h3>Les premiers testeurs</h3><ul><li><b>Julie</b></li></ul>" + compte(4)},
    };
    for (const Cas& c : cas) EXPECT_EQ(texte_html(c.testeurs, c.discrets), DEBUT + c.milieu + FIN) << c.nom;
}

}  // namespace
