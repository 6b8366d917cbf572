#pragma once
// Start-up: what state the data file is in before anything opens it for
// writing, the program version recorded once it is open, and bringing a
// company back from its backups on a new computer.

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/decompte.h"
#include "moteur/stockage/schema.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::demarrage {

inline constexpr char CLE_VERSION_APP[] = "version_app";

// Situations, first rule that applies.
inline constexpr char NOUVELLE[] = "nouvelle";        // no data file
inline constexpr char EXISTANTE[] = "existante";      // cannot be examined here
inline constexpr char ABIMEE[] = "abimee";            // the integrity probe fails
// The system refuses what reading it needs here, not its content: a write to
// complete on a medium that refuses writes, rights taken away, a disk that
// does not answer. Nothing says the file is damaged.
inline constexpr char INACCESSIBLE[] = "inaccessible";
// Another program writes it at this moment (another window of Zelo, perhaps
// on another computer), longer than a read waits: nothing can be read of it
// yet, and nothing is concluded about it.
inline constexpr char OCCUPEE[] = "occupee";
inline constexpr char RETROGRADE[] = "retrograde";    // written by a newer program
inline constexpr char ETRANGERE[] = "etrangere";      // a schema no script of ours made: version 0 with tables, or objects added, changed or gone
inline constexpr char MISE_A_JOUR[] = "mise_a_jour";  // older schema or other version
inline constexpr char NORMALE[] = "normale";

// A company file's documents by kind (decompte::decompter_documents), the
// file opened read-only (when it is encrypted, with `cle`, else the session's
// key).
decompte::DecompteDocuments decompter_fichier(const std::filesystem::path& chemin_bd,
                                    const std::optional<std::string>& cle = std::nullopt);

struct Analyse {
    std::string situation;
    Json version_avant;  // the recorded program version as decoded; null when none
    std::int64_t nb_factures = 0;  // documents of every kind
    decompte::DecompteDocuments documents;
    std::int64_t nb_clients = 0;  // system clients left out
    int schema = 0;
    int schema_max = 0;
    std::optional<bool> chiffree;  // present, true, only when encrypted and no key is held
    schema::Ecarts ecarts;  // what differs from the scripts' schema, for `etrangere` (none at version 0)
    // For `inaccessible`: a journal of an unfinished write lies beside the
    // file (for a base kept in write-ahead logging, its log holds writes not
    // yet put back in the file), and what the medium refuses (`aucune` when
    // it does not say).
    bool ecriture_inachevee = false;
    // For `inaccessible`: the base is kept in write-ahead logging (another
    // tool set it so), which this SQLite reads only where it may write.
    bool journal_anticipe = false;
    PanneDisque panne = PanneDisque::aucune;
    // For `inaccessible`: that journal lies beside a file that bears another
    // name on the disk, where it is never played back.
    bool autre_nom = false;
};

// Classifies the data file; only reads (but for rolling back a write that a
// stopped program left unfinished, as any opening does), and closes its own
// connection on every path. `schema_max` defaults to the highest shipped script.
// Nothing but the catalogue is read of a file whose schema is newer or not
// the scripts' own: no view or table of it runs before it is known. A
// restore left half done is not its business: only the run that holds the
// company finishes it (`finir_restauration`), before the analysis.
Analyse analyser(const std::filesystem::path& chemin_bd, const std::string& version_courante,
                 std::optional<int> schema_max = std::nullopt, const std::optional<std::string>& cle = std::nullopt);

// Records the running version when it changed, and commits then only.
void marquer_version(bd::Connexion& conn, const std::string& version);

// ------------------------------------------------------------ backups

struct Sauvegarde {
    std::string entreprise;          // the company folder's name
    std::filesystem::path fichier;   // the database copy
    std::string horodatage;          // its name's stamp, YYYY-MM-DD_HHMMSS
    // Its day on its folder's own calendar (yyyy-MM-dd), and whether the
    // clock that named it disagreed with the copies before: a copy named
    // years ahead by a wrong clock is no newer than the one written after it.
    std::string jour;
    bool douteuse = false;
    std::size_t rang = 0;  // its place in its folder's record, 0 when unlisted
};

// Every copy under `dossier`, all companies together, newest first: the
// folder may hold company folders, or be one itself.
std::vector<Sauvegarde> lister_sauvegardes(const std::filesystem::path& dossier);

// Finishes, or undoes, a restore that a stopped program left in the folder
// of `chemin_bd`. The start-up runs it before anything reads the vault or
// the base, once it holds the company: a run that does not leaves the
// restore to the one that does, which may be making it right now. Never raises: what is left is examined as it stands. The
// sentence for the user when the restore's mark did not agree with the
// files and was set aside, nothing it names touched.
std::optional<std::string> finir_restauration(const std::filesystem::path& chemin_bd);
// Whether a restore left anything for `finir_restauration` to take up. Only
// reads.
bool restauration_laissee(const std::filesystem::path& chemin_bd);

// Refusal to restore over existing data.
class DestinationExistante : public ErreurValidation {
public:
    DestinationExistante() : ErreurValidation("Des données existent déjà à cet endroit") {}
};

// An encrypted copy that no key in hand opens: which of the vaults kept
// with it was its own, only the password or the recovery key says.
class SecretRequis : public ErreurValidation {
public:
    SecretRequis()
        : ErreurValidation("Cette sauvegarde est chiffrée : le mot de passe de son coffre, ou sa clé de secours, "
                           "est demandé pour la restaurer.") {}
};

// What opens an encrypted copy: the master key (wiped by its holder), the
// vault file it came from, and whether the recovery key is what opened it.
struct CoffreDeCopie {
    std::string maitre;
    std::filesystem::path coffre;
    bool par_secours = false;
};

// The password, then the recovery key, tried on every vault within reach of
// the copy (those kept beside it, those of its company's Configuration
// folder, the data folder's own); the first whose key opens the copy is its
// own. Nothing when the secret opens none of them; refused with a sentence
// when it opens some but none of their keys opens the copy, when none opens
// and one of them is damaged (the secret may be right), when the key that
// opens it finds it cut short or damaged, or when the file is no base at
// all. Journals and writes nothing.
std::optional<CoffreDeCopie> ouvrir_copie(const std::filesystem::path& source, std::optional<std::string_view> mdp,
                                          std::optional<std::string_view> secours);

// What the vaults within reach of an encrypted copy say of a secret that
// opens none of them.
enum class SecretSansCoffre {
    // A vault file kept with the copy may be its own: the secret is mistyped.
    mal_tape,
    // None is kept with it (beside it or in its company's Configuration
    // folder): only this computer's own vault was tried.
    seul_ce_poste,
    // Every vault within reach was made after the copy (by their dates): the
    // one that encrypted it is missing.
    coffre_manquant,
};
SecretSansCoffre secret_sans_coffre(const std::filesystem::path& source);

// Validates the copy, then puts it in place as `destination` with exactly
// the files of its kind: an encrypted copy with the vault (and that vault's
// journal) that opens it, the session's own when its key does, else the one
// `coffre` names (found by `ouvrir_copie`); a plain copy alone, a vault file
// of the replaced company set aside. The destination's stale journal is set
// aside first. An encrypted copy no key in hand opens raises SecretRequis,
// and one no vault within reach can open is refused with a sentence, both
// before anything is written. Returns the copy's number of documents. A
// failure leaves the folder as it was, and a stop at any moment is finished
// or undone by `finir_restauration`.
std::int64_t restaurer(const std::filesystem::path& source, const std::filesystem::path& destination,
                       bool ecraser = false, const std::optional<CoffreDeCopie>& coffre = std::nullopt);

// The folder, among the internal copies beside a company, that keeps the
// files a restore replaced: "remplacee_" and the local date and time.
inline constexpr char PREFIXE_REMPLACEE[] = "remplacee_";

struct Remplacement {
    std::int64_t documents = 0;
    std::optional<std::filesystem::path> gardee;  // where the replaced company lies, when there was one
};

// Puts a copy in place of the company at `destination` (one this version
// cannot open, or any other): the copy validated as `restaurer` does, then
// the company's files (its data file and what SQLite keeps beside it, its
// vault file and journal) copied whole into their own folder among the
// internal copies, then the swap. Nothing of the replaced company is ever
// destroyed; a failure leaves the folder as it was, and no kept copy.
Remplacement remplacer(const std::filesystem::path& source, const std::filesystem::path& destination,
                       const std::optional<CoffreDeCopie>& coffre = std::nullopt);

}  // namespace moteur::demarrage
