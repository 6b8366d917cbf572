#pragma once
// Creates and upgrades the schema from numbered scripts, after a safety copy.

#include "moteur/stockage/bd.h"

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
// numbers applied.
std::vector<int> appliquer_migrations(bd::Connexion& conn, const QString& dossier = DOSSIER_MIGRATIONS,
                                      const std::optional<std::filesystem::path>& dossier_sauvegardes = std::nullopt);

// Opens the data file (with the vault's key when given) and brings it up to date.
bd::Connexion ouvrir_et_migrer(const std::optional<std::filesystem::path>& chemin_bd = std::nullopt,
                               const std::optional<std::string>& cle = std::nullopt);

// The highest script number this program knows, 0 when none.
int version_max(const QString& dossier = DOSSIER_MIGRATIONS);

struct Script {
    int numero;
    QString chemin;
};

}  // namespace moteur::migrations_moteur
