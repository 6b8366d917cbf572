#include "moteur/securite/coffre.h"
#include "moteur/securite/coffre_interne.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/saisies.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/entreprise.h"
#include "moteur/stockage/sqlite.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::coffre {

namespace detail {
std::function<void(std::string_view)> point_de_coupure;
void reinitialiser() { point_de_coupure = nullptr; }
}  // namespace detail

// Helpers shared with the access journal's file.
namespace interne {

constexpr char MESSAGE_COFFRE_EXISTE[] = "Le coffre existe déjà.";

// Associated data of every envelope: an envelope opens only under the label
// it was sealed with.
constexpr unsigned char ETIQUETTE[4] = {'Z', 'C', 'F', '1'};
constexpr std::size_t TAILLE_MAITRE = 32;
constexpr std::size_t TAILLE_SEL = 16;
constexpr std::size_t TAILLE_NONCE = 12;
constexpr std::size_t TAILLE_ETIQUETTE_GCM = 16;
// One derivation needs a little over 32 MiB, OpenSSL's default ceiling.
constexpr std::uint64_t MEMOIRE_SCRYPT = 64ull * 1024 * 1024;

void couper(std::string_view etape) {
    if (detail::point_de_coupure) detail::point_de_coupure(etape);
}

// Wipes a text on every way out of a scope.
class Effaceur {
public:
    explicit Effaceur(std::string& t) : t_(t) {}
    ~Effaceur() { effacer_texte(t_); }
    Effaceur(const Effaceur&) = delete;
    Effaceur& operator=(const Effaceur&) = delete;

private:
    std::string& t_;
};


// ---------------------------------------------------------------- bytes

std::vector<unsigned char> aleatoire(std::size_t n) {
    std::vector<unsigned char> r(n);
    if (RAND_bytes(r.data(), static_cast<int>(n)) != 1) throw std::runtime_error("source aléatoire indisponible");
    return r;
}

OctetsSecrets aleatoire_secret(std::size_t n) {
    OctetsSecrets r(n);
    if (RAND_bytes(r.data(), static_cast<int>(n)) != 1) throw std::runtime_error("source aléatoire indisponible");
    return r;
}


std::string en_base64(const unsigned char* p, std::size_t n) {
    return QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)).toBase64().toStdString();
}

// A member's bytes; nothing when it is missing or not Base64.
std::optional<std::vector<unsigned char>> depuis_base64(const Json& env, const char* membre) {
    if (!env.is_object() || !env.contains(membre) || !env.at(membre).is_string()) return std::nullopt;
    const auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(env.at(membre).get<std::string>()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return std::vector<unsigned char>(r.decoded.begin(), r.decoded.end());
}

std::string base32(const std::vector<unsigned char>& octets) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string r;
    unsigned tampon = 0;
    int bits = 0;
    for (const unsigned char o : octets) {
        tampon = (tampon << 8) | o;
        bits += 8;
        while (bits >= 5) {
            r += ALPHABET[(tampon >> (bits - 5)) & 0x1F];
            bits -= 5;
        }
    }
    if (bits > 0) r += ALPHABET[(tampon << (5 - bits)) & 0x1F];
    return r;
}

struct LibererCtx {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxChiffre = std::unique_ptr<EVP_CIPHER_CTX, LibererCtx>;

CtxChiffre nouveau_ctx() {
    CtxChiffre ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::runtime_error("chiffrement indisponible");
    return ctx;
}

// AES-256-GCM under the key and nonce, with the envelopes' label as
// associated data.
bool preparer_gcm(EVP_CIPHER_CTX* ctx, const OctetsSecrets& cle, const std::vector<unsigned char>& nonce, bool chiffrer) {
    int n = 0;
    return EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, chiffrer ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
           EVP_CipherInit_ex(ctx, nullptr, nullptr, cle.data(), nonce.data(), chiffrer ? 1 : 0) == 1 &&
           EVP_CipherUpdate(ctx, nullptr, &n, ETIQUETTE, sizeof ETIQUETTE) == 1;
}



// An envelope's three members decoded, when it is one the program could have
// sealed: an object of Base64 texts, its nonce and sealed key of sizes the
// cipher takes.
struct EnveloppeLue {
    std::vector<unsigned char> sel;
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> scelle;
};

std::optional<EnveloppeLue> lire_enveloppe(const Json& env) {
    auto sel = depuis_base64(env, "sel");
    auto nonce = depuis_base64(env, "nonce");
    auto scelle = depuis_base64(env, "ct");
    if (!sel || !nonce || !scelle) return std::nullopt;
    if (nonce->size() < 8 || nonce->size() > 128 || scelle->size() < TAILLE_ETIQUETTE_GCM) return std::nullopt;
    return EnveloppeLue{std::move(*sel), std::move(*nonce), std::move(*scelle)};
}

// What a secret tried on the envelopes meant for it found: the master key,
// or nothing; `abimee` when one of them is no envelope, so the secret could
// not be tried there: the file is damaged, the secret not refused.
struct Essai {
    std::optional<OctetsSecrets> maitre;
    bool abimee = false;
};

// One envelope of the vault file; `requise` when the file always holds it.
void essayer_membre(Essai& e, const Json& coffre, const char* nom, std::string_view secret, bool requise) {
    if (e.maitre) return;
    if (!coffre.contains(nom)) {
        e.abimee = e.abimee || requise;
        return;
    }
    if (!lire_enveloppe(coffre.at(nom))) {
        e.abimee = true;
        return;
    }
    e.maitre = _ouvrir_enveloppe(coffre.at(nom), secret);
}

// The recovery envelope, then the one of a new key not yet confirmed.
Essai ouvrir_par_secours(const Json& coffre, std::string_view canonique) {
    Essai e;
    essayer_membre(e, coffre, "env_secours", canonique, true);
    essayer_membre(e, coffre, MEMBRE_SECOURS_EN_ATTENTE, canonique, false);
    return e;
}

// The password envelope is sealed under the password's composed (NFC) form;
// a vault sealed before that holds the bytes as they were typed.
Essai ouvrir_par_mdp(const Json& coffre, std::string_view mdp) {
    std::string nfc = mot_de_passe_nfc(mdp);
    const Effaceur efface(nfc);
    Essai e;
    essayer_membre(e, coffre, "env_mdp", nfc, true);
    if (nfc != mdp) essayer_membre(e, coffre, "env_mdp", mdp, true);
    return e;
}

// ---------------------------------------------------------------- conversions

[[noreturn]] void echec_sqlite(sqlite3* db) {
    throw bd::erreur_sqlite(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

// Attaches `cible` as `schema` with the given raw key (empty: a plain
// file). Path and key are bound, never written into the SQL text.
void attacher(bd::Connexion& c, const fs::path& cible, const char* schema, const char* cle, int taille_cle) {
    const std::string sql = std::string("ATTACH DATABASE ? AS ") + schema + " KEY ?";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c.brut(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) echec_sqlite(c.brut());
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> garde(st, sqlite3_finalize);
    const std::string nom = cible.string();
    if (sqlite3_bind_text(st, 1, nom.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_bind_text(st, 2, cle, taille_cle, SQLITE_STATIC) != SQLITE_OK || sqlite3_step(st) != SQLITE_DONE) {
        echec_sqlite(c.brut());
    }
}

fs::path voisin(const fs::path& chemin, const char* suffixe) {
    fs::path p = chemin;
    p += suffixe;
    return p;
}

// A left-over copy and its rollback journal, removed before a new attempt.
void supprimer_restes(const fs::path& cible) {
    // Only a file of ours goes: anything else at these names stays as it is.
    plateforme::exiger_ordinaire_ou_absent(cible);
    plateforme::exiger_ordinaire_ou_absent(voisin(cible, "-journal"));
    fs::remove(cible);
    fs::remove(voisin(cible, "-journal"));
}

// The source of a conversion must exist: opening would create an empty one.
bd::Connexion ouvrir_source(const fs::path& chemin) {
    if (!fs::is_regular_file(chemin)) {
        throw fs::filesystem_error("base introuvable", chemin, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    return bd::Connexion::ouvrir(chemin, false);
}

// Copies everything into the attached schema, then the schema version, and
// closes the connection.
void exporter_vers(bd::Connexion& c, const std::string& schema) {
    c.executer("SELECT sqlcipher_export('" + schema + "')");
    const std::int64_t version = c.valeur("PRAGMA user_version").entier();
    c.executer("PRAGMA " + schema + ".user_version = " + std::to_string(version));
    c.executer("DETACH DATABASE " + schema);
    c.fermer();
}

// Puts a finished copy over the database in one rename.
void poser(const fs::path& copie, const fs::path& chemin, std::string_view etape) {
    plateforme::synchroniser(copie);
    couper(etape);
    fs::rename(copie, chemin);
    plateforme::synchroniser(chemin.has_parent_path() ? chemin.parent_path() : fs::path("."));
}

// Builds the converted copy `<name><suffixe>` beside the database (`preparer`
// keys the source and attaches the copy as `schema`), then puts it over the
// database in one rename: the path always holds a whole database. A failed
// attempt leaves no copy behind, plain or not.
void convertir(const fs::path& chemin, const char* suffixe, const std::string& schema, std::string_view etape,
               const std::function<void(bd::Connexion&, const fs::path&)>& preparer) {
    const fs::path cible = voisin(chemin, suffixe);
    supprimer_restes(cible);
    try {
        plateforme::preparer_fichier_prive(cible);
        bd::Connexion c = ouvrir_source(chemin);
        preparer(c, cible);
        exporter_vers(c, schema);
        poser(cible, chemin, etape);
    } catch (...) {
        std::error_code ec;
        fs::remove(cible, ec);
        fs::remove(voisin(cible, "-journal"), ec);
        throw;
    }
}
}  // namespace interne

using namespace interne;


// ---------------------------------------------------------------- password rule

std::optional<std::string> valider_mot_de_passe(std::optional<std::string_view> mdp) {
    std::u32string car = utf8_tolerant(mdp.value_or(std::string_view()));
    const auto efface = [&car] { OPENSSL_cleanse(car.data(), car.size() * sizeof(char32_t)); };
    const bool lettre = std::any_of(car.begin(), car.end(), [](char32_t c) { return QChar::isLetter(c); });
    const bool chiffre = std::any_of(car.begin(), car.end(), [](char32_t c) { return QChar::digitValue(c) >= 0; });
    const bool special = std::any_of(car.begin(), car.end(), [](char32_t c) {
        return !QChar::isLetter(c) && !QChar::isNumber(c) && QChar::digitValue(c) < 0;
    });
    const std::size_t longueur = car.size();
    efface();
    if (longueur < 12) {
        return "Au moins 12 caractères — astuce : quatre mots collés font une phrase plus solide qu'un mot compliqué.";
    }
    if (!lettre) return "Il faut au moins une lettre.";
    if (!chiffre) return "Il faut au moins un chiffre.";
    if (!special) return "Il faut au moins un caractère spécial (- ! ? $ …).";
    return std::nullopt;
}

// ---------------------------------------------------------------- keys and envelopes

OctetsSecrets deriver_scrypt(std::string_view secret, const std::vector<unsigned char>& sel,
                             const ParametresScrypt& parametres, std::size_t longueur) {
    OctetsSecrets cle(longueur);
    if (EVP_PBE_scrypt(secret.data(), secret.size(), sel.data(), sel.size(), parametres.n, parametres.r,
                       parametres.p, MEMOIRE_SCRYPT, cle.data(), cle.size()) != 1) {
        throw std::runtime_error("dérivation scrypt impossible");
    }
    return cle;
}

OctetsSecrets _deriver(std::string_view secret, const std::vector<unsigned char>& sel) {
    return deriver_scrypt(secret, sel, PARAMS_SCRYPT, TAILLE_MAITRE);
}

std::string generer_secours() {
    std::vector<unsigned char> octets = aleatoire(20);
    std::string brut = base32(octets);
    OPENSSL_cleanse(octets.data(), octets.size());
    Effaceur efface_brut(brut);
    std::string montre;
    montre.reserve(39);
    for (std::size_t i = 0; i < brut.size(); i += 4) {
        if (i > 0) montre += '-';
        montre.append(brut, i, 4);
    }
    return montre;
}

namespace {
// Characters a person adds around or inside a pasted or typed key: any
// white space (no-break spaces, tabs, line ends), hyphens and dashes,
// invisible format marks.
bool separateur_tape(QChar c) {
    return c.isSpace() || c.category() == QChar::Punctuation_Dash || c.category() == QChar::Other_Format ||
           c == QChar(0x2212);
}

// Digits the key's alphabet never holds, typed for the letters they resemble.
QChar lettre_confondue(QChar c) {
    switch (c.unicode()) {
    case '0': return QLatin1Char('O');
    case '1': return QLatin1Char('I');
    case '8': return QLatin1Char('B');
    default: return c;
    }
}

std::string utf8_efface(QString& q) {
    QByteArray octets = q.toUtf8();
    std::string r = octets.toStdString();
    OPENSSL_cleanse(octets.data(), static_cast<std::size_t>(octets.size()));
    OPENSSL_cleanse(q.data(), static_cast<std::size_t>(q.size()) * sizeof(QChar));
    return r;
}
}  // namespace

std::string normaliser_secours(std::optional<std::string_view> texte) {
    if (!texte) return {};
    QString tape = QString::fromUtf8(texte->data(), static_cast<qsizetype>(texte->size())).toUpper();
    QString q;
    q.reserve(tape.size());
    for (const QChar c : tape) {
        if (!separateur_tape(c)) q += lettre_confondue(c);
    }
    OPENSSL_cleanse(tape.data(), static_cast<std::size_t>(tape.size()) * sizeof(QChar));
    return utf8_efface(q);
}

std::string mot_de_passe_nfc(std::string_view mdp) {
    // Bytes that are not UTF-8 have no composed form: they are kept as given.
    if (!utf8_strict(mdp)) return std::string(mdp);
    QString q = QString::fromUtf8(mdp.data(), static_cast<qsizetype>(mdp.size()));
    QString nfc = q.normalized(QString::NormalizationForm_C);
    OPENSSL_cleanse(q.data(), static_cast<std::size_t>(q.size()) * sizeof(QChar));
    return utf8_efface(nfc);
}

Json _envelopper(const OctetsSecrets& maitre, std::string_view secret) {
    const std::vector<unsigned char> sel = aleatoire(TAILLE_SEL);
    const std::vector<unsigned char> nonce = aleatoire(TAILLE_NONCE);
    const OctetsSecrets cle = _deriver(secret, sel);
    std::vector<unsigned char> scelle(maitre.size() + TAILLE_ETIQUETTE_GCM);
    const CtxChiffre ctx = nouveau_ctx();
    int n = 0;
    int fin = 0;
    if (!preparer_gcm(ctx.get(), cle, nonce, true) ||
        EVP_EncryptUpdate(ctx.get(), scelle.data(), &n, maitre.data(), static_cast<int>(maitre.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), scelle.data() + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAILLE_ETIQUETTE_GCM,
                            scelle.data() + maitre.size()) != 1) {
        throw std::runtime_error("scellement impossible");
    }
    Json env = Json::object();
    env["sel"] = en_base64(sel.data(), sel.size());
    env["nonce"] = en_base64(nonce.data(), nonce.size());
    env["ct"] = en_base64(scelle.data(), scelle.size());
    return env;
}

std::optional<OctetsSecrets> _ouvrir_enveloppe(const Json& env, std::string_view secret) {
    // A malformed envelope opens under no secret.
    std::optional<EnveloppeLue> lue = lire_enveloppe(env);
    if (!lue) return std::nullopt;
    const std::vector<unsigned char>& sel = lue->sel;
    const std::vector<unsigned char>& nonce = lue->nonce;
    std::vector<unsigned char>& scelle = lue->scelle;
    const OctetsSecrets cle = _deriver(secret, sel);
    const std::size_t taille = scelle.size() - TAILLE_ETIQUETTE_GCM;
    OctetsSecrets maitre(taille);
    const CtxChiffre ctx = nouveau_ctx();
    int n = 0;
    int fin = 0;
    if (!preparer_gcm(ctx.get(), cle, nonce, false) ||
        EVP_DecryptUpdate(ctx.get(), maitre.data(), &n, scelle.data(), static_cast<int>(taille)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAILLE_ETIQUETTE_GCM, scelle.data() + taille) != 1) {
        throw std::runtime_error("ouverture de l'enveloppe impossible");
    }
    // Authentication happens here: a wrong secret or any changed byte fails.
    if (EVP_DecryptFinal_ex(ctx.get(), maitre.data() + n, &fin) != 1) return std::nullopt;
    return maitre;
}

std::string _pragma_cle(const std::string& maitre_hex) { return "\"x'" + maitre_hex + "'\""; }

// ---------------------------------------------------------------- life cycle

std::string creer(const std::string& mdp, const fs::path& dossier) {
    if (auto reproche = valider_mot_de_passe(mdp)) throw ErreurValidation(*reproche);
    if (actif(dossier)) throw ErreurValidation(MESSAGE_COFFRE_EXISTE);
    const OctetsSecrets maitre = aleatoire_secret(TAILLE_MAITRE);
    std::string secours = generer_secours();
    std::string canonique = normaliser_secours(secours);
    const Effaceur efface_canonique(canonique);

    Json contenu = Json::object();
    contenu["v"] = 1;
    contenu["cree_le"] = horodatage_iso();
    contenu["scrypt"] = Json::object();
    contenu["scrypt"]["n"] = PARAMS_SCRYPT.n;
    contenu["scrypt"]["r"] = PARAMS_SCRYPT.r;
    contenu["scrypt"]["p"] = PARAMS_SCRYPT.p;
    std::string mdp_nfc = mot_de_passe_nfc(mdp);
    const Effaceur efface_nfc(mdp_nfc);
    contenu["env_mdp"] = _envelopper(maitre, mdp_nfc);
    contenu["env_secours"] = _envelopper(maitre, canonique);
    // Until the user confirms the first sheet, the key it shows is one they
    // may never have kept: the next start shows a new one first.
    contenu[MEMBRE_FEUILLE_A_CONFIRMER] = true;

    // Never replaces a vault that appeared meanwhile: its key would be lost.
    if (!plateforme::ecrire_fichier_nouveau(chemin_coffre(dossier), texte_coffre(contenu))) {
        throw ErreurValidation(MESSAGE_COFFRE_EXISTE);
    }
    journal("coffre_active", {}, dossier);
    ancrer_journal(maitre, dossier);
    return secours;
}

std::optional<std::string> deverrouiller(std::optional<std::string_view> mdp,
                                         std::optional<std::string_view> secours, const fs::path& dossier) {
    const bool par_mdp = mdp && !mdp->empty();
    const bool par_secours = secours && !secours->empty();
    if (!par_mdp && !par_secours) return std::nullopt;
    const std::optional<Json> lu = coffre_a_ouvrir(chemin_coffre(dossier));
    if (!lu) return std::nullopt;
    const Json& coffre = *lu;
    // The unlock only appends to the journal: it may be a consultation's,
    // which never rewrites the vault file. The holder seals the journal. A
    // secret whose envelope is damaged was not tried: nothing to journal.
    bool abime = false;
    const auto essayer = [&](const Essai& e, const char* detail) -> std::optional<std::string> {
        if (e.maitre) {
            journal("ouverture", detail, dossier);
            return en_hex(e.maitre->data(), e.maitre->size());
        }
        if (e.abimee) abime = true;
        else journal("echec_deverrouillage", detail, dossier);
        return std::nullopt;
    };
    if (par_mdp) {
        if (auto cle = essayer(ouvrir_par_mdp(coffre, *mdp), "mot de passe")) return cle;
    }
    if (par_secours) {
        std::string canonique = normaliser_secours(secours);
        const Effaceur efface(canonique);
        if (auto cle = essayer(ouvrir_par_secours(coffre, canonique), "clé de secours")) return cle;
    }
    if (abime) throw ErreurValidation(MESSAGE_COFFRE_ENDOMMAGE);
    return std::nullopt;
}

std::optional<Ouverture> essayer_coffre(const fs::path& fichier, std::optional<std::string_view> mdp,
                                       std::optional<std::string_view> secours, bool* endommage) {
    const auto ouvert = [&](const Essai& e, bool par_secours) -> std::optional<Ouverture> {
        if (e.abimee && endommage) *endommage = true;
        if (!e.maitre) return std::nullopt;
        return Ouverture{en_hex(e.maitre->data(), e.maitre->size()), par_secours};
    };
    try {
        const std::optional<Json> coffre = coffre_a_ouvrir(fichier);
        if (!coffre) return std::nullopt;
        if (mdp && !mdp->empty()) {
            if (auto o = ouvert(ouvrir_par_mdp(*coffre, *mdp), false)) return o;
        }
        if (secours && !secours->empty()) {
            std::string canonique = normaliser_secours(secours);
            const Effaceur efface(canonique);
            return ouvert(ouvrir_par_secours(*coffre, canonique), true);
        }
    } catch (const ErreurValidation&) {
        // A damaged file kept with the backups is no vault of this copy.
        if (endommage) *endommage = true;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

namespace {
// Seals the unlocked master key again under a new secret, in place of one
// envelope; the other members are written back as read.
void resceller(const std::string& maitre_hex, const char* membre, std::string_view secret, const fs::path& dossier) {
    const OctetsSecrets maitre = depuis_hex(maitre_hex);
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    contenu[membre] = _envelopper(maitre, secret);
    reecrire_coffre(chemin, contenu);
}
}  // namespace

bool changer_mot_de_passe(std::optional<std::string_view> ancien_mdp, std::optional<std::string_view> secours,
                          const std::string& nouveau, const fs::path& dossier) {
    if (auto reproche = valider_mot_de_passe(nouveau)) throw ErreurValidation(*reproche);
    auto maitre_hex = deverrouiller(ancien_mdp, secours, dossier);
    if (!maitre_hex) return false;
    const Effaceur efface(*maitre_hex);
    std::string nouveau_nfc = mot_de_passe_nfc(nouveau);
    const Effaceur efface_nfc(nouveau_nfc);
    resceller(*maitre_hex, "env_mdp", nouveau_nfc, dossier);
    journal("changement_mot_de_passe", {}, dossier);
    return true;
}

std::optional<std::string> nouvelle_cle_secours(const std::string& mdp, const fs::path& dossier) {
    auto maitre_hex = deverrouiller(mdp, std::nullopt, dossier);
    if (!maitre_hex) return std::nullopt;
    const Effaceur efface(*maitre_hex);
    std::string secours = generer_secours();
    std::string canonique = normaliser_secours(secours);
    const Effaceur efface_canonique(canonique);
    // Beside the current key, never in its place: the old sheet keeps
    // opening the vault until the user has the new one in hand.
    resceller(*maitre_hex, MEMBRE_SECOURS_EN_ATTENTE, canonique, dossier);
    couper("nouvelle_cle_secours:en_attente");
    return secours;
}

bool confirmer_cle_secours(std::string_view secours, const fs::path& dossier) {
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    if (!contenu.is_object()) return false;
    std::string canonique = normaliser_secours(secours);
    const Effaceur efface(canonique);
    if (contenu.contains(MEMBRE_SECOURS_EN_ATTENTE)) {
        // Only the key shown is confirmed, never a later one made elsewhere.
        if (!_ouvrir_enveloppe(contenu.at(MEMBRE_SECOURS_EN_ATTENTE), canonique)) return false;
        contenu["env_secours"] = contenu.at(MEMBRE_SECOURS_EN_ATTENTE);
        contenu.erase(MEMBRE_SECOURS_EN_ATTENTE);
        contenu.erase(MEMBRE_FEUILLE_A_CONFIRMER);
        contenu.erase(MEMBRE_FEUILLE_FERMEE);
        reecrire_coffre(chemin, contenu);
        couper("nouvelle_cle_secours:confirmee");
        journal("nouvelle_cle_secours", {}, dossier);
        return true;
    }
    // The first sheet of a new vault shows the key already in place.
    if (!porte(contenu, MEMBRE_FEUILLE_A_CONFIRMER) || !contenu.contains("env_secours") ||
        !_ouvrir_enveloppe(contenu.at("env_secours"), canonique)) {
        return false;
    }
    contenu.erase(MEMBRE_FEUILLE_A_CONFIRMER);
    contenu.erase(MEMBRE_FEUILLE_FERMEE);
    reecrire_coffre(chemin, contenu);
    couper("premiere_feuille:confirmee");
    return true;
}

void renoncer_cle_secours(const fs::path& dossier) {
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    if (!contenu.is_object() || !contenu.contains(MEMBRE_SECOURS_EN_ATTENTE)) return;
    contenu.erase(MEMBRE_SECOURS_EN_ATTENTE);
    reecrire_coffre(chemin, contenu);
}

void noter_feuille_fermee(const fs::path& dossier) {
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    if (!porte(contenu, MEMBRE_FEUILLE_A_CONFIRMER) || porte(contenu, MEMBRE_FEUILLE_FERMEE)) return;
    contenu[MEMBRE_FEUILLE_FERMEE] = true;
    reecrire_coffre(chemin, contenu);
}

namespace {
constexpr char MESSAGE_CLE_ETRANGERE[] =
    "Cette clé n'est pas celle de ce coffre : elle n'ouvre pas vos données, et le sceau du fichier du coffre ne la "
    "reconnaît pas. Rien n'a été changé.";

// The company's base beside the vault file opens with the key.
bool ouvre_la_base(const std::string& maitre_hex, const fs::path& dossier) {
    try {
        bd::connexion_chiffree(chemin_coffre(dossier).parent_path() / chemins::chemin_bd().filename(), maitre_hex, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The master key given is the one this vault file seals: its journal's
// seal, when it has one, verifies under it; a seal edited by hand proves
// nothing either way, and the company's base, which only this vault's key
// opens, then says.
OctetsSecrets cle_de_ce_coffre(const Json& contenu, const std::string& maitre_hex, const fs::path& dossier) {
    OctetsSecrets maitre = depuis_hex(maitre_hex);
    if (!cle_du_coffre(contenu, maitre) && !ouvre_la_base(maitre_hex, dossier)) {
        throw ErreurValidation(MESSAGE_CLE_ETRANGERE);
    }
    return maitre;
}
}  // namespace

std::optional<std::string> reprendre_feuille(const std::string& maitre_hex, const fs::path& dossier) {
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    if (!contenu.is_object()) return std::nullopt;
    const bool en_attente = contenu.contains(MEMBRE_SECOURS_EN_ATTENTE);
    const bool a_confirmer = porte(contenu, MEMBRE_FEUILLE_A_CONFIRMER);
    if (!en_attente && !a_confirmer) return std::nullopt;
    // A key shown on a sheet nobody confirmed is dropped: it never stays
    // valid beside the one the user holds. How the last sheet ended is told
    // once, before this one is shown.
    contenu.erase(MEMBRE_SECOURS_EN_ATTENTE);
    contenu.erase(MEMBRE_FEUILLE_FERMEE);
    std::optional<std::string> nouvelle;
    if (a_confirmer) {
        const OctetsSecrets maitre = cle_de_ce_coffre(contenu, maitre_hex, dossier);
        nouvelle = generer_secours();
        std::string canonique = normaliser_secours(*nouvelle);
        const Effaceur efface(canonique);
        contenu[MEMBRE_SECOURS_EN_ATTENTE] = _envelopper(maitre, canonique);
    }
    reecrire_coffre(chemin, contenu);
    couper("reprise_feuille:ecrite");
    return nouvelle;
}

bool changer_mot_de_passe_par_cle(const std::string& maitre_hex, const std::string& nouveau, const fs::path& dossier) {
    if (auto reproche = valider_mot_de_passe(nouveau)) throw ErreurValidation(*reproche);
    const fs::path chemin = chemin_coffre(dossier);
    Json contenu = lire_coffre(chemin);
    if (!contenu.is_object()) return false;
    const OctetsSecrets maitre = cle_de_ce_coffre(contenu, maitre_hex, dossier);
    std::string nouveau_nfc = mot_de_passe_nfc(nouveau);
    const Effaceur efface_nfc(nouveau_nfc);
    contenu["env_mdp"] = _envelopper(maitre, nouveau_nfc);
    reecrire_coffre(chemin, contenu);
    journal("changement_mot_de_passe", {}, dossier);
    return true;
}

bool forme_de_cle_secours(std::string_view texte) {
    std::string canonique = normaliser_secours(texte);
    const Effaceur efface(canonique);
    return canonique.size() == 32 && std::all_of(canonique.begin(), canonique.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7');
           });
}

namespace {
std::optional<Json> coffre_si_lisible(const fs::path& dossier) {
    try {
        if (!actif(dossier)) return std::nullopt;
        return lire_coffre(chemin_coffre(dossier));
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

bool feuille_fermee(const fs::path& dossier) {
    const auto contenu = coffre_si_lisible(dossier);
    return contenu && porte(*contenu, MEMBRE_FEUILLE_FERMEE);
}

bool desactivation_inachevee(const fs::path& dossier) {
    const auto contenu = coffre_si_lisible(dossier);
    return contenu && porte(*contenu, MEMBRE_DESACTIVATION);
}

void oublier_desactivation(const fs::path& dossier) {
    std::optional<Json> contenu = coffre_si_lisible(dossier);
    if (!contenu || !porte(*contenu, MEMBRE_DESACTIVATION)) return;
    contenu->erase(MEMBRE_DESACTIVATION);
    reecrire_coffre(chemin_coffre(dossier), *contenu);
}

// ---------------------------------------------------------------- encrypted database

void chiffrer_base(const fs::path& chemin, const std::string& maitre_hex) {
    if (!bd::cle_hex_valide(maitre_hex)) throw ErreurValidation(bd::MESSAGE_CLE_INVALIDE);
    convertir(chemin, ".olc", "enc", "chiffrer:avant_renommage", [&](bd::Connexion& c, const fs::path& cible) {
        const bd::CleBrute cle(maitre_hex);
        attacher(c, cible, "enc", cle.donnees(), cle.taille());
    });
    bd::retirer_residus_conversion(chemin);
}

void dechiffrer_base(const fs::path& chemin, const std::string& maitre_hex) {
    convertir(chemin, ".clair", "plein", "dechiffrer:avant_renommage", [&](bd::Connexion& c, const fs::path& cible) {
        bd::appliquer_cle_brute(c.brut(), maitre_hex);
        attacher(c, cible, "plein", "", 0);
    });
}

bool desactiver(std::optional<std::string_view> mdp, std::optional<std::string_view> secours,
                const fs::path& chemin_base, const fs::path& dossier) {
    auto maitre_hex = deverrouiller(mdp, secours, dossier);
    if (!maitre_hex) return false;
    const Effaceur efface(*maitre_hex);
    if (bd::est_chiffree(chemin_base)) {
        // Said in the vault file first: a stop once the base is plain is
        // then never taken for an activation that did not finish.
        const fs::path chemin = chemin_coffre(dossier);
        Json contenu = lire_coffre(chemin);
        contenu[MEMBRE_DESACTIVATION] = true;
        reecrire_coffre(chemin, contenu);
        couper("desactiver:marquee");
        dechiffrer_base(chemin_base, *maitre_hex);
    }
    journal("coffre_desactive", {}, dossier);
    fs::remove(chemin_coffre(dossier));
    return true;
}

// ---------------------------------------------------------------- the company's name

namespace {
// A name read from the vault file, shown only when it is one we could have
// written: one line, bounded, without invisible characters.
std::optional<std::string> nom_montrable(const Json& nom) {
    if (!nom.is_string()) return std::nullopt;
    const std::string texte = nom.get<std::string>();
    try {
        saisies::texte(texte, "Entreprise", saisies::LONGUEUR_NOM);
    } catch (const ErreurValidation&) {
        return std::nullopt;
    }
    const QString une_ligne = QString::fromStdString(texte).simplified();
    if (une_ligne.isEmpty() || une_ligne.toStdString() != texte) return std::nullopt;
    return texte;
}
}  // namespace

void retenir_entreprise(bd::Connexion& conn, const fs::path& dossier) noexcept {
    try {
        if (conn.consultation() || !actif(dossier)) return;
        const std::string nom = entreprise::nom(conn);
        if (nom.empty()) return;
        const fs::path chemin = chemin_coffre(dossier);
        Json contenu = lire_coffre(chemin);
        if (!contenu.is_object()) return;
        if (contenu.contains(MEMBRE_ENTREPRISE) && contenu.at(MEMBRE_ENTREPRISE) == Json(nom)) return;
        contenu[MEMBRE_ENTREPRISE] = nom;
        reecrire_coffre(chemin, contenu);
    } catch (...) {
        // Only the unlock box's label is at stake.
    }
}

std::optional<std::string> entreprise_du_coffre(const fs::path& dossier) noexcept {
    try {
        if (!actif(dossier)) return std::nullopt;
        const Json contenu = lire_coffre(chemin_coffre(dossier));
        if (!contenu.is_object() || !contenu.contains(MEMBRE_ENTREPRISE)) return std::nullopt;
        return nom_montrable(contenu.at(MEMBRE_ENTREPRISE));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace moteur::coffre
