/*
 * Handles the raw master key and the encrypted databases it opens, and builds the message that
 * refuses a dangerous catalogue. CLE_SESSION keeps the session's key as validated lower-case
 * digits, and a short-lived CleBrute quotes a key for the library. Opening follows a fixed order:
 * open the handle, give the key, prove it with a first read, examine the catalogue, prepare for
 * writing, then retain the key. Separate tests judge from a file's first bytes whether it can be
 * an encrypted base.
 */
#include "moteur/stockage/bd.h"
#include "moteur/stockage/bd_interne.h"

#include "moteur/commun/pluriel.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/stockage/fichiers_des_donnees.h"
#include "moteur/stockage/schema.h"
#include "moteur/stockage/sqlite.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::bd {

// ---------------------------------------------------------------- encrypted database

namespace {
std::string designation(const catalogue_brut::Fiche& f) {
    const std::string nom = "« " + schema::nom_montrable(f.nom) + " »";
    if (f.type == "view") return "la vue " + nom;
    if (f.type == "table") return "la table virtuelle " + nom;
    return "l'élément " + nom;
}
// Names at most eight entries and counts the rest: with ten, eight are named and the last 2 are
// only counted.
std::string phrase_catalogue(const catalogue_brut::Lecture& l) {
    // A file of unknown origin can hold any number of them.
    constexpr std::size_t NOMMEES_MAX = 8;
    std::string noms;
    for (std::size_t i = 0; i < std::min(l.fiches.size(), NOMMEES_MAX); ++i)
        noms += (noms.empty() ? "" : ", ") + designation(l.fiches[i]);
    if (l.fiches.size() > NOMMEES_MAX)
        noms += " et " + pluriel::nombre_de(static_cast<long long>(l.fiches.size() - NOMMEES_MAX), "autre", "autres");
    return "Ce fichier contient ce que SQLite exécuterait dès qu'il en lit la structure (" + noms +
           ") : Zelo ne l'ouvre pas, et rien n'y a été touché.";
}
}  // namespace

// The base class is built before the member, so the sentence is composed while `lecture` still
// holds its entries; only then is it moved.
CatalogueDangereux::CatalogueDangereux(catalogue_brut::Lecture lecture)
    : ErreurValidation(phrase_catalogue(lecture)), lecture_(std::move(lecture)) {}

CleSession CLE_SESSION;

void CleSession::definir(const std::optional<std::string>& cle_hex) {
    // Clearing first means a malformed key leaves the session with no key, not with the previous
    // one.
    effacer();
    if (!cle_hex || cle_hex->empty()) return;
    if (!cle_hex_valide(*cle_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    std::transform(cle_hex->begin(), cle_hex->end(), hex_.begin(), interne::minuscule);
    presente_ = true;
}

void CleSession::effacer() {
    // A plain memset on a buffer about to die may be optimised away; this call is not.
    OPENSSL_cleanse(hex_.data(), hex_.size());
    presente_ = false;
}

std::optional<std::string> CleSession::valeur() const {
    if (!presente_) return std::nullopt;
    return std::string(hex_.begin(), hex_.end());
}

CleBrute::CleBrute(const std::string& hex) {
    texte_[0] = 'x';
    texte_[1] = '\'';
    // The digits fill positions 2 to 65, between the quotes at 1 and 66. There is no terminating
    // zero, so the text must travel with taille(). Longer input is cut at 64, hence the validation
    // callers make beforehand.
    std::transform(hex.begin(), hex.begin() + std::min<std::ptrdiff_t>(std::ssize(hex), 64), texte_.begin() + 2,
                   interne::minuscule);
    texte_[66] = '\'';
}

CleBrute::~CleBrute() { OPENSSL_cleanse(texte_.data(), texte_.size()); }

bool est_chiffree(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_regular_file(chemin, ec) || ec) return false;
    const auto taille = fs::file_size(chemin, ec);
    if (ec || taille < TAILLE_MINIMALE_BASE) return false;
    plateforme::FluxLu f(chemin);
    if (!f) return false;
    std::array<char, 16> entete{};
    if (!f.read(entete.data(), entete.size())) return false;
    static const char SQLITE_ENTETE[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    // True says only that the plain header is absent; contenu_aleatoire is the stricter test.
    return std::memcmp(entete.data(), SQLITE_ENTETE, 16) != 0;
}

bool contenu_aleatoire(const fs::path& chemin) {
    plateforme::FluxLu f(chemin);
    std::array<char, 4096> page{};
    f.read(page.data(), page.size());
    // A file shorter than the page fails the read yet still reports its bytes here; one that did
    // not open gives 0 and is refused below.
    const auto n = static_cast<std::size_t>(f.gcount());
    if (n < TAILLE_MINIMALE_BASE) return false;
    std::array<std::size_t, 256> comptes{};
    for (std::size_t i = 0; i < n; ++i) ++comptes[static_cast<unsigned char>(page[i])];
    // Pearson's statistic over the 256 byte values: about 255 (within a few
    // tens) for random bytes, thousands for a text or a structured file.
    const double attendu = static_cast<double>(n) / 256.0;
    double ecart = 0;
    for (const std::size_t c : comptes) {
        const double d = static_cast<double>(c) - attendu;
        // For 4096 bytes, 16 of each value are expected. If only 64 values occur, 64 times each,
        // they add 144 apiece and the 192 absent ones 16 apiece: 12288, far above the limit of
        // 768.
        ecart += d * d / attendu;
    }
    return ecart < 3 * 256;
}

void retirer_residus_conversion(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_regular_file(chemin, ec)) return;
    for (const std::string& reste : fichiers_des_donnees::restes_de_conversion(chemin.filename().string())) {
        const fs::path voisin = chemin.parent_path() / reste;
        // Only a file of ours: anything else at these names stays as it is.
        if (plateforme::fichier_ordinaire(voisin)) fs::remove(voisin, ec);
    }
}

void appliquer_cle_brute(sqlite3* db, const std::string& maitre_hex) {
    if (!cle_hex_valide(maitre_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    const CleBrute cle(maitre_hex);
    // Success here does not prove the key right: SQLCipher meets a wrong one only when it first
    // reads a page.
    if (sqlite3_key(db, cle.donnees(), cle.taille()) != SQLITE_OK) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
}

Connexion connexion_chiffree(const fs::path& chemin, const std::string& maitre_hex, bool lecture_seule) {
    if (!cle_hex_valide(maitre_hex)) throw ErreurValidation(MESSAGE_CLE_INVALIDE);
    Connexion c = Connexion::ouvrir(chemin, lecture_seule);
    try {
        appliquer_cle_brute(c.brut(), maitre_hex);
    } catch (...) {
        c.fermer();
        throw;
    }
    try {
        // The header alone: the key is tried without loading the schema.
        c.valeur("PRAGMA user_version");
    } catch (const ErreurBD& e) {
        c.fermer();
        // A first page that does not decrypt: another key, or no encrypted
        // base. One that does, on a file cut short or damaged further on,
        // is a damaged base, whose key is the right one.
        if ((e.code() & 0xff) == SQLITE_NOTADB) throw CleRefusee();
        // Other failures keep their code, by which verifier_sauvegarde recognises a damaged copy.
        throw;
    }
    try {
        // The catalogue is readable only once the key is in place, and must be cleared before the
        // connection is prepared for writing.
        c.exiger_catalogue_inerte(maitre_hex);
    } catch (...) {
        c.fermer();
        throw;
    }
    if (!lecture_seule) interne::preparer_pour_ecrire(c);
    // Retained so that cle_hex can key an online backup like its source.
    c.retenir_cle(maitre_hex);
    return c;
}

Connexion connexion_consultation(const fs::path& chemin, const std::optional<std::string>& cle, std::string_view motif) {
    Connexion c = connexion(chemin, true, cle);
    c.passer_en_consultation(std::string(motif));
    return c;
}

}  // namespace moteur::bd

