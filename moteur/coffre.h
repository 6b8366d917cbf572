#pragma once
// The vault: the encrypted database and the master key of the session.

#include "bd.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace moteur::coffre {

// The smallest file taken for an encrypted database.
inline constexpr std::uintmax_t TAILLE_MINIMALE_BASE = 512;

// The master key of the running session, 64 lower-case hex digits, held in
// memory only and wiped when cleared.
class CleSession {
public:
    CleSession() = default;
    CleSession(const CleSession&) = delete;
    CleSession& operator=(const CleSession&) = delete;
    ~CleSession() { effacer(); }

    // Empty text counts as no key; anything else must be 64 hex digits.
    void definir(const std::optional<std::string>& cle_hex);
    void effacer();
    bool presente() const { return presente_; }
    std::optional<std::string> valeur() const;

private:
    std::array<char, 64> hex_{};
    bool presente_ = false;
};

extern CleSession CLE_SESSION;

// True only for a regular file of at least 512 bytes that does not begin with
// the SQLite header. Never fails.
bool est_chiffree(const std::filesystem::path& chemin);

// Opens the encrypted database with the raw master key; a key that does not
// open it gives "Clé invalide pour cette base chiffrée".
bd::Connexion connexion_chiffree(const std::filesystem::path& chemin, const std::string& maitre_hex);

// Gives a raw master key to a freshly opened SQLite handle (no derivation).
// The key text never reaches SQL text.
void appliquer_cle_brute(sqlite3* db, const std::string& maitre_hex);

}  // namespace moteur::coffre
