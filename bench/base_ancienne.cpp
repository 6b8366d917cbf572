/*
 * Builds a database at an earlier schema version and fills it with the rows of a current one. The
 * migration scripts up to that version go into a temporary folder beside the target and are
 * applied to an empty file. The triggers are then set aside, each table is refilled from the
 * attached source through the columns both sides have, and the triggers are put back before the
 * commit.
 */
#include "base_ancienne.h"

#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDir>
#include <QFile>

#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace migrations = moteur::migrations_moteur;

namespace banc {

namespace {

// The program's scripts numbered up to `version`, copied into `dossier`.
void scripts_jusqua(const fs::path& dossier, int version) {
    const QDir scripts(migrations::DOSSIER_MIGRATIONS);
    fs::create_directories(dossier);
    for (const QString& nom : scripts.entryList(QDir::Files)) {
        // The first three characters are the script's number: for version 12, "012…" is copied and
        // "013…" is not. A name that does not begin with a number counts as 0.
        if (nom.left(3).toInt() > version) continue;
        const QString cible = QString::fromStdString((dossier / nom.toStdString()).string());
        // `QFile::copy` refuses to overwrite, so the folder has to be empty of these names
        // beforehand.
        if (!QFile::copy(scripts.filePath(nom), cible)) throw std::runtime_error("script non copié : " + nom.toStdString());
    }
}

// A table the base does not have gives no rows, hence an empty list rather than an error; the copy
// below relies on it.
std::vector<std::string> colonnes(bd::Connexion& c, const std::string& base, const std::string& table) {
    std::vector<std::string> r;
    for (const bd::Ligne& l : c.executer("PRAGMA " + base + ".table_info(\"" + table + "\")")) r.push_back(l["name"].texte());
    return r;
}

std::string liste(const std::vector<std::string>& noms) {
    std::string r;
    // `id` and `nom` become `"id", "nom"`, ready for both the INSERT and the SELECT.
    for (const std::string& n : noms) r += (r.empty() ? "\"" : ", \"") + n + "\"";
    return r;
}

}  // namespace

void ramener_a_la_version(const fs::path& source, const fs::path& cible, int version) {
    // The journal goes with the base: SQLite could otherwise roll an old one back into the new
    // file.
    for (const char* fin : {"", "-journal"}) fs::remove(cible.string() + fin);
    const fs::path scripts = cible.parent_path() / (cible.filename().string() + ".scripts");
    // A folder left by an interrupted run is emptied first, or its scripts would make the copy
    // fail.
    fs::remove_all(scripts);
    scripts_jusqua(scripts, version);
    {
        bd::Connexion c = bd::Connexion::ouvrir(cible, false);
        // Trades crash protection for speed; after a crash the target has to be built again.
        c.script("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF");
        migrations::appliquer_migrations(c, QString::fromStdString(scripts.string()), cible.parent_path());
        // The triggers of an issued document refuse rows written as they
        // are: set aside while the rows come in.
        std::vector<std::string> declencheurs;
        // The texts are read before the drop, which removes them from `sqlite_master`.
        for (const bd::Ligne& l : c.executer("SELECT sql FROM sqlite_master WHERE type='trigger'")) {
            declencheurs.push_back(l[0].texte());
        }
        for (const bd::Ligne& l : c.executer("SELECT name FROM sqlite_master WHERE type='trigger'")) {
            c.script("DROP TRIGGER \"" + l[0].texte() + "\"");
        }
        c.executer("ATTACH DATABASE ? AS source", {source.string()});
        std::vector<std::string> tables;
        for (const bd::Ligne& l : c.executer("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")) {
            tables.push_back(l[0].texte());
        }
        c.script("BEGIN");
        for (const std::string& t : tables) {
            // Rows the scripts themselves inserted would clash with or add to those of the source.
            c.script_dans_transaction("DELETE FROM main.\"" + t + "\"");
            const std::vector<std::string> ici = colonnes(c, "main", t);
            const std::vector<std::string> la = colonnes(c, "source", t);
            const std::set<std::string> presentes(la.begin(), la.end());
            std::vector<std::string> communes;
            for (const std::string& col : ici) {
                // With `id, nom, tel` here and `id, nom, courriel, tel` in the source, `id, nom,
                // tel` is copied. One list serves both sides, so columns pair by name whatever
                // their position.
                if (presentes.contains(col)) communes.push_back(col);
            }
            // No shared column, as when the source lacks the table: it stays empty.
            if (communes.empty()) continue;
            c.script_dans_transaction("INSERT INTO main.\"" + t + "\" (" + liste(communes) + ") SELECT " + liste(communes) +
                                      " FROM source.\"" + t + "\"");
        }
        for (const std::string& d : declencheurs) c.script_dans_transaction(d);
        // Commits before the detach, which SQLite refuses inside a transaction.
        c.commit();
        c.script("DETACH DATABASE source");
        c.script("PRAGMA journal_mode = DELETE");
    }
    fs::remove_all(scripts);
}

}  // namespace banc
