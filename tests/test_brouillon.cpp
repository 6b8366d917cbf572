// The scratch folders of the program's runs, made side by side in one
// parent: each run's own folder is private, never removed by another run's
// clean-up while it works, and the folders of killed runs go at the next
// one; the parent goes with the last folder, and a run making its own
// folder meanwhile never fails for it.

#include "support/environnement.h"

#include "moteur/plateforme/brouillon.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

using moteur::plateforme::DossierBrouillon;
namespace fs = std::filesystem;

namespace {

class Brouillon : public test::EnvironnementTest {
protected:
    fs::path parent() const { return chemin("donnees/brouillons"); }

    std::set<std::string> noms() const {
        std::set<std::string> r;
        std::error_code ec;
        for (fs::directory_iterator it(parent(), ec), fin; !ec && it != fin; it.increment(ec))
            r.insert(it->path().filename().string());
        return r;
    }
};

// A run in a process of its own: it makes its folder, writes a file in it,
// says the folder's path through `tube`, then works until killed.
pid_t run_en_enfant(const fs::path& parent, int tube) {
    const pid_t p = ::fork();
    if (p != 0) return p;
    try {
        const DossierBrouillon d(parent);
        test::ecrire_fichier(d.chemin() / "travail.tmp", "à moi");
        const std::string dit = d.chemin().string();
        [[maybe_unused]] const auto n = ::write(tube, dit.data(), dit.size());
        ::close(tube);
        for (;;) ::pause();
    } catch (...) {
    }
    ::_exit(3);
}

}  // namespace

// Two runs at once, many times over: neither ever fails to make its folder,
// nor finds it gone or emptied while it works, and the last leaves nothing.
TEST_F(Brouillon, DeuxCreationsALaFois) {
    constexpr int TOURS = 400;
    std::atomic<int> echecs{0};
    std::atomic<int> perdus{0};
    std::atomic<bool> depart{false};
    const auto travailler = [&](int qui) {
        while (!depart) std::this_thread::yield();
        for (int tour = 0; tour < TOURS; ++tour) {
            try {
                const DossierBrouillon d(parent());
                const fs::path fichier = d.chemin() / ("travail-" + std::to_string(qui));
                test::ecrire_fichier(fichier, "en cours");
                struct stat etat {};
                if (::stat(d.chemin().c_str(), &etat) != 0 || (etat.st_mode & 0777) != 0700) ++perdus;
                std::this_thread::yield();
                if (!fs::exists(fichier)) ++perdus;
            } catch (const std::exception&) {
                ++echecs;
            }
        }
    };
    std::vector<std::thread> runs;
    for (int qui = 0; qui < 2; ++qui) runs.emplace_back(travailler, qui);
    depart = true;
    for (std::thread& t : runs) t.join();
    EXPECT_EQ(echecs.load(), 0);
    EXPECT_EQ(perdus.load(), 0);
    EXPECT_FALSE(fs::exists(parent()));
}

// Another process's folder stays while it works, whatever this one's
// clean-up; once that process is killed, the next run removes it.
TEST_F(Brouillon, LeDossierDUnAutreProcessusVivantReste) {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t autre = run_en_enfant(parent(), tube[1]);
    ASSERT_GT(autre, 0);
    ::close(tube[1]);
    std::string dit;
    char bloc[256];
    for (ssize_t k; (k = ::read(tube[0], bloc, sizeof bloc)) > 0;) dit.append(bloc, static_cast<std::size_t>(k));
    ::close(tube[0]);
    ASSERT_FALSE(dit.empty());
    const fs::path sien(dit);
    // A folder left by a run that died, and the user's own things.
    test::ecrire_fichier(parent() / "brouillon-abandon" / "tmp.x", "");
    test::ecrire_fichier(parent() / "notes.txt", "à moi");

    {
        const DossierBrouillon mien(parent());
        EXPECT_NE(mien.chemin(), sien);
        EXPECT_EQ(test::lire_fichier(sien / "travail.tmp"), "à moi");
        EXPECT_FALSE(fs::exists(parent() / "brouillon-abandon"));
        EXPECT_EQ(noms(), (std::set<std::string>{sien.filename().string(), mien.chemin().filename().string(), "notes.txt"}));
    }
    EXPECT_TRUE(fs::exists(sien / "travail.tmp"));

    ::kill(autre, SIGKILL);
    int statut = 0;
    ::waitpid(autre, &statut, 0);
    ASSERT_TRUE(WIFSIGNALED(statut));
    { const DossierBrouillon suivant(parent()); }
    EXPECT_EQ(noms(), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(test::lire_fichier(parent() / "notes.txt"), "à moi");
}
