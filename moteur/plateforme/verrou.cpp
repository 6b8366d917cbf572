#include "moteur/plateforme/verrou.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace moteur::plateforme {

namespace {

int ouvrir(const std::filesystem::path& dossier) {
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("dossier impossible à réserver", dossier,
                                                std::error_code(errno, std::generic_category()));
    }
    return fd;
}

// Takes the hold, waiting for it when asked; false when another run holds
// it and it was asked not to wait.
bool tenir(int fd, bool attendre) {
    while (::flock(fd, LOCK_EX | (attendre ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK && !attendre) return false;
        // No hold on this file system: the folder is worked on as before.
        break;
    }
    return true;
}

}  // namespace

std::optional<VerrouDossier> VerrouDossier::prendre(const std::filesystem::path& dossier) {
    const int fd = ouvrir(dossier);
    if (!tenir(fd, false)) {
        ::close(fd);
        return std::nullopt;
    }
    return VerrouDossier(fd);
}

std::optional<VerrouDossier> VerrouDossier::attendre(const std::filesystem::path& dossier) {
    int fd = -1;
    try {
        fd = ouvrir(dossier);
    } catch (const std::filesystem::filesystem_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        throw;
    }
    tenir(fd, true);
    return VerrouDossier(fd);
}

bool VerrouDossier::dossier_retire() const {
    struct stat etat {};
    return ::fstat(fd_, &etat) == 0 && etat.st_nlink == 0;
}

VerrouDossier::VerrouDossier(VerrouDossier&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }

VerrouDossier::~VerrouDossier() {
    // Closing the last descriptor lets go of the hold.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace moteur::plateforme
