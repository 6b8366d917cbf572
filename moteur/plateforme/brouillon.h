#pragma once
// A private folder of one run's own for the scratch files of a piece of work
// (a library's temporary files, a copy tried before it is trusted), so that
// they never land in the system's temporary folder, which the program does
// not clean. It is removed with all it holds when the work ends; the folders
// of runs that were killed mid-work are removed when the next one is made,
// those of runs still at work never (each holds its own, from before any
// other run can see it: making and cleaning happen with the parent held).

#include "moteur/plateforme/verrou.h"

#include <filesystem>
#include <optional>

namespace moteur::plateforme {

class DossierBrouillon {
public:
    // Made inside `parent` (created private when missing). Failures raise
    // the system's error.
    explicit DossierBrouillon(const std::filesystem::path& parent);
    DossierBrouillon(const DossierBrouillon&) = delete;
    DossierBrouillon& operator=(const DossierBrouillon&) = delete;
    // Removes the folder, then `parent` when nothing else is left in it.
    // Never fails.
    ~DossierBrouillon();

    const std::filesystem::path& chemin() const { return chemin_; }

private:
    std::filesystem::path parent_;
    std::filesystem::path chemin_;
    std::optional<VerrouDossier> tenu_;
};

}  // namespace moteur::plateforme
