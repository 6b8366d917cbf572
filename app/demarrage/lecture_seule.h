#pragma once
// A company whose folder (or data file) refuses writing: a read-only disk, a
// folder whose rights were taken away. Said before anything is written; the
// user then looks at the company in consultation, or closes.

#include "verrou_ouverture.h"

#include <QString>

#include <filesystem>

namespace app::demarrage {

// `ouvrir` when this user may write the company at `chemin_bd`; otherwise the
// user is told why and chooses `consulter` or `fermer`. Writes nothing.
ChoixVerrou lire_droit_d_ecriture(const std::filesystem::path& chemin_bd);

// The two ways to work again where the company's folder refuses writing, one
// line each, in words for a user who never opened a terminal: make the
// folder writable, or copy it whole to a disk that is and start on the copy. `a_garder` names the
// files beside the data that the copy must take along (", y compris … ";
// empty when none needs naming).
QString facons_d_ecrire_a_nouveau(const QString& a_garder = {});

// How Zelo is started on a copy of the company's folder, with the command
// on a line of its own.
QString demarrer_sur_une_copie();

}  // namespace app::demarrage
