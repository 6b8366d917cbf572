#include "moteur/plateforme/verrou.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace moteur::plateforme {

std::optional<VerrouDossier> VerrouDossier::prendre(const std::filesystem::path& dossier) {
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("dossier impossible à réserver", dossier,
                                                std::error_code(errno, std::generic_category()));
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int erreur = errno;
        if (erreur == EWOULDBLOCK) {
            ::close(fd);
            return std::nullopt;
        }
        // No hold on this file system: the folder is worked on as before.
        break;
    }
    return VerrouDossier(fd);
}

VerrouDossier::VerrouDossier(VerrouDossier&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }

VerrouDossier::~VerrouDossier() {
    // Closing the last descriptor lets go of the hold.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace moteur::plateforme
