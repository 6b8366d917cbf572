// A write cut short, then a medium that refuses writing: the program itself
// started on it, as the user starts it. A writer killed in the middle of a
// transaction leaves its journal; the company's folder then becomes
// read-only as a real system makes it (a read-only bind mount in a mount
// namespace of the run's own, rights taken away from an ordinary user). The
// start says what is true — an unfinished write must be completed and the
// medium refuses it — and how to go on, never that the file is damaged nor
// that a backup should come back; nothing on the medium changes. Once
// writable again, the start opens the company with everything committed.
// A file the user may not read, without any write cut short, is said in the
// same way: the access, not the file.

#include "support/instantane.h"
#include "support/sequence.h"
#include "tests/pannes/processus.h"

#include "moteur/commun/decimal.h"
#include "moteur/documents/factures.h"
#include "moteur/securite/sauvegarde.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace moteur;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int EMISES = 5;
const std::string TITRE = "Zelo — vos données ne s'ouvrent pas ici";

constexpr char INACHEVEE[] = "la dernière écriture dans le fichier a été interrompue";

// How the company's folder refuses writing.
enum class Refus {
    montage,           // a read-only bind mount over it
    droits,            // an ordinary user without the right to write it or its files
    journal_seul,      // an ordinary user who may not write the journal
    dossier_seul,      // an ordinary user who may write the files but not the folder
    illisible,         // no write cut short: an ordinary user who may not read the file
};

struct Cas {
    const char* nom;
    Refus refus;
    const char* cause;            // the medium's refusal, in the box
    const char* constat;          // what the box says first
};

const Cas CAS[] = {
    {"montage_en_lecture_seule", Refus::montage, "le disque est en lecture seule", INACHEVEE},
    {"droits_retires", Refus::droits, "l'accès est refusé", INACHEVEE},
    {"journal_non_inscriptible", Refus::journal_seul, "l'accès est refusé", INACHEVEE},
    {"dossier_non_inscriptible", Refus::dossier_seul, "l'accès est refusé", INACHEVEE},
    {"fichier_illisible", Refus::illisible, "l'accès est refusé", "Zelo ne peut pas lire vos données ici"},
};

void PrintTo(const Cas& c, std::ostream* flux) { *flux << c.nom; }

// The unprivileged account the rights cases run under.
constexpr uid_t PERSONNE = 65534;

// Exit codes of the child before the program runs.
constexpr int ECHEC_PREPARATION = 120;

class EcritureInachevee : public test::SequenceDemarrage, public ::testing::WithParamInterface<Cas> {
protected:
    void SetUp() override {
        SequenceDemarrage::SetUp();
        preparer_normale();
        bd::Connexion c = bd::connexion(bd());
        c.executer("INSERT INTO client (nom) VALUES ('Tremblay')");
        const std::int64_t client = c.dernier_id();
        sauvegarde::Reglages r = sauvegarde::lire_reglages(c);
        r.mode = "jamais";
        sauvegarde::ecrire_reglages(c, r);
        c.commit();
        for (int i = 0; i < EMISES; ++i) {
            const std::int64_t id = factures::creer_brouillon(c, client, "facture");
            factures::ajouter_ligne(c, id, std::string("Travaux"), Decimal(1), Decimal::depuis_texte("100.00"));
            c.commit();
            factures::finaliser(c, id);
        }
        c.fermer();
        engagee_ = test::lire_fichier(bd());
        // The runs of an ordinary user reach the company through the test's
        // folder and those above it.
        fs::permissions(racine(), fs::perms(0755));
        for (fs::path p = racine().parent_path(); p != p.root_path(); p = p.parent_path()) {
            fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
        }
    }
    void TearDown() override {
        ::umount2(dossier().c_str(), MNT_DETACH);
        for (const fs::path& p : {dossier(), journal()}) {
            std::error_code ec;
            if (fs::exists(p, ec)) fs::permissions(p, fs::perms(0700), ec);
        }
        SequenceDemarrage::TearDown();
    }

    fs::path journal() const { return fs::path(bd().string() + "-journal"); }
    fs::path appdata() const { return chemin("appdata"); }

    // A writer killed in the middle of its transaction, once its changes
    // spilled into the file itself: the journal it leaves is the only way
    // back to what was committed.
    void tuer_un_ecrivain() {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(tube[0]);
            try {
                bd::Connexion c = bd::connexion(bd());
                c.executer("PRAGMA cache_size = 10");
                for (int i = 0; i < 400; ++i) {
                    c.executer("INSERT INTO client (nom) VALUES (?)", {"Jamais engagé " + std::to_string(i) + std::string(900, 'x')});
                }
                (void)::write(tube[1], "p", 1);
                ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(tube[1]);
        char lu = 0;
        ASSERT_EQ(::read(tube[0], &lu, 1), 1);
        ::close(tube[0]);
        ::kill(pid, SIGKILL);
        int statut = 0;
        ::waitpid(pid, &statut, 0);
        ASSERT_TRUE(WIFSIGNALED(statut));
        ASSERT_TRUE(fs::exists(journal()));
        ASSERT_NE(test::lire_fichier(bd()), engagee_) << "le fichier lui-même devait porter l'écriture inachevée";
    }

    // The folder made to refuse writing for the case, but for the mount,
    // which only the run's own namespace sees.
    void retirer_les_droits(Refus refus) {
        if (refus == Refus::montage) return;
        for (const auto& e : fs::directory_iterator(dossier())) ASSERT_EQ(::chown(e.path().c_str(), PERSONNE, PERSONNE), 0);
        ASSERT_EQ(::chown(dossier().c_str(), PERSONNE, PERSONNE), 0);
        if (refus == Refus::droits) {
            for (const auto& e : fs::directory_iterator(dossier())) fs::permissions(e.path(), fs::perms(0444));
            fs::permissions(dossier(), fs::perms(0555));
        } else if (refus == Refus::illisible) {
            fs::permissions(bd(), fs::perms::none);
        } else if (refus == Refus::journal_seul) {
            fs::permissions(journal(), fs::perms(0444));
        } else {
            fs::permissions(dossier(), fs::perms(0555));
        }
    }

    // The program started on the company as the user starts it, the
    // question answered with `choix`, in the way of the case; its exit code
    // (ECHEC_PREPARATION when the way could not be made).
    int demarrer(const std::optional<Refus>& refus, const fs::path& traces, const std::string& choix) {
        fs::create_directories(traces / "controle");
        fs::create_directories(appdata());
        const bool ordinaire = refus && *refus != Refus::montage;
        for (const fs::path& p : {traces, traces / "controle", appdata()}) {
            if (ordinaire) {
                EXPECT_EQ(::chown(p.c_str(), PERSONNE, PERSONNE), 0);
            }
        }
        const std::vector<std::string> arguments{ZELO_POSTES,
                                                 dossier().string(),
                                                 appdata().string(),
                                                 (traces / "controle").string(),
                                                 (traces / "journal.log").string(),
                                                 "--choix",
                                                 choix};
        if (!refus) test::ecrire_fichier(traces / "controle" / "fin", "");
        // Everything the child needs is made before it exists.
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string societe = dossier().string();
        const std::string erreurs_log = (traces / "erreurs.log").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int erreurs = ::open(erreurs_log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            ::dup2(erreurs, STDOUT_FILENO);
            ::dup2(erreurs, STDERR_FILENO);
            if (refus == Refus::montage) {
                const char* d = societe.c_str();
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(d, d, nullptr, MS_BIND, nullptr) != 0 ||
                    ::mount(nullptr, d, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                    ::_exit(ECHEC_PREPARATION);
                }
            }
            if (ordinaire && (::setgroups(0, nullptr) != 0 || ::setresgid(PERSONNE, PERSONNE, PERSONNE) != 0 ||
                              ::setresuid(PERSONNE, PERSONNE, PERSONNE) != 0)) {
                ::_exit(ECHEC_PREPARATION);
            }
            ::execv(argv[0], argv.data());
            ::_exit(ECHEC_PREPARATION);
        }
        int statut = 0;
        const auto limite = std::chrono::steady_clock::now() + 120s;
        while (::waitpid(pid, &statut, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limite) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &statut, 0);
                ADD_FAILURE() << "le programme ne s'est pas arrêté : " << test::lire_fichier(traces / "journal.log");
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(WIFEXITED(statut)) << test::lire_fichier(traces / "erreurs.log");
        return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    }

    // The boxes a run showed, title and text, in order.
    static std::vector<std::string> boites(const fs::path& traces) {
        std::vector<std::string> r;
        std::ifstream f(traces / "journal.log");
        for (std::string ligne; std::getline(f, ligne);) {
            const auto debut = ligne.find(" boite ");
            if (debut != std::string::npos) r.push_back(ligne.substr(debut + 7));
        }
        return r;
    }

    std::string engagee_;
};

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

}  // namespace

// Whatever the medium refuses, the box says the file is whole, why it cannot
// open here and the two ways on, offers no restore, and the start ends
// having changed nothing the case forbids; once the medium writes again, the
// same start opens the company with every committed invoice and nothing of
// the write cut short.
TEST_P(EcritureInachevee, LaBoiteDitLaVeriteEtLaCompagnieRevientEntiere) {
    const Cas& cas = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "un montage et un autre utilisateur demandent l'administrateur";
    if (cas.refus != Refus::illisible) tuer_un_ecrivain();
    retirer_les_droits(cas.refus);
    const test::Instantane avant = test::instantane(dossier());

    const int code = demarrer(cas.refus, chemin("refus"), "Fermer");
    if (code == ECHEC_PREPARATION) GTEST_SKIP() << "ce système ne permet pas ce cas : " << cas.nom;
    EXPECT_EQ(code, 1) << test::lire_fichier(chemin("refus") / "journal.log");
    const std::vector<std::string> dites = boites(chemin("refus"));
    ASSERT_EQ(dites.size(), 1u) << test::lire_fichier(chemin("refus") / "journal.log")
                                << test::lire_fichier(chemin("refus") / "erreurs.log");
    const std::string& boite = dites.front();
    EXPECT_TRUE(boite.starts_with(TITRE + " | ")) << boite;
    for (const std::string& attendu :
         {std::string(cas.constat), std::string(cas.cause), std::string("abîmé"),
          std::string("Ne remettez pas une sauvegarde à sa place"),
          std::string("copiez le dossier entier"), dossier().string()}) {
        EXPECT_TRUE(contient(boite, attendu)) << attendu << "\n" << boite;
    }
    for (const char* jamais : {"est abîmé et ne peut pas être ouvert", "Reprendre une sauvegarde",
                                       "elles sont dans vos sauvegardes"}) {
        EXPECT_FALSE(contient(boite, jamais)) << jamais << "\n" << boite;
    }
    EXPECT_EQ(test::differences(avant, test::instantane(dossier())), "");

    // Writable again, by the same user: the start finishes the write's
    // undoing and opens what was committed.
    ::umount2(dossier().c_str(), MNT_DETACH);
    fs::permissions(dossier(), fs::perms(0700));
    for (const auto& e : fs::directory_iterator(dossier())) fs::permissions(e.path(), fs::perms(0600));
    EXPECT_EQ(demarrer(std::nullopt, chemin("ouverte"), "Fermer"), 0) << test::lire_fichier(chemin("ouverte") / "journal.log");
    EXPECT_TRUE(boites(chemin("ouverte")).empty()) << test::lire_fichier(chemin("ouverte") / "journal.log");
    EXPECT_FALSE(fs::exists(journal()));
    bd::Connexion c = bd::connexion(bd(), true);
    EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE statut = 'emise'").entier(), EMISES);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Jamais engagé%'").entier(), 0);
}

INSTANTIATE_TEST_SUITE_P(Supports, EcritureInachevee, ::testing::ValuesIn(CAS),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });
