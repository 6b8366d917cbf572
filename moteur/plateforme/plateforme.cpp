/*
 * Answers questions about the machine and the account, and changes files so that a reader meets
 * the old content or the new one. Writes meet in `FichierTemporaire`: content goes to a private,
 * locked file beside its destination, then `mettre_en_place` sets rights, flushes and renames;
 * `retirer_restes` later clears what a stopped run left. The shortcut code builds desktop entries
 * and writes them the same way. The last parts compare paths with the mount table to notice an
 * absent removable disk, and copy a file through a descriptor the process already holds.
 */
#include "moteur/plateforme/plateforme.h"

#include "moteur/plateforme/ouverture.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace moteur::plateforme {

namespace {
// The record lives in storage the C library reuses at the next lookup, so callers copy what they
// need at once. Null when the account has no entry.
const passwd* compte_courant() { return getpwuid(getuid()); }

// A base folder for the user's files: a full path other than the root. A
// relative value would follow the current folder, the root is everybody's.
std::optional<std::filesystem::path> dossier_de_base(const std::optional<std::string>& valeur) {
    if (!valeur) return std::nullopt;
    const std::filesystem::path p(*valeur);
    // Normalised before the test, so "/home/.." is seen as the root and refused; an empty value is
    // not absolute and is refused too.
    if (!p.is_absolute() || p.lexically_normal().relative_path().empty()) return std::nullopt;
    return p;
}
}  // namespace

std::optional<std::string> variable_env(const char* nom) {
    const char* v = std::getenv(nom);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path dossier_personnel() {
    // An unusable HOME is passed over, not fatal: the account's own folder is tried next, and only
    // when both fail does the function throw.
    if (auto home = dossier_de_base(variable_env("HOME"))) return *home;
    if (const passwd* pw = compte_courant(); pw != nullptr && pw->pw_dir != nullptr) {
        if (auto compte = dossier_de_base(std::string(pw->pw_dir))) return *compte;
    }
    throw std::runtime_error(
        "Dossier personnel introuvable : la variable HOME ne donne pas un chemin complet (comme /home/marie) et "
        "le compte n'en déclare aucun. Corrigez HOME, puis relancez Zelo.");
}

std::filesystem::path dossier_appdata_local() {
    // The first variable that holds a usable path wins; with neither, the folder is
    // ~/.local/share, which throws when there is no home folder.
    if (auto v = dossier_de_base(variable_env("LOCALAPPDATA"))) return *v;
    if (auto v = dossier_de_base(variable_env("XDG_DATA_HOME"))) return *v;
    return dossier_personnel() / ".local" / "share";
}

std::string nom_utilisateur() {
    for (const char* nom : {"USERNAME", "USER"}) {
        if (auto v = variable_env(nom); v && !v->empty()) return *v;
    }
    if (const passwd* pw = compte_courant(); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    return {};
}

bool existe(const std::filesystem::path& chemin) {
    std::error_code ec;
    // Looks at the name itself without following a link, so a link whose target is gone still
    // counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(chemin, ec));
}

void copier_arbre(const std::filesystem::path& source, const std::filesystem::path& cible) {
    namespace fs = std::filesystem;
    creer_dossier_prive(cible);
    // A folder is visited before its content, so its copy exists by the time the files inside it
    // are written.
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relatif = fs::relative(it->path(), source);
        const fs::path dest = cible / relatif;
        const auto etat = it->symlink_status();
        if (fs::is_symlink(etat)) {
            std::error_code ec;
            fs::remove(dest, ec);
            fs::copy_symlink(it->path(), dest);
        } else if (fs::is_directory(etat)) {
            creer_dossier_prive(dest);
        } else if (fs::is_regular_file(etat)) {
            copier_fichier_atomique(it->path(), dest);
        } else {
            // A pipe, a socket or a device stops the whole copy; what was copied before it stays
            // in `cible`.
            throw fs::filesystem_error("type de fichier non copiable", it->path(),
                                       std::make_error_code(std::errc::not_supported));
        }
    }
}

// Tries three ways in turn, from one atomic call to the most widely supported. False means that
// the name was taken and `de` is still in place; a failure of another kind raises.
bool renommer_sans_ecraser(const std::filesystem::path& de, const std::filesystem::path& vers) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // These two codes mean the kernel or the file system lacks the flag, so the next way is worth
    // trying. With another error, the next ways would only blur the cause.
    if (errno != EINVAL && errno != ENOSYS) {
        throw std::filesystem::filesystem_error("renommage impossible", de, vers,
                                                std::error_code(errno, std::generic_category()));
    }
    // A file system without the no-replace flag: a hard link never replaces.
    if (::link(de.c_str(), vers.c_str()) == 0) {
        ::unlink(de.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    // Neither is supported (some removable media): check, then rename.
    std::error_code ec;
    if (std::filesystem::exists(vers, ec)) return false;
    std::filesystem::rename(de, vers);
    return true;
}

bool echanger(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Both names must exist. The swap is one step, so neither name is ever seen empty.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    // False means that the exchange is not supported here and nothing moved; the caller has to
    // find another way.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return false;
    throw std::filesystem::filesystem_error("échange impossible", a, b, std::error_code(errno, std::generic_category()));
}

namespace {
std::optional<utsname> systeme_courant() {
    utsname u{};
    if (::uname(&u) != 0) return std::nullopt;
    return u;
}
}  // namespace

std::string nom_systeme() {
    const auto u = systeme_courant();
    return u ? std::string(u->sysname) : std::string();
}

std::string version_systeme() {
    const auto u = systeme_courant();
    return u ? std::string(u->release) : std::string();
}

std::optional<std::uint64_t> memoire_totale_octets() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0 || info.totalram == 0) return std::nullopt;
    // The kernel counts memory in units of this size; 0 is taken as bytes. With 4194304 units of
    // 4096 bytes the result is 17179869184 bytes, or 16 GiB. The total is widened before the
    // product so that it cannot overflow a 32-bit long.
    const std::uint64_t unite = info.mem_unit == 0 ? 1 : info.mem_unit;
    return static_cast<std::uint64_t>(info.totalram) * unite;
}

int nombre_coeurs() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Processors online now, not those installed; 0 tells the caller that the number is unknown.
    return n > 0 ? static_cast<int>(n) : 0;
}

std::optional<int> hauteur_ecran() {
    // Without a graphical application object there is no screen to ask about; the cast gives null
    // both for no application and for a console one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    const QScreen* ecran = QGuiApplication::primaryScreen();
    if (ecran == nullptr) return std::nullopt;
    // The available area leaves out panels and docks where the desktop reports them, in Qt's
    // device-independent pixels.
    return ecran->availableGeometry().height();
}

std::filesystem::path forme_canonique(const std::filesystem::path& chemin) {
    std::error_code ec;
    // Resolves links in the part of the path that exists and keeps the rest as written, so a file
    // yet to be created has a form too.
    std::filesystem::path c = std::filesystem::weakly_canonical(std::filesystem::absolute(chemin), ec);
    if (ec) c = std::filesystem::absolute(chemin).lexically_normal();
    std::filesystem::path r;
    for (const auto& partie : c) {
        // A trailing separator shows up as an empty last component. Dropping it makes "/mnt/usb/"
        // and "/mnt/usb" the same path for comparisons.
        if (!partie.empty()) r /= partie;
    }
    return r;
}

// Compares component by component, so "/home/marie2" is not inside "/home/marie", as a comparison
// of text would have it. A path is inside itself. Both must come in the same form, for instance
// from `forme_canonique`, since no link or ".." is resolved here.
bool est_dans(const std::filesystem::path& interieur, const std::filesystem::path& exterieur) {
    auto i = interieur.begin();
    for (auto e = exterieur.begin(); e != exterieur.end(); ++e, ++i) {
        if (i == interieur.end() || *i != *e) return false;
    }
    return true;
}

std::filesystem::path dossier_temporaire() {
    std::error_code ec;
    const auto p = std::filesystem::temp_directory_path(ec);
    // When the system names no usable temporary folder, /tmp is returned without checking that it
    // exists.
    return ec ? std::filesystem::path("/tmp") : p;
}

std::string raison_en_francais(const std::error_code& code) {
    struct Raison {
        std::errc erreur;
        const char* phrase;
    };
    static constexpr Raison RAISONS[] = {
        {std::errc::read_only_file_system, "le disque est en lecture seule"},
        {std::errc::no_space_on_device, "le disque est plein"},
        {std::errc::permission_denied, "l'accès est refusé"},
        {std::errc::operation_not_permitted, "l'accès est refusé"},
        {std::errc::no_such_file_or_directory, "le dossier est introuvable"},
        {std::errc::not_a_directory, "un fichier se trouve à la place d'un dossier"},
        {std::errc::file_exists, "un fichier du même nom existe déjà"},
        {std::errc::filename_too_long, "le chemin est trop long"},
        {std::errc::too_many_files_open, "trop de fichiers sont ouverts"},
        {std::errc::io_error, "le disque ne répond pas correctement"},
        {std::errc::device_or_resource_busy, "le fichier est occupé par un autre programme"},
        {std::errc::file_too_large, "le fichier dépasse la taille que ce disque accepte"},
    };
    for (const Raison& r : RAISONS) {
        // Comparing with a std::errc goes through the portable condition, so a code from the
        // system category matches as well as one from the generic category.
        if (code == r.erreur) return r.phrase;
    }
#ifdef EDQUOT
    if (code == std::error_condition(EDQUOT, std::generic_category())) return "votre espace disque est épuisé";
#endif
    return "erreur du système n° " + std::to_string(code.value());
}

// --- Atomic file writing -------------------------------------------------

namespace detail {
// Called, when set, with the name of the step just reached and the destination. It may throw to
// stop a write there, which is why the steps of `mettre_en_place` keep the object consistent
// before each call.
std::function<void(std::string_view, const std::filesystem::path&)> point_de_coupure;
}  // namespace detail

namespace {

void couper(std::string_view etape, const std::filesystem::path& fichier) {
    if (detail::point_de_coupure) detail::point_de_coupure(etape, fichier);
}

// Reads errno itself, so it has to be called straight after the failing call, before anything that
// may change it.
std::filesystem::filesystem_error erreur_systeme(const char* quoi, const std::filesystem::path& chemin) {
    return std::filesystem::filesystem_error(quoi, chemin, std::error_code(errno, std::generic_category()));
}

// Closes its descriptor on every way out.
struct Descripteur {
    int fd;
    ~Descripteur() {
        // A negative number, from an opening that failed, is accepted and skipped.
        if (fd >= 0) ::close(fd);
    }
};

// Reads a file in 64 KiB blocks, handing each to `traiter`.
template <typename Traiter>
void lire_par_blocs(const std::filesystem::path& source, Liens liens, Traiter&& traiter) {
    Fichier lu = Fichier::lire(source, liens);
    std::array<char, 1 << 16> tampon{};
    for (;;) {
        const std::size_t n = lu.lire(tampon.data(), tampon.size());
        if (n == 0) return;
        // The view points into a buffer the next turn overwrites, so `traiter` must use or copy it
        // before it returns. If it throws, reading stops and the file is closed on the way out.
        traiter(std::string_view(tampon.data(), n));
    }
}

// A temporary file beside its destination, removed unless put in place.
class FichierTemporaire {
public:
    explicit FichierTemporaire(const std::filesystem::path& destination) : destination_(destination) {
        // The temporary file has to share the destination's folder: a rename works only within one
        // file system. A bare name has no parent and means the current folder.
        const std::filesystem::path dossier = destination.has_parent_path() ? destination.parent_path() : ".";
        // For "/d/a.txt" the pattern is "/d/.a.txt.XXXXXX". mkstemp writes its six characters over
        // the X's in place, and `est_temporaire_de` recognises the resulting name.
        chemin_ = (dossier / ("." + destination.filename().string() + ".XXXXXX")).string();
        // mkstemp creates the file for the owner alone and fails instead of opening an existing
        // one.
        fd_ = ::mkstemp(chemin_.data());
        if (fd_ < 0) throw erreur_systeme("écriture impossible", destination_);
        // Held while it is written: a later run takes only a file nobody
        // holds for a leftover.
        ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    FichierTemporaire(const FichierTemporaire&) = delete;
    FichierTemporaire& operator=(const FichierTemporaire&) = delete;
    // Every failure between creation and rename ends here, so an exception leaves no temporary
    // file. Closing also lets go of the lock.
    ~FichierTemporaire() {
        if (fd_ >= 0) ::close(fd_);
        if (!en_place_) ::unlink(chemin_.c_str());
    }

    void ecrire(std::string_view contenu) {
        while (!contenu.empty()) {
            const ssize_t n = ::write(fd_, contenu.data(), contenu.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw erreur_systeme("écriture impossible", destination_);
            contenu.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void copier(const std::filesystem::path& source) {
        // A link in the source's place is refused at the opening, so the copy holds the bytes of
        // the named file itself.
        lire_par_blocs(source, Liens::refuses, [this](std::string_view bloc) { ecrire(bloc); });
    }

    // Flushes, then renames over the destination, or beside it only when
    // the name is free (false when it was taken). The folder is flushed too,
    // unless the file need not outlive a power cut (`durable` false).
    bool mettre_en_place(std::filesystem::perms droits, bool remplacer = true,
                         std::optional<std::filesystem::file_time_type> date = std::nullopt, bool durable = true) {
        couper("écrit", destination_);
        // Rights wider than the owner's come once the file has its name: the
        // temporary file stays private, as every leftover of ours is.
        const auto partage = droits & (std::filesystem::perms::group_all | std::filesystem::perms::others_all);
        // With 0600 nothing is shared and the rights apply at once. With 0755 the file first gets
        // DROITS_PRIVES, and 0755 comes after the rename.
        const auto propres = partage == std::filesystem::perms::none ? droits : DROITS_PRIVES;
        // Rights before the flush, so that they reach the disk along with the content. The flush
        // must precede the rename: otherwise a power cut could leave the final name on a file
        // whose content was never written.
        if (::fchmod(fd_, static_cast<mode_t>(propres)) != 0 || (durable && ::fsync(fd_) != 0)) {
            throw erreur_systeme("écriture impossible", destination_);
        }
        const int fd = fd_;
        // Cleared before the close, so that a failing close does not make the destructor close the
        // same number twice.
        fd_ = -1;
        if (::close(fd) != 0) throw erreur_systeme("écriture impossible", destination_);
        // Set after the last write, which would have moved the date.
        if (date) std::filesystem::last_write_time(chemin_, *date);
        // Whatever took the name meanwhile that is no plain file stays as it is.
        if (remplacer) exiger_ordinaire_ou_absent(destination_);
        // The swap is tried only for files that may be lost; when it declines, the plain rename
        // below does the work.
        if (remplacer && !durable && echanger()) {
            // Done: the former file, now under the temporary name, goes.
        } else if (remplacer) {
            if (::rename(chemin_.c_str(), destination_.c_str()) != 0) throw erreur_systeme("écriture impossible", destination_);
        } else if (!renommer_sans_ecraser(chemin_, destination_)) {
            // The name was taken. `en_place_` is still false, so the destructor removes the
            // temporary file.
            return false;
        }
        // Set before the hook, which may throw: the file already bears its final name, and the
        // temporary one is no longer to be cleaned up.
        en_place_ = true;
        couper("renommé", destination_);
        if (propres != droits) ::chmod(destination_.c_str(), static_cast<mode_t>(droits));
        if (!durable) return true;
        // The rename is a change to the folder, not to the file; until the folder is flushed too,
        // a power cut may bring back the former name.
        synchroniser(destination_.has_parent_path() ? destination_.parent_path() : ".");
        couper("dossier synchronisé", destination_);
        return true;
    }

private:
    // A file that need not outlive a power cut is swapped with the one it
    // replaces, then the former one removed: replacing a file by renaming
    // over it makes some file systems (ext4) write the new one out first,
    // some milliseconds each time. False, nothing done, when there is no
    // former file or the file system cannot swap.
    bool echanger() {
        if (::renameat2(AT_FDCWD, chemin_.c_str(), AT_FDCWD, destination_.c_str(), RENAME_EXCHANGE) != 0) return false;
        // From here the temporary name holds the former file, removed just below; the destructor
        // has nothing left to do.
        en_place_ = true;
        ::unlink(chemin_.c_str());
        return true;
    }

    std::filesystem::path destination_;
    std::string chemin_;
    int fd_ = -1;
    bool en_place_ = false;
};

}  // namespace

// Creates each missing folder of the path for the owner alone and leaves the rights of those that
// exist as they are.
void creer_dossier_prive(const std::filesystem::path& dossier) {
    std::vector<std::filesystem::path> manquants;
    // Climbs to the first ancestor that exists. For /a/b/c with only /a present, the list is
    // /a/b/c then /a/b, and the loop below walks it backwards so that each parent comes first.
    for (std::filesystem::path p = dossier; !p.empty() && !existe(p); p = p.parent_path()) {
        manquants.push_back(p);
        // The root is its own parent; without this stop a root reported missing would loop without
        // end.
        if (p == p.parent_path()) break;
    }
    for (auto it = manquants.rbegin(); it != manquants.rend(); ++it) {
        // A folder that appeared meanwhile, made by another process, is as good as ours. If a file
        // took the name instead, the test below catches it.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) throw erreur_systeme("dossier impossible à créer", *it);
    }
    if (!std::filesystem::is_directory(dossier)) {
        throw std::filesystem::filesystem_error("dossier impossible à créer", dossier,
                                                std::make_error_code(std::errc::not_a_directory));
    }
}

void rendre_prive(const std::filesystem::path& dossier) noexcept {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The name itself must be a folder: a link is left alone, because chmod would follow it and
    // change a folder elsewhere.
    if (!fs::is_directory(fs::symlink_status(dossier, ec))) return;
    ::chmod(dossier.c_str(), 0700);
    // Closes the subfolders too, by best effort: the first error ends the walk in silence, and
    // what was changed stays changed. Files keep their own rights.
    for (fs::recursive_directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code ec_type;
        // Links are excluded, as chmod would act on their targets.
        if (it->is_directory(ec_type) && !it->is_symlink(ec_type)) ::chmod(it->path().c_str(), 0700);
    }
}

void preparer_fichier_prive(const std::filesystem::path& fichier) noexcept {
    // Never opened when it exists: closing a second descriptor of a database
    // file would drop the process's SQLite locks on it.
    struct stat st {};
    if (::lstat(fichier.c_str(), &st) == 0) {
        // Only a plain file has its rights narrowed; anything else at the name is left for the
        // later opening to deal with.
        if (S_ISREG(st.st_mode)) ::chmod(fichier.c_str(), 0600);
        return;
    }
    // O_EXCL covers a name taken since the lstat, and the file is private from its creation rather
    // than narrowed afterwards. A failure stays silent here.
    const int fd = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

FichierTenu::FichierTenu(const std::filesystem::path& chemin) {
    try {
        // Opened without O_TRUNC, so an existing file keeps its content. `garder` takes the
        // descriptor out of the passing `Fichier`, which would otherwise close it at the end of
        // this line.
        fd_ = std::move(Fichier::ecrire(chemin, O_RDWR | O_CREAT)).garder();
    } catch (const FichierNonOrdinaire&) {
        throw;
    } catch (const std::exception&) {
        // The writer that comes next meets the same refusal and reports it.
        return;
    }
    ::fchmod(fd_, 0600);
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

FichierTenu::~FichierTenu() {
    // Closing releases the hold; the file itself stays on the disk.
    if (fd_ >= 0) ::close(fd_);
}

// Builds a mark to be compared for equality with an earlier one: device, inode, change time and
// size. Inode 131 on device 2049, changed at second 1000 and 5 nanoseconds, with 42 bytes, gives
// "2049:131:1000.5:42". A file replaced by rename brings another inode, so its mark differs even
// at equal size.
std::optional<std::string> etat_du_fichier(const std::filesystem::path& chemin) {
    struct stat st {};
    if (::lstat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // The change time, not the modification time: a copy that keeps the
    // original's date (cp -p, a move) still moves it.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + ":" + std::to_string(st.st_size);
}

bool est_temporaire_de(const std::string& nom, const std::string& final) {
    constexpr std::size_t CHOISIS = 6;
    const std::string debut = "." + final + ".";
    // For "a.txt" the start is ".a.txt.", 7 characters, so only names of 13 pass, such as
    // ".a.txt.x7Kq2Z". The exact length keeps out the user's own files that merely begin alike.
    if (nom.size() != debut.size() + CHOISIS || !nom.starts_with(debut)) return false;
    return std::all_of(nom.begin() + static_cast<std::ptrdiff_t>(debut.size()), nom.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

namespace {
// A leftover of ours: a regular file of this user's, private, that no write
// holds now (a stopped writer's hold went with it).
bool reste_libre(const std::filesystem::path& chemin) {
    struct stat st {};
    // The mask 077 covers the rights of the group and of others: 0600 gives 0 and passes, 0644
    // gives 044 and is refused. This relies on `mettre_en_place` widening rights only once the
    // file has its final name.
    if (::lstat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        return false;
    }
    const Descripteur f{::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    // A writer at work holds the lock its constructor took, so this attempt fails at once instead
    // of waiting. The lock gained here goes when `f` closes at the return.
    return f.fd >= 0 && ::flock(f.fd, LOCK_EX | LOCK_NB) == 0;
}
}  // namespace

void retirer_restes(const std::filesystem::path& destination,
                    const std::function<bool(const std::string& nom)>& des_notres) {
    try {
        const std::filesystem::path dossier = destination.has_parent_path() ? destination.parent_path() : ".";
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string nom = it->path().filename().string();
            // The name is judged first, so files that `des_notres` does not claim are neither
            // opened nor locked.
            if (!des_notres(nom) || !reste_libre(it->path())) continue;
            ::unlink(it->path().c_str());
        }
    } catch (...) {
        // A leftover that stays is no reason to refuse the write.
    }
}

std::string lire_fichier_borne(const std::filesystem::path& chemin, std::uintmax_t max, Liens liens) {
    std::string contenu;
    lire_par_blocs(chemin, liens, [&](std::string_view bloc) {
        // Tested before the append, so the text never grows past the limit. With a limit of
        // 100000, blocks of 65536 and 34464 are accepted, and one byte more raises. Sizes are
        // counted as read, so a file that grows meanwhile is bounded too.
        if (contenu.size() + bloc.size() > max) throw FichierTropVolumineux(chemin);
        contenu.append(bloc);
    });
    return contenu;
}

void ecrire_fichier_atomique(const std::filesystem::path& chemin, std::string_view contenu,
                             std::filesystem::perms droits) {
    // Refuses before a temporary file is made; `mettre_en_place` asks again, since the name may
    // have changed hands during the write.
    exiger_ordinaire_ou_absent(chemin);
    FichierTemporaire fichier(chemin);
    fichier.ecrire(contenu);
    fichier.mettre_en_place(droits);
}

// For content that can be made again: the last argument skips both flushes, so a power cut may
// lose it, while a reader still finds a whole file, old or new.
void ecrire_fichier_remplacable(const std::filesystem::path& chemin, std::string_view contenu) {
    exiger_ordinaire_ou_absent(chemin);
    FichierTemporaire fichier(chemin);
    fichier.ecrire(contenu);
    fichier.mettre_en_place(DROITS_PRIVES, true, std::nullopt, false);
}

bool ecrire_fichier_nouveau(const std::filesystem::path& chemin, std::string_view contenu) {
    FichierTemporaire fichier(chemin);
    fichier.ecrire(contenu);
    // No check of the destination beforehand: whatever holds the name makes the placing return
    // false and stays as it was.
    return fichier.mettre_en_place(DROITS_PRIVES, false);
}

namespace {

bool copier_fichier(const std::filesystem::path& source, const std::filesystem::path& cible, bool remplacer) {
    exiger_ordinaire_ou_absent(source);
    if (remplacer) exiger_ordinaire_ou_absent(cible);
    // Taken before the copy, so a source modified during it leaves the older date on the result.
    // An absent source, which the first check lets through, raises here.
    const auto date = std::filesystem::last_write_time(source);
    // Only the owner's rights are carried over: a source at 0644 gives a copy at 0600, one at 0555
    // gives 0500.
    const auto droits = std::filesystem::status(source).permissions() & std::filesystem::perms::owner_all;
    FichierTemporaire fichier(cible);
    fichier.copier(source);
    return fichier.mettre_en_place(droits, remplacer, date);
}

}  // namespace

void copier_fichier_atomique(const std::filesystem::path& source, const std::filesystem::path& cible) {
    copier_fichier(source, cible, true);
}

bool copier_fichier_nouveau(const std::filesystem::path& source, const std::filesystem::path& cible) {
    return copier_fichier(source, cible, false);
}

void synchroniser(const std::filesystem::path& chemin) {
    // Some file systems refuse to flush a folder; the rename is done by then,
    // so that refusal changes nothing.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// fsync acts on the file and not on one descriptor's writes, so opening it for reading is enough.
// Unlike `synchroniser`, this one raises when the opening or the flush fails.
void synchroniser_fichier(const std::filesystem::path& chemin) { Fichier::lire(chemin).synchroniser(); }

std::optional<std::string> nom_hote() {
    std::array<char, HOST_NAME_MAX + 1> nom{};
    // The last byte is kept out of the call's reach and stays zero, so the name is terminated even
    // if it was cut short.
    if (::gethostname(nom.data(), nom.size() - 1) != 0 || nom[0] == '\0') return std::nullopt;
    return std::string(nom.data());
}

std::filesystem::path executable_courant() {
    // Qt can give the path only once the application object exists; before that, the kernel's link
    // to the running program answers, and an empty path means that it failed as well.
    if (QCoreApplication::instance() != nullptr) {
        const QString f = QCoreApplication::applicationFilePath();
        if (!f.isEmpty()) return std::filesystem::path(QFile::encodeName(f).toStdString());
    }
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

// --- Desktop shortcuts ----------------------------------------------------------

namespace {

// A user-dirs value: "$HOME/…" or an absolute path, possibly quoted with
// backslash escapes. Anything else is not a folder.
std::optional<std::filesystem::path> chemin_user_dirs(std::string_view valeur, const std::filesystem::path& personnel) {
    std::string texte;
    if (!valeur.empty() && valeur.front() == '"') {
        for (std::size_t i = 1; i < valeur.size() && valeur[i] != '"'; ++i) {
            // Skips the backslash and keeps the character after it, so an escaped quote joins the
            // text instead of ending it.
            if (valeur[i] == '\\' && i + 1 < valeur.size()) ++i;
            texte += valeur[i];
        }
    } else {
        texte = std::string(valeur);
    }
    constexpr std::string_view HOME = "$HOME";
    if (texte == HOME) return personnel;
    // The value is not run through a shell: only this one prefix is expanded, so "$HOME/Bureau"
    // gives the home folder plus "Bureau", and another variable gives nothing.
    if (texte.starts_with(std::string(HOME) + "/")) return personnel / texte.substr(HOME.size() + 1);
    if (texte.starts_with('/')) return std::filesystem::path(texte);
    return std::nullopt;
}

std::optional<std::filesystem::path> dossier_user_dirs(const std::filesystem::path& personnel, std::string_view CLE) {
    std::filesystem::path config = personnel / ".config";
    // A relative XDG_CONFIG_HOME is ignored and ~/.config is kept.
    if (auto v = variable_env("XDG_CONFIG_HOME"); v && v->starts_with('/')) config = *v;
    // Links are followed because the file is the user's own and may be one. A missing file leaves
    // the stream failed, the loop does not run, and the result is empty.
    FluxLu fichier(config / "user-dirs.dirs", Liens::suivis);
    std::string ligne;
    while (std::getline(fichier, ligne)) {
        const std::size_t debut = ligne.find_first_not_of(" \t");
        // The key must start at the first character that is not blank, so a line commented out
        // with # does not match. `CLE` includes the "=", which keeps a longer key with the same
        // beginning out.
        if (debut == std::string::npos || ligne.compare(debut, CLE.size(), CLE) != 0) continue;
        std::string valeur = ligne.substr(debut + CLE.size());
        // For a value made of blanks alone the search gives npos, and npos + 1 is 0, so everything
        // is erased.
        valeur.erase(valeur.find_last_not_of(" \t\r") + 1);
        // The first line with the key decides, even when its value is not a usable folder.
        return chemin_user_dirs(valeur, personnel);
    }
    return std::nullopt;
}

// Key-file escapes of a string value, applied after any Exec quoting.
std::string echapper_valeur(std::string_view valeur) {
    std::string r;
    for (const char c : valeur) {
        switch (c) {
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\t': r += "\\t"; break;
            case '\r': r += "\\r"; break;
            default: r += c;
        }
    }
    // Readers drop the blanks after "=", so a leading space has to be written as \s to survive;
    // later ones are kept as they are.
    if (r.starts_with(' ')) r.replace(0, 1, "\\s");
    return r;
}

// Tells whether an Exec argument needs double quotes: it holds a blank, a control character or one
// the format reserves. An empty argument needs them too, or it would vanish from the command.
bool a_guillemeter(std::string_view argument) {
    constexpr std::string_view RESERVES = " \t\n\"'\\><~|&;$*?#()`";
    if (argument.empty()) return true;
    for (const char c : argument) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || RESERVES.find(c) != std::string_view::npos) return true;
    }
    return false;
}

// The shortcut's file name: no slash, no control character, no leading dot
// (hidden, or "." and ".."), short enough for the file system with its
// extension and the temporary file's affixes.
std::optional<std::string> nom_fichier_sur(const std::string& nom) {
    QString r;
    for (const QChar c : QString::fromUtf8(nom)) {
        if (c != u'/' && c.category() != QChar::Other_Control) r += c;
    }
    r = r.trimmed();
    while (r.startsWith(u'.')) r = r.mid(1).trimmed();
    // Counted in UTF-8 bytes, as file systems count. 200 bytes, ".desktop" and the 8 that the
    // temporary name adds make 216, under the usual 255. The cut takes both halves of a surrogate
    // pair, so no character is left broken.
    constexpr qsizetype LONGUEUR_MAX = 200;
    while (r.toUtf8().size() > LONGUEUR_MAX) r.chop(r.size() >= 2 && r.back().isLowSurrogate() ? 2 : 1);
    if (r.isEmpty()) return std::nullopt;
    return r.toStdString();
}

using Cles = std::vector<std::pair<std::string, std::string>>;

std::optional<std::filesystem::path> ecrire_entree(const std::filesystem::path& bureau, const std::string& nom,
                                                   const Cles& cles) {
    try {
        const auto fichier = nom_fichier_sur(nom);
        if (!fichier) return std::nullopt;
        const std::filesystem::path chemin = bureau / (*fichier + ".desktop");
        // The visible name is the cleaned one, so it matches the file's name.
        std::string texte = "[Desktop Entry]\nName=" + echapper_valeur(*fichier) + "\n";
        // The values go in as they come: the caller must have escaped them, or a line break would
        // start another key.
        for (const auto& [cle, valeur] : cles) texte += cle + "=" + valeur + "\n";
        using std::filesystem::perms;
        // Desktop environments launch only executable entries.
        ecrire_fichier_atomique(chemin, texte, perms::owner_all | perms::group_read | perms::group_exec |
                                                   perms::others_read | perms::others_exec);
        return chemin;
    } catch (const std::exception&) {
        // A shortcut is optional: whatever failed, the caller learns only that there is none.
        return std::nullopt;
    }
}

}  // namespace

// Collects the candidates from the most explicit to the most general: the environment, the
// user-dirs file, then the two usual names. The first that exists as a folder wins.
std::optional<std::filesystem::path> dossier_bureau() {
    const std::filesystem::path personnel = dossier_personnel();
    std::vector<std::filesystem::path> candidats;
    if (auto v = variable_env("XDG_DESKTOP_DIR"); v && !v->empty()) {
        if (auto p = chemin_user_dirs(*v, personnel)) candidats.push_back(*p);
    }
    if (auto p = dossier_user_dirs(personnel, "XDG_DESKTOP_DIR=")) candidats.push_back(*p);
    candidats.push_back(personnel / "Bureau");
    candidats.push_back(personnel / "Desktop");
    for (const auto& c : candidats) {
        std::error_code ec;
        // A desktop set to the home folder means "no desktop" for user-dirs.
        if (std::filesystem::is_directory(c, ec) && !std::filesystem::equivalent(c, personnel, ec)) return c;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> dossiers_proteges() {
    std::vector<std::filesystem::path> r{"/", dossier_temporaire()};
    try {
        const std::filesystem::path personnel = dossier_personnel();
        r.push_back(personnel);
        // Listed without checking that they exist, and one folder may appear twice, which does not
        // matter to a membership test.
        for (const char* nom : {"Documents", "Mes documents", "Bureau", "Desktop"}) r.push_back(personnel / nom);
        if (auto p = dossier_user_dirs(personnel, "XDG_DOCUMENTS_DIR=")) r.push_back(*p);
        if (auto p = dossier_user_dirs(personnel, "XDG_DESKTOP_DIR=")) r.push_back(*p);
        if (auto v = variable_env("XDG_DESKTOP_DIR"); v && !v->empty()) {
            if (auto p = chemin_user_dirs(*v, personnel)) r.push_back(*p);
        }
    } catch (const std::exception&) {
        // No home folder: the others still hold.
    }
    r.push_back(dossier_appdata_local());
    return r;
}

// Applies three layers whose order counts: Exec quoting, then the doubling of %, then the key
// file's escapes. The argument a$b is quoted as "a\$b", and the last layer doubles the backslash
// into "a\\$b"; a reader undoes them in reverse. 100% needs no quotes and becomes 100%%.
std::string argument_exec(std::string_view argument) {
    std::string cite;
    if (a_guillemeter(argument)) {
        cite = "\"";
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') cite += '\\';
            cite += c;
        }
        cite += '"';
    } else {
        cite = std::string(argument);
    }
    std::string sans_code;
    for (const char c : cite) {
        sans_code += c;
        if (c == '%') sans_code += '%';  // a lone % would start a field code
    }
    return echapper_valeur(sans_code);
}

std::optional<std::filesystem::path> creer_raccourci_programme(const std::filesystem::path& bureau,
                                                               const std::string& nom,
                                                               const std::filesystem::path& programme,
                                                               const std::vector<std::string>& arguments,
                                                               const std::filesystem::path& dossier_travail) {
    // Each part is escaped on its own and joined by bare spaces, which are then the only ones that
    // separate arguments.
    std::string exec = argument_exec(programme.string());
    for (const auto& a : arguments) exec += " " + argument_exec(a);
    return ecrire_entree(bureau, nom,
                         {{"Type", "Application"},
                          {"Exec", exec},
                          {"Path", echapper_valeur(dossier_travail.string())},
                          {"Terminal", "false"}});
}

std::optional<std::filesystem::path> creer_raccourci_dossier(const std::filesystem::path& bureau,
                                                             const std::string& nom,
                                                             const std::filesystem::path& dossier) {
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(dossier.string())));
    return ecrire_entree(bureau, nom,
                         {{"Type", "Link"}, {"URL", echapper_valeur(url.toEncoded().toStdString())}, {"Icon", "folder"}});
}

// --- Removable media ----------------------------------------------------------

namespace fs = std::filesystem;

const std::vector<fs::path> RACINES_AMOVIBLES = {"/media", "/run/media", "/mnt"};
const std::vector<fs::path> RACINES_DES_COMPTES = {"/home", "/Users"};

// When set, even to an empty list, it takes the place of `RACINES_AMOVIBLES` for
// `support_amovible_absent`.
std::optional<std::vector<fs::path>> detail::racines_amovibles;

namespace {

const std::vector<fs::path>& racines_amovibles() {
    return detail::racines_amovibles ? *detail::racines_amovibles : RACINES_AMOVIBLES;
}

// Mount points are written with octal escapes for blanks and backslashes.
std::string sans_echappements(const std::string& brut) {
    std::string s;
    for (std::size_t i = 0; i < brut.size(); ++i) {
        // Needs three characters after the backslash; a shorter or non-octal tail is copied as it
        // stands.
        if (brut[i] == '\\' && i + 3 < brut.size()) {
            const std::string chiffres = brut.substr(i + 1, 3);
            if (chiffres.find_first_not_of("01234567") == std::string::npos) {
                // The escape \040 is 4 times 8, or 32, which is a space.
                s += static_cast<char>(std::stoi(chiffres, nullptr, 8));
                i += 3;
                continue;
            }
        }
        s += brut[i];
    }
    return s;
}

// A folder's path in normal form without a trailing separator ("/mnt/" is "/mnt").
fs::path sans_separateur_final(const fs::path& p) {
    fs::path r;
    for (const auto& partie : p.lexically_normal()) {
        // lexically_normal keeps an empty last component for a trailing separator; left in, it
        // would make two spellings of one folder compare as different.
        if (!partie.empty()) r /= partie;
    }
    return r;
}

// The folders from a root down to a path that lies below it (both
// included), shallowest first: a disk may be mounted at the root itself
// (/mnt). Nothing when the path is not below the root.
std::vector<fs::path> dossiers_sous(const fs::path& racine, const fs::path& chemin) {
    auto it_r = racine.begin();
    auto it_c = chemin.begin();
    fs::path courant;
    for (; it_r != racine.end(); ++it_r, ++it_c) {
        if (it_r->empty()) continue;
        // Any component that differs, or a path shorter than the root, means the path is not below
        // it.
        if (it_c == chemin.end() || *it_c != *it_r) return {};
        courant /= *it_c;
    }
    // Starts with the root itself. For /media and /media/marie/USB the result is /media,
    // /media/marie, /media/marie/USB.
    std::vector<fs::path> r{courant};
    for (; it_c != chemin.end(); ++it_c) {
        if (it_c->empty()) continue;
        courant /= *it_c;
        r.push_back(courant);
    }
    // Only the root was gathered, so the path is the root and not something below it.
    if (r.size() == 1) return {};
    return r;
}

}  // namespace

std::set<fs::path> points_de_montage() {
    std::set<fs::path> points;
    std::ifstream table("/proc/self/mountinfo");
    std::string ligne;
    while (std::getline(table, ligne)) {
        // Fifth field: the mount point.
        std::size_t debut = 0;
        // Each turn moves just past one more space, so four turns reach the fifth field. Blanks
        // inside a path are escaped in this table, so a space always ends a field; a line that is
        // too short is skipped.
        for (int champ = 0; champ < 4 && debut != std::string::npos; ++champ) {
            debut = ligne.find(' ', debut);
            if (debut != std::string::npos) ++debut;
        }
        if (debut == std::string::npos) continue;
        const std::size_t fin = ligne.find(' ', debut);
        points.insert(fs::path(sans_echappements(ligne.substr(debut, fin - debut))).lexically_normal());
    }
    return points;
}

// True when the path lies below one of the roots and nothing is mounted anywhere from that root
// down to it. With /media as root, /media/marie/USB/a answers true if only "/" is mounted, and
// false once /media/marie/USB is. It works on the paths alone and does not touch the disk.
bool hors_montage(const fs::path& chemin, const std::vector<fs::path>& racines, const std::set<fs::path>& montages) {
    const fs::path normal = chemin.lexically_normal();
    std::set<fs::path> points;
    // Brought to the same form as the folders looked up below, because the set compares whole
    // paths.
    for (const auto& m : montages) points.insert(sans_separateur_final(m));
    for (const auto& racine : racines) {
        const fs::path r = sans_separateur_final(racine);
        const auto dossiers = dossiers_sous(r, normal);
        if (dossiers.empty()) continue;
        for (const auto& d : dossiers) {
            if (points.count(d) != 0) return false;
        }
        // The first root that contains the path settles the answer; a path below none of them is
        // not on removable media and gives false.
        return true;
    }
    return false;
}

namespace {
// Without a readable mount table: a folder whose device differs from its
// parent's is a mount point.
std::set<fs::path> montages_par_peripherique(const fs::path& chemin) {
    std::set<fs::path> points;
    for (const auto& racine : racines_amovibles()) {
        for (const auto& d : dossiers_sous(racine, chemin)) {
            struct stat ici {}, parent {};
            // A folder that cannot be examined ends this root's list, since the deeper ones lie
            // inside it.
            if (::stat(d.c_str(), &ici) != 0 || ::stat(d.parent_path().c_str(), &parent) != 0) break;
            if (ici.st_dev != parent.st_dev) points.insert(d);
        }
    }
    return points;
}
}  // namespace

bool support_amovible_absent(const fs::path& chemin) {
    std::error_code ec;
    // Links are resolved first, so a folder reached through a link is judged by where it really
    // lies.
    fs::path absolu = fs::weakly_canonical(fs::absolute(chemin, ec), ec);
    if (ec) absolu = fs::absolute(chemin).lexically_normal();
    auto montages = points_de_montage();
    // Even a bare system has "/" mounted, so an empty set means that the table could not be read.
    if (montages.empty()) montages = montages_par_peripherique(absolu);
    return hors_montage(absolu, racines_amovibles(), montages);
}

}  // namespace moteur::plateforme

namespace moteur::plateforme {

namespace {

// A descriptor of this process open on `chemin`, or -1.
int descripteur_de(const std::filesystem::path& chemin) {
    // Finds the descriptor by comparing the links under /proc/self/fd with the file's resolved
    // path. It still belongs to whoever opened it, so the caller must not close it.
    std::error_code ec;
    const std::filesystem::path vise = std::filesystem::canonical(chemin, ec);
    if (ec) return -1;
    for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code lien;
        if (std::filesystem::read_symlink(entree.path(), lien) != vise || lien) continue;
        const std::string nom = entree.path().filename().string();
        int fd = -1;
        // Checks that the entry is still open, as it may have been closed since the listing read
        // it.
        if (std::from_chars(nom.data(), nom.data() + nom.size(), fd).ec == std::errc() && fcntl(fd, F_GETFD) != -1) {
            return fd;
        }
    }
    return -1;
}

bool copie_noyau_indisponible(int erreur) {
    return erreur == EXDEV || erreur == ENOSYS || erreur == EINVAL || erreur == EOPNOTSUPP || erreur == EBADF;
}

}  // namespace

// Copies `taille` bytes through a descriptor the process already has, because opening and closing
// the source again would drop the process's locks on it. Nothing returned means that this way
// cannot serve and the caller must copy otherwise; 0 is success, another number the system's
// error.
std::optional<int> copier_fichier_ouvert(const std::filesystem::path& ouvert, std::int64_t taille,
                                         const std::filesystem::path& cible) {
    const int source = descripteur_de(ouvert);
    if (source < 0) return std::nullopt;
    std::optional<Fichier> ouverte;
    try {
        // An existing target is emptied here, before the copy is known to work, so an empty result
        // can leave behind a target of zero bytes.
        ouverte.emplace(Fichier::ecrire(cible, O_CREAT | O_TRUNC));
    } catch (const std::filesystem::filesystem_error& e) {
        return e.code().value();
    }
    const int sortie = ouverte->fd();
    loff_t position = 0;
    int erreur = 0;
    while (position < taille) {
        // The kernel reads at `position` and advances it, leaving the source descriptor's own
        // offset untouched for its owner. One call may copy less than asked, hence the loop.
        const ssize_t n = copy_file_range(source, &position, sortie, nullptr, static_cast<std::size_t>(taille - position), 0);
        if (n > 0) continue;
        // Zero means that the source ended before `taille` bytes, which is an error here: the copy
        // would be short.
        erreur = n == 0 ? EIO : errno;
        if (erreur == EINTR) {
            erreur = 0;
            continue;
        }
        break;
    }
    // A failure reported at close counts too, but does not hide an earlier one.
    if (const int fermeture = ouverte->fermer(); fermeture != 0 && erreur == 0) erreur = fermeture;
    // Falling back is allowed only while nothing has been copied; after the first bytes the same
    // codes are reported as a real failure.
    if (erreur != 0 && position == 0 && copie_noyau_indisponible(erreur)) return std::nullopt;
    return erreur;
}

}  // namespace moteur::plateforme
