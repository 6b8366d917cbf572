/*
 * Checks how a computer is judged modest and what the lighter mode then changes. Memory in bytes
 * is rounded to a tenth, then compared with cores and screen height against fixed limits; each
 * limit crossed adds a reason, and the reasons make up the message shown to the user. These tests
 * feed chosen measures to the inner functions, except one that reads the real machine. The last
 * tests keep the user's choice in the config table and follow its effect on the length of lists.
 */
#include "support/environnement.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

using namespace moteur;

TEST(Machine, ArrondiDeLaMemoire) {
    const std::uint64_t GIO = 1073741824ULL;
    struct Cas {
        std::uint64_t octets;
        double go;
    };
    // 3.75 and 3.25 are exact in binary, so they are true ties and show the rule: 3.8 and 3.2,
    // each to the even digit. 16 GiB less 300 MiB is about 15.71, hence 15.7.
    const std::vector<Cas> cas{
        {4 * GIO, 4.0},
        {GIO * 15 / 4, 3.8},             // 3.75: tie to even
        {GIO * 13 / 4, 3.2},             // 3.25: tie to even
        {GIO * 39 / 10 + 1000, 3.9},
        {16 * GIO - 300 * 1048576ULL, 15.7},
        {GIO / 20, 0.0},                 // 0.05 rounds to even: 0.0
        {GIO / 10, 0.1},
    };
    for (const auto& c : cas) EXPECT_DOUBLE_EQ(machine::_go_depuis_octets(c.octets), c.go) << c.octets;
}

TEST(Machine, RaisonsASeuils) {
    struct Cas {
        std::optional<double> ram;
        int coeurs;
        std::optional<int> hauteur;
        std::vector<std::string> raisons;
    };
    // The limits themselves pass: 4.0 of memory and 800 pixels give no reason, 3.9 and 799 do. One
    // or two cores count, three do not. A missing value or a zero means not measured and is never
    // held against the machine.
    const std::vector<Cas> cas{
        {4.0, 4, 1080, {}},
        {3.9, 4, 1080, {"3.9 Go de mémoire"}},
        {2.0, 4, std::nullopt, {"2.0 Go de mémoire"}},
        {std::nullopt, 4, 1080, {}},
        {8.0, 2, 1080, {"2 cœurs de processeur"}},
        {8.0, 1, 1080, {"1 cœur de processeur"}},
        {8.0, 3, 1080, {}},
        {8.0, 0, 1080, {}},
        {8.0, 4, 800, {}},
        {8.0, 4, 799, {"écran de 799 pixels de haut"}},
        {8.0, 4, 0, {}},
        {8.0, 4, std::nullopt, {}},
        {1.5, 2, 768, {"1.5 Go de mémoire", "2 cœurs de processeur", "écran de 768 pixels de haut"}},
    };
    for (const auto& c : cas) {
        const auto p = machine::_profil_depuis(c.ram, c.coeurs, "Linux 6.1", c.hauteur);
        EXPECT_EQ(p.raisons, c.raisons) << c.ram.value_or(-1) << " " << c.coeurs << " " << c.hauteur.value_or(-1);
        // Modest means exactly that there is at least one reason; the measures are kept as given,
        // missing ones included.
        EXPECT_EQ(p.modeste, !c.raisons.empty());
        EXPECT_EQ(p.ecran_hauteur, c.hauteur);
        EXPECT_EQ(p.ram_go, c.ram);
    }
}

TEST(Machine, PropositionNommeLesMesures) {
    const auto p = machine::_profil_depuis(1.5, 2, "Linux", 768);
    // The reasons are joined with commas in their fixed order: memory, cores, screen.
    EXPECT_EQ(machine::message_proposition(p),
              "Votre ordinateur a 1.5 Go de mémoire, 2 cœurs de processeur, écran de 768 pixels de haut.\n"
              "\n"
              "Zelo va fonctionner — il est fait pour ça. Mais on peut l'alléger un peu\n"
              "pour qu'il reste bien vif :\n"
              "\n"
              "   • les fenêtres s'ouvrent plus petites, ajustées à votre écran\n"
              "   • les listes affichent moins de lignes à la fois\n"
              "   • la photo d'écran n'est plus prise automatiquement quand vous\n"
              "     signalez un problème\n"
              "\n"
              "Rien n'est retiré : toutes les fonctions restent là. C'est réversible\n"
              "en tout temps dans ⚙ Paramètres → Impression et affichage.");
}

TEST(Machine, ProfilDeCetteMachine) {
    // 700 is under the 800 limit, so there is a reason whatever the memory and cores of the host,
    // and the screen's comes last.
    const auto p = machine::profil(700);
    EXPECT_EQ(p.systeme, plateforme::nom_systeme() + " " + plateforme::version_systeme());
    EXPECT_EQ(p.systeme.rfind("Linux ", 0), 0U);
    EXPECT_GT(p.coeurs, 0);
    ASSERT_TRUE(p.ram_go);
    EXPECT_GT(*p.ram_go, 0.0);
    EXPECT_EQ(p.raisons.back(), "écran de 700 pixels de haut");
    EXPECT_TRUE(p.modeste);
}

class ModeAllege : public test::EnvironnementTest {};

TEST_F(ModeAllege, ChoixConserveEtLimite) {
    auto c = nouvelle_base();
    EXPECT_FALSE(machine::allege(c));
    EXPECT_EQ(machine::limite_liste(c), 400);
    machine::appliquer(c, true);
    // appliquer commits by itself, unlike a bare write of the setting.
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_TRUE(machine::allege(c));
    EXPECT_EQ(machine::limite_liste(c), 120);
    EXPECT_EQ(c.valeur("SELECT valeur FROM config WHERE cle = 'mode_allege'").texte(), "true");
    machine::appliquer(c, false);
    EXPECT_EQ(c.valeur("SELECT valeur FROM config WHERE cle = 'mode_allege'").texte(), "false");
    EXPECT_EQ(machine::limite_liste(c), 400);
}

TEST_F(ModeAllege, ValeurIllisibleCommeEteint) {
    auto c = nouvelle_base();
    // Written straight into the table to plant text that is not valid JSON or not a yes. All of it
    // reads as off, and so does a missing table, while 1 counts as on.
    for (const std::string stocke : {"{illisible", "0", "\"\"", "null"}) {
        c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('mode_allege', ?)", {stocke});
        EXPECT_FALSE(machine::allege(c)) << stocke;
        EXPECT_EQ(machine::limite_liste(c), 400);
    }
    c.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('mode_allege', '1')");
    EXPECT_TRUE(machine::allege(c));
    c.executer("DROP TABLE config");
    EXPECT_FALSE(machine::allege(c));
}
