#pragma once
// The company database: connection, rows, savepoints, consistent copies.
//
// A connection behaves like the classic Python driver the data model was
// designed around: an implicit deferred BEGIN before INSERT, UPDATE, DELETE or
// REPLACE, the caller commits, a script commits what is pending first. Rows
// are read by position and by case-insensitive column name; a column declared
// DECIMAL comes back as an exact Decimal and a Decimal parameter is bound as
// its text. A trigger that refuses a write with RAISE(ABORT, 'validation: <phrase>')
// reaches the caller as ErreurValidation(<phrase>).

#include "moteur/commun/decimal.h"
#include "moteur/commun/erreurs.h"
#include "moteur/stockage/catalogue_brut.h"
#include "moteur/stockage/decompte.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

class QString;
struct sqlite3;
struct sqlite3_stmt;

namespace moteur::bd {

class Requete;

using Octets = std::vector<unsigned char>;

// One SQL value: no value, integer, real, text, bytes or exact decimal.
class Valeur {
public:
    using Variante = std::variant<std::monostate, std::int64_t, double, std::string, Octets, Decimal>;

    Valeur() = default;
    Valeur(std::nullopt_t) {}
    Valeur(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Valeur(T v) : v_(static_cast<std::int64_t>(v)) {}
    Valeur(double v) : v_(v) {}
    Valeur(std::string v) : v_(std::move(v)) {}
    Valeur(const char* v) : v_(std::string(v)) {}
    Valeur(std::string_view v) : v_(std::string(v)) {}
    Valeur(const QString& v);
    Valeur(Decimal v) : v_(v) {}
    Valeur(Octets v) : v_(std::move(v)) {}
    template <typename T>
    Valeur(const std::optional<T>& v) {
        if (v) *this = Valeur(*v);
    }

    bool est_nul() const { return std::holds_alternative<std::monostate>(v_); }
    bool est_entier() const { return std::holds_alternative<std::int64_t>(v_); }
    bool est_reel() const { return std::holds_alternative<double>(v_); }
    bool est_texte() const { return std::holds_alternative<std::string>(v_); }
    bool est_octets() const { return std::holds_alternative<Octets>(v_); }
    bool est_decimal() const { return std::holds_alternative<Decimal>(v_); }

    // Conversions. A missing value converts to 0, "" or an empty list; the
    // `_opt` forms keep it absent. Text that does not read as the asked kind
    // raises ErreurBD.
    std::int64_t entier() const;
    double reel() const;
    std::string texte() const;
    QString qtexte() const;
    // An amount: decimals as they are, integers exactly, reals and text
    // through their text (what SQLite shows), no value as 0.
    Decimal decimal() const;
    const Octets& octets() const;

    std::optional<std::int64_t> entier_opt() const;
    std::optional<std::string> texte_opt() const;
    std::optional<Decimal> decimal_opt() const;

    // SQLite's truthiness: no value and 0 are false.
    bool vrai() const;

    const Variante& variante() const { return v_; }
    bool operator==(const Valeur& autre) const = default;

private:
    Variante v_;
};

using Parametres = std::vector<Valeur>;

// One result row: values by position (from 0) or by column name, the name
// matched without regard to ASCII case.
class Ligne {
public:
    Ligne(std::shared_ptr<const std::vector<std::string>> colonnes, std::vector<Valeur> valeurs)
        : colonnes_(std::move(colonnes)), valeurs_(std::move(valeurs)) {}

    const Valeur& operator[](std::size_t position) const;
    const Valeur& operator[](int position) const { return (*this)[static_cast<std::size_t>(position)]; }
    const Valeur& operator[](std::string_view colonne) const;
    const Valeur& operator[](const char* colonne) const { return (*this)[std::string_view(colonne)]; }
    bool contient(std::string_view colonne) const;
    std::size_t taille() const { return valeurs_.size(); }
    const std::vector<std::string>& colonnes() const { return *colonnes_; }
    const std::vector<Valeur>& valeurs() const { return valeurs_; }
    std::map<std::string, Valeur> en_map() const;

private:
    std::optional<std::size_t> position_de(std::string_view colonne) const;
    std::shared_ptr<const std::vector<std::string>> colonnes_;
    std::vector<Valeur> valeurs_;
};

// Every row of a statement, with what the statement changed.
struct Resultat {
    std::vector<Ligne> lignes;
    std::int64_t dernier_id = 0;
    int changements = 0;

    std::optional<Ligne> premiere() const {
        if (lignes.empty()) return std::nullopt;
        return lignes.front();
    }
    auto begin() const { return lignes.begin(); }
    auto end() const { return lignes.end(); }
    bool vide() const { return lignes.empty(); }
    std::size_t taille() const { return lignes.size(); }
};

class Connexion {
public:
    Connexion(Connexion&& autre) noexcept;
    Connexion& operator=(Connexion&& autre) noexcept;
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;
    ~Connexion();

    // Runs one statement with positional parameters and returns all its rows.
    Resultat executer(std::string_view sql, const Parametres& parametres = {});
    // Runs one statement and hands each row to `traiter` as it comes.
    void pour_chaque(std::string_view sql, const Parametres& parametres,
                     const std::function<void(const Ligne&)>& traiter);
    // The first row, or none.
    std::optional<Ligne> premiere(std::string_view sql, const Parametres& parametres = {});
    // The first column of the first row; no value when there is no row.
    Valeur valeur(std::string_view sql, const Parametres& parametres = {});
    // Runs one statement once for each parameter list.
    void executer_plusieurs(std::string_view sql, const std::vector<Parametres>& listes);
    // Runs several statements separated by semicolons, after committing what
    // is pending; no transaction is opened around them.
    void script(std::string_view sql);
    // Runs several statements as they are, inside whatever transaction is
    // open; nothing is committed first.
    void script_dans_transaction(std::string_view sql);

    void commit();
    void rollback();
    void fermer();

    bool est_ouverte() const { return db_ != nullptr; }
    bool transaction_ouverte() const;
    bool lecture_seule() const { return lecture_seule_; }
    // Opened for consultation (another computer holds the company, or its
    // folder refuses writing): every write is refused with the sentence that
    // says why.
    bool consultation() const { return consultation_; }
    // The sentence every write meets in a consultation; empty otherwise.
    const std::string& motif_consultation() const { return motif_consultation_; }
    // How many writes this connection refused as a consultation. A window
    // that refuses an act itself never lets it come this far.
    std::uint64_t ecritures_refusees() const { return refusees_; }
    // Turns this connection into a consultation from now on: what it had
    // pending is rolled back, the library answers queries only, and every
    // write is refused with `motif`.
    void passer_en_consultation(std::string motif);

    // The check of the run that holds the company, made before the first
    // write of each transaction, before a write run outside one, and before
    // each commit: it raises to refuse (nothing written; a commit refused
    // rolls its transaction back). None by default.
    using Gardien = std::function<void(Connexion&)>;
    void garder(Gardien gardien) { gardien_ = std::move(gardien); }
    // For a write that counts made outside the base (a backup's copies):
    // refused in a consultation, then the same check.
    void exiger_ecriture();
    bool est_chiffree() const { return cle_ != nullptr; }
    std::int64_t dernier_id() const;
    // Rows inserted, updated or deleted through this connection since it opened.
    std::int64_t compteur_changements() const;
    const std::filesystem::path& chemin() const { return chemin_; }
    // Which opening this is: two connections of one process never share it;
    // a connection moved keeps it.
    std::uint64_t numero() const { return numero_; }

    // The SQLite handle, for the few engine operations that need its C API
    // (the online backup, the key of an attached copy).
    sqlite3* brut() const { return db_; }

    // The key this connection was opened with, for a copy keyed like it.
    // Absent on a plain connection.
    std::optional<std::string> cle_hex() const;

    // Opens without a key and without foreign keys; `connexion` is the
    // ordinary way. A plain file is first rolled back to its last commit
    // when written to (a journal a stopped program left), then its
    // catalogue is read from its pages: one that SQLite would run on
    // loading it is refused (CatalogueDangereux) before any statement.
    static Connexion ouvrir(const std::filesystem::path& chemin, bool lecture_seule);

private:
    explicit Connexion(sqlite3* db, std::filesystem::path chemin, bool lecture_seule);
    void retenir_cle(const std::string& cle_hex);
    void exiger_catalogue_inerte(const std::optional<std::string>& cle);
    void preparer_transaction_implicite(std::string_view sql);
    void executer_brut(const char* sql);
    void verifier_gardien();
    [[noreturn]] void echouer() const;
    [[noreturn]] void lever_erreur(const std::string& message, int code) const;
    [[noreturn]] void refuser_en_consultation() const;

    struct Cle;
    sqlite3* db_ = nullptr;
    std::filesystem::path chemin_;
    bool lecture_seule_ = false;
    bool consultation_ = false;
    std::string motif_consultation_;
    Gardien gardien_;
    bool dans_gardien_ = false;
    std::uint64_t numero_ = 0;
    mutable std::uint64_t refusees_ = 0;
    std::unique_ptr<Cle> cle_;
    friend class Requete;
    friend class Instruction;
    friend class PointSauvegarde;
    friend Connexion connexion_chiffree(const std::filesystem::path&, const std::string&, bool);
};

// One statement prepared once, at its first run, and run for many parameter
// lists, each run under the connection's rules (the implicit BEGIN before a
// write, the refusal of a write in a consultation): what a loop over many
// rows takes, where preparing the statement again for each row would cost
// more than running it. A statement never run is never prepared.
class Instruction {
public:
    Instruction(Connexion& conn, std::string_view sql);
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;
    ~Instruction();

    // Runs it once with these parameters: its rows and what it changed.
    Resultat executer(const Parametres& parametres = {});

private:
    Connexion& conn_;
    std::string sql_;
    std::unique_ptr<Requete> requete_;
};

// A file whose catalogue holds what SQLite runs as soon as it loads a
// schema (a view or a virtual table named like its statistics tables): never
// opened, no statement of it ever run.
class CatalogueDangereux : public ErreurValidation {
public:
    explicit CatalogueDangereux(catalogue_brut::Lecture lecture);
    const catalogue_brut::Lecture& lecture() const { return lecture_; }

private:
    catalogue_brut::Lecture lecture_;
};

// The collation every connection carries for lists of names: French order
// (moteur/commun/ordre_francais.h), used as `ORDER BY nom COLLATE FRANCAIS`.
// Only queries name it, never the schema, so any SQLite tool still opens a
// company file.
inline constexpr char COLLATION_FRANCAISE[] = "FRANCAIS";

// Opens the database at `chemin`: read-write (foreign keys on), read-only, or
// encrypted when `cle` holds the vault's master key (64 hex digits).
Connexion connexion(const std::filesystem::path& chemin, bool lecture_seule = false,
                    const std::optional<std::string>& cle = std::nullopt);

// The one sentence every write meets in a consultation, by its reason.
inline constexpr char MESSAGE_CONSULTATION[] = "Consultation seulement : un autre poste a cette compagnie ouverte.";
inline constexpr char MESSAGE_LECTURE_SEULE[] =
    "Consultation seulement : le dossier de vos données ne permet pas l'écriture. Rien n'a été modifié.";

// Opens an existing company to look at it only (another computer holds it,
// or its folder refuses writing): a read-only open, plain or encrypted with
// `cle`, with query_only set, no file created and no byte of the file
// written. Every write, whatever its form, raises ErreurValidation(motif).
Connexion connexion_consultation(const std::filesystem::path& chemin, const std::optional<std::string>& cle,
                                 std::string_view motif = MESSAGE_CONSULTATION);

// A savepoint that rolls back unless validated: every engine operation that
// writes more than one row runs inside one, so a failure part way leaves
// nothing pending for a later commit. A transaction is opened first when none
// is, so releasing the savepoint never commits: the caller still does.
class PointSauvegarde {
public:
    enum class Debut { Differe, Immediat };
    PointSauvegarde(Connexion& conn, std::string nom, Debut debut = Debut::Differe);
    PointSauvegarde(const PointSauvegarde&) = delete;
    PointSauvegarde& operator=(const PointSauvegarde&) = delete;
    ~PointSauvegarde();
    void valider();

private:
    Connexion& conn_;
    std::string nom_;
    bool actif_ = true;
    bool ouverte_ici_ = false;  // the transaction began with this point
};

// Consistent copy of the open database to `destination`, never overwriting an
// existing file (a free name with _2, _3… is taken). Returns the path written.
// The copy is written under a temporary name of its own
// (noms_fichiers::nom_en_cours), given to `avant_ecriture` before anything is
// written there. `verifier`, when given, checks the copy while it is still
// under that name: a copy it refuses is removed and never gets the final name.
std::filesystem::path sauvegarder(Connexion& conn, const std::filesystem::path& destination,
                                  const std::function<void(const std::filesystem::path&)>& verifier = {},
                                  const std::function<void(const std::filesystem::path&)>& avant_ecriture = {});

// True when `copie` holds, byte for byte, the committed file of the open
// database (read under a read lock, as a copy is taken): a copy taken of
// this very state and complete. False for a database whose committed pages
// may sit outside its file, or while a transaction is open.
bool meme_contenu(Connexion& conn, const std::filesystem::path& copie);

// A copy opened read-only, plain or else with the session key, handed to
// `lire`. Failures to open or read it raise ErreurBD.
void lire_sauvegarde(const std::filesystem::path& chemin, const std::function<void(Connexion&)>& lire);

// What a verification asks of a copy once its structure holds, before it
// reads any of its tables (a restore: that its schema is the program's own).
using ExamenCopie = std::function<void(Connexion&)>;

// Reopens a copy read-only, checks its structure and returns its number of
// documents; an encrypted copy is tried with the session key.
std::int64_t verifier_sauvegarde(const std::filesystem::path& chemin, const ExamenCopie& examiner = {});
// The same check, then the copy's documents counted by kind.
decompte::DecompteDocuments decompter_sauvegarde(const std::filesystem::path& chemin);
// The same for an encrypted copy with a given key, opened read-only; a key
// that does not open it gives CleRefusee, a copy that the key opens but that
// is cut short or damaged "cette copie est abîmée (structure invalide)".
std::int64_t verifier_sauvegarde(const std::filesystem::path& chemin, const std::string& maitre_hex,
                                 const ExamenCopie& examiner = {});
// True when the store found the file's pages malformed.
bool est_abimee(const ErreurBD& erreur);
// True when another program's write held the file longer than the store
// waits: the file says nothing of itself then.
bool est_occupee(const ErreurBD& erreur);
// What such a refusal says, wherever it is shown.
inline constexpr char MESSAGE_OCCUPEE[] =
    "Vos données sont occupées : un autre programme s'en sert en ce moment — une autre fenêtre de Zelo, peut-être "
    "sur un autre ordinateur — et Zelo a attendu en vain son tour pour les lire ou y écrire. Ce que vous venez de "
    "demander n'a donc pas été fait; ce qui était déjà enregistré reste intact.\n\nFermez l'autre fenêtre de Zelo, "
    "ou attendez qu'elle ait terminé, puis recommencez.";
// A refusal of the library with its code and message, as the engine raises
// it: in French when a person can act on it (a full, read-only or failing
// disk; a base another program keeps busy), in the library's words otherwise.
ErreurBD erreur_sqlite(const std::string& message, int code);

namespace detail {
// How long a connection opened from now on waits for another program's
// lock before the library refuses: five seconds; a test that holds the base
// busy shortens it.
extern int attente_occupee_ms;
}  // namespace detail

// The library's count of what other connections committed to the base:
// two readings through one connection differ when another one (of this
// process or another) committed in between. None when it cannot be read.
std::optional<std::int64_t> ecrits_des_autres(Connexion& conn) noexcept;

// True when the store refused a write because a UNIQUE column already holds
// the value (and for no other constraint).
bool est_doublon(const ErreurBD& erreur);

// The columns the base's `table` has (a name of the program's own): an
// older base lacks the latest ones.
std::set<std::string> colonnes_de(Connexion& conn, const char* table);

// What a refusal of SQLite says of the disk under the file it wrote: full,
// read-only, refused, failing; `aucune` for any other refusal.
PanneDisque panne_disque(const ErreurBD& erreur);

// True when the text is a raw key: 64 hexadecimal digits.
bool cle_hex_valide(std::string_view cle);

// ---------------------------------------------------------------- encrypted database

inline constexpr char MESSAGE_CLE_INVALIDE[] = "Clé invalide pour cette base chiffrée";

// The key given does not open the encrypted file (or the file is no
// encrypted database): told apart from a copy that opened but is damaged.
class CleRefusee : public ErreurValidation {
public:
    CleRefusee() : ErreurValidation(MESSAGE_CLE_INVALIDE) {}
};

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

// "x'<64 hex>'": SQLCipher's raw-key form, used without key derivation. The
// buffer is wiped when it goes out of scope.
class CleBrute {
public:
    explicit CleBrute(const std::string& hex);
    ~CleBrute();
    CleBrute(const CleBrute&) = delete;
    CleBrute& operator=(const CleBrute&) = delete;
    const char* donnees() const { return texte_.data(); }
    int taille() const { return static_cast<int>(texte_.size()); }

private:
    std::array<char, 67> texte_{};
};

// True only for a regular file of at least 512 bytes that does not begin with
// the SQLite header. Never fails.
bool est_chiffree(const std::filesystem::path& chemin);

// True when the file's first page reads as random bytes, as every page of
// an encrypted base does: a text or any structured file named like a base is
// none, whatever its size. Never fails.
bool contenu_aleatoire(const std::filesystem::path& chemin);

// Removes what an interrupted conversion of the base (encrypting or
// decrypting it in place) left beside it: partial encrypted or plain copies,
// a plain one holding company data in the clear. Nothing is removed while the
// database file itself is missing.
void retirer_residus_conversion(const std::filesystem::path& chemin);

// Opens the encrypted database with the raw master key; a key that does not
// open it gives "Clé invalide pour cette base chiffrée" (CleRefusee), a file
// the key opens but whose pages are malformed the store's own failure
// (`est_abimee`). Read-only refuses
// every write, as on a plain base, and never creates the file.
Connexion connexion_chiffree(const std::filesystem::path& chemin, const std::string& maitre_hex,
                             bool lecture_seule = false);

// Gives a raw master key to a freshly opened SQLite handle (no derivation).
// The key text never reaches SQL text.
void appliquer_cle_brute(sqlite3* db, const std::string& maitre_hex);

}  // namespace moteur::bd
