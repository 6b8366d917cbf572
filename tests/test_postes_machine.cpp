// Runs of the real program on one company while the machine under them
// changes as a real system changes it: a run in a sandbox of its own (its
// own process numbers), a computer renamed while the program runs, a clone
// of this computer (its machine identifier, another boot), a run that
// cannot read the machine identifier, the base linked under another name
// (« cp -al », a file mounted over another), a start killed in the middle of
// taking the company over. Whatever the moment, one run alone writes the
// company, and a refusal says what is true.
//
// The namespaces are made with `unshare` (the tests run as root, as CI
// does); where they cannot be made, the tests say so and are skipped.

#include "support/postes_machine.h"

#include "moteur/demarrage/poste.h"

#include <signal.h>

#include <cstdlib>

using namespace moteur;
using namespace test::postes;

namespace {

const std::string ICI_OUVERT = "⚠ Zelo a déjà ces données ouvertes sur cet ordinateur";
const std::string ICI_ARRETE = "Zelo avait ouvert ces données sur cet ordinateur";
const std::string ICI_MOTIF = "Zelo a déjà cette compagnie ouverte sur cet ordinateur.";

}  // namespace

// A run inside its own process-number namespace holds the company as
// process 1: a start outside any sandbox, and one in a sandbox of its own,
// are both told that Zelo has the data open on this computer, and write
// nothing. Killed, its sandbox leaves nothing that blocks: the next start
// says Zelo stopped without closing, and writes.
TEST_F(PostesMachine, UnBacASableGardeSaCompagnie) {
    auto a = ici("a", {}, bac_a_sable());
    ASSERT_TRUE(a->attendre("ecrit", 5));
    auto dehors = ici("dehors", consulter());
    auto voisin = ici("voisin", consulter(), bac_a_sable());
    for (Execution* e : {dehors.get(), voisin.get()}) {
        SCOPED_TRACE(e->nom());
        ASSERT_TRUE(e->attendre("refus", 3)) << e->lire_texte();
        EXPECT_TRUE(contient(e->premiere_boite(), ICI_OUVERT)) << e->premiere_boite();
        regarde_seulement(*e, ICI_MOTIF);
        EXPECT_EQ(e->finir(), 0);
        EXPECT_EQ(e->compter("ecrit"), 0) << e->lire_texte();
    }
    EXPECT_TRUE(a->attendre("ecrit", a->compter("ecrit") + 3));
    a->tuer();
    attendre_qu_il_soit_fini();
    auto b = ici("b", {}, bac_a_sable());
    ASSERT_TRUE(b->attendre("ecrit", 5));
    EXPECT_TRUE(contient(b->premiere_boite(), "Zelo — vos données | " + ICI_ARRETE)) << b->premiere_boite();
    EXPECT_EQ(b->finir(), 0);
    tour_a_tour({{a.get(), true}, {b.get()}});
    EXPECT_FALSE(fs::exists(verrou()));
}

// The computer renamed while the program runs: the run still knows its own
// lock, writes on, refused nothing, and closes as usual; meanwhile another
// window is told this computer has the data open.
TEST_F(PostesMachine, UnOrdinateurRenommePendantQueZeloTourneGardeSaCompagnie) {
    auto a = ici("a", {}, renommable());
    ASSERT_TRUE(a->attendre("ecrit", 3));
    const std::string renommer = "nsenter --target " + std::to_string(a->pid()) + " --uts hostname renomme-en-cours";
    ASSERT_EQ(std::system(renommer.c_str()), 0);
    EXPECT_TRUE(a->attendre("ecrit", a->compter("ecrit") + 5)) << a->lire_texte();
    EXPECT_EQ(a->compter("refus"), 0) << a->lire_texte();
    auto b = ici("b", consulter());
    ASSERT_TRUE(b->attendre("refus", 3));
    EXPECT_TRUE(contient(b->premiere_boite(), ICI_OUVERT)) << b->premiere_boite();
    EXPECT_EQ(b->finir(), 0);
    EXPECT_TRUE(a->attendre("ecrit", a->compter("ecrit") + 3));
    EXPECT_EQ(a->compter("refus"), 0) << a->lire_texte();
    EXPECT_EQ(a->dernier("ecriture_offerte"), "1");
    EXPECT_EQ(a->finir(), 0);
    EXPECT_FALSE(fs::exists(verrou()));
    EXPECT_EQ(b->compter("ecrit"), 0);
    tour_a_tour({{a.get()}});
}

// A clone of this computer (its machine identifier, another boot) is
// another computer: with another name and account, even once killed (its
// lock is judged as any other computer's, alive until seen silent); with the
// same name and account, while it holds its byte.
TEST_F(PostesMachine, UnCloneEstUnAutreOrdinateur) {
    auto a = ici("clone", {}, clone("CLONE-PC"));
    ASSERT_TRUE(a->attendre("ecrit", 5));
    auto b = ici("b", consulter());
    ASSERT_TRUE(b->attendre("refus", 3));
    EXPECT_TRUE(contient(b->premiere_boite(), "⚠ L'ordinateur « CLONE-PC » utilise ces données en ce moment"))
        << b->premiere_boite();
    regarde_seulement(*b, "l'ordinateur « CLONE-PC » a cette compagnie ouverte.");
    EXPECT_EQ(b->finir(), 0);
    a->tuer();
    auto c = ici("c", consulter());
    ASSERT_TRUE(c->attendre("refus", 3));
    EXPECT_TRUE(contient(c->premiere_boite(), "⚠ L'ordinateur « CLONE-PC » utilise ces données en ce moment"))
        << c->premiere_boite();
    EXPECT_EQ(c->finir(), 0);
    tour_a_tour({{a.get(), true}});

    preparer();
    auto jumeau = ici("jumeau", {}, clone());
    ASSERT_TRUE(jumeau->attendre("ecrit", 5));
    auto d = ici("d", consulter());
    ASSERT_TRUE(d->attendre("refus", 3));
    EXPECT_TRUE(contient(d->premiere_boite(), "⚠ L'ordinateur « " + poste::identite().poste +
                                                  " » utilise ces données en ce moment"))
        << d->premiere_boite();
    EXPECT_EQ(d->finir(), 0);
    EXPECT_EQ(jumeau->finir(), 0);
    for (const Execution* e : {b.get(), c.get(), d.get()}) EXPECT_EQ(e->compter("ecrit"), 0) << e->lire_texte();
    tour_a_tour({{jumeau.get()}});
}

// A run that cannot read the machine identifier is never this computer:
// holding the company, it is not taken over by a start that reads it, nor
// the other way round.
TEST_F(PostesMachine, UnIdentifiantDeMachineInconnuNEstJamaisCetOrdinateur) {
    auto a = ici("a", {}, sans_identifiant());
    ASSERT_TRUE(a->attendre("ecrit", 5));
    auto b = ici("b", consulter());
    ASSERT_TRUE(b->attendre("refus", 3));
    EXPECT_TRUE(contient(b->premiere_boite(), "Zelo — quelqu'un d'autre est dedans | ⚠ L'ordinateur")) << b->premiere_boite();
    EXPECT_EQ(b->finir(), 0);
    EXPECT_EQ(a->finir(), 0);

    auto c = ici("c");
    ASSERT_TRUE(c->attendre("ecrit", 5));
    auto d = ici("d", consulter(), sans_identifiant());
    ASSERT_TRUE(d->attendre("refus", 3));
    EXPECT_TRUE(contient(d->premiere_boite(), "Zelo — quelqu'un d'autre est dedans | ⚠ L'ordinateur")) << d->premiere_boite();
    EXPECT_EQ(d->finir(), 0);
    EXPECT_EQ(c->finir(), 0);
    EXPECT_EQ(b->compter("ecrit") + d->compter("ecrit"), 0);
    tour_a_tour({{a.get()}, {c.get()}});
}

// The company's folder copied with links (« cp -al ») while a run works in
// it, or its base mounted over another folder's: a start through the other
// name is told that the file bears another name and offered the
// consultation or closing only; it writes nothing, and neither does a start
// in the company's own folder while the other name stands. The run that
// held the company writes on.
TEST_F(PostesMachine, UneBaseSousUnAutreNomNEstJamaisPrise) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 3));
    // Copied between two of its invoices (a journal copied mid-write is
    // never played back through the copy: the base is never written there).
    a->dormir();
    const fs::path copie = chemin("copie");
    ASSERT_EQ(std::system(("cp -al '" + dossier().string() + "' '" + copie.string() + "'").c_str()), 0);
    a->reveiller();
    fs::create_directories(chemin("monte"));
    test::ecrire_fichier(chemin("monte/donnees.db"), "");
    const Facon montee =
        dans({"--mount"}, "mount --bind '" + bd().string() + "' '" + chemin("monte/donnees.db").string() + "'");
    std::vector<std::unique_ptr<Execution>> refusees;
    refusees.push_back(sur(copie, "par_la_copie", {"--choix", "Quand même (je suis certain)"}));
    refusees.push_back(sur(chemin("monte"), "par_le_montage", consulter(), montee));
    for (const auto& e : refusees) {
        SCOPED_TRACE(e->nom());
        ASSERT_TRUE(e->attendre("refus", 3)) << e->lire_texte();
        EXPECT_TRUE(contient(e->premiere_boite(), "Zelo — vos données | ⚠ Ces données ne peuvent pas être modifiées ici : "
                                                  "le fichier de données de cette compagnie est aussi accessible sous "
                                                  "un autre nom, ailleurs sur ce disque"))
            << e->premiere_boite();
        EXPECT_FALSE(contient(e->premiere_boite(), "Quand même"));
        regarde_seulement(*e, "est aussi accessible sous un autre nom");
        EXPECT_EQ(e->finir(), 0);
        EXPECT_EQ(e->compter("ecrit"), 0) << e->lire_texte();
    }
    EXPECT_TRUE(a->attendre("ecrit", a->compter("ecrit") + 3));
    EXPECT_EQ(a->compter("refus"), 0) << a->lire_texte();
    EXPECT_EQ(a->finir(), 0);
    // The company free, its own folder is not taken either while the other
    // name stands.
    auto b = ici("b", consulter());
    ASSERT_TRUE(b->attendre("refus", 3));
    EXPECT_TRUE(contient(b->premiere_boite(), "est aussi accessible sous un autre nom")) << b->premiere_boite();
    EXPECT_EQ(b->finir(), 0);
    EXPECT_EQ(b->compter("ecrit"), 0);
    tour_a_tour({{a.get()}});
}

// A start killed in the middle of taking the company over (its guard held,
// the new lock written beside the old one) holds the next start up not a
// moment: it says only that Zelo stopped without closing, takes the company
// and writes, and leaves neither guard nor temporary file behind.
TEST_F(PostesMachine, UnDemarrageTueEnPleinePriseNeRetientPasLeSuivant) {
    auto a = ici("a");
    ASSERT_TRUE(a->attendre("ecrit", 3));
    a->tuer();
    Facon meurt;
    meurt.ouvre = false;
    auto b = ici("b", {"--tuer-pendant-la-prise"}, meurt);
    ASSERT_TRUE(b->attendre_fin());
    EXPECT_EQ(restes_de_prise().size(), 2u);
    auto c = ici("c");
    ASSERT_TRUE(c->attendre("ecrit", 5));
    int boites = 0;
    for (const Evenement& e : c->evenements()) {
        if (e.quoi != "boite") continue;
        ++boites;
        EXPECT_TRUE(contient(e.texte, "Zelo — vos données | " + ICI_ARRETE)) << e.texte;
        EXPECT_FALSE(contient(e.texte, "disque")) << e.texte;
    }
    EXPECT_EQ(boites, 1);
    EXPECT_TRUE(restes_de_prise().empty()) << restes_de_prise().front();
    EXPECT_EQ(c->finir(), 0);
    EXPECT_FALSE(fs::exists(verrou()));
    EXPECT_EQ(b->compter("ecrit"), 0);
    tour_a_tour({{a.get(), true}, {c.get()}});
}

// Runs started in sandboxes, renamed, on a clone, without the machine
// identifier, through a base mounted under another name, on another
// computer — then stopped, woken, killed and closed at random: one run at a
// time writes the company, and a run that consults writes nothing.
TEST_F(PostesMachine, AuHasardSurUneMachineQuiChangeUnSeulEcritALaFois) {
    fs::create_directories(chemin("monte"));
    test::ecrire_fichier(chemin("monte/donnees.db"), "");
    const std::vector<Facon> facons{{},
                                    bac_a_sable(),
                                    renommable("RENOMME"),
                                    sans_identifiant(),
                                    clone("CLONE-PC"),
                                    clone(),
                                    dans({"--mount"}, "mount --bind '" + bd().string() + "' '" +
                                                          chemin("monte/donnees.db").string() + "'")};
    std::vector<Depart> departs;
    for (std::size_t i = 0; i < facons.size(); ++i) {
        const fs::path societe = i + 1 == facons.size() ? chemin("monte") : dossier();
        departs.push_back([this, societe, f = facons[i]](const std::string& nom, std::vector<std::string> o) {
            return sur(societe, nom, std::move(o), f);
        });
    }
    departs.push_back([this](const std::string& nom, std::vector<std::string> o) {
        o.insert(o.end(), {"--avance", "960"});
        return ailleurs("AUTRE-PC", nom, std::move(o));
    });
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_POSTES_MACHINE", {1, 2})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        vivre_au_hasard(graine, departs);
        preparer();
        test::ecrire_fichier(chemin("monte/donnees.db"), "");
    }
}
