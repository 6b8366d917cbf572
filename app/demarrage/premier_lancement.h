#pragma once
// The first start of a new company: the assistant, then the vault the user
// asked for in it.

#include "verifications.h"

#include "moteur/demarrage/connexion_active.h"

#include <optional>
#include <string>

namespace app::demarrage {

// When the base holds no issuer: runs the assistant modally through the
// seam; a cancel ends start-up with code 0. After Finish with a vault
// password (and no vault yet) the vault is created and the base encrypted on
// `source`'s connection, the recovery key shown, the password wiped. A
// refused activation is told and start-up goes on with the connection the
// undo left. Nothing happens on a configured base.
std::optional<Sortie> premier_lancement(moteur::bd::ConnexionActive& source);

// The vault asked at Finish: created when `mdp` holds a password and no vault
// exists, then `mdp` is wiped and emptied in every case.
void creer_coffre_demande(moteur::bd::ConnexionActive& source, std::optional<std::string>& mdp);

}  // namespace app::demarrage
