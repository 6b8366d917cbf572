// Several runs of the real program on one company, each started as the
// user starts it: two windows of one computer, a computer that sleeps while
// another takes the company over and then wakes, a window that was killed.
// Each run issues an invoice every few milliseconds and names itself in it.
// Whatever the moment, one run alone writes the company: the invoices in the
// base come from one run, then from the next, never mixed; a run that
// consults, or that lost the company, writes nothing and says so in words,
// and its window looks like a consultation.

#include "support/graines.h"
#include "support/sequence.h"

#include "pannes/processus.h"

#include "moteur/demarrage/poste.h"
#include "moteur/securite/reglages_sauvegarde.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <thread>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const QString CONSULTER = QStringLiteral("👁 Ouvrir en consultation");

struct Evenement {
    std::string quoi;
    std::string texte;
};

// One run: the program on the company, its journal and its control folder.
class Execution {
public:
    Execution(const fs::path& societe, const fs::path& appdata, const fs::path& dossier,
              std::vector<std::string> options = {})
        : controle_(dossier / "controle"), journal_(dossier / "journal.log") {
        fs::create_directories(controle_);
        fs::create_directories(appdata);
        std::vector<std::string> arguments{societe.string(), appdata.string(), controle_.string(), journal_.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        processus_ = std::make_unique<pannes::Processus>(ZELO_POSTES, arguments, "", dossier / "erreurs.log");
        // A run whose user chose to close ends without its window.
        prete_ = processus_->attendre_ligne("pret", 60s);
        if (!fermee_au_depart()) {
            EXPECT_TRUE(prete_) << test::lire_fichier(dossier / "erreurs.log") << lire_texte();
        }
    }

    bool prete() const { return prete_; }
    bool fermee_au_depart() const {
        if (prete_) return false;
        const std::optional<int> statut = processus_->attendre_fin(60s);
        return statut && WIFEXITED(*statut) && WEXITSTATUS(*statut) == 0;
    }
    bool termine() { return processus_->termine().has_value(); }

    std::vector<Evenement> evenements() const {
        std::vector<Evenement> r;
        std::ifstream f(journal_);
        for (std::string ligne; std::getline(f, ligne);) {
            const auto apres_pid = ligne.find(' ');
            const std::string reste = ligne.substr(apres_pid + 1);
            const auto espace = reste.find(' ');
            r.push_back({reste.substr(0, espace), espace == std::string::npos ? "" : reste.substr(espace + 1)});
        }
        return r;
    }
    std::string lire_texte() const { return fs::exists(journal_) ? test::lire_fichier(journal_) : std::string(); }
    int compter(const std::string& quoi) const {
        int n = 0;
        for (const Evenement& e : evenements()) n += e.quoi == quoi ? 1 : 0;
        return n;
    }
    // Waits until the run has logged `quoi` `n` times in all.
    bool attendre(const std::string& quoi, int n) const {
        const auto fin = std::chrono::steady_clock::now() + 60s;
        while (compter(quoi) < n) {
            if (std::chrono::steady_clock::now() > fin || processus_->termine()) return compter(quoi) >= n;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // The last text logged for `quoi`.
    std::string dernier(const std::string& quoi) const {
        std::string t;
        for (const Evenement& e : evenements()) {
            if (e.quoi == quoi) t = e.texte;
        }
        return t;
    }

    void dormir() {
        test::ecrire_fichier(controle_ / "dors", "");
        EXPECT_TRUE(processus_->attendre_arret(60s));
    }
    void reveiller() { processus_->continuer(); }
    // Closes its window as the user would; its exit code.
    std::optional<int> finir() {
        test::ecrire_fichier(controle_ / "fin", "");
        const std::optional<int> statut = processus_->attendre_fin(60s);
        EXPECT_TRUE(statut && WIFEXITED(*statut)) << lire_texte();
        return statut && WIFEXITED(*statut) ? std::optional<int>(WEXITSTATUS(*statut)) : std::nullopt;
    }
    void tuer() { EXPECT_TRUE(processus_->tuer()); }
    pid_t pid() const { return processus_->pid(); }

private:
    bool prete_ = false;
    fs::path controle_;
    fs::path journal_;
    std::unique_ptr<pannes::Processus> processus_;
};

class Postes : public test::SequenceDemarrage {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        preparer();
    }
    // The company, with a client, and this computer's and the others' own
    // data, as new.
    void preparer() {
        for (const char* d : {"societe", "ce_poste", "poste_AUTRE-PC", "poste_TROISIEME"}) fs::remove_all(chemin(d));
        preparer_normale();
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        // The window closes without asking for a backup.
        sauvegarde::Reglages r = sauvegarde::lire_reglages(c);
        r.mode = "jamais";
        sauvegarde::ecrire_reglages(c, r);
        c.commit();
    }

    // A run of this computer (its application data shared by all of them),
    // or of another one with its own.
    std::unique_ptr<Execution> ici(const std::string& nom, std::vector<std::string> options = {}) {
        return std::make_unique<Execution>(dossier(), chemin("ce_poste"), chemin(nom), std::move(options));
    }
    std::unique_ptr<Execution> ailleurs(const std::string& ordinateur, const std::string& nom,
                                        std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--autre", ordinateur});
        return std::make_unique<Execution>(dossier(), chemin("poste_" + ordinateur), chemin(nom), std::move(options));
    }

    // The run that wrote each invoice of the base, in the order they were
    // issued: their numbers, gap-free, in a base that is whole.
    std::vector<std::string> auteurs() const {
        bd::Connexion c = bd::connexion(bd(), true);
        EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
        std::vector<std::string> r;
        c.pour_chaque("SELECT note_interne, statut, sequence FROM facture ORDER BY sequence, id", {},
                      [&](const bd::Ligne& l) {
                          EXPECT_EQ(l["statut"].texte(), "emise") << l["note_interne"].texte();
                          EXPECT_EQ(l["sequence"].entier(), static_cast<std::int64_t>(r.size() + 1));
                          r.push_back(l["note_interne"].texte());
                      });
        return r;
    }

    // The invoices come from these runs, in this order, each one's in one
    // unbroken stretch, as many as each logged (a run killed may have issued
    // one more that it had no time to log).
    struct Tour {
        const Execution* execution;
        bool tuee = false;
    };
    void tour_a_tour(const std::vector<Tour>& ordre) const {
        const std::vector<std::string> qui = auteurs();
        std::size_t i = 0;
        for (const Tour& t : ordre) {
            const std::string nom = "run " + std::to_string(t.execution->pid());
            std::size_t n = 0;
            while (i < qui.size() && qui[i] == nom) {
                ++i;
                ++n;
            }
            const auto notees = static_cast<std::size_t>(t.execution->compter("ecrit"));
            EXPECT_GE(n, notees) << nom;
            EXPECT_LE(n, notees + (t.tuee ? 1 : 0)) << nom;
            EXPECT_GT(n, 0u) << nom;
        }
        EXPECT_EQ(i, qui.size()) << "une facture écrite hors de son tour : " << (i < qui.size() ? qui[i] : "");
    }

    static bool contient(const std::string& texte, const std::string& morceau) {
        return texte.find(morceau) != std::string::npos;
    }

    // A run that consults: its title, its band naming who holds the
    // company, the entries that would write switched off.
    static void regarde_seulement(const Execution& e, const std::string& detenteur) {
        EXPECT_TRUE(contient(e.dernier("titre"), "— 👁 Consultation seulement")) << e.dernier("titre");
        EXPECT_TRUE(contient(e.dernier("bande"), detenteur)) << e.dernier("bande");
        EXPECT_EQ(e.dernier("ecriture_offerte"), "0");
    }
};

}  // namespace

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
    const char* const ORDINATEURS[] = {"", "AUTRE-PC", "TROISIEME"};
    const std::string REPONSES[] = {CONSULTER.toStdString(), "Quand même (je suis certain)", "Fermer"};
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_POSTES", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        std::mt19937 alea(graine);
        const auto tirer = [&](int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(alea)); };
        struct Vivante {
            std::unique_ptr<Execution> execution;
            bool endormie = false;
            bool tuee = false;
            bool consultee = false;  // its start chose to consult
        };
        std::vector<Vivante> toutes;
        const auto ouvertes = [&] {
            std::vector<Vivante*> r;
            for (Vivante& v : toutes) {
                if (!v.tuee && v.execution->prete() && !v.execution->termine()) r.push_back(&v);
            }
            return r;
        };
        for (int pas = 0; pas < 10; ++pas) {
            const std::vector<Vivante*> en_cours = ouvertes();
            const int sorte = en_cours.empty() ? 0 : tirer(5);
            if (sorte == 0 || sorte == 1) {
                const std::string nom = "g" + std::to_string(graine) + "_" + std::to_string(pas);
                const char* ordinateur = ORDINATEURS[tirer(3)];
                const std::string reponse = REPONSES[tirer(3)];
                std::vector<std::string> options{"--choix", reponse};
                if (*ordinateur != '\0' && tirer(2) == 0) options.insert(options.end(), {"--avance", "960"});
                Vivante v;
                v.execution = *ordinateur == '\0' ? ici(nom, options) : ailleurs(ordinateur, nom, options);
                // Asked who else is in, and the user chose to consult.
                const std::vector<Evenement> e = v.execution->evenements();
                v.consultee = !e.empty() && e.front().quoi == "boite" &&
                              contient(e.front().texte, "Zelo — quelqu'un d'autre est dedans") && reponse == REPONSES[0];
                toutes.push_back(std::move(v));
            } else {
                Vivante& v = *en_cours[static_cast<std::size_t>(tirer(static_cast<int>(en_cours.size())))];
                if (sorte == 2 && !v.endormie) {
                    v.execution->dormir();
                    v.endormie = true;
                } else if (sorte == 2) {
                    v.execution->reveiller();
                    v.endormie = false;
                } else if (sorte == 3) {
                    v.execution->tuer();
                    v.tuee = true;
                } else {
                    if (v.endormie) v.execution->reveiller();
                    v.endormie = false;
                    EXPECT_EQ(v.execution->finir(), 0);
                }
            }
            std::this_thread::sleep_for(60ms);
        }
        for (Vivante* v : ouvertes()) {
            if (v->endormie) v->execution->reveiller();
            EXPECT_EQ(v->execution->finir(), 0);
        }
        // The base's invoices, run by run, in the order they were issued;
        // every run's journal said when one wrote out of its turn.
        std::vector<Tour> ordre;
        std::vector<std::string> vus;
        for (const std::string& qui : auteurs()) {
            if (!vus.empty() && vus.back() == qui) continue;
            if (std::count(vus.begin(), vus.end(), qui) != 0) {
                std::string journaux;
                for (const Vivante& v : toutes) journaux += v.execution->lire_texte();
                ADD_FAILURE() << qui << " a écrit avant et après un autre\n" << journaux;
            }
            vus.push_back(qui);
        }
        for (const std::string& qui : vus) {
            for (const Vivante& v : toutes) {
                if ("run " + std::to_string(v.execution->pid()) == qui) ordre.push_back({v.execution.get(), v.tuee});
            }
        }
        EXPECT_EQ(ordre.size(), vus.size());
        if (!ordre.empty()) tour_a_tour(ordre);
        for (const Vivante& v : toutes) {
            if (v.consultee) {
                EXPECT_EQ(v.execution->compter("ecrit"), 0) << v.execution->lire_texte();
            }
        }
        // The next seed starts on a new company.
        preparer();
    }
}
