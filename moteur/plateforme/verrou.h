#pragma once
// A hold on a folder for work that two runs of the program must never do in
// it at the same time (a backup of one company, its year-end package). The
// system lets go of it when the process ends, however it ends, so a run that
// was killed never leaves the folder held.

#include <filesystem>
#include <optional>

namespace moteur::plateforme {

class VerrouDossier {
public:
    // Takes the folder now, or gives nothing when another run holds it. A
    // link is never taken (the hold would land on its target). On a file
    // system that offers no such hold (some network shares) the work goes
    // on unheld. Failures to open the folder raise the system's error.
    static std::optional<VerrouDossier> prendre(const std::filesystem::path& dossier);
    // Waits until the folder is free, then takes it; nothing when it does
    // not exist. The same failures as `prendre`.
    static std::optional<VerrouDossier> attendre(const std::filesystem::path& dossier);

    // The folder held was removed since it was opened (a run that held it
    // before removed it): a folder made again at its path is another one.
    bool dossier_retire() const;

    VerrouDossier(VerrouDossier&& autre) noexcept;
    VerrouDossier& operator=(VerrouDossier&&) = delete;
    VerrouDossier(const VerrouDossier&) = delete;
    VerrouDossier& operator=(const VerrouDossier&) = delete;
    ~VerrouDossier();

private:
    explicit VerrouDossier(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace moteur::plateforme
