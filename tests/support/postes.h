#pragma once
// Several runs of the real program on one company, each started as the user
// starts it (tests/pannes/postes.cpp): on this computer, passing for
// another, or inside what a sandbox or a changed machine gives it (its own
// process numbers, host name, machine identifier, boot). Each run issues an
// invoice every few milliseconds and signs it with its name; whatever the
// moment, one run alone writes the company.

#include "graines.h"
#include "hors_liste.h"
#include "sequence.h"

#include "tests/pannes/processus.h"

#include "moteur/securite/reglages_sauvegarde.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace test::postes {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const QString CONSULTER = QStringLiteral("👁 Ouvrir en consultation");

struct Evenement {
    std::string quoi;
    std::string texte;
};

// How a run is started: the program itself, or the program run by a
// command given before it (`unshare …`).
struct Facon {
    std::vector<std::string> avant;
    // The run is that command's child, not the process started (a sandbox
    // of its own): it cannot be seen asleep, and is killed itself.
    bool enfant = false;
    // Its window is expected (else it ends before: told to die on its way).
    bool ouvre = true;
};

// One run: the program on the company, its journal and its control folder.
// Its invoices bear « run <the folder's name> ».
class Execution {
public:
    Execution(const fs::path& societe, const fs::path& appdata, const fs::path& dossier,
              std::vector<std::string> options = {}, const Facon& facon = {})
        : controle_(dossier / "controle"), journal_(dossier / "journal.log"), nom_(dossier.filename().string()),
          enfant_(facon.enfant) {
        if (const auto autre = std::find(options.begin(), options.end(), "--autre");
            autre != options.end() && autre + 1 != options.end()) {
            ordinateur_ = *(autre + 1);
        }
        fs::create_directories(controle_);
        fs::create_directories(appdata);
        std::vector<std::string> arguments = facon.avant;
        if (!arguments.empty()) arguments.push_back(ZELO_POSTES);
        arguments.insert(arguments.end(), {societe.string(), appdata.string(), controle_.string(), journal_.string(),
                                           "--nom", nom_});
        arguments.insert(arguments.end(), options.begin(), options.end());
        const std::string programme = facon.avant.empty() ? std::string(ZELO_POSTES) : arguments.front();
        if (!facon.avant.empty()) arguments.erase(arguments.begin());
        processus_ = std::make_unique<pannes::Processus>(programme, arguments, "", dossier / "erreurs.log");
        // A run whose user chose to close ends without its window.
        prete_ = processus_->attendre_ligne("pret", 60s);
        erreurs_ = dossier / "erreurs.log";
        if (facon.ouvre && !fermee_au_depart()) {
            EXPECT_TRUE(prete_) << test::lire_fichier(erreurs_) << lire_texte();
        }
    }

    bool prete() const { return prete_; }
    bool fermee_au_depart() const {
        if (prete_) return false;
        const std::optional<int> statut = processus_->attendre_fin(60s);
        return statut && WIFEXITED(*statut) && WEXITSTATUS(*statut) == 0;
    }
    bool termine() { return processus_->termine().has_value(); }
    bool peut_dormir() const { return !enfant_; }
    const std::string& nom() const { return nom_; }
    // The computer it passes for; empty for this one.
    const std::string& ordinateur() const { return ordinateur_; }
    std::string signature() const { return "run " + nom_; }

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
    // Waits until the run has issued one more invoice, or had one refused.
    bool attendre_un_pas() const {
        const int avant = compter("ecrit") + compter("refus");
        const auto fin = std::chrono::steady_clock::now() + 60s;
        while (compter("ecrit") + compter("refus") <= avant) {
            if (std::chrono::steady_clock::now() > fin || processus_->termine()) return false;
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
    // The first text logged for `quoi`; empty when none.
    std::string premier(const std::string& quoi) const {
        for (const Evenement& e : evenements()) {
            if (e.quoi == quoi) return e.texte;
        }
        return {};
    }
    // The first box the start showed, "titre | texte"; empty when none.
    std::string premiere_boite() const { return premier("boite"); }

    void dormir() {
        test::ecrire_fichier(controle_ / "dors", "");
        EXPECT_TRUE(processus_->attendre_arret(60s));
    }
    void reveiller() { processus_->continuer(); }
    // Closes its window as the user would; its exit code.
    std::optional<int> finir() {
        test::ecrire_fichier(controle_ / "fin", "");
        const std::optional<int> statut = processus_->attendre_fin(60s);
        EXPECT_TRUE(statut && WIFEXITED(*statut)) << lire_texte() << test::lire_fichier(erreurs_);
        return statut && WIFEXITED(*statut) ? std::optional<int>(WEXITSTATUS(*statut)) : std::nullopt;
    }
    // Killed without warning. A run in a sandbox of its own is killed
    // itself; the command that made the sandbox then ends.
    void tuer() {
        if (!enfant_) {
            EXPECT_TRUE(processus_->tuer());
            return;
        }
        const std::string pid = std::to_string(processus_->pid());
        std::ifstream enfants("/proc/" + pid + "/task/" + pid + "/children");
        for (pid_t enfant = 0; enfants >> enfant;) ::kill(enfant, SIGKILL);
        EXPECT_TRUE(processus_->attendre_fin(60s));
    }
    // Paused between two invoices, a sandbox's process 1 too, and taken up
    // again: its holds stay, its window does nothing meanwhile.
    void pause() {
        test::ecrire_fichier(controle_ / "pause", "");
        EXPECT_TRUE(attendre("pause", compter("pause") + 1)) << lire_texte() << test::lire_fichier(erreurs_);
    }
    void reprise() {
        const int n = compter("reprise");
        fs::remove(controle_ / "pause");
        EXPECT_TRUE(attendre("reprise", n + 1));
    }
    // Ended by itself (killed by its own hand at a step it was told of).
    std::optional<int> attendre_fin() { return processus_->attendre_fin(60s); }
    pid_t pid() const { return processus_->pid(); }

private:
    bool prete_ = false;
    fs::path controle_;
    fs::path journal_;
    fs::path erreurs_;
    std::string nom_;
    std::string ordinateur_;
    bool enfant_ = false;
    std::unique_ptr<pannes::Processus> processus_;
};

inline bool contient(const std::string& texte, const std::string& morceau) {
    return texte.find(morceau) != std::string::npos;
}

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
        moteur::bd::Connexion c = moteur::bd::connexion(bd());
        c.executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        // The window closes without asking for a backup.
        moteur::sauvegarde::Reglages r = moteur::sauvegarde::lire_reglages(c);
        r.mode = "jamais";
        moteur::sauvegarde::ecrire_reglages(c, r);
        c.commit();
    }

    // A run of this computer (its application data shared by all of them),
    // or of another one with its own.
    std::unique_ptr<Execution> ici(const std::string& nom, std::vector<std::string> options = {},
                                   const Facon& facon = {}) {
        return std::make_unique<Execution>(dossier(), chemin("ce_poste"), chemin(nom), std::move(options), facon);
    }
    std::unique_ptr<Execution> ailleurs(const std::string& ordinateur, const std::string& nom,
                                        std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--autre", ordinateur});
        return std::make_unique<Execution>(dossier(), chemin("poste_" + ordinateur), chemin(nom), std::move(options));
    }
    // A run of this computer on the company through another folder.
    std::unique_ptr<Execution> sur(const fs::path& societe, const std::string& nom, std::vector<std::string> options = {},
                                   const Facon& facon = {}) {
        return std::make_unique<Execution>(societe, chemin("ce_poste"), chemin(nom), std::move(options), facon);
    }

    // The run that wrote each invoice of the base, in the order they were
    // issued: their numbers, gap-free, in a base that is whole — as the next
    // start finds it, a write a killed run left unfinished undone first
    // (its journal played back, which only an opening to write does).
    std::vector<std::string> auteurs() const { return auteurs(bd()); }
    std::vector<std::string> auteurs(const fs::path& base) const {
        if (fs::exists(fs::path(base) += "-journal")) (void)moteur::bd::connexion(base);
        moteur::bd::Connexion c = moteur::bd::connexion(base, true);
        EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
        std::vector<std::string> r;
        c.pour_chaque("SELECT note_interne, statut, sequence FROM facture ORDER BY sequence, id", {},
                      [&](const moteur::bd::Ligne& l) {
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
    void tour_a_tour(const std::vector<Tour>& ordre) const { tour_a_tour(ordre, bd()); }
    void tour_a_tour(const std::vector<Tour>& ordre, const fs::path& base) const {
        const std::vector<std::string> qui = auteurs(base);
        std::size_t i = 0;
        for (const Tour& t : ordre) {
            const std::string nom = t.execution->signature();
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

    // A run that consults: its title, its band naming who holds the
    // company, the entries that would write switched off.
    static void regarde_seulement(const Execution& e, const std::string& detenteur) {
        EXPECT_TRUE(contient(e.dernier("titre"), "— 👁 Consultation seulement")) << e.dernier("titre");
        EXPECT_TRUE(contient(e.dernier("bande"), detenteur)) << e.dernier("bande");
        EXPECT_EQ(e.dernier("ecriture_offerte"), "0");
    }

    // A way of starting a run at random: its name and the answer to the
    // start's question given.
    using Depart = std::function<std::unique_ptr<Execution>(const std::string& nom, std::vector<std::string> options)>;

    // Runs started (in one of the `departs`), stopped, woken, killed and
    // closed in a random order, each answering the start's question at
    // random (consult, open anyway, close): whatever happens, the invoices
    // of the base come from one run at a time, each run's in one unbroken
    // stretch, and a run that consults writes nothing. A seed that fails is
    // told with its steps, and whatever a step throws with the step.
    // `changements`: the files beside the data are also changed at random
    // steps, one of these each time (its name says what it does).
    using Changement = std::pair<std::string, std::function<void()>>;
    void vivre_au_hasard(unsigned graine, const std::vector<Depart>& departs,
                         const std::vector<Changement>& changements = {}) {
        std::vector<Vivante> toutes;
        std::string deroulement;
        std::string etape = "départ";
        const auto raconter = [&](const std::string& quoi) {
            etape = quoi;
            deroulement += "  " + quoi + "\n";
        };
        const int echecs_avant = echecs();
        try {
            jouer_au_hasard(graine, departs, changements, toutes, raconter);
            raconter("vérification de la base");
            verifier_au_hasard(toutes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "graine " << graine << ", à l'étape « " << etape << " », exception : " << e.what();
        }
        if (echecs() == echecs_avant) return;
        std::string journaux;
        for (const Vivante& v : toutes) journaux += v.execution->lire_texte();
        ADD_FAILURE() << "graine " << graine << " en échec; ses étapes :\n" << deroulement << journaux;
    }

private:
    // The failures this test has met so far.
    static int echecs() {
        const ::testing::TestResult* r = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
        return n;
    }

    struct Vivante {
        std::unique_ptr<Execution> execution;
        bool endormie = false;
        bool tuee = false;
        bool consultee = false;  // its start chose to consult
        // Its start told that the holder gave no sign of life for long, or
        // the user chose to open anyway: a take-over the rules allow.
        bool sur_silence = false;
        bool forcee = false;
        int debut = 0;  // the steps it started, and was killed or closed at
        int fin = -1;
        // The step before which its window was seen to give the company up
        // (a file beside the data changed so that it could no longer tell
        // that no one else writes): it writes no more from then on.
        int cedee = -1;
        // No lock file named anyone when it started: between two computers,
        // that file is all they share of who holds the company.
        bool sans_verrou = false;
    };

    // A run whose window could write and had a write refused: it gave the
    // company up, and writes no more.
    static bool a_cede(const Execution& e) { return e.premier("ecriture_offerte") == "1" && e.compter("refus") > 0; }

    // After a step that may change what a holder knows (a file beside the
    // data changed, a holder woken), each window that still writes is let
    // meet it: its next invoice, or its refusal, is waited for.
    void laisser_reagir(std::vector<Vivante>& toutes) const {
        for (Vivante& v : toutes) {
            Execution& e = *v.execution;
            if (v.tuee || v.endormie || !e.prete() || e.termine() || e.dernier("ecriture_offerte") != "1") continue;
            e.attendre_un_pas();
        }
    }

    void jouer_au_hasard(unsigned graine, const std::vector<Depart>& departs, const std::vector<Changement>& changements,
                         std::vector<Vivante>& toutes,
                         const std::function<void(const std::string&)>& etape) {
        const std::string REPONSES[] = {CONSULTER.toStdString(), "Quand même (je suis certain)", "Fermer"};
        std::mt19937 alea(graine);
        const auto tirer = [&](int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(alea)); };
        const auto ouvertes = [&] {
            std::vector<Vivante*> r;
            for (Vivante& v : toutes) {
                if (!v.tuee && v.execution->prete() && !v.execution->termine()) r.push_back(&v);
            }
            return r;
        };
        for (int pas = 0; pas < 10; ++pas) {
            for (Vivante& v : toutes) {
                if (v.cedee < 0 && v.execution->prete() && a_cede(*v.execution)) v.cedee = pas;
            }
            const std::vector<Vivante*> en_cours = ouvertes();
            const int sorte = en_cours.empty() ? 0 : tirer(changements.empty() ? 5 : 6);
            const std::string numero = "pas " + std::to_string(pas) + " : ";
            if (sorte == 5) {
                const Changement& c = changements[static_cast<std::size_t>(tirer(static_cast<int>(changements.size())))];
                etape(numero + c.first);
                c.second();
                laisser_reagir(toutes);
            } else if (sorte == 0 || sorte == 1) {
                const std::string nom = "g" + std::to_string(graine) + "_" + std::to_string(pas);
                const std::string reponse = REPONSES[tirer(3)];
                const std::size_t facon = static_cast<std::size_t>(tirer(static_cast<int>(departs.size())));
                etape(numero + "départ de " + nom + " (façon " + std::to_string(facon) + ", « " + reponse + " »)");
                Vivante v;
                v.sans_verrou = !moteur::poste::lire_verrou(bd());
                v.execution = departs[facon](nom, {"--choix", reponse});
                // Asked who else is in, and the user chose to consult.
                const std::vector<Evenement> e = v.execution->evenements();
                const bool question = !e.empty() && e.front().quoi == "boite";
                v.consultee = question && reponse == REPONSES[0] &&
                              (contient(e.front().texte, "Zelo — quelqu'un d'autre est dedans") ||
                               contient(e.front().texte, "est aussi accessible sous un autre nom"));
                v.forcee = question && reponse == REPONSES[1] &&
                           contient(e.front().texte, "Zelo — quelqu'un d'autre est dedans");
                v.sur_silence = question && contient(e.front().texte, "ne donne plus signe de vie");
                v.debut = pas;
                toutes.push_back(std::move(v));
            } else {
                Vivante& v = *en_cours[static_cast<std::size_t>(tirer(static_cast<int>(en_cours.size())))];
                const std::string qui = v.execution->nom();
                if (sorte == 2 && !v.execution->peut_dormir()) {
                    // Seen from outside its sandbox only: left as it is.
                    etape(numero + qui + " laissé tel quel");
                } else if (sorte == 2 && !v.endormie) {
                    etape(numero + qui + " endormi");
                    v.execution->dormir();
                    v.endormie = true;
                } else if (sorte == 2) {
                    etape(numero + qui + " réveillé");
                    v.execution->reveiller();
                    v.endormie = false;
                    if (!changements.empty()) laisser_reagir(toutes);
                } else if (sorte == 3) {
                    etape(numero + qui + " tué");
                    v.execution->tuer();
                    v.tuee = true;
                    v.fin = pas;
                } else {
                    etape(numero + qui + " fermé");
                    if (v.endormie) v.execution->reveiller();
                    v.endormie = false;
                    EXPECT_EQ(v.execution->finir(), 0);
                    v.fin = pas;
                }
            }
            std::this_thread::sleep_for(60ms);
        }
        for (Vivante* v : ouvertes()) {
            etape("fin : " + v->execution->nom() + " fermé");
            if (v->endormie) v->execution->reveiller();
            EXPECT_EQ(v->execution->finir(), 0);
            v->fin = 10;
        }
    }

    // The base's invoices, run by run, in the order they were issued; every
    // run's journal said when one wrote out of its turn. A run whose window
    // opened able to write took the company from the one that took it last
    // only when the rules let it: that one ended first, or had given the
    // company up already, gave no sign of life for long, the user chose to
    // open anyway, or it was another computer's and no lock file named it
    // (all two computers share) — never from a holder that still runs, lost
    // to its own window.
    void verifier_au_hasard(const std::vector<Vivante>& toutes) const {
        std::vector<Tour> ordre;
        std::vector<std::string> vus;
        for (const std::string& qui : auteurs()) {
            if (!vus.empty() && vus.back() == qui) continue;
            if (std::count(vus.begin(), vus.end(), qui) != 0) ADD_FAILURE() << qui << " a écrit avant et après un autre";
            vus.push_back(qui);
        }
        for (const std::string& qui : vus) {
            for (const Vivante& v : toutes) {
                if (v.execution->signature() == qui) ordre.push_back({v.execution.get(), v.tuee});
            }
        }
        EXPECT_EQ(ordre.size(), vus.size());
        if (!ordre.empty()) tour_a_tour(ordre);
        const Vivante* detenteur = nullptr;
        for (const Vivante& v : toutes) {
            if (!v.execution->prete() || v.execution->premier("ecriture_offerte") != "1") continue;
            const bool d_un_autre_ordinateur =
                detenteur != nullptr && detenteur->execution->ordinateur() != v.execution->ordinateur();
            if (detenteur != nullptr && !v.forcee && !v.sur_silence && !(v.sans_verrou && d_un_autre_ordinateur)) {
                EXPECT_TRUE((detenteur->fin >= 0 && detenteur->fin < v.debut) ||
                            (detenteur->cedee >= 0 && detenteur->cedee <= v.debut))
                    << v.execution->nom() << " a pris la compagnie à " << detenteur->execution->nom()
                    << ", qui tournait encore";
            }
            detenteur = &v;
        }
        for (const Vivante& v : toutes) {
            if (v.consultee) {
                EXPECT_EQ(v.execution->compter("ecrit"), 0) << v.execution->lire_texte();
            }
        }
        for (const std::string& nom : test::hors_de_la_liste(dossier())) {
            ADD_FAILURE() << "« " << nom << " » n'est pas sur la liste des fichiers du programme";
        }
    }
};

}  // namespace test::postes
