#include "moteur/stockage/migrations_moteur.h"

#include "moteur/stockage/chemins.h"
#include "moteur/stockage/copie_avant_migration.h"
#include "moteur/stockage/lignes_emises.h"
#include "moteur/stockage/provinces_anciennes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUtf8StringView>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

// The scripts live in the engine library as a resource; a static library
// needs its resources registered explicitly.
static void initialiser_ressources_migrations() { Q_INIT_RESOURCE(migrations); }

namespace moteur::migrations_moteur {

const QString DOSSIER_MIGRATIONS = QStringLiteral(":/moteur/migrations");

namespace {

void assurer_ressources() {
    static const bool faites = [] {
        initialiser_ressources_migrations();
        return true;
    }();
    (void)faites;
}

// Files directly in the folder whose name ends in ".sql", by name.
std::vector<QString> fichiers_sql(const QString& dossier) {
    assurer_ressources();
    QDir d(dossier);
    if (!d.exists()) return {};
    std::vector<QString> noms;
    for (const QString& nom : d.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (nom.endsWith(QStringLiteral(".sql"))) noms.push_back(nom);
    }
    std::sort(noms.begin(), noms.end(), [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
    return noms;
}

std::string lire_script(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("script de migration illisible : " + chemin.toStdString());
    }
    const QByteArray octets = f.readAll();
    // The text must be UTF-8; a byte-order mark is kept and reaches SQLite.
    if (!QUtf8StringView(octets).isValidUtf8()) {
        throw std::runtime_error("script de migration non UTF-8 : " + chemin.toStdString());
    }
    return octets.toStdString();
}

// What a script's statements cannot do (sums of exact amounts, reading an
// address), done in its transaction right after them, before its version
// is recorded: killed halfway, the whole script runs again at the next
// opening.
using Etape = void (*)(bd::Connexion&);
struct EtapeScript {
    const char* script;
    Etape etape;
};
constexpr EtapeScript ETAPES[] = {
    {"016_province_client.sql", &provinces_anciennes::lire_les_adresses},
    {"019_exemptions_decidees.sql", &lignes_emises::decider_lignes_anciennes},
    {"022_provinces_des_adresses.sql", &provinces_anciennes::corriger},
};

Etape etape_de(const Script& s) {
    const QString nom = QFileInfo(s.chemin).fileName();
    for (const EtapeScript& e : ETAPES) {
        if (nom == QLatin1String(e.script)) return e.etape;
    }
    return nullptr;
}

// What the upgrade itself records with a script, in its transaction.
using Note = std::function<void(bd::Connexion&)>;

// Whether a script whose statements changed no row can still have left a
// reference dangling: a table dropped or renamed (a rebuild), a referencing
// column added, an index dropped. Read from its text, comments included: a
// word too many only costs a check.
bool peut_rompre_sans_changer_de_ligne(const std::string& sql) {
    const QString texte = QString::fromStdString(sql);
    for (const char* mot : {"DROP TABLE", "RENAME", "REFERENCES", "DROP INDEX"}) {
        if (texte.contains(QLatin1String(mot), Qt::CaseInsensitive)) return true;
    }
    return false;
}

// One script and its version step in one transaction, with the reference
// checks a table rebuild needs: references are not enforced meanwhile, and
// are checked over the whole base before the commit — for the first script
// of an upgrade (a base whose references were broken before is never
// upgraded), then for those whose work can have broken one (the check reads
// every reference of a large company).
void appliquer_script(bd::Connexion& conn, const Script& s, const Note& note = {}, bool premier = true) {
    const std::string sql = lire_script(s.chemin);
    const Etape etape = etape_de(s);
    conn.commit();
    const bool cles_etrangeres = conn.valeur("PRAGMA foreign_keys").entier() == 1;
    if (cles_etrangeres) conn.script("PRAGMA foreign_keys = OFF");
    try {
        conn.script("BEGIN");
        const std::int64_t changements = conn.compteur_changements();
        conn.script_dans_transaction(sql);
        if (etape) etape(conn);
        const bool a_verifier =
            premier || conn.compteur_changements() != changements || peut_rompre_sans_changer_de_ligne(sql);
        if (note) note(conn);
        if (cles_etrangeres && a_verifier && !conn.executer("PRAGMA foreign_key_check").vide()) {
            throw ErreurBD("migration " + std::to_string(s.numero) + " : références brisées");
        }
        conn.script_dans_transaction("PRAGMA user_version = " + std::to_string(s.numero));
        conn.commit();
    } catch (...) {
        conn.rollback();
        if (cles_etrangeres) conn.script("PRAGMA foreign_keys = ON");
        throw;
    }
    if (cles_etrangeres) conn.script("PRAGMA foreign_keys = ON");
}

}  // namespace

namespace {
std::vector<Script> _liste_migrations(const QString& dossier) {
    static const QRegularExpression motif(QStringLiteral("^(\\d{3})_.+\\.sql$"));
    std::vector<Script> r;
    for (const QString& nom : fichiers_sql(dossier)) {
        const auto m = motif.match(nom);
        if (!m.hasMatch()) continue;
        r.push_back({m.captured(1).toInt(), QDir(dossier).filePath(nom)});
    }
    return r;
}
}  // namespace

int version_schema(bd::Connexion& conn) { return static_cast<int>(conn.valeur("PRAGMA user_version").entier()); }

std::vector<int> appliquer_migrations(bd::Connexion& conn, const QString& dossier,
                                      const std::optional<fs::path>& dossier_sauvegardes, const Suivi& suivi) {
    const int actuelle = version_schema(conn);
    std::vector<Script> a_faire;
    for (const Script& s : _liste_migrations(dossier)) {
        if (s.numero > actuelle) a_faire.push_back(s);
    }
    std::vector<int> appliques;
    if (a_faire.empty()) return appliques;
    // One copy for the whole upgrade, of the version it started from, even
    // when a stop makes later starts take it up: the base names it from its
    // first script on, until its last.
    const std::uint64_t etapes = a_faire.size() + (actuelle > 0 ? 1 : 0);
    std::uint64_t faites = 0;
    avancer(suivi, faites, etapes);
    std::optional<copie_avant_migration::Copie> copie;
    if (actuelle > 0) {
        const fs::path dossier_copie = dossier_sauvegardes ? *dossier_sauvegardes : chemins::dossier_sauvegardes_local();
        copie_avant_migration::retirer_restes(dossier_copie);
        copie = copie_avant_migration::assurer(conn, dossier_copie, actuelle);
        avancer(suivi, ++faites, etapes);
    }
    for (const Script& s : a_faire) {
        const bool premier = appliques.empty(), dernier = &s == &a_faire.back();
        appliquer_script(conn, s, [&](bd::Connexion& c) {
            if (premier && copie && copie->a_noter) copie_avant_migration::noter(c, copie->chemin);
            if (dernier) copie_avant_migration::oublier(c);
        }, premier);
        appliques.push_back(s.numero);
        avancer(suivi, ++faites, etapes);
    }
    return appliques;
}

namespace {

// A base another tool kept in write-ahead logging goes back to the
// program's own journal once its holder opens it: SQLite reads such a base
// only where it may write beside it, so that a consultation of it (on a
// medium that refuses writing, or while another run holds it) would find
// nothing it can read. A tool that still has it open keeps it as it is.
void revenir_au_journal_ordinaire(bd::Connexion& conn) {
    if (conn.valeur("PRAGMA journal_mode").texte() != "wal") return;
    try {
        (void)conn.valeur("PRAGMA journal_mode = DELETE");
    } catch (const ErreurBD& e) {
        if (!bd::est_occupee(e)) throw;
    }
}

}  // namespace

bd::Connexion ouvrir_et_migrer(const std::optional<fs::path>& chemin_bd, const std::optional<std::string>& cle,
                               const Suivi& suivi) {
    const fs::path chemin = chemin_bd ? *chemin_bd : chemins::chemin_bd();
    // No conversion runs while the program opens its data: what one left
    // behind is only a partial copy.
    bd::retirer_residus_conversion(chemin);
    // Nor is the copy an upgrade stopped half way (whatever version the
    // base has reached since).
    copie_avant_migration::retirer_restes(chemins::dossier_donnees() / chemins::NOM_SAUVEGARDES_INTERNES);
    bd::Connexion conn = bd::connexion(chemin, false, cle);
    exiger_schema_connu(conn);
    revenir_au_journal_ordinaire(conn);
    appliquer_migrations(conn, DOSSIER_MIGRATIONS, std::nullopt, suivi);
    return conn;
}

int version_max(const QString& dossier) {
    static const QRegularExpression motif(QStringLiteral("^\\d{3}_.*\\.sql$"));
    int maximum = 0;
    for (const QString& nom : fichiers_sql(dossier)) {
        if (motif.match(nom).hasMatch()) maximum = std::max(maximum, nom.left(3).toInt());
    }
    return maximum;
}

// ------------------------------------------------------------ known schema

namespace {

// The last script numbered up to `version`: bases at 5 and at 2 hold what
// the same scripts made.
int dernier_script_jusqua(const std::vector<Script>& scripts, int version) {
    int dernier = 0;
    for (const Script& s : scripts) {
        if (s.numero <= version) dernier = std::max(dernier, s.numero);
    }
    return dernier;
}

std::vector<schema::Objet> construire_schema(const std::vector<Script>& scripts, int jusqua) {
    bd::Connexion brouillon = bd::Connexion::ouvrir(":memory:", false);
    for (const Script& s : scripts) {
        if (s.numero <= jusqua) appliquer_script(brouillon, s);
    }
    return schema::lire(brouillon);
}

std::string liste_en_phrase(const std::vector<std::string>& lignes) {
    std::string r;
    for (const std::string& l : lignes) r += (r.empty() ? "" : " ; ") + l;
    return r;
}

std::string phrase_refus(const ExamenSchema& e) {
    using V = ExamenSchema::Verdict;
    switch (e.verdict) {
    case V::plus_recent:
        return "Ces données ont été écrites par une version plus récente de Zelo (données : v" + std::to_string(e.version) +
               " — cette copie du logiciel : v" + std::to_string(e.version_max) + ") : cette version ne les ouvre pas.";
    case V::sans_version:
        return "Ces données ne portent aucun numéro de version de Zelo alors qu'elles contiennent déjà des tables : "
               "Zelo ne les a pas écrites et ne les ouvre pas.";
    case V::etranger:
        return "Ces données n'ont pas la structure que Zelo leur donne à leur version (v" + std::to_string(e.version) +
               ") : " + liste_en_phrase(schema::constats(e.ecarts)) + ". " + schema::consequence(e.ecarts) +
               " Zelo ne les ouvre pas.";
    case V::conforme:
        break;
    }
    return "Ces données sont celles de Zelo.";
}

// The schemas built, by the last script applied; never changed once built.
struct SchemasConstruits {
    std::mutex garde;
    std::map<std::pair<QString, int>, std::vector<schema::Objet>> par_script;
};

SchemasConstruits& schemas_construits() {
    static SchemasConstruits s;
    return s;
}

}  // namespace

const std::vector<schema::Objet>& schema_des_scripts(int version, const QString& dossier) {
    const std::vector<Script> scripts = _liste_migrations(dossier);
    const std::pair<QString, int> cle{dossier, version <= 0 ? 0 : dernier_script_jusqua(scripts, version)};
    SchemasConstruits& s = schemas_construits();
    const std::lock_guard<std::mutex> verrou(s.garde);
    auto trouve = s.par_script.find(cle);
    if (trouve == s.par_script.end()) trouve = s.par_script.emplace(cle, construire_schema(scripts, cle.second)).first;
    return trouve->second;
}

void detail::oublier_schemas() {
    SchemasConstruits& s = schemas_construits();
    const std::lock_guard<std::mutex> verrou(s.garde);
    s.par_script.clear();
}

ExamenSchema examiner_schema(bd::Connexion& conn, const QString& dossier) {
    ExamenSchema e;
    e.version = version_schema(conn);
    e.version_max = version_max(dossier);
    // Nothing of a newer program's schema is known here: not even read.
    if (e.version > e.version_max) {
        e.verdict = ExamenSchema::Verdict::plus_recent;
        return e;
    }
    const std::vector<schema::Objet> trouves = schema::lire(conn);
    if (e.version <= 0) {
        if (!trouves.empty()) e.verdict = ExamenSchema::Verdict::sans_version;
        return e;
    }
    e.ecarts = schema::comparer(schema_des_scripts(e.version, dossier), trouves);
    if (!e.ecarts.vide()) e.verdict = ExamenSchema::Verdict::etranger;
    return e;
}

SchemaRefuse::SchemaRefuse(ExamenSchema examen) : ErreurValidation(phrase_refus(examen)), examen_(std::move(examen)) {}

void exiger_schema_connu(bd::Connexion& conn) {
    ExamenSchema e = examiner_schema(conn);
    if (e.verdict != ExamenSchema::Verdict::conforme) throw SchemaRefuse(std::move(e));
}

}  // namespace moteur::migrations_moteur
