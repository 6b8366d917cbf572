// The same questions to a real print system: a CUPS scheduler that the test
// starts itself, on a socket of its own in its temporary folder, with a
// queue that takes jobs and one that refuses them. Skipped where CUPS is not
// installed or will not start; nothing here needs the machine's own print
// system. One test: the library keeps the scheduler's address for the
// process once asked.

#include "app/apercu/apercu_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/plateforme/impression.h"
#include "moteur/stockage/config.h"

#include "support/base_societe.h"
#include "support/demandes_scriptees.h"

#include <QPageSize>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;
namespace impression = moteur::plateforme::impression;
using moteur::Decimal;

// Drives the invoice preview and the printing layer against a private CUPS scheduler. The fixture
// writes the scheduler's configuration, starts it on its own socket, points CUPS_SERVER at that
// socket and creates two queues, one of which is then told to refuse jobs. The test reads queue
// states, prints an invoice to each queue, then holds and cancels a plain job. CUPS_SERVER must be
// set before the first request, since the commands inherit it and the library reads it once.
QString programme(const char* nom) {
    return QStandardPaths::findExecutable(QString::fromLatin1(nom), {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
}

// Runs one of CUPS's own commands with its arguments (no shell); its output,
// or the reason it failed.
std::string commande(const char* nom, const QStringList& arguments, bool* reussie = nullptr) {
    QProcess p;
    // Errors are merged into the output, so the text a failed assertion or a skip shows includes
    // what the command complained of.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programme(nom), arguments);
    // A command that cannot start, outlasts 60 seconds, crashes or returns non-zero counts as
    // failed; the exit status is looked at only once the process has finished.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (reussie != nullptr) *reussie = ok;
    return p.readAll().toStdString();
}

class CupsPrive : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        for (const char* nom : {"cupsd", "lpadmin", "cupsreject", "lp", "cancel"})
            if (programme(nom).isEmpty()) GTEST_SKIP() << nom << " absent : CUPS n'est pas installé";
        dossier_ = chemin("cups");
        for (const char* d : {"spool", "tmp", "cache", "state", "log"}) fs::create_directories(dossier_ / d);
        socket_ = dossier_ / "cups.sock";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the scheduler starts. IdleExitTimeout 0 keeps a scheduler started on demand from leaving
        // when idle, PreserveJobFiles keeps the printed document in the spool for the test to
        // read, and the policy asks no password of lpadmin.
        std::ofstream(dossier_ / "cupsd.conf") << "Listen " << socket_.string()
                                               << "\nLogLevel warn\nWebInterface No\nBrowsing No\nIdleExitTimeout 0\n"
                                                  "PreserveJobFiles Yes\n<Location />\n  Order allow,deny\n"
                                                  "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                                                  "    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(dossier_ / "cups-files.conf")
            << "ServerRoot " << dossier_.string() << "\nRequestRoot " << (dossier_ / "spool").string() << "\nTempDir "
            << (dossier_ / "tmp").string() << "\nCacheDir " << (dossier_ / "cache").string() << "\nStateDir "
            << (dossier_ / "state").string() << "\nErrorLog " << (dossier_ / "log/error_log").string()
            << "\nAccessLog " << (dossier_ / "log/access_log").string() << "\nPageLog "
            << (dossier_ / "log/page_log").string() << "\nFileDevice Yes\n";
        if (!demarrer()) GTEST_SKIP() << "le serveur CUPS de l'essai n'a pas pu être lancé";
        qputenv("CUPS_SERVER", QByteArray::fromStdString(socket_.string()));
        bool ok = true;
        for (const char* file : {"Ouverte", "Fermee"}) {
            // The -E after -p enables the queue and makes it accept jobs. The first of these calls
            // is also the first to wait on the scheduler, so a failure skips the test and shows
            // the error log.
            const std::string sortie = commande("lpadmin", {"-p", file, "-E", "-v", "file:///dev/null"}, &ok);
            if (!ok)
                GTEST_SKIP() << "le serveur CUPS de l'essai ne répond pas : " << sortie
                             << test::lire_fichier(dossier_ / "log/error_log");
        }
        // By now the scheduler has answered, so a failure here fails the test instead of skipping
        // it.
        const std::string sortie = commande("cupsreject", {"-r", "Bac retiré", "Fermee"}, &ok);
        ASSERT_TRUE(ok) << sortie;
    }
    void TearDown() override {
        // The number is still -1 when set-up skipped before the fork or the fork failed, and kill
        // with -1 would signal every process the user may signal.
        if (cupsd_ > 0) {
            ::kill(cupsd_, SIGTERM);
            ::waitpid(cupsd_, nullptr, 0);
        }
        BaseSociete::TearDown();
    }

    // The scheduler started on demand on a socket that listens before it
    // runs, as the service manager would hand it over: a client that comes
    // first waits at the socket, so nothing waits on a guess.
    bool demarrer() {
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        // Zeroed, and the copy below leaves the last byte alone, so the path stays terminated.
        sockaddr_un adresse{};
        adresse.sun_family = AF_UNIX;
        std::strncpy(adresse.sun_path, socket_.c_str(), sizeof adresse.sun_path - 1);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 || ::listen(s, 64) != 0) {
            ::close(s);
            return false;
        }
        // Everything the child needs is made before it exists: after the
        // fork it only places the socket, writes its own number and starts.
        const std::string cupsd = programme("cupsd").toStdString();
        const std::string conf = (dossier_ / "cupsd.conf").string();
        const std::string fichiers = (dossier_ / "cups-files.conf").string();
        // These pointers borrow from the three strings above, which must outlive the execve. The
        // -l option tells the scheduler it is started on demand and takes its socket from the
        // service manager's variables.
        std::vector<char*> argv{const_cast<char*>(cupsd.c_str()), const_cast<char*>("-l"), const_cast<char*>("-c"),
                                const_cast<char*>(conf.c_str()), const_cast<char*>("-s"),
                                const_cast<char*>(fichiers.c_str()), nullptr};
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
        envp.push_back(const_cast<char*>("LISTEN_FDS=1"));
        // The child's number is unknown until the fork, so the list gets the buffer's address now
        // and the child completes the text in its own copy.
        char pid_ecoute[32] = "LISTEN_PID=";
        envp.push_back(pid_ecoute);
        envp.push_back(nullptr);
        cupsd_ = ::fork();
        if (cupsd_ == 0) {
            // The protocol hands sockets over from descriptor 3. dup2 gives a copy that survives
            // execve, but on equal numbers it does nothing, so close-on-exec must then be cleared
            // by hand.
            if (s == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else {
                ::dup2(s, 3);
            }
            char chiffres[16];
            int n = 0;
            // Digits come out last first: 4071 is stored as 1, 7, 0, 4 and written back in
            // reverse. Done by hand to call no formatting or allocating function between fork and
            // execve.
            for (pid_t p = ::getpid(); p > 0; p /= 10) chiffres[n++] = static_cast<char>('0' + p % 10);
            char* fin = pid_ecoute + std::strlen("LISTEN_PID=");
            while (n > 0) *fin++ = chiffres[--n];
            *fin = '\0';
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(s);
        // True means only that the fork worked; whether the scheduler really runs shows at the
        // first lpadmin.
        return cupsd_ > 0;
    }

    std::int64_t facture() {
        namespace f = moteur::factures;
        const std::int64_t id = f::creer_brouillon(c(), s().client("Boulangerie Soleil"), "facture");
        f::ajouter_ligne(c(), id, "Pain de ménage", Decimal(2), Decimal::depuis_texte("4.50"));
        c().commit();
        f::finaliser(c(), id, std::string("2025-06-15"));
        return id;
    }

    fs::path dossier_;
    fs::path socket_;
    pid_t cupsd_ = -1;
};

TEST_F(CupsPrive, LeVraiSystemeDitCeQuIlAFaitDesTravaux) {
    impression::SystemeImpression& systeme = impression::systeme();
    // The queues as the system tells them.
    const std::optional<impression::EtatFile> fermee = systeme.etat_file("Fermee");
    ASSERT_TRUE(fermee);
    EXPECT_FALSE(fermee->accepte);
    EXPECT_EQ(fermee->message, "Bac retiré");
    ASSERT_TRUE(systeme.etat_file("Ouverte"));
    EXPECT_TRUE(systeme.etat_file("Ouverte")->accepte);
    EXPECT_FALSE(systeme.etat_file("Inconnue"));
    // An unknown queue gives no value, unlike a known queue without jobs, which gives an empty
    // list.
    EXPECT_FALSE(systeme.travaux("Inconnue"));

    test::entreprise_inscrite_quebec(c());
    const std::int64_t id = facture();
    {
        SCOPED_TRACE("une file qui refuse");
        moteur::config::ecrire(c(), "impression", {{"imprimante", "Fermee"}});
        c().commit();
        app::apercu::ApercuFacture apercu(c(), id);
        test::DemandesScriptees d;
        d.imprimer_sur_l_imprimante().cliquer(QMessageBox::Ok);
        apercu._imprimer();
        ASSERT_EQ(d.boites().size(), 1U);
        EXPECT_EQ(d.boite_no(0).texte, "L'impression n'a pas pu être envoyée à l'imprimante.\n\nL'imprimante « Fermee » "
                                       "refuse les travaux pour l'instant. Raison donnée : « Bac retiré ».");
        ASSERT_TRUE(systeme.travaux("Fermee"));
        EXPECT_TRUE(systeme.travaux("Fermee")->empty());
    }
    {
        SCOPED_TRACE("une file qui prend le travail, le dialogue ayant remis du A4");
        moteur::config::ecrire(c(), "impression", {{"imprimante", "Ouverte"}});
        c().commit();
        // Taken before printing, so that a job with a higher number is known to come from this
        // attempt.
        const std::optional<int> marque = impression::marquer(systeme, "Ouverte");
        ASSERT_TRUE(marque);
        app::apercu::ApercuFacture apercu(c(), id);
        test::DemandesScriptees d;
        d.imprimer_sur_l_imprimante([](QPrinter& p) { p.setPageSize(QPageSize(QPageSize::A4)); });
        apercu._imprimer();
        EXPECT_TRUE(d.boites().empty());
        const std::optional<std::vector<impression::Travail>> travaux = systeme.travaux("Ouverte");
        ASSERT_TRUE(travaux);
        ASSERT_EQ(travaux->size(), 1U);
        const impression::Travail& t = travaux->front();
        EXPECT_GT(t.id, *marque);
        EXPECT_NE(t.etat, impression::EtatTravail::abandonne);
        EXPECT_NE(t.etat, impression::EtatTravail::annule);
        // The document the queue received is on Letter paper.
        char nom[32];
        // CUPS names a spooled document by job number on five digits, then document number: job 7
        // gives d00007-001.
        std::snprintf(nom, sizeof nom, "d%05d-001", t.id);
        const std::string info = test::info_pdf(dossier_ / "spool" / nom);
        // Letter is 8.5 by 11 inches, at 72 points each 612 by 792; the A4 set in the dialog would
        // give about 595 by 842.
        EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    }
    {
        SCOPED_TRACE("un travail annulé");
        const std::optional<int> marque = impression::marquer(systeme, "Ouverte");
        const fs::path texte = chemin("texte.txt");
        test::ecrire_fichier(texte, "Bonjour");
        bool ok = false;
        // Held indefinitely, the job cannot finish before it is cancelled below.
        std::string sortie = commande("lp", {"-d", "Ouverte", "-H", "indefinite", "-o", "raw",
                                             QString::fromStdString(texte.string())}, &ok);
        ASSERT_TRUE(ok) << sortie;
        EXPECT_EQ(impression::constater(systeme, "Ouverte", marque).issue, impression::Issue::acceptee);
        sortie = commande("cancel", {"-a", "Ouverte"}, &ok);
        ASSERT_TRUE(ok) << sortie;
        // The same mark as before the cancel: the same job, first found accepted, is now found
        // cancelled.
        EXPECT_EQ(impression::constater(systeme, "Ouverte", marque).issue, impression::Issue::annulee);
    }
}

}  // namespace
