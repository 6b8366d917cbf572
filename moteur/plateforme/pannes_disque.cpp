/*
 * Sorts system errors into the few disk failures a person can act on, and probes a folder when no
 * error number is at hand. Everything goes through `panne_disque`: the two probes feed it errno at
 * once after the call that failed, and `cause_en_francais` words the result.
 */
#include "moteur/plateforme/pannes_disque.h"

#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace moteur::plateforme {

PanneDisque panne_disque(const std::error_code& code) {
    if (!code) return PanneDisque::aucune;
    // Maps a system code to its portable condition, so ENOSPC gives the same answer from the
    // system or the generic category.
    const std::error_condition condition = code.default_error_condition();
    if (condition.category() != std::generic_category()) return PanneDisque::aucune;
    switch (condition.value()) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return PanneDisque::plein;
    case EFBIG:
        return PanneDisque::trop_gros;
    case EROFS:
        return PanneDisque::lecture_seule;
    case EACCES:
    case EPERM:
        return PanneDisque::acces_refuse;
    case ENOENT:
    case ENOTDIR:
        return PanneDisque::introuvable;
    case EIO:
    case ENXIO:
    case ENODEV:
        return PanneDisque::defaillant;
    default:
        return PanneDisque::aucune;
    }
}

std::string cause_en_francais(PanneDisque panne) {
    switch (panne) {
    case PanneDisque::aucune:
        break;
    case PanneDisque::plein:
        return "le disque est plein";
    case PanneDisque::trop_gros:
        return "le fichier dépasse la taille que ce disque accepte";
    case PanneDisque::lecture_seule:
        return "le disque est en lecture seule";
    case PanneDisque::acces_refuse:
        return "l'accès est refusé";
    case PanneDisque::introuvable:
        return "le dossier est introuvable";
    case PanneDisque::defaillant:
        return "le disque ne répond pas correctement";
    case PanneDisque::remplace:
        return "le fichier a été remplacé pendant que Zelo l'avait ouvert";
    case PanneDisque::verrous:
        return "le disque refuse les verrous que Zelo pose sur le fichier";
    }
    // Reached for `aucune`, whose phrase is empty.
    return {};
}

namespace {
PanneDisque panne_errno() { return panne_disque(std::error_code(errno, std::generic_category())); }
}  // namespace

namespace detail {
std::function<PanneDisque(const std::filesystem::path&)> ecriture_refusee;
}  // namespace detail

PanneDisque ecriture_refusee(const std::filesystem::path& chemin) {
    if (detail::ecriture_refusee) return detail::ecriture_refusee(chemin);
    // The effective user's right, as a write would meet it: a read-only
    // disk refuses even the administrator.
    if (::faccessat(AT_FDCWD, chemin.c_str(), W_OK, AT_EACCESS) == 0) return PanneDisque::aucune;
    const PanneDisque panne = panne_errno();
    // Other causes, such as a path that does not exist, are not refusals and give `aucune`.
    return panne == PanneDisque::lecture_seule || panne == PanneDisque::acces_refuse ? panne : PanneDisque::aucune;
}

PanneDisque constater_panne(const std::filesystem::path& dossier) {
    constexpr unsigned long long PRESQUE_RIEN = 1024 * 1024;
    // An empty path, as the parent of a bare file name is, means the current folder.
    const std::filesystem::path ici = dossier.empty() ? std::filesystem::path(".") : dossier;
    struct statvfs etat {};
    if (::statvfs(ici.c_str(), &etat) != 0) return panne_errno();
    if ((etat.f_flag & ST_RDONLY) != 0) return PanneDisque::lecture_seule;
    if (const PanneDisque refus = ecriture_refusee(ici); refus != PanneDisque::aucune) return refus;
    // f_bavail counts blocks open to ordinary users: 200 blocks of 4096 bytes make 819200, under
    // 1048576, hence full. Tested last, so a read-only or refused folder is named as such first.
    if (static_cast<unsigned long long>(etat.f_bavail) * etat.f_frsize < PRESQUE_RIEN) return PanneDisque::plein;
    return PanneDisque::aucune;
}

}  // namespace moteur::plateforme
