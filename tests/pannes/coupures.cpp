// The calls stand here in front of the C library's: the executable's own
// definitions come first for every library it loads. Each looks up the
// library's function once and hands the call on, after counting it.

#include "coupures.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <cstdarg>
#include <string>
#include <type_traits>

namespace pannes::coupures {

namespace {

// Off until `armer` or `guetter` sets it, and tested first by `avant` and `fichier`, so an unarmed
// process hands its calls on uncounted.
std::atomic<bool> arme{false};
std::atomic<std::int64_t> vus{0};
std::atomic<std::int64_t> cible{0};
bool noter_ = false;
std::vector<std::string> notes_;
std::function<void(const std::string&, const std::string&)> guet_;
// Inside the watcher: its own calls are not counted.
thread_local bool en_guet = false;

// The library's own function of that name.
template <typename F>
F suivante(const char* nom) {
    // RTLD_NEXT starts the search after this executable, so it finds the library's definition. A
    // plain lookup of the name would come back to the wrapper, which would then call itself
    // without end.
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nom));
}

// Before a call that changes the disk: counted (and noted as `quoi` on
// `sur`), and the process dies when it is the one chosen.
template <typename Sur>
void avant(const char* quoi, const Sur& sur) {
    // Tested before the counter moves: neither an unarmed process nor the watcher's own calls use
    // up a number.
    if (!arme.load(std::memory_order_relaxed) || en_guet) return;
    // `fetch_add` returns the value before the addition, so the first counted call is 1. With a
    // target of 3, the third call reads 2, gets 3 and dies here, before the library's function
    // runs. A target of 0 is never met.
    const std::int64_t n = vus.fetch_add(1) + 1;
    // SIGKILL cannot be caught: no destructor, exit handler or buffer flush runs, and the files
    // stay as the earlier calls left them.
    if (n == cible.load()) ::kill(::getpid(), SIGKILL);
    if (!noter_ && !guet_) return;
    std::string cible_de;
    // A descriptor is noted as its number ("write:7"), a path as the caller wrote it, relative or
    // not. A null path becomes an empty text.
    if constexpr (std::is_same_v<Sur, int>) {
        cible_de = std::to_string(sur);
    } else {
        cible_de = sur != nullptr ? sur : "";
    }
    if (noter_) notes_.push_back(std::string(quoi) + ':' + cible_de);
    if (guet_) {
        // The watcher may itself write, and those calls come back through `avant`. The flag stops
        // them from being counted and from calling the watcher again; being per thread, it leaves
        // other threads' calls counted.
        en_guet = true;
        guet_(quoi, cible_de);
        en_guet = false;
    }
}

// O_RDONLY has no bit of its own, so the flags that can change the disk are looked for instead.
// O_CREAT counts even on a read-only open, since it may leave a new file.
bool ecrit(int drapeaux) { return (drapeaux & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

// "r" and "rb" only read; "r+" is caught by its plus sign, "w" and "a" by their letter. A null
// mode counts as reading.
bool ecrit(const char* mode) {
    for (const char* c = mode; c != nullptr && *c != '\0'; ++c) {
        if (*c == 'w' || *c == 'a' || *c == '+') return true;
    }
    return false;
}

// Writes to pipes, terminals and sockets change nothing on disk (and are
// not looked at while nothing counts).
bool fichier(int fd) {
    if (!arme.load(std::memory_order_relaxed)) return false;
    struct stat st {};
    using Fstat = int (*)(int, struct stat*);
    // Looked up at run time, since a C library may not export `fstat` as a symbol. Without it
    // every descriptor passes for a file, so that a write is counted rather than missed.
    static const Fstat f = suivante<Fstat>("fstat");
    return f != nullptr ? f(fd, &st) == 0 && S_ISREG(st.st_mode) : true;
}

// The mode is a variadic argument, supplied by callers for a file that may be created. With none
// of these bits set, `va_arg` is not called and 0 is handed on, which the open ignores.
mode_t mode_de(int drapeaux, va_list& arguments) {
    return (drapeaux & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// The flag is raised last, once the counter, the target and the notes are those of the new run. A
// watcher already in place is kept: only `guetter` and `desarmer` change it.
void armer(std::int64_t n, bool noter) {
    notes_.clear();
    noter_ = noter;
    vus = 0;
    cible = n;
    arme = true;
}

const std::vector<std::string>& notes() { return notes_; }

// Target 0 never matches a count that begins at 1, so the watched work runs to its end.
void guetter(std::function<void(const std::string&, const std::string&)> guet) {
    armer(0);
    guet_ = std::move(guet);
}

// The count and the notes are left as they are, to be read after the work: `en_enfant` disarms
// first, then asks for `compte`.
void desarmer() {
    arme = false;
    guet_ = nullptr;
}

std::int64_t compte() { return vus.load(); }

}  // namespace pannes::coupures

namespace pannes::refus {

namespace {

// This counter is apart from the one in `coupures`: it moves only for calls below `racine_`, so
// the same call can have a different number in each.
std::atomic<bool> arme{false};
std::atomic<std::int64_t> vus{0};
std::atomic<std::int64_t> cible{0};
// Stays true after the chosen call until the next `armer`; this is how `decider` knows that the
// disk is now full.
std::atomic<bool> atteinte{false};
Panne panne_ = Panne::plein;
std::string racine_;  // canonical, with its final separator

}  // namespace

// The flag is lowered first and raised last, so that the settings change while no call is being
// judged. Joining an empty name adds the final separator: "/tmp/a" becomes "/tmp/a/", and
// "/tmp/ab/f" is not taken for a file below it.
void armer(const std::filesystem::path& racine, std::int64_t n, Panne panne) {
    arme = false;
    racine_ = (std::filesystem::weakly_canonical(racine) / "").string();
    panne_ = panne;
    vus = 0;
    cible = n;
    atteinte = false;
    arme = true;
}

void desarmer() { arme = false; }

std::int64_t compte() { return vus.load(); }

bool declenchee() { return atteinte.load(); }

// Independent of `arme`: neither `armer` nor `desarmer` resets it, and it applies to every file,
// not only those below `racine_`.
std::atomic<bool> sans_synchro{false};

void sans_synchronisation(bool oui) { sans_synchro = oui; }

}  // namespace pannes::refus

namespace pannes::ouverts {

namespace {
std::atomic<bool> actif{false};
std::string racine_;
// Held while the root and both lists are changed, since the program's threads may open files
// together. `actif` is atomic so that a call can be passed on without taking the lock.
std::mutex garde;
std::vector<std::filesystem::path> vus;
std::vector<std::filesystem::path> dossiers_;
}  // namespace

void noter(const std::filesystem::path& racine) {
    const std::lock_guard<std::mutex> verrou(garde);
    racine_ = (std::filesystem::weakly_canonical(racine) / "").string();
    vus.clear();
    dossiers_.clear();
    actif = true;
}

// Returns a copy made under the lock. The lists themselves stay filled until the next `noter`, so
// `dossiers` can still be read afterwards.
std::vector<std::filesystem::path> arreter() {
    actif = false;
    const std::lock_guard<std::mutex> verrou(garde);
    return vus;
}

const std::vector<std::filesystem::path>& dossiers() { return dossiers_; }

}  // namespace pannes::ouverts

namespace {

// A path as the system resolves its folder: relative ones from the current
// folder or from the folder a descriptor holds.
std::string absolu(int dossier, const char* chemin) {
    // An empty name lies below no folder, so a null path is neither noted nor refused here, and
    // the library's function gives its own answer.
    if (chemin == nullptr) return {};
    // An absolute path ignores the folder's descriptor, as the system's `*at` calls do.
    if (chemin[0] == '/') return chemin;
    std::array<char, 4096> ici{};
    if (dossier == AT_FDCWD) {
        if (::getcwd(ici.data(), ici.size()) == nullptr) return chemin;
        return std::string(ici.data()) + "/" + chemin;
    }
    const std::string lien = "/proc/self/fd/" + std::to_string(dossier);
    // `readlink` writes no final zero, so the name's length is taken from its result. On failure
    // the path goes back as written: still relative, it cannot match an absolute root.
    const ssize_t n = ::readlink(lien.c_str(), ici.data(), ici.size() - 1);
    if (n <= 0) return chemin;
    return std::string(ici.data(), static_cast<std::size_t>(n)) + "/" + chemin;
}

// Follows the link Linux keeps for each open descriptor. A pipe or a socket gives a text such as
// "pipe:[123]", with no leading slash, and a failed reading gives an empty one: neither falls
// below the root.
std::string chemin_du_descripteur(int fd) {
    std::array<char, 4096> cible{};
    const std::string lien = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(lien.c_str(), cible.data(), cible.size() - 1);
    return n > 0 ? std::string(cible.data(), static_cast<std::size_t>(n)) : std::string();
}

// `de`, when given, is what is renamed to the name: a folder makes the name
// one of the program's folders.
void noter_ouvert(int dossier, const char* chemin, int dossier_de = AT_FDCWD, const char* de = nullptr,
                  bool fait_dossier = false) {
    namespace o = pannes::ouverts;
    if (!o::actif.load(std::memory_order_relaxed)) return;
    const std::string nom = absolu(dossier, chemin);
    if (de != nullptr) {
        // Looked at before the rename is made, because the source name is gone afterwards; the
        // wrappers must therefore call this function first. `lstat` does not follow links, so a
        // link to a folder is not taken for a folder.
        struct stat st {};
        fait_dossier = ::lstat(absolu(dossier_de, de).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    const std::lock_guard<std::mutex> verrou(o::garde);
    if (!nom.starts_with(o::racine_)) return;
    // Normalised so that "a/./b" and "a/b" make one entry.
    const std::filesystem::path p = std::filesystem::path(nom).lexically_normal();
    if (std::find(o::vus.begin(), o::vus.end(), p) == o::vus.end()) o::vus.push_back(p);
    // The name has just been put in `vus` if it was missing, so `dossiers_` stays a part of it. A
    // name first seen as an ordinary open can still join the folders later.
    if (fait_dossier && std::find(o::dossiers_.begin(), o::dossiers_.end(), p) == o::dossiers_.end()) {
        o::dossiers_.push_back(p);
    }
}

// What a counted call below the folder meets.
enum class Decision { passer, refuser, moitie };

// `donnees`: the call adds bytes to the disk (a write, a flush, a copy),
// which a disk that stays full refuses after the chosen call.
Decision decider(bool donnees, int& erreur) {
    namespace r = pannes::refus;
    // Each call below the root takes a number, even one refused because the disk is already full.
    // With `plein` and n = 2: the open (1) passes, the write (2) and the next write (3) get
    // ENOSPC, the rename (4) passes, as it adds no bytes.
    const std::int64_t n = r::vus.fetch_add(1) + 1;
    if (r::atteinte.load() && r::panne_ != r::Panne::entree_sortie && donnees) {
        erreur = ENOSPC;
        return Decision::refuser;
    }
    if (n != r::cible.load()) return Decision::passer;
    r::atteinte = true;
    erreur = r::panne_ == r::Panne::entree_sortie ? EIO : ENOSPC;
    // `moitie` needs bytes to cut: when the chosen call is an open or a rename, it is refused with
    // ENOSPC. The error is set in both cases, since a write too short to halve is refused too.
    return r::panne_ == r::Panne::moitie && donnees ? Decision::moitie : Decision::refuser;
}

// The root is compared before `decider` is called, so calls elsewhere do not shift the numbering.
Decision decider_chemin(int dossier, const char* chemin, bool donnees, int& erreur) {
    if (!pannes::refus::arme.load(std::memory_order_relaxed)) return Decision::passer;
    if (!absolu(dossier, chemin).starts_with(pannes::refus::racine_)) return Decision::passer;
    return decider(donnees, erreur);
}

// Descriptors come here from writes, flushes and copies, hence the fixed `true`: they all fail
// once the disk is full.
Decision decider_descripteur(int fd, int& erreur) {
    if (!pannes::refus::arme.load(std::memory_order_relaxed)) return Decision::passer;
    if (!chemin_du_descripteur(fd).starts_with(pannes::refus::racine_)) return Decision::passer;
    return decider(true, erreur);
}

}  // namespace

// A call refused on a path, as the system refuses it.
#define ZELO_REFUS_CHEMIN(dossier, chemin, donnees, echec)                              \
    do {                                                                               \
        int erreur_ = 0;                                                               \
        if (decider_chemin((dossier), (chemin), (donnees), erreur_) != Decision::passer) { \
            errno = erreur_;                                                           \
            return (echec);                                                            \
        }                                                                              \
    } while (false)

// A write refused on a descriptor, or cut to half its bytes.
#define ZELO_REFUS_ECRITURE(fd, n, ecrire_moitie)                     \
    do {                                                              \
        int erreur_ = 0;                                              \
        const Decision d_ = decider_descripteur((fd), erreur_);       \
        if (d_ == Decision::moitie && (n) > 1) return (ecrire_moitie); \
        if (d_ != Decision::passer) {                                 \
            errno = erreur_;                                          \
            return -1;                                                \
        }                                                             \
    } while (false)

using pannes::coupures::avant;
using pannes::coupures::ecrit;
using pannes::coupures::fichier;
using pannes::coupures::mode_de;
using pannes::coupures::suivante;

// The static is filled on a wrapper's first call, and the language makes that safe between
// threads. The type is taken from the declaration, so wrapper and library function cannot disagree
// on it.
#define ZELO_SUIVANTE(nom) static const auto reel = suivante<decltype(&::nom)>(#nom)

extern "C" {

// The order is the same in the wrappers that follow: note the name, count (and perhaps die),
// refuse, then call the library. Names opened for reading are noted too, but neither counted nor
// refused.
int open(const char* chemin, int drapeaux, ...) {
    va_list a;
    va_start(a, drapeaux);
    const mode_t m = mode_de(drapeaux, a);
    va_end(a);
    ZELO_SUIVANTE(open);
    noter_ouvert(AT_FDCWD, chemin);
    if (ecrit(drapeaux)) {
        avant("open", chemin);
        ZELO_REFUS_CHEMIN(AT_FDCWD, chemin, false, -1);
    }
    return reel(chemin, drapeaux, m);
}

// Code built for large files calls the names ending in 64, which are separate symbols and need
// their own definitions. They are noted under the same word, so a list of notes does not depend on
// the variant.
int open64(const char* chemin, int drapeaux, ...) {
    va_list a;
    va_start(a, drapeaux);
    const mode_t m = mode_de(drapeaux, a);
    va_end(a);
    ZELO_SUIVANTE(open64);
    noter_ouvert(AT_FDCWD, chemin);
    if (ecrit(drapeaux)) {
        avant("open", chemin);
        ZELO_REFUS_CHEMIN(AT_FDCWD, chemin, false, -1);
    }
    return reel(chemin, drapeaux, m);
}

int openat(int dossier, const char* chemin, int drapeaux, ...) {
    va_list a;
    va_start(a, drapeaux);
    const mode_t m = mode_de(drapeaux, a);
    va_end(a);
    ZELO_SUIVANTE(openat);
    noter_ouvert(dossier, chemin);
    if (ecrit(drapeaux)) {
        avant("open", chemin);
        // The path is resolved from `dossier`, while the note above keeps it as given.
        ZELO_REFUS_CHEMIN(dossier, chemin, false, -1);
    }
    return reel(dossier, chemin, drapeaux, m);
}

int openat64(int dossier, const char* chemin, int drapeaux, ...) {
    va_list a;
    va_start(a, drapeaux);
    const mode_t m = mode_de(drapeaux, a);
    va_end(a);
    ZELO_SUIVANTE(openat64);
    noter_ouvert(dossier, chemin);
    if (ecrit(drapeaux)) {
        avant("open", chemin);
        ZELO_REFUS_CHEMIN(dossier, chemin, false, -1);
    }
    return reel(dossier, chemin, drapeaux, m);
}

// `creat` always opens to write, so there are no flags to test.
int creat(const char* chemin, mode_t m) {
    ZELO_SUIVANTE(creat);
    noter_ouvert(AT_FDCWD, chemin);
    avant("open", chemin);
    ZELO_REFUS_CHEMIN(AT_FDCWD, chemin, false, -1);
    return reel(chemin, m);
}

// Wrapped on its own because the library's `fopen` reaches the system without passing through the
// `open` above. Refusal is a null stream, with errno set.
FILE* fopen(const char* chemin, const char* mode) {
    ZELO_SUIVANTE(fopen);
    noter_ouvert(AT_FDCWD, chemin);
    if (ecrit(mode)) {
        avant("open", chemin);
        ZELO_REFUS_CHEMIN(AT_FDCWD, chemin, false, nullptr);
    }
    return reel(chemin, mode);
}

FILE* fopen64(const char* chemin, const char* mode) {
    ZELO_SUIVANTE(fopen64);
    noter_ouvert(AT_FDCWD, chemin);
    if (ecrit(mode)) {
        avant("open", chemin);
        ZELO_REFUS_CHEMIN(AT_FDCWD, chemin, false, nullptr);
    }
    return reel(chemin, mode);
}

ssize_t write(int fd, const void* octets, size_t n) {
    ZELO_SUIVANTE(write);
    if (fichier(fd)) avant("write", fd);
    // Under `moitie`, a write of 10 bytes puts 5 on disk and returns 5, a short write; a caller
    // that goes on with the rest then meets ENOSPC. A write of 1 byte cannot be halved and is
    // refused.
    ZELO_REFUS_ECRITURE(fd, n, reel(fd, octets, n / 2));
    return reel(fd, octets, n);
}

ssize_t pwrite(int fd, const void* octets, size_t n, off_t position) {
    ZELO_SUIVANTE(pwrite);
    avant("write", fd);
    ZELO_REFUS_ECRITURE(fd, n, reel(fd, octets, n / 2, position));
    return reel(fd, octets, n, position);
}

ssize_t pwrite64(int fd, const void* octets, size_t n, off64_t position) {
    ZELO_SUIVANTE(pwrite64);
    avant("write", fd);
    ZELO_REFUS_ECRITURE(fd, n, reel(fd, octets, n / 2, position));
    return reel(fd, octets, n, position);
}

ssize_t writev(int fd, const struct iovec* morceaux, int n) {
    ZELO_SUIVANTE(writev);
    if (fichier(fd)) avant("write", fd);
    // `n` counts pieces here, not bytes, so 0 is given as the size: `moitie` then becomes a plain
    // refusal.
    ZELO_REFUS_ECRITURE(fd, 0, 0);
    return reel(fd, morceaux, n);
}

int fsync(int fd) {
    ZELO_SUIVANTE(fsync);
    avant("fsync", fd);
    ZELO_REFUS_ECRITURE(fd, 0, 0);
    // Tested after the count and the refusal, so skipping the real flush changes neither the
    // numbering nor the failures.
    if (pannes::refus::sans_synchro.load(std::memory_order_relaxed)) return 0;
    return reel(fd);
}

int fdatasync(int fd) {
    ZELO_SUIVANTE(fdatasync);
    avant("fsync", fd);
    ZELO_REFUS_ECRITURE(fd, 0, 0);
    if (pannes::refus::sans_synchro.load(std::memory_order_relaxed)) return 0;
    return reel(fd);
}

// Counted and open to the kill, but outside what `refus` numbers, like the links, removals and
// changes of rights below.
int ftruncate(int fd, off_t taille) noexcept {
    ZELO_SUIVANTE(ftruncate);
    avant("ftruncate", fd);
    return reel(fd, taille);
}

int ftruncate64(int fd, off64_t taille) noexcept {
    ZELO_SUIVANTE(ftruncate64);
    avant("ftruncate", fd);
    return reel(fd, taille);
}

int rename(const char* de, const char* vers) noexcept {
    ZELO_SUIVANTE(rename);
    // Must come before the real call, while the source can still be looked at.
    noter_ouvert(AT_FDCWD, vers, AT_FDCWD, de);
    avant("rename", vers);
    // The destination decides: a rename into the root is counted, one that moves a file out of it
    // is not.
    ZELO_REFUS_CHEMIN(AT_FDCWD, vers, false, -1);
    return reel(de, vers);
}

int renameat(int d1, const char* de, int d2, const char* vers) noexcept {
    ZELO_SUIVANTE(renameat);
    noter_ouvert(d2, vers, d1, de);
    avant("rename", vers);
    ZELO_REFUS_CHEMIN(d2, vers, false, -1);
    return reel(d1, de, d2, vers);
}

int renameat2(int d1, const char* de, int d2, const char* vers, unsigned int drapeaux) noexcept {
    ZELO_SUIVANTE(renameat2);
    noter_ouvert(d2, vers, d1, de);
    avant("rename", vers);
    ZELO_REFUS_CHEMIN(d2, vers, false, -1);
    return reel(d1, de, d2, vers, drapeaux);
}

int link(const char* de, const char* vers) noexcept {
    ZELO_SUIVANTE(link);
    noter_ouvert(AT_FDCWD, vers);
    avant("link", vers);
    return reel(de, vers);
}

int linkat(int d1, const char* de, int d2, const char* vers, int drapeaux) noexcept {
    ZELO_SUIVANTE(linkat);
    noter_ouvert(d2, vers);
    avant("link", vers);
    return reel(d1, de, d2, vers, drapeaux);
}

int symlink(const char* de, const char* vers) noexcept {
    ZELO_SUIVANTE(symlink);
    avant("link", vers);
    return reel(de, vers);
}

int unlink(const char* chemin) noexcept {
    ZELO_SUIVANTE(unlink);
    avant("unlink", chemin);
    return reel(chemin);
}

// Also removes folders when the flags ask for it; the note says "unlink" in either case.
int unlinkat(int dossier, const char* chemin, int drapeaux) noexcept {
    ZELO_SUIVANTE(unlinkat);
    avant("unlink", chemin);
    return reel(dossier, chemin, drapeaux);
}

int remove(const char* chemin) noexcept {
    ZELO_SUIVANTE(remove);
    avant("unlink", chemin);
    return reel(chemin);
}

int mkdir(const char* chemin, mode_t m) noexcept {
    ZELO_SUIVANTE(mkdir);
    // The folder does not exist yet, so it is declared as one instead of being looked at.
    noter_ouvert(AT_FDCWD, chemin, AT_FDCWD, nullptr, true);
    avant("mkdir", chemin);
    return reel(chemin, m);
}

int mkdirat(int dossier, const char* chemin, mode_t m) noexcept {
    ZELO_SUIVANTE(mkdirat);
    noter_ouvert(dossier, chemin, AT_FDCWD, nullptr, true);
    avant("mkdir", chemin);
    return reel(dossier, chemin, m);
}

int rmdir(const char* chemin) noexcept {
    ZELO_SUIVANTE(rmdir);
    avant("rmdir", chemin);
    return reel(chemin);
}

int chmod(const char* chemin, mode_t m) noexcept {
    ZELO_SUIVANTE(chmod);
    avant("chmod", chemin);
    return reel(chemin, m);
}

int fchmod(int fd, mode_t m) noexcept {
    ZELO_SUIVANTE(fchmod);
    avant("chmod", fd);
    return reel(fd, m);
}

// Linux accepts a null path here, meaning the descriptor itself; it is noted as an empty text.
int utimensat(int dossier, const char* chemin, const struct timespec temps[2], int drapeaux) noexcept {
    ZELO_SUIVANTE(utimensat);
    avant("temps", chemin);
    return reel(dossier, chemin, temps, drapeaux);
}

int futimens(int fd, const struct timespec temps[2]) noexcept {
    ZELO_SUIVANTE(futimens);
    avant("temps", fd);
    return reel(fd, temps);
}

// The destination comes first in this call, and it is the side counted and refused. With size 0,
// `moitie` refuses the copy whole.
ssize_t sendfile(int vers, int de, off_t* position, size_t n) noexcept {
    ZELO_SUIVANTE(sendfile);
    avant("copie", vers);
    ZELO_REFUS_ECRITURE(vers, 0, 0);
    return reel(vers, de, position, n);
}

ssize_t sendfile64(int vers, int de, off64_t* position, size_t n) noexcept {
    ZELO_SUIVANTE(sendfile64);
    avant("copie", vers);
    ZELO_REFUS_ECRITURE(vers, 0, 0);
    return reel(vers, de, position, n);
}

// Here the source comes first, unlike `sendfile`; the destination is still the one that counts.
ssize_t copy_file_range(int de, off64_t* pos_de, int vers, off64_t* pos_vers, size_t n, unsigned int drapeaux) {
    ZELO_SUIVANTE(copy_file_range);
    avant("copie", vers);
    ZELO_REFUS_ECRITURE(vers, 0, 0);
    return reel(de, pos_de, vers, pos_vers, n, drapeaux);
}

}  // extern "C"
