/*
 * Starts a child program with posix_spawn, feeds it its whole input, then follows it through its
 * output pipe and waitpid. A child can be reaped only once, so whichever method collects the final
 * wait status stores it in statut_, and the others consult it before waiting or signalling. Output
 * read so far gathers in lu_, and timed waits measure their deadline on the steady clock.
 */
#include "processus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace pannes {

namespace {

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void echec(const char* quoi) { throw std::system_error(errno, std::generic_category(), quoi); }

// Both ends close on exec; the child's copies are made by dup2.
std::pair<int, int> tuyau() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) echec("pipe2");
    return {fds[0], fds[1]};
}

void ecrire_tout(int fd, const std::string& texte) {
    std::size_t fait = 0;
    while (fait < texte.size()) {
        // A pipe may take only part of the text; fait marks where the next write resumes.
        const ssize_t n = ::write(fd, texte.data() + fait, texte.size() - fait);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) echec("write");
        fait += static_cast<std::size_t>(n);
    }
}

}  // namespace

Processus::Processus(const std::filesystem::path& programme, const std::vector<std::string>& arguments,
                     const std::string& entree, const std::filesystem::path& erreurs) {
    const auto [entree_lecture, entree_ecriture] = tuyau();
    const auto [sortie_lecture, sortie_ecriture] = tuyau();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only these copies: had it inherited entree_ecriture too, it would never meet
    // end-of-file on its input.
    posix_spawn_file_actions_adddup2(&actions, entree_lecture, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sortie_ecriture, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, erreurs.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);

    std::vector<std::string> textes{programme.string()};
    textes.insert(textes.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into textes, which must stay unchanged until the spawn.
    for (auto& t : textes) argv.push_back(t.data());
    argv.push_back(nullptr);

    const int rc = ::posix_spawn(&pid_, programme.c_str(), &actions, nullptr, argv.data(), environ);
    // The child's ends are closed here too, or read could never report end-of-file after the child
    // has gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(entree_lecture);
    ::close(sortie_ecriture);
    if (rc != 0) {
        ::close(entree_ecriture);
        ::close(sortie_lecture);
        // posix_spawn returns its error number, whereas echec takes it from errno.
        errno = rc;
        echec("posix_spawn");
    }
    sortie_ = sortie_lecture;
    // The child may die before reading: a broken pipe is its failure to report, not ours.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        ecrire_tout(entree_ecriture, entree);
    } catch (const std::system_error&) {
    }
    ::close(entree_ecriture);
}

Processus::~Processus() {
    if (pid_ > 0 && !statut_) tuer();
    if (sortie_ >= 0) ::close(sortie_);
}

bool Processus::attendre_ligne(const std::string& ligne, std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    // With the newline included, a line still being received does not match. lu_ is never trimmed,
    // so a line that came during an earlier call is found at once.
    const std::string attendu = ligne + "\n";
    while (lu_.find(attendu) == std::string::npos) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
        if (reste.count() <= 0) return false;
        pollfd p{sortie_, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(reste.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        char tampon[256];
        const ssize_t lus = ::read(sortie_, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR) continue;
        if (lus <= 0) return false;  // the child closed its output: it has ended
        lu_.append(tampon, static_cast<std::size_t>(lus));
    }
    return true;
}

std::optional<int> Processus::termine() {
    if (statut_) return statut_;
    int statut = 0;
    // Zero means still running; a stopped child counts as running too, since WUNTRACED is not
    // asked for.
    if (::waitpid(pid_, &statut, WNOHANG) == pid_) statut_ = statut;
    return statut_;
}

bool Processus::tuer() {
    if (termine()) return false;
    ::kill(pid_, SIGKILL);
    // The child may have ended between termine() and the kill: the status then shows its own end,
    // and the result is false.
    int statut = 0;
    while (::waitpid(pid_, &statut, 0) < 0 && errno == EINTR) {
    }
    statut_ = statut;
    return WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
}

bool Processus::attendre_arret(std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (!statut_ && std::chrono::steady_clock::now() < fin) {
        int statut = 0;
        const pid_t r = ::waitpid(pid_, &statut, WNOHANG | WUNTRACED);
        // A stop is not an end: statut_ stays empty, so the child can still be continued, killed
        // and reaped.
        if (r == pid_ && WIFSTOPPED(statut)) return true;
        if (r == pid_) statut_ = statut;
        if (r == 0) ::usleep(2000);
    }
    return false;
}

void Processus::continuer() {
    // Once the child is reaped, its pid may be given to another process.
    if (!statut_) ::kill(pid_, SIGCONT);
}

std::optional<int> Processus::attendre_fin(std::chrono::milliseconds delai) {
    const auto fin = std::chrono::steady_clock::now() + delai;
    while (!termine() && std::chrono::steady_clock::now() < fin) ::usleep(5000);
    return statut_;
}

std::string decrire_statut(int statut) {
    // The status is waitpid's raw value, not the exit code: on Linux, code 3 arrives as 768.
    if (WIFEXITED(statut)) return "sortie avec le code " + std::to_string(WEXITSTATUS(statut));
    if (WIFSIGNALED(statut)) return std::string("tué par le signal ") + ::strsignal(WTERMSIG(statut));
    return "état " + std::to_string(statut);
}

}  // namespace pannes
