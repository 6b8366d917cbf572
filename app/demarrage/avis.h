#pragma once
// Start-up notices, each said once at the moment it matters: the
// pre-release notice, the light-display offer on a modest computer, and the
// warnings about data that travelled or lie in a synchronised folder.

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

#include <optional>

namespace app::demarrage {

// Once per pre-release version; true when shown. Failures pass on.
bool _avis_beta_une_fois(moteur::bd::Connexion& conn);

// On a modest computer, offers the light display once per company. Never
// raises. `hauteur_ecran`: the primary screen's available height (none to
// measure it).
void _proposer_allegement(moteur::bd::Connexion& conn, std::optional<int> hauteur_ecran = std::nullopt);

// The travel warning (every start records this workstation) and the cloud
// warning (once per service). Data that come from another computer (a
// restore, a copied folder) whose backup places this computer does not have
// are told so, and the user chooses new places. Never raises; either part
// goes on without the other.
void _avertir_multi_poste(moteur::bd::Connexion& conn);

// The backup places this computer does not have, named in a box; the user
// chooses new ones now (each chooser may be cancelled: that place stays as
// it was) or later. Failures pass on.
void _choisir_endroits_de_sauvegarde(moteur::bd::Connexion& conn);

}  // namespace app::demarrage
