#include "moteur/stockage/bd.h"
#include "moteur/stockage/bd_interne.h"

#include "moteur/commun/ordre_francais.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/reel_stocke.h"
#include "moteur/stockage/sqlite.h"

#include <QString>

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <charconv>
#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace moteur::bd {

namespace {

int collation_francaise(void*, int taille_a, const void* a, int taille_b, const void* b) {
    return ordre_francais::comparer(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(taille_a)),
                                    std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(taille_b)));
}

// Names and keywords of SQL are ASCII: folded without the locale, whose
// call cost more than the comparison itself (every column read by name).

bool egal_sans_casse(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return interne::minuscule(x) == interne::minuscule(y); });
}

// SQLite's own text of a real ("%!.15g"): 12.5, 12.0, 1.0e+20. Written with
// to_chars, which ignores the process locale (printf would give "12,5" under
// the French locale the graphical toolkit sets from the environment).
std::string texte_reel(double v) {
    std::array<char, 64> tampon{};
    const auto fin = std::to_chars(tampon.data(), tampon.data() + tampon.size(), v, std::chars_format::general, 15).ptr;
    std::string s(tampon.data(), fin);
    if (s.find_first_of(".eninf") == std::string::npos) {
        s += ".0";
    } else if (s.find('.') == std::string::npos && s.find('e') != std::string::npos) {
        s.insert(s.find('e'), ".0");
    }
    return s;
}

[[noreturn]] void erreur_conversion(const std::string& texte, const char* vers) {
    throw ErreurBD("valeur « " + texte + " » illisible comme " + vers);
}

// Skips white space and SQL comments at the front of a statement.
std::string_view sans_prefixe(std::string_view sql) {
    for (;;) {
        while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front()))) sql.remove_prefix(1);
        if (sql.substr(0, 2) == "--") {
            const auto fin = sql.find('\n');
            sql.remove_prefix(fin == std::string_view::npos ? sql.size() : fin + 1);
        } else if (sql.substr(0, 2) == "/*") {
            const auto fin = sql.find("*/", 2);
            sql.remove_prefix(fin == std::string_view::npos ? sql.size() : fin + 2);
        } else {
            return sql;
        }
    }
}

bool modifie_des_lignes(std::string_view sql) {
    sql = sans_prefixe(sql);
    std::size_t n = 0;
    while (n < sql.size() && std::isalpha(static_cast<unsigned char>(sql[n]))) ++n;
    const std::string_view mot = sql.substr(0, n);
    return egal_sans_casse(mot, "INSERT") || egal_sans_casse(mot, "UPDATE") || egal_sans_casse(mot, "DELETE") ||
           egal_sans_casse(mot, "REPLACE");
}

bool reste_vide(const char* reste) {
    std::string_view r = reste == nullptr ? std::string_view() : std::string_view(reste);
    for (;;) {
        r = sans_prefixe(r);
        if (!r.empty() && r.front() == ';') {
            r.remove_prefix(1);
            continue;
        }
        return r.empty();
    }
}

// True when a declared column type's first word is DECIMAL.
bool type_decimal(const char* declare) {
    if (declare == nullptr) return false;
    std::string_view t(declare);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    const auto fin = t.find_first_of(" \t\n\r(");
    return egal_sans_casse(t.substr(0, fin), "DECIMAL");
}

}  // namespace

// ---------------------------------------------------------------- Valeur

Valeur::Valeur(const QString& v) : v_(v.toStdString()) {}

std::int64_t Valeur::entier() const {
    return std::visit(
        [](const auto& x) -> std::int64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return 0;
            else if constexpr (std::is_same_v<T, std::int64_t>) return x;
            else if constexpr (std::is_same_v<T, double>) return static_cast<std::int64_t>(x);
            else if constexpr (std::is_same_v<T, Decimal>) return x.en_entier();
            else if constexpr (std::is_same_v<T, std::string>) {
                auto d = Decimal::lire(x);
                if (!d) erreur_conversion(x, "entier");
                return d->en_entier();
            } else {
                throw ErreurBD("valeur binaire illisible comme entier");
            }
        },
        v_);
}

double Valeur::reel() const {
    return std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return 0.0;
            else if constexpr (std::is_same_v<T, std::int64_t>) return static_cast<double>(x);
            else if constexpr (std::is_same_v<T, double>) return x;
            else if constexpr (std::is_same_v<T, Decimal>) return x.en_double();
            else if constexpr (std::is_same_v<T, std::string>) {
                auto d = Decimal::lire(x);
                if (!d) erreur_conversion(x, "nombre");
                return d->en_double();
            } else {
                throw ErreurBD("valeur binaire illisible comme nombre");
            }
        },
        v_);
}

std::string Valeur::texte() const {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(x);
            else if constexpr (std::is_same_v<T, double>) return texte_reel(x);
            else if constexpr (std::is_same_v<T, Decimal>) return x.texte();
            else if constexpr (std::is_same_v<T, std::string>) return x;
            else return std::string(x.begin(), x.end());
        },
        v_);
}

QString Valeur::qtexte() const { return QString::fromStdString(texte()); }

Decimal Valeur::decimal() const {
    if (est_nul()) return Decimal();
    if (const auto* d = std::get_if<Decimal>(&v_)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return Decimal(*i);
    const std::string t = texte();
    auto d = Decimal::lire_stocke(t);
    if (!d) erreur_conversion(t, "décimal");
    return *d;
}

const Octets& Valeur::octets() const {
    static const Octets vide;
    if (const auto* o = std::get_if<Octets>(&v_)) return *o;
    return vide;
}

std::optional<std::int64_t> Valeur::entier_opt() const {
    if (est_nul()) return std::nullopt;
    return entier();
}

std::optional<std::string> Valeur::texte_opt() const {
    if (est_nul()) return std::nullopt;
    return texte();
}

std::optional<Decimal> Valeur::decimal_opt() const {
    if (est_nul()) return std::nullopt;
    return decimal();
}

bool Valeur::vrai() const {
    if (est_nul()) return false;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i != 0;
    if (const auto* r = std::get_if<double>(&v_)) return *r != 0.0;
    if (const auto* d = std::get_if<Decimal>(&v_)) return !d->est_zero();
    if (const auto* s = std::get_if<std::string>(&v_)) {
        auto d = Decimal::lire(*s);
        return d && !d->est_zero();
    }
    return !octets().empty();
}

// ---------------------------------------------------------------- Ligne

std::optional<std::size_t> Ligne::position_de(std::string_view colonne) const {
    const auto& noms = *colonnes_;
    for (std::size_t i = 0; i < noms.size(); ++i) {
        if (egal_sans_casse(noms[i], colonne)) return i;
    }
    return std::nullopt;
}

const Valeur& Ligne::operator[](std::size_t position) const {
    if (position >= valeurs_.size()) throw std::out_of_range("position de colonne hors limites");
    return valeurs_[position];
}

const Valeur& Ligne::operator[](std::string_view colonne) const {
    const auto p = position_de(colonne);
    if (!p) throw std::out_of_range("colonne inconnue : " + std::string(colonne));
    return valeurs_[*p];
}

bool Ligne::contient(std::string_view colonne) const { return position_de(colonne).has_value(); }

std::map<std::string, Valeur> Ligne::en_map() const {
    std::map<std::string, Valeur> m;
    for (std::size_t i = 0; i < valeurs_.size(); ++i) m.emplace((*colonnes_)[i], valeurs_[i]);
    return m;
}

// ---------------------------------------------------------------- Requete

// One prepared statement, finalised when it goes out of scope.
class Requete {
public:
    Requete(Connexion& conn, std::string_view sql) : conn_(conn) {
        if (conn.db_ == nullptr) throw ErreurBD("Cannot operate on a closed database.");
        const char* reste = nullptr;
        if (sqlite3_prepare_v2(conn.db_, sql.data(), static_cast<int>(sql.size()), &st_, &reste) != SQLITE_OK) {
            conn.echouer();
        }
        if (st_ != nullptr && sqlite3_stmt_readonly(st_) == 0) {
            try {
                if (conn.consultation_) conn.refuser_en_consultation();
                // A write outside a transaction commits at once: checked first.
                if (!conn.transaction_ouverte()) conn.verifier_gardien();
            } catch (...) {
                sqlite3_finalize(st_);
                throw;
            }
        }
        const char* fin = sql.data() + sql.size();
        if (reste != nullptr && reste < fin && !reste_vide(std::string(reste, fin).c_str())) {
            // No destructor runs for a constructor that throws.
            sqlite3_finalize(st_);
            throw ErreurBD("You can only execute one statement at a time.");
        }
        if (st_ == nullptr) return;
        const int n = sqlite3_column_count(st_);
        auto noms = std::make_shared<std::vector<std::string>>();
        noms->reserve(static_cast<std::size_t>(n));
        decimales_.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char* nom = sqlite3_column_name(st_, i);
            noms->emplace_back(nom == nullptr ? "" : nom);
            decimales_.push_back(type_decimal(sqlite3_column_decltype(st_, i)));
        }
        colonnes_ = std::move(noms);
    }
    Requete(const Requete&) = delete;
    Requete& operator=(const Requete&) = delete;
    ~Requete() { sqlite3_finalize(st_); }

    void lier(const Parametres& parametres) {
        if (st_ == nullptr) {
            if (!parametres.empty()) throw ErreurBD("Incorrect number of bindings supplied.");
            return;
        }
        const int attendus = sqlite3_bind_parameter_count(st_);
        if (attendus != static_cast<int>(parametres.size())) {
            throw ErreurBD("Incorrect number of bindings supplied. The current statement uses " +
                           std::to_string(attendus) + ", and there are " + std::to_string(parametres.size()) +
                           " supplied.");
        }
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        for (int i = 0; i < attendus; ++i) lier_un(i + 1, parametres[static_cast<std::size_t>(i)]);
    }

    // Steps once: true when a row is ready.
    bool avancer() {
        if (st_ == nullptr) return false;
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        conn_.echouer();
    }

    Ligne ligne() const {
        const int n = static_cast<int>(decimales_.size());
        std::vector<Valeur> valeurs;
        valeurs.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) valeurs.push_back(colonne(i));
        return Ligne(colonnes_, std::move(valeurs));
    }

private:
    void lier_un(int index, const Valeur& v) {
        int rc = SQLITE_OK;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) rc = sqlite3_bind_null(st_, index);
                else if constexpr (std::is_same_v<T, std::int64_t>) rc = sqlite3_bind_int64(st_, index, x);
                else if constexpr (std::is_same_v<T, double>) rc = sqlite3_bind_double(st_, index, x);
                else if constexpr (std::is_same_v<T, std::string>)
                    rc = sqlite3_bind_text(st_, index, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
                else if constexpr (std::is_same_v<T, Decimal>) {
                    const std::string t = x.texte();
                    rc = sqlite3_bind_text(st_, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
                } else {
                    rc = sqlite3_bind_blob(st_, index, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
                }
            },
            v.variante());
        if (rc != SQLITE_OK) conn_.echouer();
    }

    Valeur colonne(int i) const {
        const int type = sqlite3_column_type(st_, i);
        if (type == SQLITE_NULL) return {};
        if (decimales_[static_cast<std::size_t>(i)]) {
            if (type == SQLITE_FLOAT) {
                if (auto d = reel_stocke::decimal_de(sqlite3_column_double(st_, i))) return *d;
            }
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
            const std::string texte = t == nullptr ? std::string() : std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)));
            auto d = Decimal::lire_stocke(texte);
            if (!d) erreur_conversion(texte, "décimal");
            return *d;
        }
        switch (type) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, i);
        case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st_, i));
            const int n = sqlite3_column_bytes(st_, i);
            return Octets(p, p + n);
        }
        default: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
            return std::string(t == nullptr ? "" : t, static_cast<std::size_t>(sqlite3_column_bytes(st_, i)));
        }
        }
    }

    Connexion& conn_;
    sqlite3_stmt* st_ = nullptr;
    std::shared_ptr<const std::vector<std::string>> colonnes_;
    std::vector<bool> decimales_;
};

// ---------------------------------------------------------------- Connexion

struct Connexion::Cle {
    std::array<char, 64> hex{};
    ~Cle() { OPENSSL_cleanse(hex.data(), hex.size()); }
};

namespace {
std::uint64_t prochaine_ouverture() {
    static std::atomic<std::uint64_t> compte{0};
    return ++compte;
}
}  // namespace

Connexion::Connexion(sqlite3* db, fs::path chemin, bool lecture_seule)
    : db_(db), chemin_(std::move(chemin)), lecture_seule_(lecture_seule), numero_(prochaine_ouverture()) {}

Connexion::Connexion(Connexion&& autre) noexcept
    : db_(std::exchange(autre.db_, nullptr)),
      chemin_(std::move(autre.chemin_)),
      lecture_seule_(autre.lecture_seule_),
      consultation_(autre.consultation_),
      motif_consultation_(std::move(autre.motif_consultation_)),
      gardien_(std::move(autre.gardien_)),
      numero_(autre.numero_),
      cle_(std::move(autre.cle_)) {}

Connexion& Connexion::operator=(Connexion&& autre) noexcept {
    if (this != &autre) {
        fermer();
        db_ = std::exchange(autre.db_, nullptr);
        chemin_ = std::move(autre.chemin_);
        lecture_seule_ = autre.lecture_seule_;
        consultation_ = autre.consultation_;
        motif_consultation_ = std::move(autre.motif_consultation_);
        gardien_ = std::move(autre.gardien_);
        numero_ = autre.numero_;
        cle_ = std::move(autre.cle_);
    }
    return *this;
}

Connexion::~Connexion() { fermer(); }

namespace {
// SQLite counts every allocation under one lock of the whole process unless
// told not to: threads that each read through their own connection (the
// year-end package's PDFs) would wait on one another at every statement.
// Set before SQLite's first use, as the library loads; nothing reads those
// counts.
const bool sans_statistiques_memoire = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
}  // namespace

namespace interne {

// The program's own connection: its keys checked, and room for what the
// dashboard, the lists and the editor read over ten years of history. With
// SQLite's 2 MiB they read the same pages from the file again at every
// refresh (and decrypt them again under the vault); the cache only grows as
// pages are read.
void preparer_pour_ecrire(Connexion& c) {
    c.executer("PRAGMA foreign_keys = ON");
    c.executer("PRAGMA cache_size = -16384");
}

}  // namespace interne

namespace {
// A file that begins as a plain SQLite file.
bool fichier_sqlite(const fs::path& chemin) {
    plateforme::FluxLu f(chemin);
    std::array<char, 16> entete{};
    return f.read(entete.data(), entete.size()) && std::memcmp(entete.data(), "SQLite format 3", 16) == 0;
}
}  // namespace

Connexion Connexion::ouvrir(const fs::path& chemin, bool lecture_seule) {
    sqlite3* db = nullptr;
    // An in-memory base has no file to protect; preparing one would leave
    // an empty file named ":memory:" in the working folder.
    // The library would wait forever on a pipe at the file's name or at its
    // journal's, and would write through a link: only plain files go on.
    if (chemin != ":memory:") {
        for (const char* suffixe : {"", "-journal", "-wal", "-shm"}) {
            fs::path nom = chemin;
            nom += suffixe;
            plateforme::exiger_ordinaire_ou_absent(nom);
        }
        // Written through another name, the base would change under a run
        // that works through that one, and a journal left under this name
        // would be played back over its work.
        if (!lecture_seule) plateforme::exiger_sans_autre_nom(chemin);
    }
    if (!lecture_seule && chemin != ":memory:") plateforme::preparer_fichier_prive(chemin);
    const int drapeaux = lecture_seule ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(chemin.string().c_str(), &db, drapeaux, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw erreur_sqlite(message, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, detail::attente_occupee_ms);
    sqlite3_create_collation_v2(db, COLLATION_FRANCAISE, SQLITE_UTF8, nullptr, collation_francaise, nullptr);
    Connexion c(db, chemin, lecture_seule);
    if (chemin != ":memory:" && fichier_sqlite(chemin)) c.exiger_catalogue_inerte(std::nullopt);
    return c;
}

// Before the first statement that loads the schema: a journal left by a
// stopped program is played back first, and a write-ahead log put back into
// the file (reading the header and the checkpoint do it without loading the
// schema), then the catalogue the file now holds is read from its pages.
void Connexion::exiger_catalogue_inerte(const std::optional<std::string>& cle) {
    if (!lecture_seule_) {
        (void)valeur("PRAGMA user_version");
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    std::optional<catalogue_brut::Lecture> lue = catalogue_brut::lire(chemin_, cle);
    // The key opened the file but its pages do not read as its cipher
    // writes them: nothing vouches for what they hold.
    std::error_code ec;
    if (!lue && cle && fs::file_size(chemin_, ec) > 0 && !ec) throw ErreurBD("database disk image is malformed", SQLITE_CORRUPT);
    if (!lue) return;
    std::vector<catalogue_brut::Fiche> dangereuses = catalogue_brut::executees_au_chargement(lue->fiches);
    if (dangereuses.empty()) return;
    lue->fiches = std::move(dangereuses);
    fermer();
    throw CatalogueDangereux(std::move(*lue));
}

void Connexion::retenir_cle(const std::string& cle_hex) {
    cle_ = std::make_unique<Cle>();
    std::transform(cle_hex.begin(), cle_hex.begin() + std::min<std::ptrdiff_t>(std::ssize(cle_hex), 64),
                   cle_->hex.begin(), interne::minuscule);
}

std::optional<std::string> Connexion::cle_hex() const {
    if (!cle_) return std::nullopt;
    return std::string(cle_->hex.begin(), cle_->hex.end());
}

namespace {
// Schema triggers that refuse a write on a business rule raise their French
// sentence behind this marker: it is a validation failure, not a fault.
[[noreturn]] void lever(const std::string& message, int code) {
    static constexpr std::string_view MARQUE = "validation: ";
    if (message.compare(0, MARQUE.size(), MARQUE) == 0) throw ErreurValidation(message.substr(MARQUE.size()));
    throw erreur_sqlite(message, code);
}
}  // namespace

bool est_doublon(const ErreurBD& erreur) { return erreur.code() == SQLITE_CONSTRAINT_UNIQUE; }

std::optional<std::int64_t> ecrits_des_autres(Connexion& conn) noexcept {
    try {
        return conn.valeur("PRAGMA data_version").entier();
    } catch (...) {
        return std::nullopt;
    }
}

std::set<std::string> colonnes_de(Connexion& conn, const char* table) {
    std::set<std::string> noms;
    conn.pour_chaque(std::string("PRAGMA table_info(") + table + ")", {},
                     [&](const Ligne& l) { noms.insert(l["name"].texte()); });
    return noms;
}

void Connexion::echouer() const { lever_erreur(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_)); }

// In a consultation the library's read-only refusals, whatever path a write
// took, all read as the one sentence.
void Connexion::lever_erreur(const std::string& message, int code) const {
    const int primaire = code & 0xff;
    if (consultation_ && (primaire == SQLITE_READONLY || primaire == SQLITE_AUTH)) refuser_en_consultation();
    lever(message, code);
}

void Connexion::executer_brut(const char* sql) {
    if (db_ == nullptr) throw ErreurBD("Cannot operate on a closed database.");
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string texte = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        lever_erreur(texte, sqlite3_extended_errcode(db_));
    }
}

void Connexion::preparer_transaction_implicite(std::string_view sql) {
    const bool ecrit = modifie_des_lignes(sql);
    // Refused before the implicit BEGIN, so a refusal leaves nothing open.
    if (ecrit && consultation_) refuser_en_consultation();
    if (ecrit && !transaction_ouverte()) {
        verifier_gardien();
        executer_brut("BEGIN");
    }
}

void Connexion::verifier_gardien() {
    // The check reads files, never this connection; a check that switches
    // the connection to a consultation is not checked again meanwhile.
    if (!gardien_ || dans_gardien_) return;
    dans_gardien_ = true;
    try {
        gardien_(*this);
    } catch (...) {
        dans_gardien_ = false;
        throw;
    }
    dans_gardien_ = false;
}

void Connexion::refuser_en_consultation() const {
    ++refusees_;
    throw ErreurValidation(motif_consultation_);
}

void Connexion::exiger_ecriture() {
    if (consultation_) refuser_en_consultation();
    verifier_gardien();
}

namespace {

// In a consultation the library answers queries only, and nothing may tell
// it otherwise.
int refuser_de_rouvrir(void*, int action, const char* pragma, const char* valeur, const char*, const char*) {
    const bool rouvre = action == SQLITE_PRAGMA && pragma != nullptr && valeur != nullptr &&
                        sqlite3_stricmp(pragma, "query_only") == 0;
    return rouvre ? SQLITE_DENY : SQLITE_OK;
}

}  // namespace

void Connexion::passer_en_consultation(std::string motif) {
    rollback();
    executer_brut("PRAGMA query_only = 1");
    sqlite3_set_authorizer(db_, refuser_de_rouvrir, nullptr);
    consultation_ = true;
    motif_consultation_ = std::move(motif);
}

namespace {

// Every row of a prepared statement run with `parametres`, and what it changed.
Resultat resultat_de(Requete& q, sqlite3* db, const Parametres& parametres) {
    Resultat r;
    q.lier(parametres);
    while (q.avancer()) r.lignes.push_back(q.ligne());
    r.dernier_id = sqlite3_last_insert_rowid(db);
    r.changements = sqlite3_changes(db);
    return r;
}

}  // namespace

Resultat Connexion::executer(std::string_view sql, const Parametres& parametres) {
    preparer_transaction_implicite(sql);
    Requete q(*this, sql);
    return resultat_de(q, db_, parametres);
}

void Connexion::pour_chaque(std::string_view sql, const Parametres& parametres,
                            const std::function<void(const Ligne&)>& traiter) {
    preparer_transaction_implicite(sql);
    Requete q(*this, sql);
    q.lier(parametres);
    while (q.avancer()) traiter(q.ligne());
}

std::optional<Ligne> Connexion::premiere(std::string_view sql, const Parametres& parametres) {
    preparer_transaction_implicite(sql);
    Requete q(*this, sql);
    q.lier(parametres);
    if (!q.avancer()) return std::nullopt;
    Ligne l = q.ligne();
    while (q.avancer()) {
    }
    return l;
}

Valeur Connexion::valeur(std::string_view sql, const Parametres& parametres) {
    auto l = premiere(sql, parametres);
    if (!l || l->taille() == 0) return {};
    return (*l)[0];
}

void Connexion::executer_plusieurs(std::string_view sql, const std::vector<Parametres>& listes) {
    preparer_transaction_implicite(sql);
    Requete q(*this, sql);
    for (const auto& p : listes) {
        q.lier(p);
        while (q.avancer()) {
        }
    }
}

Instruction::Instruction(Connexion& conn, std::string_view sql) : conn_(conn), sql_(sql) {}

Instruction::~Instruction() = default;

Resultat Instruction::executer(const Parametres& parametres) {
    conn_.preparer_transaction_implicite(sql_);
    if (!requete_) requete_ = std::make_unique<Requete>(conn_, sql_);
    return resultat_de(*requete_, conn_.db_, parametres);
}

void Connexion::script(std::string_view sql) {
    commit();
    verifier_gardien();
    executer_brut(std::string(sql).c_str());
}

void Connexion::script_dans_transaction(std::string_view sql) {
    if (!transaction_ouverte()) verifier_gardien();
    executer_brut(std::string(sql).c_str());
}

bool Connexion::transaction_ouverte() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

void Connexion::commit() {
    if (!transaction_ouverte()) return;
    try {
        verifier_gardien();
    } catch (...) {
        rollback();
        throw;
    }
    executer_brut("COMMIT");
}

void Connexion::rollback() {
    if (transaction_ouverte()) executer_brut("ROLLBACK");
}

void Connexion::fermer() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    cle_.reset();
}

std::int64_t Connexion::dernier_id() const { return db_ == nullptr ? 0 : sqlite3_last_insert_rowid(db_); }

std::int64_t Connexion::compteur_changements() const { return db_ == nullptr ? 0 : sqlite3_total_changes(db_); }

// ---------------------------------------------------------------- opening

Connexion connexion(const fs::path& chemin, bool lecture_seule, const std::optional<std::string>& cle) {
    if (cle && !cle->empty()) return connexion_chiffree(chemin, *cle, lecture_seule);
    Connexion c = Connexion::ouvrir(chemin, lecture_seule);
    if (!lecture_seule) interne::preparer_pour_ecrire(c);
    return c;
}

bool cle_hex_valide(std::string_view cle) {
    return cle.size() == 64 && std::all_of(cle.begin(), cle.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// ---------------------------------------------------------------- savepoints

namespace {
bool nom_point_valide(const std::string& nom) {
    return !nom.empty() && std::all_of(nom.begin(), nom.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}
}  // namespace

PointSauvegarde::PointSauvegarde(Connexion& conn, std::string nom, Debut debut) : conn_(conn), nom_(std::move(nom)) {
    if (!nom_point_valide(nom_)) throw std::invalid_argument("nom de point de sauvegarde invalide");
    if (!conn_.transaction_ouverte()) {
        conn_.verifier_gardien();
        conn_.executer_brut(debut == Debut::Immediat ? "BEGIN IMMEDIATE" : "BEGIN");
        ouverte_ici_ = true;
    }
    conn_.executer_brut(("SAVEPOINT " + nom_).c_str());
}

PointSauvegarde::~PointSauvegarde() {
    if (!actif_ || !conn_.est_ouverte()) return;
    try {
        conn_.executer_brut(("ROLLBACK TO " + nom_).c_str());
        conn_.executer_brut(("RELEASE " + nom_).c_str());
        // The transaction it began holds nothing now: it is closed, so a
        // cancelled or refused step never leaves the connection in one.
        if (ouverte_ici_ && conn_.transaction_ouverte()) conn_.executer_brut("ROLLBACK");
    } catch (...) {
        // A rollback that fails leaves the caller's transaction to its own
        // rollback; a destructor must not throw.
    }
}

void PointSauvegarde::valider() {
    conn_.executer_brut(("RELEASE " + nom_).c_str());
    actif_ = false;
}

namespace detail {
int attente_occupee_ms = 5000;
}  // namespace detail

}  // namespace moteur::bd
