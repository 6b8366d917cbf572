#include "moteur/stockage/bd.h"

#include "moteur/commun/noms_fichiers.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/sqlite.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// ---------------------------------------------------------------- copies

namespace moteur::bd {

namespace {

// The destination itself when free, else stem_2.ext, stem_3.ext…
fs::path nom_libre(const fs::path& destination) {
    if (!plateforme::existe(destination)) return destination;
    const fs::path dossier = destination.parent_path();
    const std::string tige = destination.stem().string();
    const std::string ext = destination.extension().string();
    for (unsigned long n = 2;; ++n) {
        fs::path candidat = dossier / (tige + "_" + std::to_string(n) + ext);
        if (!plateforme::existe(candidat)) return candidat;
    }
}

// Owns a raw handle for the copy's destination.
struct HandleCopie {
    sqlite3* db = nullptr;
    ~HandleCopie() { sqlite3_close_v2(db); }
};

// A copy that could not be written, said in French with what the disk
// answered; SQLite's code is kept, so callers tell a full or failing medium
// by it, and the copy's path, so nobody takes it for the company's own file.
// A base another program keeps busy is the company's own, never the copy's.
[[noreturn]] void echec_copie(const fs::path& cible, int code, const std::string& message) {
    if (const ErreurBD vraie = erreur_sqlite(message, code); est_occupee(vraie)) throw vraie;
    const PanneDisque panne = panne_disque(ErreurBD(message, code));
    const std::string raison = panne == PanneDisque::aucune ? message : plateforme::cause_en_francais(panne);
    throw ErreurBD("La copie n'a pas pu être écrite dans « " + cible.parent_path().string() + " » : " + raison + ".",
                   code, cible);
}

// Page by page through SQLite's online backup; the way for a database whose
// committed content may sit outside its file (write-ahead log).
void copier_par_sauvegarde_en_ligne(Connexion& source, const fs::path& cible) {
    HandleCopie dest;
    int rc = sqlite3_open_v2(cible.string().c_str(), &dest.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto echec = [&](sqlite3* db, int code) {
        echec_copie(cible, code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    };
    if (rc != SQLITE_OK) echec(dest.db, rc);
    if (auto cle = source.cle_hex()) {
        appliquer_cle_brute(dest.db, *cle);
        OPENSSL_cleanse(cle->data(), cle->size());
    }
    // The copy goes to a private temporary file that is renamed only once
    // complete and synced: a rollback journal and SQLite's own syncs would
    // protect nothing.
    rc = sqlite3_exec(dest.db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) echec(dest.db, rc);
    sqlite3_backup* copie = sqlite3_backup_init(dest.db, "main", source.brut(), "main");
    if (copie == nullptr) echec(dest.db, sqlite3_errcode(dest.db));
    rc = sqlite3_backup_step(copie, -1);
    const int rc_fin = sqlite3_backup_finish(copie);
    if (rc != SQLITE_DONE) echec(nullptr, rc);
    if (rc_fin != SQLITE_OK) echec(dest.db, rc_fin);
}

// A read transaction, always ended by a rollback: nothing is written in it.
class LectureVerrouillee {
public:
    explicit LectureVerrouillee(Connexion& conn) : conn_(conn) {
        conn_.executer("BEGIN");
        // The first read takes the shared lock (and replays a journal left
        // by a crash) before any byte is copied.
        conn_.valeur("SELECT COUNT(*) FROM sqlite_master");
    }
    LectureVerrouillee(const LectureVerrouillee&) = delete;
    LectureVerrouillee& operator=(const LectureVerrouillee&) = delete;
    ~LectureVerrouillee() {
        try {
            conn_.rollback();
        } catch (...) {
            // Ending a read-only transaction cannot lose anything.
        }
    }

private:
    Connexion& conn_;
};

// The disk's refusal carries SQLite's code for it, as the online backup's
// would.
[[noreturn]] void echec_ecriture_copie(const fs::path& cible, int erreur) {
    const PanneDisque panne = plateforme::panne_disque(std::error_code(erreur, std::generic_category()));
    const int code = panne == PanneDisque::plein || panne == PanneDisque::trop_gros ? SQLITE_FULL
                     : panne == PanneDisque::lecture_seule                         ? SQLITE_READONLY
                     : panne == PanneDisque::acces_refuse                          ? SQLITE_PERM
                                                                                   : SQLITE_IOERR_WRITE;
    const std::string raison = panne == PanneDisque::aucune ? "écriture refusée" : plateforme::cause_en_francais(panne);
    throw ErreurBD("La copie n'a pas pu être écrite dans « " + cible.parent_path().string() + " » : " + raison + ".",
                   code, cible);
}

// The file's bytes, read while a read transaction holds the shared lock: in
// a rollback-journal mode no writer can touch the file meanwhile, so the copy
// is as consistent as the online backup's, and as fast as a plain copy. An
// encrypted database stays encrypted under the same key, as it is. The bytes
// are read through SQLite's own handle: opening the file a second time and
// closing it would drop the process's locks on it. False when the database
// has no such file or keeps committed pages in a write-ahead log.
// SQLite's own handle on the database's file, and its size; none when the
// database has no such file or keeps committed pages in a write-ahead log.
// Read inside a read transaction.
struct FichierDeLaBase {
    sqlite3_file* fichier = nullptr;
    sqlite3_int64 taille = 0;
};
std::optional<FichierDeLaBase> fichier_de_la_base(Connexion& source) {
    FichierDeLaBase f;
    if (sqlite3_file_control(source.brut(), "main", SQLITE_FCNTL_FILE_POINTER, &f.fichier) != SQLITE_OK ||
        f.fichier == nullptr || f.fichier->pMethods == nullptr) {
        return std::nullopt;
    }
    const int rc = f.fichier->pMethods->xFileSize(f.fichier, &f.taille);
    if (rc != SQLITE_OK) throw erreur_sqlite(sqlite3_errstr(rc), rc);
    return f;
}

bool en_journal_ecrit_a_part(Connexion& source) { return source.valeur("PRAGMA journal_mode").texte() == "wal"; }

bool copier_sous_verrou(Connexion& source, const fs::path& cible) {
    if (en_journal_ecrit_a_part(source)) return false;
    const LectureVerrouillee lecture(source);
    const std::optional<FichierDeLaBase> base = fichier_de_la_base(source);
    if (!base) return false;
    sqlite3_file* fichier = base->fichier;
    const sqlite3_int64 taille = base->taille;
    int rc = SQLITE_OK;

    // Inside the kernel when the system can: the copy then costs what a plain
    // file copy costs.
    if (const auto erreur = plateforme::copier_fichier_ouvert(source.chemin(), taille, cible)) {
        if (*erreur != 0) echec_ecriture_copie(cible, *erreur);
        return true;
    }
    try {
        plateforme::Fichier sortie = plateforme::Fichier::ecrire(cible, O_CREAT | O_TRUNC);
        std::vector<char> tampon(std::size_t{1} << 20);
        for (sqlite3_int64 position = 0; position < taille;) {
            const int n =
                static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(tampon.size()), taille - position));
            rc = fichier->pMethods->xRead(fichier, tampon.data(), n, position);
            if (rc != SQLITE_OK) throw erreur_sqlite(sqlite3_errstr(rc), rc);
            sortie.ecrire_tout(std::string_view(tampon.data(), static_cast<std::size_t>(n)));
            position += n;
        }
        if (const int erreur = sortie.fermer(); erreur != 0) echec_ecriture_copie(cible, erreur);
    } catch (const std::filesystem::filesystem_error& e) {
        echec_ecriture_copie(cible, e.code().value());
    }
    return true;
}

void copier_en_ligne(Connexion& source, const fs::path& cible) {
    if (!copier_sous_verrou(source, cible)) copier_par_sauvegarde_en_ligne(source, cible);
}

// Reads `taille` bytes of a plain file from its start, in blocks handed to
// `comparer`, which stops the reading when it answers false. False when the
// file is shorter or cannot be read.
template <class Comparer>
bool lire_en_blocs(const fs::path& chemin, sqlite3_int64 taille, Comparer&& comparer) {
    try {
        plateforme::Fichier f = plateforme::Fichier::lire(chemin, plateforme::Liens::refuses);
        std::vector<char> tampon(std::size_t{1} << 20);
        for (sqlite3_int64 position = 0; position < taille;) {
            const auto voulu = static_cast<std::size_t>(std::min<sqlite3_int64>(
                static_cast<sqlite3_int64>(tampon.size()), taille - position));
            std::size_t lu = 0;
            while (lu < voulu) {
                const std::size_t n = f.lire(tampon.data() + lu, voulu - lu);
                if (n == 0) return false;
                lu += n;
            }
            if (!comparer(position, std::string_view(tampon.data(), voulu))) return false;
            position += static_cast<sqlite3_int64>(voulu);
        }
        char encore = 0;
        return f.lire(&encore, 1) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

constexpr char COPIE_ABIMEE[] = "cette copie est abîmée (structure invalide)";

// Quick check, on an open connection.
void exiger_intacte(Connexion& c) {
    Valeur verdict;
    try {
        verdict = c.valeur("PRAGMA quick_check");
    } catch (const ErreurBD& e) {
        // The check itself stumbling on a malformed page is the same verdict.
        if (est_abimee(e)) throw ErreurBD(COPIE_ABIMEE, e.code());
        throw;
    }
    if (verdict.texte() != "ok") throw ErreurBD(COPIE_ABIMEE, SQLITE_CORRUPT);
}

// Quick check, the caller's examination, then document count.
std::int64_t compter_si_intacte(Connexion& c, const ExamenCopie& examiner) {
    exiger_intacte(c);
    if (examiner) examiner(c);
    return c.valeur("SELECT COUNT(*) FROM facture").entier();
}

// A copy opened read-only, plain or else with the session's key, handed to
// `lire`.
template <class Lire>
auto lire_copie(const fs::path& chemin, Lire&& lire) {
    try {
        Connexion c = Connexion::ouvrir(chemin, true);
        return lire(c);
    } catch (const ErreurBD& e) {
        const auto cle = CLE_SESSION.valeur();
        if (cle && est_chiffree(chemin)) {
            // Tried again below with the session's key.
        } else if (est_abimee(e)) {
            // Its catalogue's pages, read before the check, do not hold together.
            throw ErreurBD(COPIE_ABIMEE, e.code());
        } else {
            throw;
        }
    }
    Connexion c = connexion_chiffree(chemin, *CLE_SESSION.valeur(), true);
    return lire(c);
}

}  // namespace

fs::path sauvegarder(Connexion& conn, const fs::path& destination, const std::function<void(const fs::path&)>& verifier,
                     const std::function<void(const fs::path&)>& avant_ecriture) {
    if (conn.transaction_ouverte()) {
        throw ErreurBD("copie impossible : une transaction est ouverte sur la base");
    }
    if (destination.has_parent_path()) plateforme::creer_dossier_prive(destination.parent_path());
    const fs::path choisi = nom_libre(destination);
    // This run's own name: another run copying to the same name at the same
    // moment never meets it.
    const fs::path temporaire = choisi.parent_path() / noms_fichiers::nom_en_cours(choisi.filename().string());
    if (avant_ecriture) avant_ecriture(temporaire);
    try {
        // Held until it has its name: a later run's clean-up takes only a
        // file nobody writes for a leftover.
        const plateforme::FichierTenu tenu(temporaire);
        copier_en_ligne(conn, temporaire);
        plateforme::synchroniser_fichier(temporaire);
        if (verifier) verifier(temporaire);
        fs::path cible = choisi;
        // Never replace a copy that appeared meanwhile: take the next free name.
        while (!plateforme::renommer_sans_ecraser(temporaire, cible)) cible = nom_libre(destination);
        return cible;
    } catch (...) {
        std::error_code ec;
        fs::remove(temporaire, ec);
        throw;
    }
}

bool meme_contenu(Connexion& conn, const fs::path& copie) {
    if (conn.transaction_ouverte() || en_journal_ecrit_a_part(conn)) return false;
    std::error_code ec;
    const LectureVerrouillee lecture(conn);
    const std::optional<FichierDeLaBase> base = fichier_de_la_base(conn);
    if (!base || fs::file_size(copie, ec) != static_cast<std::uintmax_t>(base->taille) || ec) return false;
    std::vector<char> tampon;
    return lire_en_blocs(copie, base->taille, [&](sqlite3_int64 position, std::string_view bloc) {
        tampon.resize(bloc.size());
        const int rc = base->fichier->pMethods->xRead(base->fichier, tampon.data(), static_cast<int>(bloc.size()), position);
        return rc == SQLITE_OK && std::string_view(tampon.data(), tampon.size()) == bloc;
    });
}

void lire_sauvegarde(const fs::path& chemin, const std::function<void(Connexion&)>& lire) {
    lire_copie(chemin, [&](Connexion& c) { lire(c); });
}

std::int64_t verifier_sauvegarde(const fs::path& chemin, const ExamenCopie& examiner) {
    return lire_copie(chemin, [&](Connexion& c) { return compter_si_intacte(c, examiner); });
}

decompte::DecompteDocuments decompter_sauvegarde(const fs::path& chemin) {
    return lire_copie(chemin, [](Connexion& c) {
        exiger_intacte(c);
        return decompte::decompter_documents(c);
    });
}

std::int64_t verifier_sauvegarde(const fs::path& chemin, const std::string& maitre_hex, const ExamenCopie& examiner) {
    std::optional<Connexion> c;
    try {
        c.emplace(connexion_chiffree(chemin, maitre_hex, true));
    } catch (const ErreurBD& e) {
        // The key opened it, but its pages do not hold together.
        if (est_abimee(e)) throw ErreurBD(COPIE_ABIMEE, e.code());
        throw;
    }
    return compter_si_intacte(*c, examiner);
}

}  // namespace moteur::bd
