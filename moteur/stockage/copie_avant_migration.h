#pragma once
// The copy of a base taken before its upgrade: one per upgrade, of the
// version the upgrade started from, even when the upgrade is stopped and
// taken up again by later starts; and what a copy stopped half way left.

#include <filesystem>
#include <optional>
#include <string>

namespace moteur::bd {
class Connexion;
}

namespace moteur::copie_avant_migration {

// "avant_migration_v011_20260815_091500.db": the version the base had, and now.
std::string nom(int version);

// The version a copy's name gives ("…_2.db" when the name was taken too);
// none for any other name.
std::optional<int> version_du_nom(const std::string& nom);

// What a write of such a copy stopped before its rename leaves: the copy's
// name followed by ".<16 hexadecimal digits>.en_cours" (or its journal).
bool reste_de_copie(const std::string& nom);

// Removes those leftovers from `dossier`: only plain private files of this
// user's that no write holds; nothing else, whatever its name. Never fails.
void retirer_restes(const std::filesystem::path& dossier);

// The copy kept for the upgrade of `conn`, now at `version`.
struct Copie {
    std::filesystem::path chemin;
    // Not recorded in the base yet: `noter` it with the first script.
    bool a_noter = true;
};

// The copy an earlier start of the same upgrade took (recorded in the base),
// when it still opens whole at its version; else one that holds this very
// state byte for byte (a start stopped before its first script); else a new
// one in `dossier`, checked before it takes its name.
Copie assurer(bd::Connexion& conn, const std::filesystem::path& dossier, int version);

// Within a script's transaction: the copy recorded as the one of the upgrade
// under way, or forgotten once the upgrade is done. A base without the
// settings table (none of the program's) records nothing.
void noter(bd::Connexion& conn, const std::filesystem::path& copie);
void oublier(bd::Connexion& conn);

}  // namespace moteur::copie_avant_migration
