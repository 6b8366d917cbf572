// Several runs of the real program on one company, each started as the
// user starts it: two windows of one computer, a computer that sleeps while
// another takes the company over and then wakes, a window that was killed.
// Each run issues an invoice every few milliseconds and names itself in it.
// Whatever the moment, one run alone writes the company: the invoices in the
// base come from one run, then from the next, never mixed; a run that
// consults, or that lost the company, writes nothing and says so in words,
// and its window looks like a consultation.

#include "support/instantane.h"
#include "support/postes.h"

#include "moteur/demarrage/poste.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <thread>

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

namespace {

// A write of the company under way in another process: its changes spilled
// into the file itself, its journal beside it, the only way back to what was
// committed. Then finished (committed), or cut short (its writer killed).
class EcritureEnCours {
public:
    explicit EcritureEnCours(const fs::path& bd) {
        int vers_enfant[2];
        int vers_parent[2];
        EXPECT_EQ(::pipe(vers_enfant), 0);
        EXPECT_EQ(::pipe(vers_parent), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(vers_enfant[1]);
            ::close(vers_parent[0]);
            int code = 1;
            try {
                bd::Connexion c = bd::connexion(bd);
                c.executer("PRAGMA cache_size = 10");
                for (int i = 0; i < 400; ++i) {
                    c.executer("INSERT INTO client (nom) VALUES (?)", {"En cours " + std::to_string(i) + std::string(900, 'x')});
                }
                (void)::write(vers_parent[1], "p", 1);
                char ordre = 0;
                if (::read(vers_enfant[0], &ordre, 1) == 1) {
                    c.commit();
                    code = 0;
                }
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(vers_enfant[0]);
        ::close(vers_parent[1]);
        ordres_ = vers_enfant[1];
        char pret = 0;
        EXPECT_EQ(::read(vers_parent[0], &pret, 1), 1);
        ::close(vers_parent[0]);
        EXPECT_TRUE(fs::exists(fs::path(bd) += "-journal"));
    }
    EcritureEnCours(const EcritureEnCours&) = delete;
    EcritureEnCours& operator=(const EcritureEnCours&) = delete;
    ~EcritureEnCours() { ::close(ordres_); }

    void achever() {
        EXPECT_EQ(::write(ordres_, "c", 1), 1);
        EXPECT_EQ(attendre(), 0);
    }
    void couper() {
        ::kill(pid_, SIGKILL);
        EXPECT_EQ(attendre(), -SIGKILL);
    }

private:
    int attendre() const {
        int statut = 0;
        ::waitpid(pid_, &statut, 0);
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : -WTERMSIG(statut);
    }
    pid_t pid_ = -1;
    int ordres_ = -1;
};

}  // namespace

// The company's folder copied with links (« cp -al ») in the middle of a
// write: beside the copy's name stands that write's journal, whether the
// write was finished since through the company's own name or cut short.
// Played back through a name that is not the one it was written under, it
// could undo over the company what was written since. A start through the
// copy — and, while the copy stands, through the company's own name when
// its journal is there too — says what is true: the file bears another
// name, an unfinished write must be completed through the file's own name,
// nothing was written; it offers no restore and changes nothing in either
// folder. Once the copy is gone, the company opens with everything
// committed.
TEST_F(Postes, UnJournalSousUnAutreNomNEstJamaisRejoue) {
    for (const bool coupee : {false, true}) {
        SCOPED_TRACE(coupee ? "écriture coupée" : "écriture achevée depuis");
        preparer();
        const fs::path copie = chemin("copie");
        fs::remove_all(copie);
        {
            EcritureEnCours ecriture(bd());
            ASSERT_EQ(std::system(("cp -al '" + dossier().string() + "' '" + copie.string() + "'").c_str()), 0);
            coupee ? ecriture.couper() : ecriture.achever();
        }
        ASSERT_TRUE(fs::exists(copie / "donnees.db-journal"));
        EXPECT_EQ(fs::exists(dossier() / "donnees.db-journal"), coupee);
        const test::Instantane societe_avant = test::instantane(dossier());
        const test::Instantane copie_avant = test::instantane(copie);
        std::vector<fs::path> par{copie};
        if (coupee) par.push_back(dossier());
        for (const fs::path& dossier_du_run : par) {
            SCOPED_TRACE(dossier_du_run.string());
            Facon sans_fenetre;
            sans_fenetre.ouvre = false;
            auto e = sur(dossier_du_run, "par_" + dossier_du_run.filename().string() + (coupee ? "_c" : "_a"),
                         {"--choix", CONSULTER.toStdString()}, sans_fenetre);
            const std::optional<int> statut = e->attendre_fin();
            ASSERT_TRUE(statut && WIFEXITED(*statut)) << e->lire_texte();
            EXPECT_EQ(WEXITSTATUS(*statut), 1) << e->lire_texte();
            std::vector<std::string> boites;
            for (const Evenement& ev : e->evenements()) {
                if (ev.quoi == "boite") boites.push_back(ev.texte);
            }
            ASSERT_EQ(boites.size(), 1u) << e->lire_texte();
            const std::string& boite = boites.front();
            for (const char* attendu :
                 {"Zelo — vos données ne s'ouvrent pas ici | ", "est aussi accessible sous un autre nom",
                  "cette écriture laissée inachevée", "dans le dossier où il la faisait", "Zelo n'a donc rien écrit",
                  "Ne remettez pas une sauvegarde à sa place", "ouvrez la compagnie depuis ce dossier habituel"}) {
                EXPECT_TRUE(contient(boite, attendu)) << attendu << "\n" << boite;
            }
            for (const char* jamais : {"abîmé et ne peut pas", "Reprendre une sauvegarde", "n'a pas pu ouvrir",
                                       "refuse l'écriture"}) {
                EXPECT_FALSE(contient(boite, jamais)) << jamais << "\n" << boite;
            }
            EXPECT_EQ(e->compter("ecrit"), 0);
        }
        EXPECT_EQ(test::differences(societe_avant, test::instantane(dossier())), "");
        EXPECT_EQ(test::differences(copie_avant, test::instantane(copie)), "");

        // The copy gone, the company's own start completes the write (undone
        // when it was cut short) and opens what was committed.
        fs::remove_all(copie);
        auto apres = ici(coupee ? "apres_c" : "apres_a");
        ASSERT_TRUE(apres->attendre("ecrit", 3)) << apres->lire_texte();
        EXPECT_EQ(apres->finir(), 0);
        EXPECT_FALSE(fs::exists(dossier() / "donnees.db-journal"));
        bd::Connexion c = bd::connexion(bd(), true);
        EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'En cours %'").entier(), coupee ? 0 : 400);
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom = 'Tremblay'").entier(), 1);
    }
}

// Another program's write holds the company longer than a read waits (a
// commit on a slow disk, a big upgrade in another window): the start says
// the data are busy — not damaged, nothing touched, no restore offered —
// and, asked again once that write is over, opens the company with it and
// writes. Waits out the library's own patience with a busy file, once.
TEST_F(Postes, DesDonneesOccupeesNeSontPasDitesAbimees) {
    std::optional<EcritureEnCours> ecriture(std::in_place, bd());
    const fs::path journal = chemin("occupee") / "journal.log";
    // The write ends once the start has said the data are busy; the user
    // then asks again (the box's first button).
    std::thread fin([&] {
        const auto limite = std::chrono::steady_clock::now() + 120s;
        while (!contient(fs::exists(journal) ? test::lire_fichier(journal) : "", " boite ") &&
               std::chrono::steady_clock::now() < limite) {
            std::this_thread::sleep_for(10ms);
        }
        ecriture->achever();
    });
    auto e = ici("occupee");
    fin.join();
    ASSERT_TRUE(e->attendre("ecrit", 3)) << e->lire_texte();
    std::vector<std::string> boites;
    for (const Evenement& ev : e->evenements()) {
        if (ev.quoi == "boite") boites.push_back(ev.texte);
    }
    ASSERT_FALSE(boites.empty());
    EXPECT_TRUE(boites.front().starts_with("Zelo — vos données sont occupées | Un autre programme écrit dans vos "
                                           "données en ce moment"))
        << boites.front();
    for (const std::string& b : boites) {
        for (const char* jamais : {"abîmé et ne peut pas", "Reprendre une sauvegarde", "database is locked"}) {
            EXPECT_FALSE(contient(b, jamais)) << b;
        }
    }
    EXPECT_EQ(e->finir(), 0);
    bd::Connexion c = bd::connexion(bd(), true);
    EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'En cours %'").entier(), 400);
    tour_a_tour({{e.get()}});
}
