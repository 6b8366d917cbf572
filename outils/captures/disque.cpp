// Captures of what a failing disk makes the program say: the company's
// folder that refuses writing at start-up, and a save met by a full disk.

#include "boites.h"

#include "app/commun/filet.h"
#include "app/demarrage/lecture_seule.h"

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/stockage/chemins.h"

#include "commun.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

int echapper(const app::Boite& b) { return b.bouton_echappement(); }

bool capturer_disque(const fs::path& dossier) {
    captures::BoitesCapturees boites({dossier / "boite_lecture_seule.png", dossier / "boite_disque_plein.png"},
                                     echapper);
    moteur::plateforme::detail::ecriture_refusee = [](const fs::path&) { return moteur::PanneDisque::lecture_seule; };
    app::demarrage::lire_droit_d_ecriture(moteur::chemins::chemin_bd());
    moteur::plateforme::detail::ecriture_refusee = nullptr;
    try {
        // SQLite's own words for a full disk, as a save meets them.
        throw moteur::ErreurBD("database or disk is full", 13);
    } catch (...) {
        app::signaler_exception_courante();
    }
    return boites.ok();
}

const captures::Inscription disque{{"boites_disque", captures::Compagnie::neuve, capturer_disque}};

}  // namespace
