// The vault file and what the vault and its access journal share: where they
// lie, whether the vault is on, the file read and rewritten whole, and the
// text and byte helpers both need.

#include "moteur/securite/coffre_fichier.h"
#include "moteur/securite/coffre_interne.h"
#include "moteur/securite/empreinte.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>

namespace fs = std::filesystem;

namespace moteur::coffre {

namespace interne {

// ---------------------------------------------------------------- UTF-8

constexpr char32_t REMPLACEMENT = 0xFFFD;

// Decodes one character at `i`; false on a sequence a strict decoder refuses
// (overlong, surrogate, beyond U+10FFFF, cut short). `i` always advances.
bool decoder_un(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    }
    std::size_t suite = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) { suite = 1; cp = c & 0x1F; minimum = 0x80; }
    else if ((c & 0xF0) == 0xE0) { suite = 2; cp = c & 0x0F; minimum = 0x800; }
    else if ((c & 0xF8) == 0xF0) { suite = 3; cp = c & 0x07; minimum = 0x10000; }
    else { ++i; return false; }
    for (std::size_t k = 1; k <= suite; ++k) {
        if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += suite + 1;
    return cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Strict: nothing when the bytes are not valid UTF-8.
std::optional<std::u32string> utf8_strict(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        if (!decoder_un(s, i, cp)) return std::nullopt;
        r.push_back(cp);
    }
    return r;
}

// Lenient: a sequence that does not decode becomes U+FFFD.
std::u32string utf8_tolerant(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        r.push_back(decoder_un(s, i, cp) ? cp : REMPLACEMENT);
    }
    return r;
}

std::string en_utf8(std::u32string_view s) {
    std::string r;
    r.reserve(s.size());
    for (const char32_t cp : s) {
        if (cp < 0x80) {
            r += static_cast<char>(cp);
        } else if (cp < 0x800) {
            r += static_cast<char>(0xC0 | (cp >> 6));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            r += static_cast<char>(0xE0 | (cp >> 12));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (cp >> 18));
            r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return r;
}

// White space trimmed from both ends of a journal's text.
bool blanc(char32_t c) {
    if (fin_de_ligne(c)) return true;
    switch (c) {
    case U'\t': case U' ': case 0x1F: case 0xA0: case 0x1680: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::u32string_view rogner(std::u32string_view s) {
    while (!s.empty() && blanc(s.front())) s.remove_prefix(1);
    while (!s.empty() && blanc(s.back())) s.remove_suffix(1);
    return s;
}

// ---------------------------------------------------------------- bytes

std::string en_hex(const unsigned char* p, std::size_t n) { return empreinte::hex(p, n); }

OctetsSecrets depuis_hex(const std::string& hex) {
    if (!bd::cle_hex_valide(hex)) throw ErreurValidation(bd::MESSAGE_CLE_INVALIDE);
    OctetsSecrets r(hex.size() / 2);
    auto valeur = [](char c) {
        return static_cast<unsigned char>(std::isdigit(static_cast<unsigned char>(c))
                                              ? c - '0'
                                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    };
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<unsigned char>(valeur(hex[2 * i]) << 4 | valeur(hex[2 * i + 1]));
    }
    return r;
}

std::string sha256_hex(std::string_view texte) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> empreinte{};
    unsigned int n = 0;
    if (EVP_Digest(texte.data(), texte.size(), empreinte.data(), &n, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("empreinte SHA-256 impossible");
    }
    return en_hex(empreinte.data(), n);
}

// The vault file holds a few hundred bytes: a file far past that was not
// written by the program, and is refused before it fills the memory.
constexpr std::uintmax_t TAILLE_MAX_COFFRE = 1024 * 1024;

std::string horodatage_iso() {
    return horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toStdString();
}

// ---------------------------------------------------------------- vault file

std::string lire_texte_coffre(const fs::path& chemin) { return plateforme::lire_fichier_borne(chemin, TAILLE_MAX_COFFRE); }

Json lire_coffre(const fs::path& chemin) { return json_lire(lire_texte_coffre(chemin)); }

bool porte(const Json& coffre, const char* membre) {
    return coffre.is_object() && coffre.contains(membre) && coffre.at(membre) == Json(true);
}

std::optional<Json> coffre_a_ouvrir(const fs::path& chemin) {
    if (!plateforme::existe(chemin)) return std::nullopt;
    Json coffre;
    try {
        coffre = lire_coffre(chemin);
    } catch (const std::exception&) {
        throw ErreurValidation(MESSAGE_COFFRE_ENDOMMAGE);
    }
    if (!coffre.is_object() || (!coffre.contains("env_mdp") && !coffre.contains("env_secours"))) {
        throw ErreurValidation(MESSAGE_COFFRE_ENDOMMAGE);
    }
    // A flag we never write as anything but a boolean: read as unset, it
    // would skip a sheet to redo or a deactivation to finish.
    for (const char* drapeau : {MEMBRE_FEUILLE_A_CONFIRMER, MEMBRE_FEUILLE_FERMEE, MEMBRE_DESACTIVATION}) {
        if (coffre.contains(drapeau) && !coffre.at(drapeau).is_boolean()) throw ErreurValidation(MESSAGE_COFFRE_ENDOMMAGE);
    }
    return coffre;
}

// Never past what the unlock reads: members not ours, written again with
// every character escaped, could grow the file out of its own reach.
std::string texte_coffre(const Json& contenu) {
    std::string texte = json_texte(contenu, FormeJson{1, true});
    if (texte.size() > TAILLE_MAX_COFFRE) throw ErreurValidation(MESSAGE_COFFRE_ENDOMMAGE);
    return texte;
}

// Every rewrite goes through a temporary file and one rename: the vault
// file is the only place that holds the wrapped master key.
void reecrire_coffre(const fs::path& chemin, const Json& contenu) {
    plateforme::ecrire_fichier_atomique(chemin, texte_coffre(contenu));
}

}  // namespace interne

void effacer_texte(std::string& texte) {
    if (texte.capacity() > 0) OPENSSL_cleanse(texte.data(), texte.capacity());
    texte.clear();
}

// ---------------------------------------------------------------- paths

namespace {
// The vault folder: `dossier` when not empty, else the data folder; created
// when missing.
fs::path _dossier(const fs::path& dossier) {
    const fs::path d = dossier.empty() ? chemins::dossier_donnees() : dossier;
    plateforme::creer_dossier_prive(d);
    return d;
}
}  // namespace

fs::path chemin_coffre(const fs::path& dossier) { return _dossier(dossier) / NOM_COFFRE; }

fs::path chemin_journal(const fs::path& dossier) { return _dossier(dossier) / NOM_JOURNAL; }

bool actif(const fs::path& dossier) {
    return plateforme::existe(chemin_coffre(dossier));
}

}  // namespace moteur::coffre
