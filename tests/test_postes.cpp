// Several runs of the real program on one company, each started as the
// user starts it: two windows of one computer, a computer that sleeps while
// another takes the company over and then wakes, a window that was killed.
// Each run issues an invoice every few milliseconds and names itself in it.
// Whatever the moment, one run alone writes the company: the invoices in the
// base come from one run, then from the next, never mixed; a run that
// consults, or that lost the company, writes nothing and says so in words,
// and its window looks like a consultation.

#include "support/postes.h"

#include "moteur/demarrage/poste.h"

using namespace moteur;
using namespace test::postes;
namespace fs = std::filesystem;

// A second window of the same computer and account is offered the
// consultation, and in it nothing is written; once the first window is
// closed, another computer opens the company and writes, and the second
// window, still open, still writes nothing.
TEST_F(Postes, DeuxFenetresDUnOrdinateurPuisUnAutreOrdinateur) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 5));
    auto b = ici("b", {"--choix", CONSULTER.toStdString()});
    ASSERT_TRUE(b->attendre("refus", 5));
    const std::vector<Evenement> debut = b->evenements();
    ASSERT_FALSE(debut.empty());
    EXPECT_EQ(debut.front().quoi, "boite");
    EXPECT_TRUE(contient(debut.front().texte, "Zelo — quelqu'un d'autre est dedans | ⚠ Zelo a déjà ces données ouvertes "
                                              "sur cet ordinateur"))
        << debut.front().texte;
    regarde_seulement(*b, "Zelo a déjà cette compagnie ouverte sur cet ordinateur.");
    EXPECT_EQ(b->compter("ecrit"), 0);
    EXPECT_TRUE(contient(b->dernier("boite"), "Émettre | Consultation seulement : Zelo a déjà cette compagnie ouverte "
                                              "sur cet ordinateur."))
        << b->dernier("boite");

    EXPECT_EQ(a->finir(), 0);
    EXPECT_FALSE(fs::exists(verrou()));
    auto c = ailleurs("AUTRE-PC", "c");
    ASSERT_TRUE(c->attendre("ecrit", 5));
    const int refus = b->compter("refus");
    ASSERT_TRUE(b->attendre("refus", refus + 5));
    EXPECT_TRUE(c->attendre("ecrit", c->compter("ecrit") + 3));
    EXPECT_EQ(c->finir(), 0);
    EXPECT_EQ(b->finir(), 0);
    EXPECT_EQ(b->compter("ecrit"), 0) << b->lire_texte();
    tour_a_tour({{a.get()}, {c.get()}});
    EXPECT_FALSE(fs::exists(verrou()));
}

// A computer stopped in the middle of its work (asleep) keeps the company:
// a window of the same computer is offered the consultation. Another
// computer that has seen it silent for 16 minutes takes the company over
// and writes; the sleeper wakes, is refused its next invoice in words,
// writes nothing more and looks like a consultation.
TEST_F(Postes, UnOrdinateurQuiDortPuisSeReveilleApresUneReprise) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 5));
    a->dormir();
    const int avant = a->compter("ecrit");

    auto voisin = ici("voisin", {"--choix", CONSULTER.toStdString()});
    ASSERT_TRUE(voisin->attendre("refus", 2));
    regarde_seulement(*voisin, "Zelo a déjà cette compagnie ouverte sur cet ordinateur.");
    EXPECT_EQ(voisin->finir(), 0);
    EXPECT_EQ(voisin->compter("ecrit"), 0) << voisin->lire_texte();

    auto b = ailleurs("AUTRE-PC", "b", {"--avance", "960"});
    ASSERT_TRUE(b->attendre("ecrit", 5));
    EXPECT_TRUE(contient(b->evenements().front().texte, "Zelo — vos données | L'ordinateur « " +
                                                            poste::identite().poste + " » avait ouvert ces données"))
        << b->evenements().front().texte;

    a->reveiller();
    ASSERT_TRUE(a->attendre("refus", 3));
    EXPECT_EQ(a->compter("ecrit"), avant);
    EXPECT_TRUE(contient(a->lire_texte(), "boite Émettre | Rien n'a été enregistré : l'ordinateur « AUTRE-PC » a pris "
                                          "cette compagnie"))
        << a->lire_texte();
    ASSERT_TRUE(a->attendre("ecriture_offerte", 2));
    regarde_seulement(*a, "l'ordinateur « AUTRE-PC » a cette compagnie ouverte.");
    EXPECT_TRUE(b->attendre("ecrit", b->compter("ecrit") + 3));
    EXPECT_EQ(a->finir(), 0);
    EXPECT_EQ(a->compter("ecrit"), avant);
    // The sleeper's closing left the other computer's lock in place.
    ASSERT_TRUE(poste::lire_verrou(bd()));
    EXPECT_EQ((*poste::lire_verrou(bd()))["poste"], "AUTRE-PC");
    EXPECT_EQ(b->finir(), 0);
    tour_a_tour({{a.get()}, {b.get()}});
}

// A window killed without warning leaves its lock behind: the next start on
// the same computer says that Zelo stopped without closing, takes the
// company at once and writes.
TEST_F(Postes, UneFenetreTueeNeBloquePasLaSuivante) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 5));
    a->tuer();
    ASSERT_TRUE(fs::exists(verrou()));
    auto b = ici("b");
    ASSERT_TRUE(b->attendre("ecrit", 5));
    EXPECT_TRUE(contient(b->evenements().front().texte, "Zelo — vos données | Zelo avait ouvert ces données sur cet "
                                                            "ordinateur"))
        << b->evenements().front().texte;
    EXPECT_EQ(b->finir(), 0);
    tour_a_tour({{a.get(), true}, {b.get()}});
}

// Runs started, stopped, woken, killed and closed in a random order on this
// computer and two others, each answering the start's question at random
// (consult, open anyway, close), some judging the company's lock silent for
// 16 minutes: whatever happens, the invoices of the base come from one run
// at a time, each run's in one unbroken stretch, and a run that consults
// writes nothing.
TEST_F(Postes, AuHasardUnSeulEcritALaFois) {
    std::vector<Depart> departs{[this](const std::string& nom, std::vector<std::string> o) { return ici(nom, o); }};
    for (const char* ordinateur : {"AUTRE-PC", "TROISIEME"}) {
        for (const bool silencieux : {false, true}) {
            departs.push_back([this, ordinateur, silencieux](const std::string& nom, std::vector<std::string> o) {
                if (silencieux) o.insert(o.end(), {"--avance", "960"});
                return ailleurs(ordinateur, nom, o);
            });
        }
    }
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_POSTES", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        vivre_au_hasard(graine, departs);
        // The next seed starts on a new company.
        preparer();
    }
}
