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
// Another run may remove the parent between this one's making it and
// holding it, each time: a few rounds always end it.
constexpr int ESSAIS = 50;

// The scratch folders left by runs that ended without removing theirs. Seen
// with the parent held, so that a run making its folder has always taken it
// before: only a folder no one holds is removed.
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

// The parent, held: made again when another run removed it meanwhile.
VerrouDossier tenir_le_parent(const fs::path& parent) {
    for (int essai = 1;; ++essai) {
        try {
            creer_dossier_prive(parent);
        } catch (const fs::filesystem_error&) {
            // Removed between its checks, or truly refused: the last round says which.
            if (essai == ESSAIS) throw;
            continue;
        }
        std::optional<VerrouDossier> tenu = VerrouDossier::attendre(parent);
        if (tenu && !tenu->dossier_retire()) return std::move(*tenu);
        if (essai == ESSAIS) {
            throw fs::filesystem_error("dossier de travail impossible", parent,
                                       std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    }
}

}  // namespace

DossierBrouillon::DossierBrouillon(const fs::path& parent) : parent_(parent) {
    const VerrouDossier parent_tenu = tenir_le_parent(parent_);
    retirer_abandonnes(parent_);
    for (int essai = 1;; ++essai) {
        std::string modele = (parent_ / (std::string(PREFIXE) + "XXXXXX")).string();
        // mkdtemp makes a new name of its own, for its owner only.
        if (::mkdtemp(modele.data()) == nullptr) {
            throw fs::filesystem_error("dossier de travail impossible", parent_,
                                       std::error_code(errno, std::generic_category()));
        }
        // Held before the parent is let go: no other run's clean-up ever
        // sees it free.
        std::optional<VerrouDossier> v = [&] {
            try {
                return VerrouDossier::prendre(modele);
            } catch (...) {
                std::error_code ignore;
                fs::remove(modele, ignore);
                throw;
            }
        }();
        if (v) {
            chemin_ = modele;
            tenu_.emplace(std::move(*v));
            return;
        }
        // Held by some run that does not hold the parent first: it is
        // removing it; another name.
        if (essai == ESSAIS) {
            throw fs::filesystem_error("dossier de travail impossible", parent_,
                                       std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    }
}

DossierBrouillon::~DossierBrouillon() {
    std::error_code ignore;
    fs::remove_all(chemin_, ignore);
    tenu_.reset();
    // Only an empty folder goes, with the parent held: a run making its own
    // folder there meanwhile keeps it.
    try {
        if (const std::optional<VerrouDossier> parent = VerrouDossier::attendre(parent_)) {
            if (!parent->dossier_retire()) fs::remove(parent_, ignore);
        }
    } catch (...) {
    }
}

}  // namespace moteur::plateforme
