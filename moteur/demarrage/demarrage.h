#pragma once
// Start-up: what state the data file is in before anything opens it for
// writing, the program version recorded once it is open, and bringing a
// company back from its backups on a new computer.

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moteur::demarrage {

inline constexpr char CLE_VERSION_APP[] = "version_app";

// Situations, first rule that applies.
inline constexpr char NOUVELLE[] = "nouvelle";        // no data file
inline constexpr char EXISTANTE[] = "existante";      // cannot be examined here
inline constexpr char ABIMEE[] = "abimee";            // the integrity probe fails
inline constexpr char RETROGRADE[] = "retrograde";    // written by a newer program
inline constexpr char MISE_A_JOUR[] = "mise_a_jour";  // older schema or other version
inline constexpr char NORMALE[] = "normale";

// A company's documents by kind, each under the name the user knows it by:
// issued invoices (cancelled ones included), issued credit notes, issued
// quotes, and the drafts of every kind (recurring models among them).
struct DecompteDocuments {
    std::int64_t factures = 0;
    std::int64_t notes_credit = 0;
    std::int64_t soumissions = 0;
    std::int64_t brouillons = 0;
};
DecompteDocuments decompter_documents(bd::Connexion& conn);
// The same for a company file, opened read-only (with the session's key when
// it is encrypted).
DecompteDocuments decompter_fichier(const std::filesystem::path& chemin_bd);

struct Analyse {
    std::string situation;
    Json version_avant;  // the recorded program version as decoded; null when none
    std::int64_t nb_factures = 0;  // documents of every kind
    DecompteDocuments documents;
    std::int64_t nb_clients = 0;  // system clients left out
    int schema = 0;
    int schema_max = 0;
    std::optional<bool> chiffree;  // present, true, only when encrypted and no key is held
};

// Classifies the data file; only reads (but for rolling back a write that a
// stopped program left unfinished, as any opening does), and closes its own
// connection on every path. `schema_max` defaults to the highest shipped script.
Analyse analyser(const std::filesystem::path& chemin_bd, const std::string& version_courante,
                 std::optional<int> schema_max = std::nullopt, const std::optional<std::string>& cle = std::nullopt);

// Records the running version when it changed, and commits then only.
void marquer_version(bd::Connexion& conn, const std::string& version);

// ------------------------------------------------------------ backups

struct Sauvegarde {
    std::string entreprise;          // the company folder's name
    std::filesystem::path fichier;   // the database copy
    std::string horodatage;          // its name's stamp, YYYY-MM-DD_HHMMSS
};

// Every copy under `dossier`, all companies together, newest first: the
// folder may hold company folders, or be one itself.
std::vector<Sauvegarde> lister_sauvegardes(const std::filesystem::path& dossier);

// Finishes, or undoes, a restore that a stopped program left in the folder
// of `chemin_bd`. The start-up runs it before anything reads the vault or
// the base. Never raises: what is left is examined as it stands.
void finir_restauration(const std::filesystem::path& chemin_bd);

// Refusal to restore over existing data.
class DestinationExistante : public ErreurValidation {
public:
    DestinationExistante() : ErreurValidation("Des données existent déjà à cet endroit") {}
};

// Validates the copy, then puts it in place as `destination` with exactly
// the files of its kind: an encrypted copy with the vault (and that vault's
// journal) it was made under, or with the vault already in place when the
// session's key opens it; a plain copy alone, a vault file of the replaced
// company set aside. The destination's stale journal is set aside first.
// Returns the copy's number of documents, or -1 for an encrypted copy that no
// key in hand opens. A failure leaves the folder as it was, and a stop at any
// moment is finished or undone by `finir_restauration`.
std::int64_t restaurer(const std::filesystem::path& source, const std::filesystem::path& destination,
                       bool ecraser = false);

}  // namespace moteur::demarrage
