#pragma once
// Creates and upgrades the schema from numbered scripts, after a safety copy.

#include "moteur/commun/avancement.h"
#include "moteur/commun/erreurs.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/schema.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace moteur::migrations_moteur {

// The scripts shipped with the program (a resource folder).
extern const QString DOSSIER_MIGRATIONS;

int version_schema(bd::Connexion& conn);

// Runs every script numbered above the base's version, each with its version
// step in one transaction; an existing base is copied first. Returns the
// numbers applied. `suivi` is told of the copy and of each script done.
std::vector<int> appliquer_migrations(bd::Connexion& conn, const QString& dossier = DOSSIER_MIGRATIONS,
                                      const std::optional<std::filesystem::path>& dossier_sauvegardes = std::nullopt,
                                      const Suivi& suivi = {});

// Opens the data file (with the vault's key when given), refuses it with
// SchemaRefuse unless its schema is this program's own for its version
// (before any script runs or any copy is taken), and brings it up to date.
bd::Connexion ouvrir_et_migrer(const std::optional<std::filesystem::path>& chemin_bd = std::nullopt,
                               const std::optional<std::string>& cle = std::nullopt, const Suivi& suivi = {});

// The highest script number this program knows, 0 when none.
int version_max(const QString& dossier = DOSSIER_MIGRATIONS);

struct Script {
    int numero;
    QString chemin;
};

// ------------------------------------------------------------ known schema

// What the program's own scripts numbered up to `version` make from an empty
// base (none at 0 or below): built once per version, in memory, from the
// same scripts that upgrade the bases.
const std::vector<schema::Objet>& schema_des_scripts(int version, const QString& dossier = DOSSIER_MIGRATIONS);

// What this program says of a base's schema, read before anything of the
// base runs.
struct ExamenSchema {
    enum class Verdict {
        conforme,      // exactly what the scripts make for its version
        plus_recent,   // a version above this program's scripts: written by a newer program
        sans_version,  // version 0 (or below) while it holds objects: no script of ours wrote them
        etranger,      // objects no script makes for its version, or made otherwise, or missing
    };
    Verdict verdict = Verdict::conforme;
    int version = 0;
    int version_max = 0;
    schema::Ecarts ecarts;  // for `etranger`
};

// `dossier`: the scripts the base is judged by (the program's own).
ExamenSchema examiner_schema(bd::Connexion& conn, const QString& dossier = DOSSIER_MIGRATIONS);

// A base this program will not open: the sentence says what was found.
class SchemaRefuse : public ErreurValidation {
public:
    explicit SchemaRefuse(ExamenSchema examen);
    const ExamenSchema& examen() const { return examen_; }

private:
    ExamenSchema examen_;
};

// Refuses with SchemaRefuse a base whose examination is not `conforme`.
void exiger_schema_connu(bd::Connexion& conn);

namespace detail {
// Forgets the schemas built from the scripts, as a new process starts
// without them (what a start-up's measure must pay).
void oublier_schemas();
}  // namespace detail

}  // namespace moteur::migrations_moteur
