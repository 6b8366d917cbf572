#pragma once
// The backup settings as typed values: the closing mode, the two places, and
// what the last run left in each place. The windows read and write these,
// never the raw JSON of the settings store.

#include "moteur/stockage/bd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace moteur::sauvegarde {

inline constexpr char CLE_REGLAGES[] = "sauvegarde";
inline constexpr char CLE_DERNIERE_OK[] = "derniere_sauvegarde_ok";
inline constexpr char CLE_RESULTAT_PREMIER[] = "resultat_sauvegarde_1er";
inline constexpr char CLE_RESULTAT_SECOND[] = "resultat_sauvegarde_2e";

inline constexpr char MODE_JAMAIS[] = "jamais";
inline constexpr char MODE_DEMANDER[] = "demander";
inline constexpr char MODE_AUTO[] = "auto";

// The `sauvegarde` setting. Each member holds the stored text as it is (a
// stored value that is not text in its JSON form), empty when absent.
struct Reglages {
    std::string mode;
    std::string dossier;
    std::string dossier2;

    // The stored mode, "demander" when none is stored.
    std::string mode_effectif() const;
    // The first folder to write: the stored one, or the default destination.
    std::filesystem::path premier_endroit() const;
    // The second folder without surrounding white space; absent when blank.
    std::optional<std::string> second_endroit() const;
    bool operator==(const Reglages&) const = default;
};

// True when `dossier` names a folder this computer does not have and that
// making it would invent: a path that is not a full one of this system (a
// Windows form such as C:\Users\… or \\NAS\…, or a bare name); a place
// on a removable medium that is not mounted, even where its empty mount
// folder remains; or a missing folder whose nearest existing folder above it
// is the root or the folder of the accounts' homes (another account's home,
// a top-level folder). The places of a company restored from another
// computer may name that computer's folders: no copy is ever written into
// such a path. This computer's default destination is never one (the
// program makes it).
bool endroit_introuvable(const std::filesystem::path& dossier);

// Refuses (ErreurValidation) a first place that `endroit_introuvable` says
// this computer does not have, with the sentence telling where to choose
// another.
void exiger_premier_endroit(const std::filesystem::path& dossier);

// A setting that is missing, null, empty or not an object reads as empty.
Reglages lire_reglages(bd::Connexion& conn);
// Stores the three members, keeping any other member of the stored object
// (an empty member is stored as absent). The caller commits.
void ecrire_reglages(bd::Connexion& conn, const Reglages& r);

enum class Endroit { premier, second };
enum class Issue { reussie, echouee, absente };

// What the last backup run did in one place.
struct ResultatEndroit {
    Issue issue = Issue::reussie;
    std::string date;     // local stamp of the run, yyyy-MM-dd_HHmmss
    std::string dossier;  // the folder the run tried
    std::string message;  // the failure's text; empty on success
    // The clock looked wrong: why nothing was thinned, in French; empty
    // when it did not.
    std::string horloge;
    bool operator==(const ResultatEndroit&) const = default;
};

// The last result recorded for a place; absent when none was recorded (a
// record that cannot be read counts as none).
std::optional<ResultatEndroit> dernier_resultat(bd::Connexion& conn, Endroit endroit);
// Records the result of a place and commits; the caller has nothing
// pending that it wants to keep. Never raises: a record that
// cannot be written must not hide the backup's own outcome.
void noter_resultat(bd::Connexion& conn, Endroit endroit, const ResultatEndroit& resultat) noexcept;

// The stamp of the last successful backup; empty when none is recorded.
std::string derniere_reussie(bd::Connexion& conn);

// What the last run said of a clock far from the copies' own history (the
// main place's word, else the second's); empty when it said nothing.
std::string horloge_douteuse(bd::Connexion& conn);

}  // namespace moteur::sauvegarde
