#include "moteur/stockage/copie_avant_migration.h"

#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"

#include <openssl/crypto.h>

#include <array>
#include <cstdio>
#include <regex>

namespace fs = std::filesystem;

namespace moteur::copie_avant_migration {

namespace {

// The setting that names the copy of the upgrade under way.
constexpr char CLE_MARQUE[] = "migration_copie_avant";

const std::regex& forme_du_nom() {
    static const std::regex forme(R"(avant_migration_v(\d{3})_\d{8}_\d{6}(_\d+)?\.db)");
    return forme;
}

bool a_des_reglages(bd::Connexion& conn) {
    return conn.premiere("SELECT 1 FROM sqlite_master WHERE type='table' AND name='config'").has_value();
}

std::optional<std::string> copie_notee(bd::Connexion& conn) {
    if (!a_des_reglages(conn)) return std::nullopt;
    return conn.valeur("SELECT valeur FROM config WHERE cle=?", {std::string(CLE_MARQUE)}).texte_opt();
}

// Opened read-only as the base is (with its key), whole, and of `version`.
bool entiere(bd::Connexion& conn, const fs::path& copie, int version) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(copie, ec))) return false;
    try {
        std::optional<std::string> cle = conn.cle_hex();
        std::optional<bd::Connexion> c;
        if (cle) {
            try {
                c.emplace(bd::connexion_chiffree(copie, *cle, true));
            } catch (...) {
                OPENSSL_cleanse(cle->data(), cle->size());
                throw;
            }
            OPENSSL_cleanse(cle->data(), cle->size());
        } else {
            c.emplace(bd::Connexion::ouvrir(copie, true));
        }
        return c->valeur("PRAGMA quick_check").texte() == "ok" &&
               c->valeur("PRAGMA user_version").entier() == version;
    } catch (const std::exception&) {
        return false;
    }
}

// The copy the base names, when it still stands whole: taken at the start
// of this upgrade, at a version the base has reached since or still has.
std::optional<fs::path> copie_reprise(bd::Connexion& conn, const fs::path& dossier, int version) {
    const std::optional<std::string> nommee = copie_notee(conn);
    if (!nommee) return std::nullopt;
    const std::optional<int> prise_a = version_du_nom(*nommee);
    if (!prise_a || *prise_a > version || !entiere(conn, dossier / *nommee, *prise_a)) return std::nullopt;
    return dossier / *nommee;
}

// A copy of this version that holds the base as it stands, byte for byte:
// an earlier start took it, then stopped before its first script was done.
std::optional<fs::path> copie_identique(bd::Connexion& conn, const fs::path& dossier, int version) {
    std::error_code ec;
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        std::error_code e;
        if (version_du_nom(n) != version || !fs::is_regular_file(fs::symlink_status(it->path(), e))) continue;
        if (bd::meme_contenu(conn, it->path())) return it->path();
    }
    return std::nullopt;
}

}  // namespace

std::string nom(int version) {
    std::array<char, 16> v{};
    std::snprintf(v.data(), v.size(), "%03d", version);
    const QString stamp = horloge::maintenant().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return std::string("avant_migration_v") + v.data() + "_" + stamp.toStdString() + ".db";
}

std::optional<int> version_du_nom(const std::string& n) {
    std::smatch m;
    if (!std::regex_match(n, m, forme_du_nom())) return std::nullopt;
    return std::stoi(m[1].str());
}

bool reste_de_copie(const std::string& n) {
    static const std::regex reste(R"((.+)\.[0-9a-f]{16}\.en_cours(-journal)?)");
    std::smatch m;
    return std::regex_match(n, m, reste) && version_du_nom(m[1].str()).has_value();
}

void retirer_restes(const fs::path& dossier) {
    // Any name in the folder: the helper lists the folder of its argument.
    plateforme::retirer_restes(dossier / "avant_migration", reste_de_copie);
}

Copie assurer(bd::Connexion& conn, const fs::path& dossier, int version) {
    if (auto reprise = copie_reprise(conn, dossier, version)) return {std::move(*reprise), false};
    if (auto identique = copie_identique(conn, dossier, version)) return {std::move(*identique), true};
    // Checked under its temporary name: a copy that is not whole never takes
    // the name a later start would trust.
    const fs::path prise = bd::sauvegarder(conn, dossier / nom(version), [&](const fs::path& temporaire) {
        if (!entiere(conn, temporaire, version)) {
            throw ErreurBD("La copie de vos données d'avant la mise à jour ne se relit pas entière : la mise à jour "
                           "n'a pas commencé.");
        }
    });
    return {prise, true};
}

void noter(bd::Connexion& conn, const fs::path& copie) {
    if (!a_des_reglages(conn)) return;
    conn.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES (?,?)",
                  {std::string(CLE_MARQUE), copie.filename().string()});
}

void oublier(bd::Connexion& conn) {
    if (!a_des_reglages(conn)) return;
    conn.executer("DELETE FROM config WHERE cle=?", {std::string(CLE_MARQUE)});
}

}  // namespace moteur::copie_avant_migration
