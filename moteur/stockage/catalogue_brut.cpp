#include "moteur/stockage/catalogue_brut.h"

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/stockage/sqlite.h"

#include <QString>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::catalogue_brut {

namespace {

constexpr char ENTETE_SQLITE[] = "SQLite format 3";  // with its final NUL, 16 bytes
constexpr std::size_t TAILLE_ENTETE = 16;
// Beyond these a catalogue is nothing the program wrote: said malformed.
constexpr std::size_t PAGES_MAX = 100000;
constexpr std::size_t OCTETS_MAX = 64u << 20;
constexpr int PROFONDEUR_MAX = 24;

[[noreturn]] void abimee() { throw ErreurBD("database disk image is malformed", SQLITE_CORRUPT); }

std::uint32_t gros_boutiste(const unsigned char* p, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The vault's cipher, as SQLCipher 3 writes a page under a raw key: pages of
// 1024 bytes whose last 48 hold the IV and an HMAC-SHA1 of the encrypted
// bytes, the IV and the page number; AES-256-CBC; the first page's first 16
// bytes are the salt from which the HMAC key is derived.
class Chiffre {
public:
    static constexpr int TAILLE_PAGE = 1024;
    static constexpr int RESERVE = 48;
    static constexpr int TAILLE_IV = 16;
    static constexpr int TAILLE_HMAC = 20;

    // Nothing when `hex` is no raw key.
    static std::optional<Chiffre> de(const std::string& hex, const unsigned char* sel) {
        if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            return std::nullopt;
        }
        Chiffre c;
        for (std::size_t i = 0; i < c.cle_.size(); ++i) {
            c.cle_[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        }
        std::array<unsigned char, TAILLE_ENTETE> sel_hmac{};
        for (std::size_t i = 0; i < sel_hmac.size(); ++i) sel_hmac[i] = sel[i] ^ 0x3a;
        if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(c.cle_.data()), static_cast<int>(c.cle_.size()),
                                   sel_hmac.data(), static_cast<int>(sel_hmac.size()), 2,
                                   static_cast<int>(c.cle_hmac_.size()), c.cle_hmac_.data()) != 1) {
            return std::nullopt;
        }
        return c;
    }
    Chiffre(const Chiffre&) = delete;
    Chiffre& operator=(const Chiffre&) = delete;
    Chiffre(Chiffre&& autre) noexcept : cle_(autre.cle_), cle_hmac_(autre.cle_hmac_) { autre.effacer(); }
    Chiffre& operator=(Chiffre&& autre) noexcept {
        cle_ = autre.cle_;
        cle_hmac_ = autre.cle_hmac_;
        autre.effacer();
        return *this;
    }
    ~Chiffre() { effacer(); }

    // The page in the clear, in place; false when its HMAC does not match
    // (another key, or a damaged page).
    bool dechiffrer(std::string& page, std::uint32_t numero) const {
        const int debut = numero == 1 ? static_cast<int>(TAILLE_ENTETE) : 0;
        const int taille = TAILLE_PAGE - debut - RESERVE;
        auto* octets = reinterpret_cast<unsigned char*>(page.data());
        const unsigned char* iv = octets + debut + taille;
        // What the HMAC covers: the encrypted bytes, the IV, then the page
        // number in little-endian order.
        std::string couvert(octets + debut, octets + debut + taille + TAILLE_IV);
        for (int i = 0; i < 4; ++i) couvert += static_cast<char>((numero >> (8 * i)) & 0xff);
        std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
        unsigned int taille_mac = 0;
        if (HMAC(EVP_sha1(), cle_hmac_.data(), static_cast<int>(cle_hmac_.size()),
                 reinterpret_cast<const unsigned char*>(couvert.data()), couvert.size(), mac.data(), &taille_mac) == nullptr ||
            taille_mac != TAILLE_HMAC || CRYPTO_memcmp(mac.data(), iv + TAILLE_IV, TAILLE_HMAC) != 0) {
            return false;
        }
        std::string clair(static_cast<std::size_t>(taille), '\0');
        std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
        int n = 0;
        if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, cle_.data(), iv) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(clair.data()), &n, octets + debut, taille) != 1 ||
            n != taille) {
            OPENSSL_cleanse(clair.data(), clair.size());
            return false;
        }
        std::memcpy(octets + debut, clair.data(), clair.size());
        OPENSSL_cleanse(clair.data(), clair.size());
        if (numero == 1) std::memcpy(octets, ENTETE_SQLITE, TAILLE_ENTETE);
        return true;
    }

private:
    Chiffre() = default;
    void effacer() {
        OPENSSL_cleanse(cle_.data(), cle_.size());
        OPENSSL_cleanse(cle_hmac_.data(), cle_hmac_.size());
    }
    std::array<unsigned char, 32> cle_{};
    std::array<unsigned char, 32> cle_hmac_{};
};

// The file's pages in the clear, by number.
class Pages {
public:
    Pages(const fs::path& chemin, std::uintmax_t taille_fichier) : f_(chemin), taille_fichier_(taille_fichier) {}

    bool ouvert() const { return static_cast<bool>(f_); }
    std::string brute(std::uint32_t numero, std::size_t taille) {
        const std::uintmax_t debut = static_cast<std::uintmax_t>(numero - 1) * taille;
        if (numero == 0 || debut + taille > taille_fichier_) abimee();
        std::string page(taille, '\0');
        f_.seekg(static_cast<std::streamoff>(debut));
        if (!f_.read(page.data(), static_cast<std::streamsize>(taille))) abimee();
        return page;
    }
    // The page in the clear (page 1 read earlier stays as it was given).
    std::string page(std::uint32_t numero) {
        if (numero == 1) return premiere;
        std::string p = brute(numero, taille_page);
        if (chiffre && !chiffre->dechiffrer(p, numero)) abimee();
        return p;
    }
    std::uint32_t nombre() const { return static_cast<std::uint32_t>(taille_fichier_ / taille_page); }

    std::size_t taille_page = 0;
    std::size_t utile = 0;  // the usable bytes of a page
    std::string premiere;
    std::optional<Chiffre> chiffre;

private:
    plateforme::FluxLu f_;
    std::uintmax_t taille_fichier_;
};

struct Lecteur {
    const std::string& page;
    std::size_t pos;

    std::uint8_t octet() {
        if (pos >= page.size()) abimee();
        return static_cast<std::uint8_t>(page[pos++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t o = octet();
            v = (v << 7) | (o & 0x7f);
            if ((o & 0x80) == 0) return v;
        }
        return (v << 8) | octet();
    }
};

std::uint32_t entier_page(const std::string& page, std::size_t pos, int n) {
    if (pos + static_cast<std::size_t>(n) > page.size()) abimee();
    return gros_boutiste(reinterpret_cast<const unsigned char*>(page.data()) + pos, n);
}

// SQLite's text in the file's encoding, as UTF-8.
std::string texte(const std::string& octets, std::uint32_t codage) {
    if (codage <= 1) return octets;
    std::u16string u(octets.size() / 2, u'\0');
    for (std::size_t i = 0; i < u.size(); ++i) {
        const auto a = static_cast<unsigned char>(octets[2 * i]);
        const auto b = static_cast<unsigned char>(octets[2 * i + 1]);
        u[i] = codage == 2 ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    }
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size())).toStdString();
}

// The catalogue's columns type, name, tbl_name, rootpage and sql from one
// record; a number reads as its digits, NULL as nothing.
Fiche fiche_de(const std::string& copie, std::uint32_t codage) {
    Lecteur l{copie, 0};
    const std::uint64_t entete = l.varint();
    if (entete > copie.size()) abimee();
    std::vector<std::uint64_t> types;
    while (l.pos < entete) types.push_back(l.varint());
    std::size_t corps = static_cast<std::size_t>(entete);
    std::vector<std::string> valeurs;
    for (const std::uint64_t t : types) {
        static constexpr std::array<std::size_t, 10> TAILLES{0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        const std::size_t n = t < 10 ? TAILLES[t] : t >= 12 ? static_cast<std::size_t>((t - 12) / 2) : 0;
        if (t == 10 || t == 11 || corps + n > copie.size()) abimee();
        const std::string brut = copie.substr(corps, n);
        corps += n;
        // A blob reads as text in the file's encoding, as SQLite reads it
        // when it loads the schema.
        if (t >= 12) valeurs.push_back(texte(brut, codage));
        else if (t >= 1 && t <= 6) {
            std::int64_t v = static_cast<signed char>(brut[0]);
            for (std::size_t i = 1; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(brut[i]);
            valeurs.push_back(std::to_string(v));
        } else if (t == 8 || t == 9) {
            valeurs.push_back(t == 8 ? "0" : "1");
        } else {
            valeurs.emplace_back();
        }
    }
    valeurs.resize(std::max<std::size_t>(valeurs.size(), 5));
    return {valeurs[0], valeurs[1], valeurs[2], valeurs[4]};
}

// The payload of the leaf cell at `pos`, with its overflow pages.
std::string charge_de(Pages& pages, const std::string& page, std::size_t pos, std::set<std::uint32_t>& vues) {
    Lecteur l{page, pos};
    const std::uint64_t taille = l.varint();
    (void)l.varint();  // rowid
    if (taille > OCTETS_MAX) abimee();
    const std::size_t u = pages.utile;
    const std::size_t x = u - 35;
    std::size_t local = static_cast<std::size_t>(taille);
    if (taille > x) {
        const std::size_t m = ((u - 12) * 32 / 255) - 23;
        const std::size_t k = m + (static_cast<std::size_t>(taille) - m) % (u - 4);
        local = k <= x ? k : m;
    }
    if (l.pos + local > u) abimee();
    std::string charge = page.substr(l.pos, local);
    std::uint32_t suivante = local < taille ? entier_page(page, l.pos + local, 4) : 0;
    while (charge.size() < taille) {
        if (suivante == 0 || suivante > pages.nombre() || !vues.insert(suivante).second) abimee();
        const std::string debord = pages.page(suivante);
        suivante = entier_page(debord, 0, 4);
        charge += debord.substr(4, std::min<std::size_t>(u - 4, static_cast<std::size_t>(taille) - charge.size()));
    }
    return charge;
}

// Every row of the table tree rooted at page 1.
std::vector<Fiche> parcourir(Pages& pages, std::uint32_t codage) {
    std::vector<Fiche> fiches;
    std::set<std::uint32_t> vues{1};
    std::vector<std::pair<std::uint32_t, int>> a_voir{{1, 0}};
    std::size_t octets = 0;
    while (!a_voir.empty()) {
        const auto [numero, profondeur] = a_voir.back();
        a_voir.pop_back();
        if (profondeur > PROFONDEUR_MAX || vues.size() > PAGES_MAX) abimee();
        const std::string page = pages.page(numero);
        const std::size_t debut = numero == 1 ? 100 : 0;
        const std::uint32_t genre = entier_page(page, debut, 1);
        const std::uint32_t cellules = entier_page(page, debut + 3, 2);
        const bool feuille = genre == 0x0d;
        if (!feuille && genre != 0x05) abimee();
        const std::size_t pointeurs = debut + (feuille ? 8 : 12);
        std::vector<std::uint32_t> enfants;
        for (std::uint32_t i = 0; i < cellules; ++i) {
            const std::size_t pos = entier_page(page, pointeurs + 2 * i, 2);
            if (pos >= pages.utile) abimee();
            if (feuille) {
                const std::string charge = charge_de(pages, page, pos, vues);
                octets += charge.size();
                if (octets > OCTETS_MAX) abimee();
                fiches.push_back(fiche_de(charge, codage));
            } else {
                enfants.push_back(entier_page(page, pos, 4));
            }
        }
        if (!feuille) enfants.push_back(entier_page(page, debut + 8, 4));
        // Left to right, as the rows lie.
        for (auto it = enfants.rbegin(); it != enfants.rend(); ++it) {
            if (*it == 0 || *it > pages.nombre() || !vues.insert(*it).second) abimee();
            a_voir.emplace_back(*it, profondeur + 1);
        }
    }
    return fiches;
}

fs::path voisin(const fs::path& chemin, const char* suffixe) {
    fs::path p = chemin;
    p += suffixe;
    return p;
}

bool egal_sans_casse(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// SQLite's white space and the bytes of its bare names.
bool blanc_sql(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool lettre_de_nom(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The first tokens of a statement as SQLite's tokenizer reads them: white
// space and comments skipped, a quoted name unquoted, any other mark a token
// of its own.
std::vector<std::string> premiers_jetons(std::string_view sql, std::size_t combien) {
    std::vector<std::string> jetons;
    std::size_t i = 0;
    while (jetons.size() < combien && i < sql.size()) {
        const char c = sql[i];
        if (blanc_sql(c)) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            i = std::min(sql.find('\n', i), sql.size());
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t fin = sql.find("*/", i + 2);
            i = fin == std::string_view::npos ? sql.size() : fin + 2;
        } else if (c == '"' || c == '\'' || c == '`' || c == '[') {
            const char fermant = c == '[' ? ']' : c;
            std::string nom;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != fermant) {
                    nom += sql[i];
                } else if (fermant != ']' && i + 1 < sql.size() && sql[i + 1] == fermant) {
                    nom += sql[i++];
                } else {
                    ++i;
                    break;
                }
            }
            jetons.push_back(std::move(nom));
        } else if (lettre_de_nom(c)) {
            const std::size_t debut = i;
            while (i < sql.size() && lettre_de_nom(sql[i])) ++i;
            jetons.emplace_back(sql.substr(debut, i - debut));
        } else {
            jetons.emplace_back(1, c);
            ++i;
        }
    }
    return jetons;
}

// What a catalogue row's statement makes as SQLite parses it while it loads
// the schema: SQLite names the object by the statement, not by the row.
struct ObjetCree {
    bool table_ordinaire = false;  // CREATE TABLE: only read
    std::string nom;               // empty when the statement makes no table nor view
};

ObjetCree objet_cree(std::string_view sql) {
    const std::vector<std::string> j = premiers_jetons(sql, 10);
    const auto est = [&](std::size_t i, std::string_view mot) { return i < j.size() && egal_sans_casse(j[i], mot); };
    std::size_t i = 0;
    if (!est(i++, "CREATE")) return {};
    if (est(i, "TEMP") || est(i, "TEMPORARY")) ++i;
    const bool virtuelle = est(i, "VIRTUAL");
    if (virtuelle) ++i;
    const bool table = est(i, "TABLE");
    if (!table && (virtuelle || !est(i, "VIEW"))) return {};
    ++i;
    if (est(i, "IF") && est(i + 1, "NOT") && est(i + 2, "EXISTS")) i += 3;
    if (i >= j.size()) return {};
    // A name given with its base's: the name is the second.
    if (est(i + 1, ".") && i + 2 < j.size()) i += 2;
    return {table && !virtuelle, j[i]};
}

bool nom_de_statistiques(std::string_view nom) {
    static constexpr std::array<std::string_view, 4> STATISTIQUES{"sqlite_stat1", "sqlite_stat2", "sqlite_stat3",
                                                                  "sqlite_stat4"};
    return std::any_of(STATISTIQUES.begin(), STATISTIQUES.end(), [&](std::string_view n) { return egal_sans_casse(nom, n); });
}

}  // namespace

std::optional<Lecture> lire(const fs::path& chemin, const std::optional<std::string>& cle) {
    std::error_code ec;
    if (!fs::is_regular_file(chemin, ec)) return std::nullopt;
    const std::uintmax_t taille = fs::file_size(chemin, ec);
    // Too short for a header: SQLite says what it is.
    if (ec || taille < 100) return std::nullopt;
    Pages pages(chemin, taille);
    if (!pages.ouvert()) return std::nullopt;
    const std::string entete = pages.brute(1, 100);
    const bool clair = std::memcmp(entete.data(), ENTETE_SQLITE, TAILLE_ENTETE) == 0;
    if (clair) {
        const std::uint32_t p = entier_page(entete, 16, 2);
        pages.taille_page = p == 1 ? 65536 : p;
        if (pages.taille_page < 512 || pages.taille_page > 65536 || (pages.taille_page & (pages.taille_page - 1)) != 0) abimee();
        pages.premiere = pages.brute(1, pages.taille_page);
    } else {
        if (!cle || taille < static_cast<std::uintmax_t>(Chiffre::TAILLE_PAGE)) return std::nullopt;
        pages.chiffre = Chiffre::de(*cle, reinterpret_cast<const unsigned char*>(entete.data()));
        if (!pages.chiffre) return std::nullopt;
        pages.taille_page = Chiffre::TAILLE_PAGE;
        pages.premiere = pages.brute(1, pages.taille_page);
        // Another key: SQLite refuses it itself.
        if (!pages.chiffre->dechiffrer(pages.premiere, 1)) return std::nullopt;
        const std::uint32_t p = entier_page(pages.premiere, 16, 2);
        if (p != Chiffre::TAILLE_PAGE) abimee();
    }
    const std::uint32_t reserve = entier_page(pages.premiere, 20, 1);
    pages.utile = pages.taille_page - reserve;
    if (pages.utile < 480) abimee();
    // Write-ahead logging: the latest pages are in the log beside the file.
    const bool journal_anticipe = entier_page(pages.premiere, 18, 1) == 2 || entier_page(pages.premiere, 19, 1) == 2;
    if (journal_anticipe && fs::file_size(voisin(chemin, "-wal"), ec) > 0 && !ec) abimee();
    const std::uint32_t codage = entier_page(pages.premiere, 56, 4);
    if (codage > 3) abimee();
    return Lecture{static_cast<int>(entier_page(pages.premiere, 60, 4)), parcourir(pages, codage)};
}

std::vector<Fiche> executees_au_chargement(const std::vector<Fiche>& fiches) {
    std::vector<Fiche> r;
    for (const Fiche& f : fiches) {
        const ObjetCree objet = objet_cree(f.sql);
        // An ordinary table is only read for its figures; a view or a
        // virtual table of that name would run, whatever the row calls it.
        if (!objet.table_ordinaire && (nom_de_statistiques(objet.nom) || nom_de_statistiques(f.nom))) r.push_back(f);
    }
    return r;
}

}  // namespace moteur::catalogue_brut
