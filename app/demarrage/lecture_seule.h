#pragma once
// A company whose folder (or data file) refuses writing: a read-only disk, a
// folder whose rights were taken away. Said before anything is written; the
// user then looks at the company in consultation, or closes.

#include "verrou_ouverture.h"

#include <filesystem>

namespace app::demarrage {

// `ouvrir` when this user may write the company at `chemin_bd`; otherwise the
// user is told why and chooses `consulter` or `fermer`. Writes nothing.
ChoixVerrou lire_droit_d_ecriture(const std::filesystem::path& chemin_bd);

}  // namespace app::demarrage
