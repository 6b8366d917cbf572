#include "moteur/plateforme/brouillon.h"

#include "moteur/plateforme/plateforme.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::plateforme {

namespace {

constexpr char PREFIXE[] = "brouillon-";

// The scratch folders left by runs that ended without removing theirs: a
// run at work holds its own, so only a folder no one holds is removed.
void retirer_abandonnes(const fs::path& parent) noexcept {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), fin; !ec && it != fin; it.increment(ec)) {
        const fs::path dossier = it->path();
        if (dossier.filename().string().rfind(PREFIXE, 0) != 0) continue;
        std::error_code type;
        if (!it->is_directory(type) || it->is_symlink(type)) continue;
        try {
            if (!VerrouDossier::prendre(dossier)) continue;
        } catch (const std::exception&) {
            continue;
        }
        std::error_code ignore;
        fs::remove_all(dossier, ignore);
    }
}

}  // namespace

DossierBrouillon::DossierBrouillon(const fs::path& parent) : parent_(parent) {
    creer_dossier_prive(parent_);
    retirer_abandonnes(parent_);
    std::string modele = (parent_ / (std::string(PREFIXE) + "XXXXXX")).string();
    // mkdtemp makes it for its owner only.
    if (::mkdtemp(modele.data()) == nullptr) {
        throw fs::filesystem_error("dossier de travail impossible", parent_, std::error_code(errno, std::generic_category()));
    }
    chemin_ = modele;
    try {
        if (std::optional<VerrouDossier> v = VerrouDossier::prendre(chemin_)) tenu_.emplace(std::move(*v));
    } catch (...) {
        std::error_code ignore;
        fs::remove(chemin_, ignore);
        throw;
    }
}

DossierBrouillon::~DossierBrouillon() {
    std::error_code ignore;
    fs::remove_all(chemin_, ignore);
    tenu_.reset();
    // Only an empty folder goes: another run's folder keeps it.
    fs::remove(parent_, ignore);
}

}  // namespace moteur::plateforme
