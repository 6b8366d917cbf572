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
// same way: the access, not the file. A base another tool kept in
// write-ahead logging, its log still holding committed writes or not, is
// said as what it is on such a medium: whole, and readable once writing is;
// opened there once, it is kept in the program's own journal and opens in
// consultation on such a medium from then on.
// A company left whole on such a medium opens in consultation: everything
// to see, nothing written.

#include "support/instantane.h"
#include "support/sequence.h"
#include "tests/pannes/processus.h"

#include "moteur/commun/decimal.h"
#include "moteur/demarrage/ecriture_laissee.h"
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
#include <functional>
#include <thread>

using namespace moteur;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int EMISES = 5;
const std::string TITRE = "Zelo — vos données ne s'ouvrent pas ici";

constexpr char INACHEVEE[] = "la dernière écriture dans le fichier a été interrompue";
constexpr char ANTICIPE[] = "garde ses dernières écritures à part";
constexpr char EN_ATTENTE[] = "Une partie de ce qui a été enregistré s'y trouve encore";
constexpr char ILLISIBLE[] = "votre compte d'utilisateur n'a pas le droit de lire";

// The ways on the box gives, by what keeps the data closed.
constexpr char COPIER[] = "copiez le dossier de vos données en entier";
constexpr char DROITS[] = "ouvrez une session avec le compte";

// How the company's folder refuses writing.
enum class Refus {
    montage,           // a read-only bind mount over it
    droits,            // an ordinary user without the right to write it or its files
    journal_seul,      // an ordinary user who may not write the journal
    dossier_seul,      // an ordinary user who may write the files but not the folder
    illisible,         // no write cut short: an ordinary user who may not read the file
    fichier_seul,      // an ordinary user who may write the folder but not the file
};

// What the program that wrote last left beside the data.
enum class Reste {
    journal,        // killed in the middle of a write: its rollback journal
    anticipe,       // a base in write-ahead logging, killed: its log holds committed writes, and the index beside it
    anticipe_clos,  // a base in write-ahead logging, closed as it should: nothing beside it
    rien,
};

struct Cas {
    const char* nom;
    Refus refus;
    Reste reste;
    const char* cause;            // the medium's refusal, in the box
    std::vector<const char*> constats;  // what the box says of the file
    const char* suite;            // the way on it gives
};

const Cas CAS[] = {
    {"montage_en_lecture_seule", Refus::montage, Reste::journal, "le disque est en lecture seule", {INACHEVEE}, COPIER},
    {"droits_retires", Refus::droits, Reste::journal, "l'accès est refusé", {INACHEVEE}, COPIER},
    {"journal_non_inscriptible", Refus::journal_seul, Reste::journal, "l'accès est refusé", {INACHEVEE}, COPIER},
    {"dossier_non_inscriptible", Refus::dossier_seul, Reste::journal, "l'accès est refusé", {INACHEVEE}, COPIER},
    {"fichier_non_inscriptible", Refus::fichier_seul, Reste::journal, "l'accès est refusé", {INACHEVEE}, COPIER},
    {"fichier_illisible", Refus::illisible, Reste::rien, "l'accès est refusé", {ILLISIBLE}, DROITS},
    {"anticipe_montage", Refus::montage, Reste::anticipe, "le disque est en lecture seule", {ANTICIPE, EN_ATTENTE},
     COPIER},
    {"anticipe_droits_retires", Refus::droits, Reste::anticipe, "l'accès est refusé", {ANTICIPE, EN_ATTENTE}, COPIER},
    {"anticipe_journal_non_inscriptible", Refus::journal_seul, Reste::anticipe, "l'accès est refusé",
     {ANTICIPE, EN_ATTENTE}, COPIER},
    {"anticipe_dossier_non_inscriptible", Refus::dossier_seul, Reste::anticipe, "l'accès est refusé",
     {ANTICIPE, EN_ATTENTE}, COPIER},
    {"anticipe_fichier_non_inscriptible", Refus::fichier_seul, Reste::anticipe, "l'accès est refusé",
     {ANTICIPE, EN_ATTENTE}, COPIER},
    {"anticipe_clos_montage", Refus::montage, Reste::anticipe_clos, "le disque est en lecture seule", {ANTICIPE}, COPIER},
    {"anticipe_clos_droits_retires", Refus::droits, Reste::anticipe_clos, "l'accès est refusé", {ANTICIPE}, COPIER},
    {"anticipe_clos_dossier_non_inscriptible", Refus::dossier_seul, Reste::anticipe_clos, "l'accès est refusé",
     {ANTICIPE}, COPIER},
    {"anticipe_clos_fichier_non_inscriptible", Refus::fichier_seul, Reste::anticipe_clos, "l'accès est refusé",
     {ANTICIPE}, COPIER},
};

void PrintTo(const Cas& c, std::ostream* flux) { *flux << c.nom; }

// The unprivileged account the rights cases run under.
constexpr uid_t PERSONNE = 65534;

// Exit codes of the child before the program runs.
constexpr int ECHEC_PREPARATION = 120;

// Clients committed in the write-ahead log and never put back in the file.
constexpr int ENGAGES_A_PART = 7;

class SansEcriture : public test::SequenceDemarrage {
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
        rendre_inscriptible();
        SequenceDemarrage::TearDown();
    }

    fs::path voisin(const char* suffixe) const { return fs::path(bd().string() + suffixe); }
    // The journal the case leaves beside the data: the write-ahead log for
    // a base kept that way.
    fs::path journal(Reste reste) const { return voisin(reste == Reste::journal ? "-journal" : "-wal"); }
    fs::path appdata() const { return chemin("appdata"); }

    // The folder and its files writable again, by their owner.
    void rendre_inscriptible() {
        std::error_code ec;
        if (!fs::exists(dossier(), ec)) return;
        fs::permissions(dossier(), fs::perms(0700), ec);
        for (const auto& e : fs::directory_iterator(dossier(), ec)) fs::permissions(e.path(), fs::perms(0600), ec);
    }

    // A writer killed in the middle of its transaction, once its changes
    // spilled into the file itself: the journal it leaves is the only way
    // back to what was committed.
    void tuer_un_ecrivain() {
        tuer_pendant([](bd::Connexion&) {});
        ASSERT_TRUE(fs::exists(journal(Reste::journal)));
        ASSERT_NE(test::lire_fichier(bd()), engagee_) << "le fichier lui-même devait porter l'écriture inachevée";
    }

    // What another tool does to a base it keeps in write-ahead logging:
    // writes committed in the log and never put back in the file, then a
    // write under way, the tool killed. The log, and the index beside it,
    // are all that hold those writes.
    void tuer_un_ecrivain_anticipe() {
        tuer_pendant([](bd::Connexion& c) {
            passer_en_anticipe(c);
            c.executer("PRAGMA wal_autocheckpoint = 0");
            engager_a_part(c);
        });
        ASSERT_GT(fs::file_size(journal(Reste::anticipe)), 0u);
        ASSERT_TRUE(fs::exists(voisin("-shm")));
    }

    // The same tool closed as it should: the log put back in the file and
    // removed, the base still kept in write-ahead logging.
    void fermer_en_anticipe() {
        bd::Connexion c = bd::connexion(bd());
        passer_en_anticipe(c);
        engager_a_part(c);
        c.fermer();
        ASSERT_FALSE(fs::exists(journal(Reste::anticipe)));
        ASSERT_EQ(test::lire_fichier(bd()).substr(18, 2), std::string("\x02\x02"));
    }

    static void passer_en_anticipe(bd::Connexion& c) {
        if (c.valeur("PRAGMA journal_mode = WAL").texte() != "wal") throw std::runtime_error("pas de journal anticipé");
    }
    static void engager_a_part(bd::Connexion& c) {
        for (int i = 0; i < ENGAGES_A_PART; ++i) {
            c.executer("INSERT INTO client (nom) VALUES (?)", {"Engagé à part " + std::to_string(i)});
            c.commit();
        }
    }

    // A child that opens the company, does `faire`, then waits, holding
    // what it did, until it is killed; its number, once `faire` is done.
    pid_t enfant_qui_attend(const std::function<void(bd::Connexion&)>& faire) {
        int tube[2];
        EXPECT_EQ(::pipe(tube), 0);
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            ::close(tube[0]);
            try {
                bd::Connexion c = bd::connexion(bd());
                faire(c);
                (void)::write(tube[1], "p", 1);
                ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(tube[1]);
        char lu = 0;
        EXPECT_EQ(::read(tube[0], &lu, 1), 1);
        ::close(tube[0]);
        return pid;
    }

    // Ended without warning; true when the kill is what ended it.
    static bool tuer(pid_t pid) {
        ::kill(pid, SIGKILL);
        int statut = 0;
        ::waitpid(pid, &statut, 0);
        return WIFSIGNALED(statut);
    }

    // A child that does `avant`, then writes without committing until its
    // changes spill out of its cache, and is killed there.
    void tuer_pendant(const std::function<void(bd::Connexion&)>& avant) {
        const pid_t pid = enfant_qui_attend([&](bd::Connexion& c) {
            avant(c);
            c.executer("PRAGMA cache_size = 10");
            for (int i = 0; i < 400; ++i) {
                c.executer("INSERT INTO client (nom) VALUES (?)", {"Jamais engagé " + std::to_string(i) + std::string(900, 'x')});
            }
        });
        ASSERT_TRUE(tuer(pid));
    }

    void laisser(Reste reste) {
        if (reste == Reste::journal) tuer_un_ecrivain();
        if (reste == Reste::anticipe) tuer_un_ecrivain_anticipe();
        if (reste == Reste::anticipe_clos) fermer_en_anticipe();
    }

    // The folder made to refuse writing for the case, but for the mount,
    // which only the run's own namespace sees.
    void retirer_les_droits(Refus refus, Reste reste) {
        if (refus == Refus::montage) return;
        for (const auto& e : fs::directory_iterator(dossier())) ASSERT_EQ(::chown(e.path().c_str(), PERSONNE, PERSONNE), 0);
        ASSERT_EQ(::chown(dossier().c_str(), PERSONNE, PERSONNE), 0);
        if (refus == Refus::droits) {
            for (const auto& e : fs::directory_iterator(dossier())) fs::permissions(e.path(), fs::perms(0444));
            fs::permissions(dossier(), fs::perms(0555));
        } else if (refus == Refus::illisible) {
            fs::permissions(bd(), fs::perms::none);
        } else if (refus == Refus::journal_seul) {
            fs::permissions(journal(reste), fs::perms(0444));
        } else if (refus == Refus::fichier_seul) {
            fs::permissions(bd(), fs::perms(0444));
        } else {
            fs::permissions(dossier(), fs::perms(0555));
        }
    }

    // The program started on the company as the user starts it, the
    // question answered with `choix`, in the way of the case; its exit code
    // (ECHEC_PREPARATION when the way could not be made).
    // `pendant` runs again and again while the program runs.
    int demarrer(const std::optional<Refus>& refus, const fs::path& traces, const std::string& choix,
                 const std::function<void()>& pendant = {}) {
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
            if (pendant) pendant();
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

    // What a run logged of one kind ("boite": title and text), in order.
    static std::vector<std::string> journal_du_run(const fs::path& traces, const std::string& quoi) {
        std::vector<std::string> r;
        std::ifstream f(traces / "journal.log");
        const std::string marque = " " + quoi;
        for (std::string ligne; std::getline(f, ligne);) {
            const auto debut = ligne.find(marque);
            if (debut == std::string::npos || debut != ligne.find(' ')) continue;
            const std::size_t apres = debut + marque.size();
            if (apres < ligne.size() && ligne[apres] != ' ') continue;
            r.push_back(apres < ligne.size() ? ligne.substr(apres + 1) : std::string());
        }
        return r;
    }
    static std::vector<std::string> boites(const fs::path& traces) { return journal_du_run(traces, "boite"); }

    std::string engagee_;
};

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

}  // namespace

class EcritureInachevee : public SansEcriture, public ::testing::WithParamInterface<Cas> {};

// Whatever the medium refuses, the box says the file is whole, why it cannot
// open here and the ways on, offers no restore, and the start ends having
// changed nothing the case forbids; once the medium writes again, the same
// start opens the company with every committed invoice and client (those
// the write-ahead log alone held included) and nothing of the write cut
// short.
TEST_P(EcritureInachevee, LaBoiteDitLaVeriteEtLaCompagnieRevientEntiere) {
    const Cas& cas = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "un montage et un autre utilisateur demandent l'administrateur";
    laisser(cas.reste);
    retirer_les_droits(cas.refus, cas.reste);
    const test::Instantane avant = test::instantane(dossier());

    const int code = demarrer(cas.refus, chemin("refus"), "Fermer");
    if (code == ECHEC_PREPARATION) GTEST_SKIP() << "ce système ne permet pas ce cas : " << cas.nom;
    EXPECT_EQ(code, 1) << test::lire_fichier(chemin("refus") / "journal.log");
    const std::vector<std::string> dites = boites(chemin("refus"));
    ASSERT_EQ(dites.size(), 1u) << test::lire_fichier(chemin("refus") / "journal.log")
                                << test::lire_fichier(chemin("refus") / "erreurs.log");
    const std::string& boite = dites.front();
    EXPECT_TRUE(boite.starts_with(TITRE + " | ")) << boite;
    std::vector<std::string> attendus{cas.cause, "abîmé", "Ne remettez pas une sauvegarde à sa place", cas.suite,
                                      dossier().string()};
    attendus.insert(attendus.end(), cas.constats.begin(), cas.constats.end());
    // The files the copy must take along, named whole (no line breaks at
    // their hyphen).
    if (cas.reste == Reste::journal) attendus.emplace_back("« donnees.db\u2011journal »");
    if (cas.reste == Reste::anticipe) attendus.emplace_back("« donnees.db\u2011wal » et « donnees.db\u2011shm »");
    for (const std::string& attendu : attendus) EXPECT_TRUE(contient(boite, attendu)) << attendu << "\n" << boite;
    std::vector<std::string> jamais{"est abîmé et ne peut pas être ouvert", "Reprendre une sauvegarde",
                                    "elles sont dans vos sauvegardes"};
    // What one case says is false of another.
    if (cas.reste != Reste::journal) jamais.emplace_back(INACHEVEE);
    if (cas.reste != Reste::anticipe && cas.reste != Reste::anticipe_clos) jamais.emplace_back(ANTICIPE);
    if (cas.reste != Reste::anticipe) jamais.emplace_back(EN_ATTENTE);
    if (cas.refus == Refus::illisible) jamais.emplace_back(COPIER);
    for (const std::string& faux : jamais) EXPECT_FALSE(contient(boite, faux)) << faux << "\n" << boite;
    EXPECT_EQ(test::differences(avant, test::instantane(dossier())), "");

    // Writable again, by the same user: the start finishes the write's
    // undoing, or puts the log back in the file, and opens what was
    // committed.
    ::umount2(dossier().c_str(), MNT_DETACH);
    rendre_inscriptible();
    EXPECT_EQ(demarrer(std::nullopt, chemin("ouverte"), "Fermer"), 0) << test::lire_fichier(chemin("ouverte") / "journal.log");
    EXPECT_TRUE(boites(chemin("ouverte")).empty()) << test::lire_fichier(chemin("ouverte") / "journal.log");
    for (const char* laisse : {"-journal", "-wal"}) EXPECT_FALSE(fs::exists(voisin(laisse))) << laisse;
    bd::Connexion c = bd::connexion(bd(), true);
    EXPECT_EQ(c.valeur("PRAGMA quick_check").texte(), "ok");
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE statut = 'emise'").entier(), EMISES);
    const bool a_part = cas.reste == Reste::anticipe || cas.reste == Reste::anticipe_clos;
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Engagé à part%'").entier(), a_part ? ENGAGES_A_PART : 0);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Jamais engagé%'").entier(), 0);
    c.fermer();
    if (!a_part) return;

    // Kept from then on in the program's own journal, it opens in
    // consultation on a medium that refuses writing.
    EXPECT_EQ(test::lire_fichier(bd()).substr(18, 2), std::string("\x01\x01"));
    const fs::path relue = chemin("relue");
    EXPECT_EQ(demarrer(Refus::montage, relue, "👁 Ouvrir en consultation",
                       [&] {
                           if (!journal_du_run(relue, "refus").empty()) test::ecrire_fichier(relue / "controle" / "fin", "");
                       }),
              0)
        << test::lire_fichier(relue / "journal.log");
    const std::vector<std::string> relues = boites(relue);
    ASSERT_FALSE(relues.empty()) << test::lire_fichier(relue / "journal.log");
    EXPECT_TRUE(relues.front().starts_with("Zelo — vos données en lecture seule | ")) << relues.front();
    EXPECT_FALSE(journal_du_run(relue, "bande").empty()) << test::lire_fichier(relue / "journal.log");
}

INSTANTIATE_TEST_SUITE_P(Supports, EcritureInachevee, ::testing::ValuesIn(CAS),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ a whole company on a medium that refuses writing

namespace {

struct CasConsultation {
    const char* nom;
    Refus refus;
    const char* cause;
};

const CasConsultation CONSULTATIONS[] = {
    {"montage_en_lecture_seule", Refus::montage, "le disque est en lecture seule"},
    {"droits_retires", Refus::droits, "l'accès est refusé"},
    {"dossier_non_inscriptible", Refus::dossier_seul, "l'accès est refusé"},
    {"fichier_non_inscriptible", Refus::fichier_seul, "l'accès est refusé"},
};

void PrintTo(const CasConsultation& c, std::ostream* flux) { *flux << c.nom; }

class Consultation : public SansEcriture, public ::testing::WithParamInterface<CasConsultation> {};

}  // namespace

// A company left whole where this user may not write: the start says why
// and where, the consultation chosen opens the company with its band saying
// that nothing can be saved and why, every write the window tries is
// refused, and the window closes having changed nothing.
TEST_P(Consultation, LaCompagnieSeRegardeSansRienEcrire) {
    const CasConsultation& cas = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "un montage et un autre utilisateur demandent l'administrateur";
    retirer_les_droits(cas.refus, Reste::rien);
    const test::Instantane avant = test::instantane(dossier());

    const fs::path traces = chemin("consultation");
    const int code = demarrer(cas.refus, traces, "👁 Ouvrir en consultation", [&] {
        if (!journal_du_run(traces, "refus").empty()) test::ecrire_fichier(traces / "controle" / "fin", "");
    });
    if (code == ECHEC_PREPARATION) GTEST_SKIP() << "ce système ne permet pas ce cas : " << cas.nom;
    const std::string journal = test::lire_fichier(traces / "journal.log");
    EXPECT_EQ(code, 0) << journal;
    const std::vector<std::string> dites = boites(traces);
    ASSERT_GE(dites.size(), 2u) << journal << test::lire_fichier(traces / "erreurs.log");
    const std::string& question = dites.front();
    EXPECT_TRUE(question.starts_with("Zelo — vos données en lecture seule | ")) << question;
    for (const std::string& attendu : {std::string(cas.cause), dossier().string(), std::string("en consultation"),
                                       std::string(COPIER), std::string("zelo --donnees")}) {
        EXPECT_TRUE(contient(question, attendu)) << attendu << "\n" << question;
    }
    // Every later box is a write refused in the consultation's words.
    for (std::size_t i = 1; i < dites.size(); ++i) EXPECT_TRUE(contient(dites[i], bd::MESSAGE_LECTURE_SEULE)) << dites[i];
    const std::vector<std::string> bandes = journal_du_run(traces, "bande");
    ASSERT_FALSE(bandes.empty()) << journal;
    EXPECT_TRUE(contient(bandes.front(), bd::MESSAGE_LECTURE_SEULE)) << bandes.front();
    EXPECT_TRUE(journal_du_run(traces, "ecrit").empty()) << journal;
    EXPECT_EQ(journal_du_run(traces, "ecriture_offerte").front(), "0") << journal;
    EXPECT_EQ(test::differences(avant, test::instantane(dossier())), "");
}

INSTANTIATE_TEST_SUITE_P(Supports, Consultation, ::testing::ValuesIn(CONSULTATIONS),
                         [](const ::testing::TestParamInfo<CasConsultation>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ what a medium that writes meets

namespace {

class Journaux : public SansEcriture {};

}  // namespace

// Data of an older version on a medium that refuses writing: no consultation
// can open them before they are brought up to date, which writes; the box
// says so with the ways to write again, and nothing changes.
TEST_F(Journaux, DesDonneesAMettreAJourSurUnSupportSansEcritureNeSOuvrentPasEnConsultation) {
    if (::geteuid() != 0) GTEST_SKIP() << "un montage demande l'administrateur";
    fs::remove_all(dossier());
    ASSERT_GT(preparer_avant(test::dernier_script()), 0);
    const test::Instantane avant = test::instantane(dossier());
    const fs::path traces = chemin("ancienne");
    const int code = demarrer(Refus::montage, traces, "👁 Ouvrir en consultation");
    if (code == ECHEC_PREPARATION) GTEST_SKIP() << "ce système ne permet pas de montage";
    EXPECT_EQ(code, 0) << test::lire_fichier(traces / "journal.log");
    const std::vector<std::string> dites = boites(traces);
    ASSERT_EQ(dites.size(), 2u) << test::lire_fichier(traces / "journal.log");
    EXPECT_TRUE(dites[1].starts_with("Zelo — vos données en lecture seule | Consultation impossible")) << dites[1];
    for (const char* attendu : {COPIER, "zelo --donnees", "glissière"}) {
        EXPECT_TRUE(contient(dites[1], attendu)) << attendu << "\n" << dites[1];
    }
    EXPECT_TRUE(journal_du_run(traces, "fenetre").empty());
    EXPECT_EQ(test::differences(avant, test::instantane(dossier())), "");
}

// A base another tool keeps in write-ahead logging, its log holding writes
// while that tool reads it, on a medium that writes: the start cannot put
// the log back in the file, and says the data are busy, never damaged; once
// the tool is gone, the start opens everything committed.
TEST_F(Journaux, UnJournalAnticipeRetenuParUnAutreProgrammeNEstPasDitAbime) {
    const pid_t lecteur = enfant_qui_attend([](bd::Connexion& c) {
        passer_en_anticipe(c);
        c.executer("PRAGMA wal_autocheckpoint = 0");
        engager_a_part(c);
        // A read under way: the log cannot be emptied meanwhile.
        c.executer("BEGIN");
        (void)c.valeur("SELECT COUNT(*) FROM client");
    });
    ASSERT_TRUE(ecriture_laissee::ecritures_a_reporter(bd()));

    const fs::path traces = chemin("retenu");
    test::ecrire_fichier(traces / "controle" / "fin", "");
    const int code = demarrer(std::nullopt, traces, "Fermer");
    EXPECT_TRUE(tuer(lecteur));
    EXPECT_EQ(code, 0) << test::lire_fichier(traces / "journal.log");
    const std::vector<std::string> dites = boites(traces);
    ASSERT_EQ(dites.size(), 1u) << test::lire_fichier(traces / "journal.log");
    EXPECT_TRUE(dites.front().starts_with("Zelo — vos données sont occupées | ")) << dites.front();
    EXPECT_FALSE(contient(dites.front(), "abîmé et ne peut pas être ouvert")) << dites.front();

    EXPECT_EQ(demarrer(std::nullopt, chemin("ouverte"), "Fermer"), 0) << test::lire_fichier(chemin("ouverte") / "journal.log");
    EXPECT_TRUE(boites(chemin("ouverte")).empty()) << test::lire_fichier(chemin("ouverte") / "journal.log");
    bd::Connexion c = bd::connexion(bd(), true);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Engagé à part%'").entier(), ENGAGES_A_PART);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE statut = 'emise'").entier(), EMISES);
}
