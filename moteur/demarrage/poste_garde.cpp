// The guard of one change of the lock file, and what takes cut short leave.

#include "moteur/demarrage/poste_interne.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/plateforme.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QCryptographicHash>

#include <cerrno>
#include <chrono>

namespace fs = std::filesystem;

namespace moteur::poste::interne {

namespace {

constexpr int RANGS = 4;
// Where the system keeps no holds on files: a guard older than this was
// left by a taker that died (a take lasts milliseconds).
constexpr auto ABANDON = std::chrono::minutes(2);

std::string prefixe_des_gardes() {
    std::string prefixe = ".";
    prefixe.append(NOM_VERROU).append(".prise-");
    return prefixe;
}

bool meme_fichier(const plateforme::Fichier& ouvert, const fs::path& nom) {
    struct stat tenu {};
    struct stat nomme {};
    return ::fstat(ouvert.fd(), &tenu) == 0 && ::lstat(nom.c_str(), &nomme) == 0 && tenu.st_dev == nomme.st_dev &&
           tenu.st_ino == nomme.st_ino;
}

enum class Hold { tenu, par_autrui, sans_hold };

// The system's hold on the whole file, taken at once or not at all.
Hold tenir(const plateforme::Fichier& f) {
    for (;;) {
        if (::flock(f.fd(), LOCK_EX | LOCK_NB) == 0) return Hold::tenu;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Hold::par_autrui : Hold::sans_hold;
    }
}

}  // namespace

// A guard is created only where none stands, then held by the system for
// as long as its taker lives: one nobody holds was left by a taker that died
// — killed mid-take, the computer switched off — and the next taker carries
// on with it at once, holding it in its turn. Of two takers that find it so,
// the system lets one alone hold it. Where the system keeps no such holds,
// a guard is its creator's, and gives way after a few minutes.
GardePrise::GardePrise(const fs::path& fichier, const std::string& remplace) {
    const QByteArray octets = QByteArray::fromStdString(remplace);
    const std::string empreinte =
        QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex().left(16).toStdString();
    for (int rang = 0; rang < RANGS; ++rang) {
        std::string n = prefixe_des_gardes() + empreinte;
        if (rang > 0) n += "-" + std::to_string(rang);
        const fs::path garde = fichier.parent_path() / n;
        switch (occuper(garde)) {
        case Occupation::tenue: return;
        case Occupation::par_un_preneur: return;
        case Occupation::etrangere: break;
        }
    }
}

GardePrise::Occupation GardePrise::occuper(const fs::path& garde) {
    try {
        plateforme::Fichier creee = plateforme::Fichier::ecrire(garde, O_RDWR | O_CREAT | O_EXCL);
        const Hold h = tenir(creee);
        // Carried on by another taker between its creation and its hold:
        // that one has it.
        if (h == Hold::par_autrui) return Occupation::par_un_preneur;
        garder(garde, std::move(creee));
        return Occupation::tenue;
    } catch (const plateforme::FichierNonOrdinaire&) {
        return Occupation::etrangere;
    } catch (const fs::filesystem_error& e) {
        if (e.code() != std::errc::file_exists) throw;
    }
    std::optional<plateforme::Fichier> existante;
    try {
        existante = plateforme::Fichier::ecrire(garde, O_RDWR);
    } catch (const plateforme::FichierNonOrdinaire&) {
        return Occupation::etrangere;
    } catch (const fs::filesystem_error&) {
        // Gone meanwhile, or not ours to open: the other taker is at work.
        return Occupation::par_un_preneur;
    }
    switch (tenir(*existante)) {
    case Hold::par_autrui: return Occupation::par_un_preneur;
    case Hold::tenu:
        // Its taker died. Still the one at the guard's name (not removed by
        // its taker's end meanwhile): this take's now.
        if (!meme_fichier(*existante, garde)) return Occupation::par_un_preneur;
        garder(garde, std::move(*existante));
        reprise_ = true;
        return Occupation::tenue;
    case Hold::sans_hold: break;
    }
    std::error_code ec;
    const auto ecrite = fs::last_write_time(garde, ec);
    if (ec || fs::file_time_type::clock::now() - ecrite <= ABANDON) return Occupation::par_un_preneur;
    abandonnees_.push_back(garde);
    reprise_ = true;
    return Occupation::etrangere;
}

void GardePrise::garder(const fs::path& garde, plateforme::Fichier f) {
    tenue_.emplace(std::move(f));
    nom_ = garde;
}

// Its own guard goes (its name before its hold, so that no later taker
// takes it for abandoned while it is still at its name), and those it found
// abandoned; anything else at a guard's name stays as it was.
GardePrise::~GardePrise() {
    if (!tenue_) return;
    std::error_code ec;
    fs::remove(nom_, ec);
    for (const fs::path& garde : abandonnees_) fs::remove(garde, ec);
    tenue_.reset();
}

void retirer_restes_de_prise(const fs::path& fichier) {
    plateforme::retirer_restes(fichier, fichiers_des_donnees::reste_du_verrou);
}

}  // namespace moteur::poste::interne
