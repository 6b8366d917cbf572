/*
 * Turns paths into descriptors of plain files, then reads, writes or copies through them. A
 * `Fichier` gets its descriptor from `ouvrir_ordinaire`, which opens first and judges afterwards
 * with fstat, so the verdict bears on the very object opened and not on whatever takes the name
 * later. The helpers that only look at a name (lstat, stat, statx) serve callers about to hand a
 * path to something else. `Fichier` owns its descriptor and gives it up by putting -1 in its
 * place; `FluxLu` wraps one in a stream buffer and turns a refused opening into a failed stream
 * with an error code.
 */
#include "moteur/plateforme/ouverture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::plateforme {

namespace {

std::string nom_de(const fs::path& chemin) {
    // A path that ends with a separator ("/a/b/") has an empty last component; the whole path is
    // shown then, so the message never names nothing.
    const std::string nom = chemin.filename().string();
    return nom.empty() ? chemin.string() : nom;
}

// What a status that is not a plain file's shows, in a few words.
std::string decrire(const struct stat& st, const fs::path& chemin) {
    if (S_ISDIR(st.st_mode)) return "un dossier";
    if (S_ISLNK(st.st_mode)) {
        struct stat cible {};
        // stat follows the link where lstat did not, so its failure here means the target cannot
        // be reached.
        if (::stat(chemin.c_str(), &cible) != 0) return "un lien qui ne mène nulle part";
        if (S_ISDIR(cible.st_mode)) return "un lien vers un dossier";
        return "un lien";
    }
    if (S_ISFIFO(st.st_mode)) return "un tube nommé";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "un périphérique";
    return "un élément qui n'est pas un fichier";
}

// The error number is a parameter because a close or another lookup between the failure and the
// throw could change errno. The generic category lets callers compare the code with std::errc
// values.
fs::filesystem_error erreur_systeme(const char* quoi, const fs::path& chemin, int erreur) {
    return fs::filesystem_error(quoi, chemin, std::error_code(erreur, std::generic_category()));
}

// Opens without ever waiting on a pipe or a device, then keeps the
// descriptor only when it is a plain file's. The errors an opening meets at
// a name that holds something else (a link refused, a folder opened to
// write, a pipe with no reader) are told as that.
int ouvrir_ordinaire(const fs::path& chemin, int drapeaux, Liens liens) {
    const int suivre = liens == Liens::suivis ? 0 : O_NOFOLLOW;
    // O_NONBLOCK makes a pipe's opening return at once, O_NOCTTY keeps a terminal from becoming
    // the process's own, and 0600 matters only when O_CREAT makes the file.
    const int fd = ::open(chemin.c_str(), drapeaux | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | suivre, 0600);
    if (fd < 0) {
        // Saved at once, since `autre_chose_que_fichier` makes system calls of its own.
        const int erreur = errno;
        if (erreur == ELOOP || erreur == EISDIR || erreur == ENXIO || erreur == ENODEV || erreur == ETXTBSY) {
            // Empty means a plain file or nothing stands there now, so the system's error is
            // thrown below: a program being run, for instance, gives ETXTBSY although it is a
            // plain file.
            if (std::string present = autre_chose_que_fichier(chemin, liens); !present.empty()) {
                throw FichierNonOrdinaire(chemin, present);
            }
        }
        throw erreur_systeme((drapeaux & O_ACCMODE) == O_RDONLY ? "lecture impossible" : "écriture impossible", chemin,
                             erreur);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int erreur = errno;
        ::close(fd);
        throw erreur_systeme("lecture impossible", chemin, erreur);
    }
    // Reached by what opens without an error, such as a folder opened for reading. The descriptor
    // is closed before the throw because no `Fichier` owns it yet.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FichierNonOrdinaire(chemin, decrire(st, chemin));
    }
    // A plain file from now on: its reads and writes may wait as usual.
    const int etat = ::fcntl(fd, F_GETFL);
    // Best effort: if the flags cannot be read they are left alone and the descriptor is still
    // returned.
    if (etat != -1) ::fcntl(fd, F_SETFL, etat & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// The sentence for the user carries only the file's name; the full path and the short reason go to
// the base class apart.
FichierNonOrdinaire::FichierNonOrdinaire(const fs::path& chemin, const std::string& present)
    : ErreurFichier("« " + nom_de(chemin) + " » ne peut être ni lu ni écrit : à sa place se trouve " + present +
                        ". Zelo n'y a pas touché ; déplacez ou renommez cet élément, puis recommencez.",
                    chemin, "à sa place se trouve " + present) {}

std::string autre_chose_que_fichier(const fs::path& chemin, Liens liens) {
    struct stat st {};
    // Any lstat failure reads as nothing there; a caller that goes on to open the name gets the
    // cause from that opening.
    if (::lstat(chemin.c_str(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return {};
    // With links followed, only a link that ends at a plain file passes. A dangling link, or one
    // to a folder, falls through and is described from the link's own status.
    if (S_ISLNK(st.st_mode) && liens == Liens::suivis) {
        struct stat cible {};
        if (::stat(chemin.c_str(), &cible) == 0 && S_ISREG(cible.st_mode)) return {};
    }
    return decrire(st, chemin);
}

bool fichier_ordinaire(const fs::path& chemin, Liens liens) {
    struct stat st {};
    const int r = liens == Liens::suivis ? ::stat(chemin.c_str(), &st) : ::lstat(chemin.c_str(), &st);
    return r == 0 && S_ISREG(st.st_mode);
}

bool autre_nom_sur_le_disque(const fs::path& chemin) {
    struct statx x {};
    if (::statx(AT_FDCWD, chemin.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_NLINK, &x) != 0) return false;
    if (!S_ISREG(x.stx_mode)) return false;
    // The attribute counts only when the mask says the file system reports it; without that test,
    // "not reported" could not be told from a real answer.
    const bool monte = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // After « cp -al » both names share one inode whose link count is 2, so each of them answers
    // true. A bind mount leaves the count at 1, hence the second test.
    return x.stx_nlink > 1 || monte;
}

bool fichier_inalterable(const fs::path& chemin) {
    struct statx x {};
    if (::statx(AT_FDCWD, chemin.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &x) != 0) return false;
    constexpr std::uint64_t FIGE = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    // One AND does both checks: a bit survives only if it is reported, set, and one of the two
    // wanted.
    return (x.stx_attributes_mask & x.stx_attributes & FIGE) != 0;
}

FichierAutreNom::FichierAutreNom(const fs::path& chemin)
    : ErreurFichier("« " + nom_de(chemin) + " » est aussi accessible sous un autre nom, ailleurs sur ce disque (un lien "
                    "vers le même fichier, pas une vraie copie) : Zelo n'y écrit pas, car il ne pourrait pas être "
                    "certain qu'aucune autre fenêtre n'y écrit par cet autre chemin. Ouvrez-le depuis son dossier "
                    "habituel, ou remplacez la copie faite avec des liens par une vraie copie, puis recommencez.",
                    chemin, "un autre nom sur le disque") {}

void exiger_sans_autre_nom(const fs::path& chemin) {
    if (autre_nom_sur_le_disque(chemin)) throw FichierAutreNom(chemin);
}

void exiger_ordinaire_ou_absent(const fs::path& chemin, Liens liens) {
    if (std::string present = autre_chose_que_fichier(chemin, liens); !present.empty()) {
        throw FichierNonOrdinaire(chemin, present);
    }
}

void exiger_dossier_ou_absent(const fs::path& chemin) {
    struct stat st {};
    if (::lstat(chemin.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    // The plain file is named here because `decrire` knows only the other kinds and would call it
    // an element that is not a file.
    throw FichierNonOrdinaire(chemin, S_ISREG(st.st_mode) ? "un fichier" : decrire(st, chemin));
}

// ---------------------------------------------------------------- Fichier

Fichier Fichier::lire(const fs::path& chemin, Liens liens) {
    return Fichier(ouvrir_ordinaire(chemin, O_RDONLY, liens), chemin);
}

std::optional<Fichier> Fichier::lire_si_present(const fs::path& chemin, Liens liens) {
    // Only a missing name becomes an empty result. Something else at the name, or a refused
    // access, still raises, so a caller does not take an unreadable file for an absent one.
    try {
        return lire(chemin, liens);
    } catch (const FichierNonOrdinaire&) {
        throw;
    } catch (const fs::filesystem_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw;
    }
}

Fichier Fichier::ecrire(const fs::path& chemin, int drapeaux) {
    // O_RDONLY is zero on Linux, so flags given without an access mode mean write only: O_CREAT |
    // O_EXCL opens as O_WRONLY | O_CREAT | O_EXCL. O_RDWR is kept when asked for.
    const int acces = (drapeaux & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
    return Fichier(ouvrir_ordinaire(chemin, (drapeaux & ~O_ACCMODE) | acces, Liens::refuses), chemin);
}

// The source is left with -1, which its destructor skips, so one object alone closes the
// descriptor.
Fichier::Fichier(Fichier&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)), chemin_(std::move(autre.chemin_)) {}

Fichier& Fichier::operator=(Fichier&& autre) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it is meant to
    // keep.
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(autre.fd_, -1);
        chemin_ = std::move(autre.chemin_);
    }
    return *this;
}

Fichier::~Fichier() {
    if (fd_ >= 0) ::close(fd_);
}

std::uintmax_t Fichier::taille() const {
    struct stat st {};
    // Asked of the descriptor, not of the path: the size stays that of the opened file even if its
    // name has since gone to another.
    if (::fstat(fd_, &st) != 0) throw erreur_systeme("lecture impossible", chemin_, errno);
    return static_cast<std::uintmax_t>(st.st_size);
}

std::size_t Fichier::lire(char* ou, std::size_t n) {
    for (;;) {
        const ssize_t lus = ::read(fd_, ou, n);
        // A read may bring fewer bytes than asked before the end of the file; callers loop until
        // 0. Only an interruption by a signal is retried here.
        if (lus >= 0) return static_cast<std::size_t>(lus);
        if (errno != EINTR) throw erreur_systeme("lecture impossible", chemin_, errno);
    }
}

std::size_t Fichier::lire_a(char* ou, std::size_t n, std::uintmax_t position) {
    for (;;) {
        // pread leaves the descriptor's own position where it was, so these reads can be mixed
        // with `lire` without disturbing it.
        const ssize_t lus = ::pread(fd_, ou, n, static_cast<off_t>(position));
        if (lus >= 0) return static_cast<std::size_t>(lus);
        if (errno != EINTR) throw erreur_systeme("lecture impossible", chemin_, errno);
    }
}

void Fichier::ecrire_tout(std::string_view octets) {
    while (!octets.empty()) {
        const ssize_t n = ::write(fd_, octets.data(), octets.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that took nothing without a reason: the disk has no room.
        if (n <= 0) throw erreur_systeme("écriture impossible", chemin_, n < 0 ? errno : ENOSPC);
        // A write may take only part of the bytes: of 100, if 60 are taken, the next turn offers
        // the other 40.
        octets.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Fichier::synchroniser() {
    if (::fsync(fd_) != 0) throw erreur_systeme("écriture impossible", chemin_, errno);
}

int Fichier::fermer() noexcept {
    // Given up before the close, so the destructor does not close the number again, even after a
    // failure; by then it could belong to another file. A second call finds -1 and returns 0.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0 ? 0 : errno;
}

std::FILE* Fichier::en_flux(const char* mode) && {
    // Ownership leaves the object first: from here either the stream closes the descriptor or the
    // failure branch does.
    const int fd = std::exchange(fd_, -1);
    std::FILE* flux = ::fdopen(fd, mode);
    if (flux == nullptr) ::close(fd);
    return flux;
}

void copier_contenu(const fs::path& source, const fs::path& cible, Liens liens) {
    // The source is opened before the target is created, so a missing or refused source leaves no
    // empty target behind.
    Fichier lu = Fichier::lire(source, liens);
    Fichier ecrit = Fichier::ecrire(cible, O_CREAT | O_EXCL);
    // With the source's rights, as a copy keeps them.
    struct stat st {};
    // The mask keeps the nine ordinary rights and drops bits such as set-user-ID: 04755 becomes
    // 0755. A failure is ignored and leaves the private rights of the creation.
    if (::fstat(lu.fd(), &st) == 0) ::fchmod(ecrit.fd(), st.st_mode & 0777);
    std::array<char, 1 << 16> tampon{};
    for (std::size_t n = 0; (n = lu.lire(tampon.data(), tampon.size())) != 0;) ecrit.ecrire_tout(std::string_view(tampon.data(), n));
    // Closed by hand because some file systems report a failed write only at close, and the
    // destructor would swallow it.
    if (const int erreur = ecrit.fermer(); erreur != 0) throw erreur_systeme("écriture impossible", cible, erreur);
}

// ---------------------------------------------------------------- FluxLu

class FluxLu::Tampon : public std::streambuf {
public:
    explicit Tampon(Fichier fichier) : fichier_(std::move(fichier)) {}

protected:
    // Refills the buffer when the reader has used it up. Each refill reads on from the
    // descriptor's position, which is the end of the block being dropped.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        std::size_t n = 0;
        try {
            n = fichier_.lire(octets_.data(), octets_.size());
        } catch (const std::exception&) {
            // A read error ends the stream like an end of file; `erreur` is not changed, as it
            // tells only of the opening.
            return traits_type::eof();
        }
        // Must come before setg, while the pointers still measure the old block. For a file of
        // 70000 bytes, `debut_` is 0 for the first block of 65536, then 65536 for the 4464 that
        // follow, then 70000 at the end.
        debut_ += static_cast<std::uintmax_t>(egptr() - eback());
        setg(octets_.data(), octets_.data(), octets_.data() + n);
        return n == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type decalage, std::ios_base::seekdir depuis, std::ios_base::openmode) override {
        std::uintmax_t base = 0;
        if (depuis == std::ios_base::cur) {
            // Counted from the reader's place in the buffer, since the descriptor is ahead of it:
            // after 10 bytes of the first block it may stand at 65536, while the position is 10.
            base = debut_ + static_cast<std::uintmax_t>(gptr() - eback());
        } else if (depuis == std::ios_base::end) {
            try {
                base = fichier_.taille();
            } catch (const std::exception&) {
                return pos_type(off_type(-1));
            }
        }
        const auto vise = static_cast<off_type>(base) + decalage;
        return seekpos(pos_type(vise), std::ios_base::in);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        if (off_type(position) < 0 || ::lseek(fichier_.fd(), off_type(position), SEEK_SET) < 0) {
            return pos_type(off_type(-1));
        }
        debut_ = static_cast<std::uintmax_t>(off_type(position));
        // All three pointers at the start make the buffer empty, so the next read calls
        // `underflow` and fetches from the new offset. Old bytes left readable would be served at
        // the wrong position.
        setg(octets_.data(), octets_.data(), octets_.data());
        return position;
    }

private:
    Fichier fichier_;
    std::array<char, 1 << 16> octets_{};
    std::uintmax_t debut_ = 0;  // the file's offset of the buffer's start
};

// The base starts without a buffer because `tampon_` does not exist yet when it is built, which
// leaves the stream bad; rdbuf below installs the buffer and clears that state.
FluxLu::FluxLu(const fs::path& chemin, Liens liens) : std::istream(nullptr) {
    try {
        tampon_ = std::make_unique<Tampon>(Fichier::lire(chemin, liens));
        rdbuf(tampon_.get());
    } catch (const FichierNonOrdinaire&) {
        erreur_ = std::make_error_code(std::errc::invalid_argument);
        non_ordinaire_ = true;
        setstate(std::ios_base::failbit);
    } catch (const fs::filesystem_error& e) {
        erreur_ = e.code();
        setstate(std::ios_base::failbit);
    }
}

// Defined here, where `Tampon` is complete: the unique_ptr needs the whole type to destroy it.
FluxLu::~FluxLu() = default;

}  // namespace moteur::plateforme
