#pragma once
// The vault: a random master key sealed under the user's password and under a
// printable recovery key, the database encrypted with it, and a hash-chained
// access journal beside the vault file.
//
// Secrets (password, recovery key, master key) never reach a file in clear,
// the journal, a log or an exception message; buffers that held them are
// wiped after use.

#include "moteur/commun/json.h"
#include "moteur/securite/coffre_fichier.h"
#include "moteur/securite/coffre_journal.h"
#include "moteur/stockage/bd.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moteur::coffre {


// ---------------------------------------------------------------- vault file and envelopes


struct ParametresScrypt {
    std::uint64_t n;
    std::uint64_t r;
    std::uint64_t p;
};
// Built into the program; the copy in the vault file is never read back.
inline constexpr ParametresScrypt PARAMS_SCRYPT{32768, 8, 1};


// The reproach of the first password rule broken, or nothing.
std::optional<std::string> valider_mot_de_passe(std::optional<std::string_view> mdp);
// The whole rule in one sentence, shown wherever a password is chosen.
inline constexpr char CONSIGNE_MOT_DE_PASSE[] =
    "Au moins 12 caractères, dont une lettre, un chiffre et un caractère spécial (- ! ? $ …).";

// scrypt over the secret's bytes; every derivation of the vault goes through it.
OctetsSecrets deriver_scrypt(std::string_view secret, const std::vector<unsigned char>& sel,
                             const ParametresScrypt& parametres, std::size_t longueur);
// The 32-byte key of an envelope, with PARAMS_SCRYPT.
OctetsSecrets _deriver(std::string_view secret, const std::vector<unsigned char>& sel);

// A new recovery key in its shown form XXXX-XXXX-…-XXXX (39 characters).
std::string generer_secours();
// The key as a person pastes or types it, brought to its 32 bare characters:
// upper case, without white space of any kind, hyphens, dashes or invisible
// marks, and 0, 1, 8 (never in the alphabet) read as O, I, B.
std::string normaliser_secours(std::optional<std::string_view> texte);
// A password in its composed Unicode form (NFC), the form sealed: the same
// word typed with a composed or a decomposed accent opens the vault.
std::string mot_de_passe_nfc(std::string_view mdp);

// Seals the 32-byte master key under a secret: members sel, nonce, ct.
Json _envelopper(const OctetsSecrets& maitre, std::string_view secret);
// The master key, or nothing when the secret (or any byte of the envelope)
// is wrong; a missing member or bad Base64 refuses the same way.
std::optional<OctetsSecrets> _ouvrir_enveloppe(const Json& env, std::string_view secret);

// SQLCipher's raw-key text for a PRAGMA: "x'<hex>'" between double quotes.
std::string _pragma_cle(const std::string& maitre_hex);

// ---------------------------------------------------------------- life cycle

// Turns the vault on and returns the first recovery key (shown form).
// Refuses a password that breaks the rule, then an existing vault.
std::string creer(const std::string& mdp, const std::filesystem::path& dossier = {});

// The master key hex, or nothing when no secret opened the vault or there is
// no vault file. Each envelope tried is journaled. A vault file that is
// empty, cut short or malformed raises ErreurValidation saying it is damaged;
// so does one whose envelope for a secret given is missing or no envelope
// (another type, members that are no Base64 of sizes the cipher takes),
// when no other secret given opens: that secret was not tried, and no
// refusal is journaled for it.
std::optional<std::string> deverrouiller(std::optional<std::string_view> mdp,
                                         std::optional<std::string_view> secours = std::nullopt,
                                         const std::filesystem::path& dossier = {});

// What a secret opened in a vault file kept elsewhere (with the backups):
// the master key hex, and whether the recovery key is what opened it.
struct Ouverture {
    std::string maitre;
    bool par_secours = false;
};
// The password first, then the recovery key, tried on the vault file
// `fichier`, journaled nowhere (the file is not the company's vault).
// Nothing when both are refused or the file is missing or damaged; a damage
// that kept a secret from being tried (the file, or the envelope meant for
// it) sets `endommage` when given.
std::optional<Ouverture> essayer_coffre(const std::filesystem::path& fichier, std::optional<std::string_view> mdp,
                                       std::optional<std::string_view> secours, bool* endommage = nullptr);

// True when the password was replaced; false when the unlock refused.
bool changer_mot_de_passe(std::optional<std::string_view> ancien_mdp, std::optional<std::string_view> secours,
                          const std::string& nouveau, const std::filesystem::path& dossier = {});

// A new recovery key, or nothing when the password was refused. It is
// sealed beside the current one, which keeps opening the vault until the
// user confirms the new sheet (`confirmer_cle_secours`): a stop at any moment
// never leaves the vault without a key the user holds. Until then both open.
std::optional<std::string> nouvelle_cle_secours(const std::string& mdp, const std::filesystem::path& dossier = {});
// The user has the new sheet in hand: the new key replaces the old one,
// which stops working. For the first sheet of a new vault, whose key is the
// one in place, the sheet is marked confirmed. False when `secours` is not
// the key shown.
bool confirmer_cle_secours(std::string_view secours, const std::filesystem::path& dossier = {});
// The new sheet was not confirmed: the key waiting is dropped, the old one
// stays.
void renoncer_cle_secours(const std::filesystem::path& dossier = {});

// The user closed the vault's first sheet without confirming it: the next
// start, which shows a new one, says so rather than speak of a stop.
void noter_feuille_fermee(const std::filesystem::path& dossier = {});
// Whether the last first sheet shown was closed that way. Read only, never
// fails.
bool feuille_fermee(const std::filesystem::path& dossier = {});

// At the start of the company's holder, once unlocked: a key shown on a
// sheet that was never confirmed (a stop while it was open) is dropped; when
// the vault's first sheet was never confirmed, a new key is sealed beside
// the one in place and returned, to show on a sheet and confirm
// (`confirmer_cle_secours`) or drop (`renoncer_cle_secours`). Nothing when
// there is nothing to redo. `maitre_hex` is the key the vault just gave; a
// key that is not this vault's (the journal's seal does not know it, nor does
// the company's base beside the vault file open with it) is refused.
std::optional<std::string> reprendre_feuille(const std::string& maitre_hex, const std::filesystem::path& dossier = {});

// A new password sealed with the master key in hand (after an unlock by
// the recovery key), without asking for the current secret again: the
// journal gains the change and no refused unlock. Refuses a password that
// breaks the rule, and a key that is not this vault's, as above. False when
// there is no readable vault file.
bool changer_mot_de_passe_par_cle(const std::string& maitre_hex, const std::string& nouveau,
                                  const std::filesystem::path& dossier = {});

// True when the text typed is shaped like a recovery key (32 characters of
// its alphabet once brought to canonical form): tried as one first, so a key
// typed where either secret is accepted leaves no refused password behind.
bool forme_de_cle_secours(std::string_view texte);

// A deactivation was stopped once the vault file said it began: the base may
// already be plain beside the vault file. Read only, never fails.
bool desactivation_inachevee(const std::filesystem::path& dossier = {});
// The base is still encrypted under the vault: a deactivation stopped before
// the base changed is forgotten.
void oublier_desactivation(const std::filesystem::path& dossier = {});


// The name the company goes by, kept in the vault file so that the unlock
// box can say which company it opens: nothing in the base can be read
// before the key. Not a secret: the company's backup folders bear it too.
// Written only when it changed, never in a consultation. Never fails.
void retenir_entreprise(bd::Connexion& conn, const std::filesystem::path& dossier = {}) noexcept;
// That name as the vault file holds it, when it is a name fit to show on one
// line; nothing otherwise. The member is not sealed: it only ever labels the
// box. Reads only; never fails.
std::optional<std::string> entreprise_du_coffre(const std::filesystem::path& dossier = {}) noexcept;


// ---------------------------------------------------------------- encrypted database

// Converts the plain database at `chemin` in place into one encrypted under
// the master key, and back. Every connection to it must be closed first. The
// new file replaces the old one in one rename: the path always holds a
// complete database, and no plain copy is left behind.
void chiffrer_base(const std::filesystem::path& chemin, const std::string& maitre_hex);
void dechiffrer_base(const std::filesystem::path& chemin, const std::string& maitre_hex);

// Turns the vault off: unlocks, decrypts the database when it is encrypted,
// journals, deletes the vault file. False when no secret opened the vault.
bool desactiver(std::optional<std::string_view> mdp, std::optional<std::string_view> secours,
                const std::filesystem::path& chemin_base, const std::filesystem::path& dossier = {});

namespace detail {
// Called at the named steps of a conversion; tests make it throw to
// simulate an interruption.
extern std::function<void(std::string_view etape)> point_de_coupure;
void reinitialiser();
}  // namespace detail

}  // namespace moteur::coffre
