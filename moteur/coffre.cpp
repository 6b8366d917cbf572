/*
 * Tells an encrypted database from a plain one by its header, opens it through SQLCipher with a
 * raw 64-digit hex key, and holds the session's key in one process-wide object. Opening keeps a
 * fixed order: the key text is checked, the handle opened, the key given to it, then a first read
 * proves the key. A malformed key and a wrong one end in the same message.
 */
#include "coffre.h"

#include "sqlite.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace moteur::coffre {

CleSession CLE_SESSION;

namespace {

constexpr char MESSAGE_CLE_INVALIDE[] = "Clé invalide pour cette base chiffrée";

// "x'<64 hex>'": SQLCipher's raw-key form, used without key derivation. The
// buffer is wiped when it goes out of scope.
class CleBrute {
public:
    // `hex` must already be 64 characters, since nothing is bounds-checked here: two opening
    // characters, 64 digits and the quote at index 66 fill the 67 bytes. There is no terminating
    // zero, so the length must travel with the pointer.
    explicit CleBrute(const std::string& hex) {
        texte_[0] = 'x';
        texte_[1] = '\'';
        std::transform(hex.begin(), hex.end(), texte_.begin() + 2,
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        texte_[66] = '\'';
    }
    ~CleBrute() { OPENSSL_cleanse(texte_.data(), texte_.size()); }
    CleBrute(const CleBrute&) = delete;
    CleBrute& operator=(const CleBrute&) = delete;
    const char* donnees() const { return texte_.data(); }
    int taille() const { return static_cast<int>(texte_.size()); }

private:
    std::array<char, 67> texte_{};
};

}  // namespace

void CleSession::definir(const std::optional<std::string>& cle_hex) {
    // Clearing first means a refused key leaves the session with no key rather than the previous
    // one.
    effacer();
    if (!cle_hex || cle_hex->empty()) return;
    if (!bd::cle_hex_valide(*cle_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    std::transform(cle_hex->begin(), cle_hex->end(), hex_.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    presente_ = true;
}

void CleSession::effacer() {
    OPENSSL_cleanse(hex_.data(), hex_.size());
    presente_ = false;
}

std::optional<std::string> CleSession::valeur() const {
    if (!presente_) return std::nullopt;
    return std::string(hex_.begin(), hex_.end());
}

bool est_chiffree(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_regular_file(chemin, ec) || ec) return false;
    const auto taille = fs::file_size(chemin, ec);
    if (ec || taille < TAILLE_MINIMALE_BASE) return false;
    std::ifstream f(chemin, std::ios::binary);
    if (!f) return false;
    std::array<char, 16> entete{};
    if (!f.read(entete.data(), entete.size())) return false;
    static const char SQLITE_ENTETE[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    // The header ends in a zero byte, hence a raw comparison of 16 bytes. Any other content counts
    // as encrypted.
    return std::memcmp(entete.data(), SQLITE_ENTETE, 16) != 0;
}

void appliquer_cle_brute(sqlite3* db, const std::string& maitre_hex) {
    if (!bd::cle_hex_valide(maitre_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    const CleBrute cle(maitre_hex);
    if (sqlite3_key(db, cle.donnees(), cle.taille()) != SQLITE_OK) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
}

bd::Connexion connexion_chiffree(const fs::path& chemin, const std::string& maitre_hex) {
    if (!bd::cle_hex_valide(maitre_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    bd::Connexion c = bd::Connexion::ouvrir(chemin, false);
    try {
        appliquer_cle_brute(c.brut(), maitre_hex);
    } catch (...) {
        c.fermer();
        throw;
    }
    try {
        // SQLCipher takes a key without testing it; a wrong one shows only when a page is first
        // read.
        c.valeur("SELECT count(*) FROM sqlite_master");
    } catch (const ErreurBD&) {
        c.fermer();
        throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    }
    // SQLite keeps this setting per connection, so each opening must set it again.
    c.executer("PRAGMA foreign_keys = ON");
    std::string normalisee = maitre_hex;
    std::transform(normalisee.begin(), normalisee.end(), normalisee.begin(),
                   [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); });
    c.retenir_cle(normalisee);
    OPENSSL_cleanse(normalisee.data(), normalisee.size());
    return c;
}

}  // namespace moteur::coffre
