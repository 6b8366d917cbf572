#pragma once
// What a base written by an earlier version did not know of where its
// clients are, found once when it is upgraded, before anything is decided
// from it: the province each client's address names, the exemption rows the
// old card wrote for taxes that do not apply there, the harmonised rates'
// provinces an upgrade gave without knowing the clients', and the second
// harmonised tax the version that kept one rate per tax made a business
// add. Steps of the upgrade's scripts: within their transaction, never
// committing; a second run finds nothing left to do.

namespace moteur::bd {
class Connexion;
}

namespace moteur::provinces_anciennes {

// The setting that keeps, for each harmonised tax an upgrade joined to the
// TVH, the province it was the tax of ({"TVHNE": "NS"}): its code is gone
// from the taxes, not from the documents that bore it.
inline constexpr char CLE_TAXES_JOINTES[] = "tvh_jointes";

// Each client without a province gets the one its address names (none
// where it names none: nothing is assumed); then each exemption row of a
// tax that does not apply where the client is becomes a row saying so
// (where that is not known, of a tax that what it is charged excludes: the
// harmonised tax for a client charged the TPS), and a client left without
// any exemption loses the flag the old card ticked from those rows alone.
void lire_les_adresses(bd::Connexion& conn);

// `lire_les_adresses` for the clients still without a province, then what
// an earlier upgrade decided without them: a harmonised rate whose
// province was guessed, never charged to a client of that province but
// only to clients of one other (where that province's law had the rate),
// becomes that province's; and each tax whose code or name says it is the
// harmonised tax of one province becomes the TVH's rates of that province,
// the rows naming it following (kept apart only where the TVH already has
// a rate of that province at the same dates).
void corriger(bd::Connexion& conn);

}  // namespace moteur::provinces_anciennes
