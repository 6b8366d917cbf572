/*
 * Wraps the system calls behind user and host lookup, tree copying, file replacement and the
 * detection of unmounted removable media. Atomic writes and copies share one path:
 * poser_par_renommage fills a temporary file beside the target, flushes it, renames it, then
 * flushes the folder. The media check splits a path into its folders and looks for them among the
 * mount points, which come from the process's mount table or, when that gives nothing, from device
 * numbers.
 */
#include "plateforme.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <system_error>

namespace moteur::plateforme {

namespace {
// The result points to storage that a later account lookup may overwrite, so callers copy the
// field they need at once. It is null when the account has no entry.
const passwd* compte_courant() { return getpwuid(getuid()); }
}  // namespace

std::optional<std::string> variable_env(const char* nom) {
    const char* v = std::getenv(nom);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path dossier_personnel() {
    // An empty HOME is passed over like an unset one. The current folder is the last resort, when
    // the account gives no home either.
    if (auto home = variable_env("HOME"); home && !home->empty()) return *home;
    if (const passwd* pw = compte_courant(); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return std::filesystem::current_path();
}

std::filesystem::path dossier_appdata_local() {
    if (auto v = variable_env("LOCALAPPDATA"); v && !v->empty()) return *v;
    if (auto v = variable_env("XDG_DATA_HOME"); v && !v->empty()) return *v;
    return dossier_personnel() / ".local" / "share";
}

std::string nom_utilisateur() {
    for (const char* nom : {"USERNAME", "USER"}) {
        if (auto v = variable_env(nom); v && !v->empty()) return *v;
    }
    if (const passwd* pw = compte_courant(); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    return {};
}

void copier_arbre(const std::filesystem::path& source, const std::filesystem::path& cible) {
    namespace fs = std::filesystem;
    fs::create_directories(cible);
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relatif = fs::relative(it->path(), source);
        const fs::path dest = cible / relatif;
        // The status is taken without following links, so a link to a folder is seen as a link and
        // not as a folder.
        const auto etat = it->symlink_status();
        if (fs::is_symlink(etat)) {
            std::error_code ec;
            fs::remove(dest, ec);
            fs::copy_symlink(it->path(), dest);
        } else if (fs::is_directory(etat)) {
            fs::create_directories(dest);
        } else if (fs::is_regular_file(etat)) {
            fs::copy_file(it->path(), dest, fs::copy_options::overwrite_existing);
            // Copying the content gives the new file a fresh time, so the source's time has to be
            // set afterwards.
            fs::last_write_time(dest, fs::last_write_time(it->path()));
        } else {
            throw fs::filesystem_error("type de fichier non copiable", it->path(),
                                       std::make_error_code(std::errc::not_supported));
        }
    }
}

bool renommer_sans_ecraser(const std::filesystem::path& de, const std::filesystem::path& vers) {
    // The kernel tests and renames in one step, so a file created in the meantime by another
    // program is not overwritten.
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    // These two codes mean that the flag or the call is not supported, which leaves the other
    // methods to try; any other error is a real failure.
    if (errno != EINVAL && errno != ENOSYS) {
        throw std::filesystem::filesystem_error("renommage impossible", de, vers,
                                                std::error_code(errno, std::generic_category()));
    }
    // A file system without the no-replace flag: a hard link never replaces.
    if (::link(de.c_str(), vers.c_str()) == 0) {
        ::unlink(de.c_str());
        return true;
    }
    // Other link errors, such as a file system without hard links, fall through to the last
    // method.
    if (errno == EEXIST) return false;
    // Neither is supported (some removable media): check, then rename.
    std::error_code ec;
    if (std::filesystem::exists(vers, ec)) return false;
    std::filesystem::rename(de, vers);
    return true;
}

std::optional<std::string> nom_hote() {
    std::array<char, HOST_NAME_MAX + 1> nom{};
    // The last byte is kept out of the size passed on and stays zero, so a name that fills the
    // buffer is still terminated.
    if (::gethostname(nom.data(), nom.size() - 1) != 0 || nom[0] == '\0') return std::nullopt;
    return std::string(nom.data());
}

namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called straight after the failing system call, before another call
// can change it.
[[noreturn]] void echec_systeme(const char* quoi, const fs::path& chemin) {
    throw fs::filesystem_error(quoi, chemin, std::error_code(errno, std::generic_category()));
}

// A descriptor closed on every path.
class Descripteur {
public:
    // O_CLOEXEC keeps the descriptor out of programs started from this one. The mode counts only
    // when the file is created, and the umask reduces it.
    Descripteur(const fs::path& chemin, int drapeaux) : fd_(::open(chemin.c_str(), drapeaux | O_CLOEXEC, 0666)) {
        if (fd_ < 0) echec_systeme("ouverture impossible", chemin);
    }
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Descripteur(const Descripteur&) = delete;
    Descripteur& operator=(const Descripteur&) = delete;
    int fd() const { return fd_; }
    // Closes and reports a failure that only the close reveals.
    void fermer(const fs::path& chemin) {
        // The member is cleared before the close, so when this throws, the destructor does not
        // close a number that may already belong to another file.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) echec_systeme("écriture impossible", chemin);
    }

private:
    int fd_;
};

void ecrire_tout(int fd, const char* donnees, std::size_t taille, const fs::path& chemin) {
    // A write may take less than asked: of 10 bytes, if 4 are taken, the pointer moves by 4 and 6
    // remain. An interruption by a signal is simply retried.
    while (taille > 0) {
        const ssize_t n = ::write(fd, donnees, taille);
        if (n < 0) {
            if (errno == EINTR) continue;
            echec_systeme("écriture impossible", chemin);
        }
        donnees += n;
        taille -= static_cast<std::size_t>(n);
    }
}

// The suffix is added to the whole name, so "a.txt" gives "a.txt.en_cours" in the same folder.
// Staying in that folder is what lets a rename put the file in place in one step.
fs::path temporaire_de(const fs::path& chemin) {
    fs::path t = chemin;
    t += ".en_cours";
    return t;
}

// Fills `<chemin>.en_cours` through `remplir`, flushes it to disk, then puts
// it in place. The temporary file never survives a failure.
bool poser_par_renommage(const fs::path& chemin, bool remplacer, const std::function<void(int, const fs::path&)>& remplir) {
    const fs::path temporaire = temporaire_de(chemin);
    try {
        {
            Descripteur f(temporaire, O_WRONLY | O_CREAT | O_TRUNC);
            remplir(f.fd(), temporaire);
            // The content must be on disk before the rename; otherwise a power cut could leave the
            // final name on an incomplete file.
            if (::fsync(f.fd()) != 0) echec_systeme("écriture impossible", temporaire);
            f.fermer(temporaire);
        }
        bool pose = true;
        if (remplacer) {
            fs::rename(temporaire, chemin);
        } else if (!renommer_sans_ecraser(temporaire, chemin)) {
            fs::remove(temporaire);
            pose = false;
        }
        // The new name is an entry of the folder, which needs its own flush. A bare file name has
        // no parent path and stands for the current folder.
        if (pose) synchroniser(chemin.has_parent_path() ? chemin.parent_path() : fs::path("."));
        return pose;
    } catch (...) {
        // Removing with an error code keeps a failed clean-up from replacing the exception that is
        // passed on.
        std::error_code ec;
        fs::remove(temporaire, ec);
        throw;
    }
}

}  // namespace

bool ecrire_fichier_atomique(const fs::path& chemin, std::string_view contenu, bool remplacer) {
    return poser_par_renommage(chemin, remplacer, [&](int fd, const fs::path& temporaire) {
        ecrire_tout(fd, contenu.data(), contenu.size(), temporaire);
    });
}

void copier_fichier_atomique(const fs::path& source, const fs::path& cible) {
    // Both are read before the temporary file is created, so a missing source fails without
    // leaving anything behind.
    const auto date = fs::last_write_time(source);
    const auto droits = fs::status(source).permissions();
    poser_par_renommage(cible, true, [&](int fd, const fs::path& temporaire) {
        Descripteur entree(source, O_RDONLY);
        std::array<char, 1 << 16> tampon{};
        for (;;) {
            const ssize_t n = ::read(entree.fd(), tampon.data(), tampon.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                echec_systeme("lecture impossible", source);
            }
            if (n == 0) break;
            ecrire_tout(fd, tampon.data(), static_cast<std::size_t>(n), temporaire);
        }
        // The time is set after the last write, which would otherwise change it, and before the
        // flush that follows this callback.
        fs::permissions(temporaire, droits);
        fs::last_write_time(temporaire, date);
    });
}

void synchroniser(const fs::path& chemin) {
    // A folder's flush is refused by some file systems; the rename is done
    // by then, so that refusal changes nothing.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

const std::vector<fs::path> RACINES_AMOVIBLES = {"/media", "/run/media", "/mnt"};

namespace {

// Mount points are written with octal escapes for blanks and backslashes.
std::string sans_echappements(const std::string& brut) {
    std::string s;
    for (std::size_t i = 0; i < brut.size(); ++i) {
        // Three octal digits after a backslash form one byte: \040 is 32, a space. A backslash
        // without them is kept as it stands.
        if (brut[i] == '\\' && i + 3 < brut.size()) {
            const std::string chiffres = brut.substr(i + 1, 3);
            if (chiffres.find_first_not_of("01234567") == std::string::npos) {
                s += static_cast<char>(std::stoi(chiffres, nullptr, 8));
                i += 3;
                continue;
            }
        }
        s += brut[i];
    }
    return s;
}

// The folders between a root and the path (the path included), shallowest first.
std::vector<fs::path> dossiers_sous(const fs::path& racine, const fs::path& chemin) {
    // With the root /media, the path /media/usr/cle gives /media/usr, then /media/usr/cle. The
    // root itself, or a path outside it, gives an empty list.
    std::vector<fs::path> r;
    auto it_r = racine.begin();
    auto it_c = chemin.begin();
    fs::path courant;
    for (; it_r != racine.end(); ++it_r, ++it_c) {
        if (it_r->empty()) continue;
        // Whole components are compared, so /mediatheque is not taken to lie under /media.
        if (it_c == chemin.end() || *it_c != *it_r) return {};
        courant /= *it_c;
    }
    for (; it_c != chemin.end(); ++it_c) {
        // A path ending in a slash has an empty last part, which would list the same folder twice.
        if (it_c->empty()) continue;
        courant /= *it_c;
        r.push_back(courant);
    }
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
        // Each pass steps over one space: in "24 1 8:2 / /mnt/cle rw", four passes stop at
        // /mnt/cle. A line with too few fields is skipped.
        for (int champ = 0; champ < 4 && debut != std::string::npos; ++champ) {
            debut = ligne.find(' ', debut);
            if (debut != std::string::npos) ++debut;
        }
        if (debut == std::string::npos) continue;
        const std::size_t fin = ligne.find(' ', debut);
        // Normalised like the paths of hors_montage, since the lookup there needs an exact match.
        points.insert(fs::path(sans_echappements(ligne.substr(debut, fin - debut))).lexically_normal());
    }
    return points;
}

bool hors_montage(const fs::path& chemin, const std::vector<fs::path>& racines, const std::set<fs::path>& montages) {
    const fs::path normal = chemin.lexically_normal();
    for (const auto& racine : racines) {
        const auto dossiers = dossiers_sous(racine.lexically_normal(), normal);
        if (dossiers.empty()) continue;
        for (const auto& d : dossiers) {
            // One mounted folder at any depth is enough: with /media/usr/cle mounted,
            // /media/usr/cle/copies is accepted although /media/usr is no mount point.
            if (montages.count(d) != 0) return false;
        }
        return true;
    }
    // A path outside the roots is not expected on a removable medium, so it is not reported as
    // unmounted.
    return false;
}

namespace {
// Without a readable mount table: a folder whose device differs from its
// parent's is a mount point.
std::set<fs::path> montages_par_peripherique(const fs::path& chemin) {
    std::set<fs::path> points;
    for (const auto& racine : RACINES_AMOVIBLES) {
        for (const auto& d : dossiers_sous(racine, chemin)) {
            struct stat ici {}, parent {};
            // Folders come shallowest first, so once one cannot be examined the deeper ones are
            // not tried.
            if (::stat(d.c_str(), &ici) != 0 || ::stat(d.parent_path().c_str(), &parent) != 0) break;
            if (ici.st_dev != parent.st_dev) points.insert(d);
        }
    }
    return points;
}
}  // namespace

bool support_amovible_absent(const fs::path& chemin) {
    std::error_code ec;
    // Links are resolved in the part of the path that exists and the rest is kept, so a folder
    // reached through a link is judged by its real place.
    fs::path absolu = fs::weakly_canonical(fs::absolute(chemin, ec), ec);
    if (ec) absolu = fs::absolute(chemin).lexically_normal();
    auto montages = points_de_montage();
    // A readable table lists at least the root file system, so an empty set means that it could
    // not be read.
    if (montages.empty()) montages = montages_par_peripherique(absolu);
    return hors_montage(absolu, RACINES_AMOVIBLES, montages);
}

}  // namespace moteur::plateforme
