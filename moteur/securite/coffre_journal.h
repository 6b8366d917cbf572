#pragma once
// The access journal: one hash-chained line per event beside the vault file,
// its length and last line sealed in the vault file under the master key.

#include "moteur/commun/json.h"
#include "moteur/securite/coffre_fichier.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace moteur::coffre {

// ---------------------------------------------------------------- access journal

// The value in the previous-hash field of a journal's first line.
extern const std::string DEBUT_CHAINE;

// Appends one event while the vault exists (coffre_active always), under a
// lock on the file. Never fails once the vault's existence is known.
void journal(const std::string& evenement, const std::string& detail = {}, const std::filesystem::path& dossier = {});

// Seals the journal's present length and last line, under the master key the
// connection was opened with, into the vault file and into the company's
// base, and records in the vault file that the base holds that seal: the
// holder of the company does it at each opening and at closing. Nothing in a
// consultation, without a key, when the journal no longer holds the lines
// sealed before, when the vault file lost its seal while the base keeps one,
// when the base is an earlier copy than the one last sealed, or when the
// vault file is (that evidence stays for the check); only the vault's creation seals a journal
// that has no seal (a vault of an earlier version, sealed nowhere yet, is
// sealed once). Never commits what the caller left pending. Never fails.
void sceller_journal(bd::Connexion& conn, const std::filesystem::path& dossier = {}) noexcept;

// The text of the vault file `fichier` made to agree with `base`, an earlier
// copy of the company put back on purpose by a restore, opened with
// `maitre_hex`: its record of the base's last seal becomes the seal that copy
// holds, sealed again. The file's text as it stands when its seal does not
// verify under that key. A file that does not read raises.
std::string coffre_accorde(const std::filesystem::path& fichier, bd::Connexion& base, const std::string& maitre_hex);

// What breaks a journal's trust, the first found.
enum class AtteinteJournal {
    aucune,
    ligne_abimee,    // a line fails the chain (or holds bytes we never write)
    manquant,        // the vault exists but the journal is gone or empty
    raccourci,       // fewer lines than were sealed
    reecrit,         // the sealed last line is no longer the same
    ancre_invalide,  // the seal in the vault file is missing or forged
    base_remise,     // the base is an earlier copy than the one last sealed
    coffre_remis,    // the vault file is an earlier copy than the one last sealed
};

struct VerdictJournal {
    bool intact = true;
    std::int64_t lignes = 0;
    AtteinteJournal atteinte = AtteinteJournal::aucune;
    // The line concerned (from 1): the first broken one, or the count left
    // for a shortened journal; 0 otherwise.
    std::int64_t ligne = 0;
    // A base put back: when the copy was last sealed (empty when it never
    // was) and when the base the vault knows was.
    std::string base_depuis = {};
    std::string base_scellee_le = {};
    // A vault file put back: when its seal's last line was written, when the
    // latest seal known was, a password change since that it does not hold,
    // and whether the base agrees with it (put back with it).
    std::string coffre_depuis = {};
    std::string coffre_scelle_le = {};
    std::string mot_de_passe_change_le = {};
    bool base_avec_coffre = false;
    bool operator==(const VerdictJournal&) const = default;
};
// Walks the chain and compares it with the seal the vault file holds (its
// authenticity needs the master key: the session key by default). Reads
// only; any bytes or size give a verdict, never a failure.
VerdictJournal verifier_journal(const std::filesystem::path& dossier = {});
VerdictJournal verifier_journal(const std::filesystem::path& dossier, const std::optional<std::string>& maitre_hex);
// The same, compared also with the seal kept inside the company's base (with
// the connection's key, else the session's).
VerdictJournal verifier_journal(bd::Connexion& conn, const std::filesystem::path& dossier = {});
// The verdict as a sentence for the user.
std::string constat(const VerdictJournal& verdict);

// The holder's closing: the journal sealed, then its line, saying how many
// lines were sealed, then sealed again. Nothing sealed in a consultation.
// Never fails.
void journaliser_fermeture(bd::Connexion& conn, const std::filesystem::path& dossier = {}) noexcept;
// The holder's start, once unlocked: the journal sealed, then, when it was,
// its line saying how many lines were sealed. Each unlock of the holder is
// so sealed and written down at once, closing or not; a consultation's or a
// start's that stopped before holding the company never is. Never fails.
void journaliser_demarrage(bd::Connexion& conn, const std::filesystem::path& dossier = {}) noexcept;

// What the holder of the company is told at each start, once the journal is
// sealed: its base put back in place of a later one (seen whatever became of
// the journal), its vault file put back in place of a later one, alone or
// with the base (the base holds a longer seal, or a closing or a start
// since wrote down one), or a seal in the vault file that no longer
// verifies, so that a base put back could no longer be seen. Nothing otherwise, in a
// consultation, or without the connection's key. Reads only; never fails.
std::optional<VerdictJournal> donnees_en_arriere(bd::Connexion& conn, const std::filesystem::path& dossier = {}) noexcept;
// Before any secret opened the vault: when (as "2026-05-10 à 17 h 40") a
// password change the journal holds past the vault file's seal was made, when a vault file put back does
// not know the password chosen since (the new one is refused, the old one
// opens). Nothing otherwise. The journal's text alone says it, so it is a
// hint to give with a refusal, never a proof. Reads only; never fails.
std::optional<std::string> changement_inconnu_du_coffre(const std::filesystem::path& dossier = {}) noexcept;

// The user, told so, keeps the company as it stands: the choice is
// journaled (`sceau_refait`, with what was found), the vault file's seal is
// made again over the journal and the base as they are, and the base is
// sealed. Nothing in a consultation or without the connection's key.
void garder_donnees(bd::Connexion& conn, AtteinteJournal constatee, const std::filesystem::path& dossier = {});

// The computer's host name, "?" when it cannot be had.
std::string _hote();

namespace interne {
// Seals a new vault's journal: its present line count and last hash into the
// vault file, under a key only the master key gives. Never fails.
void ancrer_journal(const OctetsSecrets& maitre, const std::filesystem::path& dossier) noexcept;
// True unless the vault file's seal is there and does not verify under
// `maitre`: a key from another vault is never sealed into this one.
bool cle_du_coffre(const Json& coffre, const OctetsSecrets& maitre);
}  // namespace interne

}  // namespace moteur::coffre
