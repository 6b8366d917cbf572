#include "plateforme.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace moteur::plateforme {

namespace {
const passwd* compte_courant() { return getpwuid(getuid()); }
}  // namespace

std::optional<std::string> variable_env(const char* nom) {
    const char* v = std::getenv(nom);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path dossier_personnel() {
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
        const auto etat = it->symlink_status();
        if (fs::is_symlink(etat)) {
            std::error_code ec;
            fs::remove(dest, ec);
            fs::copy_symlink(it->path(), dest);
        } else if (fs::is_directory(etat)) {
            fs::create_directories(dest);
        } else if (fs::is_regular_file(etat)) {
            fs::copy_file(it->path(), dest, fs::copy_options::overwrite_existing);
            fs::last_write_time(dest, fs::last_write_time(it->path()));
        } else {
            throw fs::filesystem_error("type de fichier non copiable", it->path(),
                                       std::make_error_code(std::errc::not_supported));
        }
    }
}

bool renommer_sans_ecraser(const std::filesystem::path& de, const std::filesystem::path& vers) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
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

std::string nom_hote() {
    std::array<char, 256> nom{};
    if (::gethostname(nom.data(), nom.size() - 1) != 0) return {};
    return std::string(nom.data());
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
    const std::uint64_t unite = info.mem_unit == 0 ? 1 : info.mem_unit;
    return static_cast<std::uint64_t>(info.totalram) * unite;
}

int nombre_coeurs() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
}

std::optional<int> hauteur_ecran() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    const QScreen* ecran = QGuiApplication::primaryScreen();
    if (ecran == nullptr) return std::nullopt;
    return ecran->availableGeometry().height();
}

std::filesystem::path dossier_temporaire() {
    std::error_code ec;
    const auto p = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : p;
}

}  // namespace moteur::plateforme
