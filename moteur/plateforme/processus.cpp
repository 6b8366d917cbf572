#include "moteur/plateforme/processus.h"

#include "moteur/plateforme/ouverture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <utility>

namespace moteur::plateforme {

namespace {

// The first line of a small file of the system, blanks around it removed;
// empty when it cannot be read.
std::string premiere_ligne(const char* chemin) {
    std::ifstream f(chemin);
    std::string ligne;
    if (!f || !std::getline(f, ligne)) return {};
    const auto debut = ligne.find_first_not_of(" \t\r");
    const auto fin = ligne.find_last_not_of(" \t\r");
    return debut == std::string::npos ? std::string() : ligne.substr(debut, fin - debut + 1);
}

struct Etat {
    bool lu = false;
    char lettre = '?';       // the process's state: R, S, T, Z…
    std::string lancement;   // its start time since the boot
};

// /proc/<pid>/stat: the state is the first field after the command's closing
// parenthesis (the command may hold blanks and parentheses), the start time
// the twentieth.
Etat lire_etat(std::int64_t pid) {
    Etat e;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string texte;
    if (!f || !std::getline(f, texte)) return e;
    const auto fin_commande = texte.rfind(')');
    if (fin_commande == std::string::npos) return e;
    std::istringstream champs(texte.substr(fin_commande + 1));
    std::string champ;
    for (int i = 0; i < 20 && champs >> champ; ++i) {
        if (i == 0) e.lettre = champ.empty() ? '?' : champ.front();
        if (i == 19) {
            e.lancement = champ;
            e.lu = true;
        }
    }
    return e;
}

bool existe_selon_le_systeme(std::int64_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The bytes named by jetons lie far beyond the end of any file of ours: a
// reader of the file never meets them.
constexpr off_t DEBUT_TENUES = off_t(1) << 40;
constexpr std::uint64_t MASQUE_TENUES = (std::uint64_t(1) << 40) - 1;
constexpr off_t TAILLE_QUARTIER = static_cast<off_t>(MASQUE_TENUES) + 1;

off_t debut_du_quartier(Quartier q) { return DEBUT_TENUES + static_cast<off_t>(q % QUARTIERS) * TAILLE_QUARTIER; }

std::optional<off_t> octet_du_jeton(const std::string& jeton, Quartier q) {
    std::uint64_t valeur = 0;
    if (jeton.size() != 16) return std::nullopt;
    const auto [fin, erreur] = std::from_chars(jeton.data(), jeton.data() + jeton.size(), valeur, 16);
    if (erreur != std::errc() || fin != jeton.data() + jeton.size()) return std::nullopt;
    return debut_du_quartier(q) + static_cast<off_t>(valeur & MASQUE_TENUES);
}

struct flock octet(short type, off_t position) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = position;
    f.l_len = 1;
    return f;
}

}  // namespace

std::string jeton_aleatoire() {
    std::random_device source;
    const std::uint64_t valeur = (std::uint64_t(source()) << 32) ^ source();
    char texte[17] = {};
    std::snprintf(texte, sizeof texte, "%016llx", static_cast<unsigned long long>(valeur));
    return texte;
}

namespace detail {
bool sans_verrous_d_octets = false;
}  // namespace detail

namespace {

// A folder opened to hold or to ask (a folder opens only for reading);
// -1 when no folder stands there.
int ouvrir_dossier(const std::filesystem::path& dossier) {
    return ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Whether a byte of [debut, debut + longueur) is held through another open
// file description than `fd`'s.
Vie demander(int fd, off_t debut, off_t longueur) {
    if (detail::sans_verrous_d_octets) return Vie::inconnue;
    struct flock question = octet(F_WRLCK, debut);
    question.l_len = longueur;
    while (::fcntl(fd, F_OFD_GETLK, &question) != 0) {
        if (errno != EINTR) return Vie::inconnue;
    }
    return question.l_type == F_UNLCK ? Vie::finie : Vie::vivante;
}

bool tenir(int fd, short type, off_t position) {
    if (detail::sans_verrous_d_octets) return false;
    struct flock verrou = octet(type, position);
    while (::fcntl(fd, F_OFD_SETLK, &verrou) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// What stands at the name is the file or folder `fd` holds open, a folder
// followed through a link, a file never.
bool meme_noeud(int fd, const std::filesystem::path& chemin, bool dossier) {
    struct stat tenu {};
    struct stat nomme {};
    if (fd < 0 || ::fstat(fd, &tenu) != 0 || tenu.st_nlink == 0) return false;
    const int vu = dossier ? ::stat(chemin.c_str(), &nomme) : ::lstat(chemin.c_str(), &nomme);
    return vu == 0 && tenu.st_dev == nomme.st_dev && tenu.st_ino == nomme.st_ino;
}

// Answers a question about `chemin` opened just for it: a folder (followed
// through a link) or a plain file (never through one).
template <class Question>
Vie demander_a(const std::filesystem::path& chemin, Porteur porteur, Question question) {
    try {
        if (porteur == Porteur::dossier) {
            const int fd = ouvrir_dossier(chemin);
            if (fd < 0) return Vie::inconnue;
            const Vie v = question(fd);
            ::close(fd);
            return v;
        }
        const std::optional<Fichier> f = Fichier::lire_si_present(chemin);
        if (!f) return Vie::inconnue;
        return question(f->fd());
    } catch (...) {
        return Vie::inconnue;
    }
}

}  // namespace

std::optional<TenueDeVie> TenueDeVie::prendre(const std::filesystem::path& fichier, const std::string& jeton) {
    const std::optional<off_t> position = octet_du_jeton(jeton, 0);
    if (!position || detail::sans_verrous_d_octets) return std::nullopt;
    try {
        Fichier f = Fichier::ecrire(fichier, O_RDWR | O_CREAT);
        if (!tenir(f.fd(), F_WRLCK, *position)) return std::nullopt;
        return TenueDeVie(std::move(f).garder(), false, 0);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<TenueDeVie> TenueDeVie::prendre_dossier(const std::filesystem::path& dossier, const std::string& jeton,
                                                      Quartier quartier) {
    const std::optional<off_t> position = octet_du_jeton(jeton, quartier);
    if (!position || detail::sans_verrous_d_octets) return std::nullopt;
    const int fd = ouvrir_dossier(dossier);
    if (fd < 0) return std::nullopt;
    if (!tenir(fd, F_RDLCK, *position)) {
        ::close(fd);
        return std::nullopt;
    }
    return TenueDeVie(fd, true, quartier);
}

TenueDeVie::TenueDeVie(TenueDeVie&& autre) noexcept
    : fd_(std::exchange(autre.fd_, -1)), dossier_(autre.dossier_), quartier_(autre.quartier_) {}

TenueDeVie& TenueDeVie::operator=(TenueDeVie&& autre) noexcept {
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(autre.fd_, -1);
        dossier_ = autre.dossier_;
        quartier_ = autre.quartier_;
    }
    return *this;
}

TenueDeVie::~TenueDeVie() {
    if (fd_ >= 0) ::close(fd_);
}

bool TenueDeVie::en_place(const std::filesystem::path& chemin) const { return meme_noeud(fd_, chemin, dossier_); }

Vie TenueDeVie::autre_tenue() const {
    // Asked through this hold's own description: its own byte is no
    // conflict with itself.
    if (fd_ < 0) return Vie::inconnue;
    return demander(fd_, debut_du_quartier(quartier_), TAILLE_QUARTIER);
}

Vie vie_tenue(const std::filesystem::path& chemin, const std::string& jeton, Porteur porteur, Quartier quartier) {
    const std::optional<off_t> position = octet_du_jeton(jeton, quartier);
    if (!position) return Vie::inconnue;
    return demander_a(chemin, porteur, [&](int fd) { return demander(fd, *position, 1); });
}

Vie tenue_quelconque(const std::filesystem::path& chemin, Porteur porteur, Quartier quartier) {
    return demander_a(chemin, porteur,
                      [quartier](int fd) { return demander(fd, debut_du_quartier(quartier), TAILLE_QUARTIER); });
}

std::string espace_processus() {
    char cible[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", cible, sizeof cible - 1);
    return n > 0 ? std::string(cible, static_cast<std::size_t>(n)) : std::string();
}

std::string identifiant_machine() {
    for (const char* chemin : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::string id = premiere_ligne(chemin); !id.empty()) return id;
    }
    return {};
}

std::string identifiant_amorce() { return premiere_ligne("/proc/sys/kernel/random/boot_id"); }

std::int64_t processus_courant() { return static_cast<std::int64_t>(::getpid()); }

std::string lancement_processus(std::int64_t pid) {
    if (pid <= 0) return {};
    const Etat e = lire_etat(pid);
    if (!e.lu || e.lettre == 'Z' || e.lettre == 'X') return {};
    return e.lancement;
}

Vie vie_processus(std::int64_t pid, const std::string& lancement) {
    if (pid <= 0 || pid > static_cast<std::int64_t>(INT32_MAX)) return Vie::finie;
    const Etat e = lire_etat(pid);
    if (!e.lu) return existe_selon_le_systeme(pid) ? Vie::inconnue : Vie::finie;
    if (e.lettre == 'Z' || e.lettre == 'X') return Vie::finie;
    if (lancement.empty()) return Vie::inconnue;
    return e.lancement == lancement ? Vie::vivante : Vie::finie;
}

}  // namespace moteur::plateforme
