/*
 * Decides where the program's data lives and brings a former data folder over when the new one
 * does not exist yet. `dossier_donnees` holds the decision: an override wins, otherwise the folder
 * under the local application data is used. The paths of the database, the reminder settings and
 * the internal backups go through it, so merely asking for one can create folders or start the
 * take-over.
 */
#include "chemins.h"

#include "plateforme.h"

#include <QCoreApplication>

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::chemins {

namespace detail {
// Held in a variable so that another rename can be put in its place, for instance one that throws
// to reach the copy path.
std::function<void(const fs::path&, const fs::path&)> renommer_dossier = [](const fs::path& a, const fs::path& b) {
    fs::rename(a, b);
};
}  // namespace detail

namespace {

// A static local is built on first use, so the override is ready even if called during the
// start-up of another unit's globals.
std::optional<fs::path>& surcharge() {
    static std::optional<fs::path> _DONNEES_SURCHARGE;
    return _DONNEES_SURCHARGE;
}

bool dossier_vide_ou_absent(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) return true;
    // A plain file at this path counts as occupied, not as an empty folder.
    if (!fs::is_directory(p, ec)) return false;
    return fs::is_empty(p, ec);
}

void ecrire_note_reprise(const fs::path& dossier, const fs::path& ancien) {
    std::ofstream note(dossier / "ANCIEN_DOSSIER_A_SUPPRIMER.txt", std::ios::binary | std::ios::trunc);
    note << "Vos données ont été reprises depuis :\r\n"
         << ancien.string() << "\r\n"
         << "\r\n"
         << "Cet ancien dossier peut être supprimé — mais vérifiez d'abord que tout est bien ici.\r\n";
    // Closed before the test so that an error in the last flush shows too. The exception makes
    // `copier_puis_renommer` drop its copy.
    note.close();
    if (!note) throw std::runtime_error("note de reprise non écrite");
}

// Copies the former tree beside the new folder, then puts it in place with
// one rename, so a half copy never looks like a complete data folder.
bool copier_puis_renommer(const fs::path& ancien, const fs::path& neuf) {
    fs::path temporaire = neuf;
    temporaire += ".reprise_en_cours";
    std::error_code ec;
    try {
        // Clears what an interrupted attempt may have left, so old files do not mix with the new
        // copy.
        fs::remove_all(temporaire, ec);
        fs::create_directories(temporaire);
        plateforme::copier_arbre(ancien, temporaire);
        // Written before the rename, so the note appears together with the complete data.
        ecrire_note_reprise(temporaire, ancien);
        fs::rename(temporaire, neuf);
        return true;
    } catch (...) {
        // Removes the partial copy; the former folder was only read and remains usable.
        fs::remove_all(temporaire, ec);
        return false;
    }
}

}  // namespace

fs::path dossier_programme() {
#ifdef ZELO_EMBALLE
    return fs::path(QCoreApplication::applicationDirPath().toStdString());
#else
    std::error_code ec;
    const fs::path racine = fs::canonical(ZELO_RACINE_SOURCES, ec);
    // Falls back to the path as configured when it cannot be resolved, for example because it does
    // not exist.
    return ec ? fs::path(ZELO_RACINE_SOURCES) : racine;
#endif
}

void definir_dossier_donnees(const fs::path& chemin) { surcharge() = chemin; }

bool _reprendre_ancien_dossier(const fs::path& ancien, const fs::path& neuf) {
    try {
        // Nothing to take over counts as success, so the caller goes on to the new folder.
        if (dossier_vide_ou_absent(ancien)) return true;
        try {
            if (neuf.has_parent_path()) fs::create_directories(neuf.parent_path());
            detail::renommer_dossier(ancien, neuf);
            return true;
        } catch (...) {
            // A rename can fail where a copy works, typically between two volumes. After a copy
            // the former folder stays in place, which is why a note is left.
            return copier_puis_renommer(ancien, neuf);
        }
    } catch (...) {
        return false;
    }
}

fs::path dossier_donnees() {
    // An override returns here, before any take-over is considered.
    if (const auto& s = surcharge()) {
        fs::create_directories(*s);
        return *s;
    }
    const fs::path base = plateforme::dossier_appdata_local();
    const fs::path candidat = base / NOM_APP;
    std::error_code ec;
    if (!fs::exists(candidat, ec)) {
        const fs::path ancien = base / ANCIEN_NOM;
        // A failed take-over keeps the former folder in use; the next start
        // tries again since the new folder still does not exist.
        if (!_reprendre_ancien_dossier(ancien, candidat)) return ancien;
    }
    // Creates the folder on a first start with no former data; after a take-over it already exists
    // and this changes nothing.
    fs::create_directories(candidat);
    return candidat;
}

fs::path chemin_bd() { return dossier_donnees() / "donnees.db"; }

fs::path chemin_config_rappel() { return dossier_donnees() / "rappel.json"; }

fs::path dossier_sauvegardes_local() {
    const fs::path d = dossier_donnees() / "sauvegardes_internes";
    fs::create_directories(d);
    return d;
}

namespace detail {
void reinitialiser() { surcharge().reset(); }
}  // namespace detail

}  // namespace moteur::chemins
