#pragma once
// The company the fault harness works on: its folder layout, how it is set
// up, the kinds of work the driver repeats, and the checks of everything that
// must hold whatever moment that work was interrupted at.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pannes {

// One company folder: the data file and the vault beside it, the consistent
// copies, two backup destinations and the restore targets.
struct Entreprise {
    std::filesystem::path dossier;

    std::filesystem::path base() const { return dossier / "donnees.db"; }
    std::filesystem::path copies() const { return dossier / "copies"; }
    std::filesystem::path sauvegardes(int n) const { return dossier / ("sauvegardes_" + std::to_string(n)); }
    std::filesystem::path restaurations() const { return dossier / "restaurations"; }
    // The backup place of the settings: the year-end packages go there.
    std::filesystem::path paquets() const { return dossier / "paquets"; }
    std::filesystem::path journal_pilote() const { return dossier / "pilote.log"; }
};

// The kinds of work, each repeated by the driver until it is killed.
enum class Travail {
    Brouillons,    // drafts with their lines
    Emission,      // a draft issued
    Paiements,     // part or all of an issued invoice's balance
    Depenses,      // an expense split into lines
    Copie,         // a consistent copy of the base
    Sauvegarde,    // a backup run to two folders
    Chiffrement,   // the base encrypted, or decrypted when it is
    Restauration,  // the newest backup restored into a new folder
    Coffre,        // the vault: journal, opening lock, change of password
    Paquet,        // a year-end package of the year, again and again
};

inline constexpr Travail TRAVAUX[] = {Travail::Brouillons,  Travail::Emission,     Travail::Paiements,
                                      Travail::Depenses,    Travail::Copie,        Travail::Sauvegarde,
                                      Travail::Chiffrement, Travail::Restauration, Travail::Coffre,
                                      Travail::Paquet};

std::string nom(Travail travail);
std::optional<Travail> travail_nomme(std::string_view nom);

// A draft's and an expense's line count, written in the same step as the
// lines, so a check can tell a whole record from a half-written one.
std::string marque_lignes(std::int64_t n);
std::optional<std::int64_t> lignes_marquees(const moteur::bd::Valeur& marque);

// A new company base: schema, a registered issuer with both tax numbers, the
// federal and Quebec taxes, one client, the backup place (`paquets`), the
// running version recorded. Committed and closed.
void preparer(const Entreprise& entreprise);

// What a vault drew when it was turned on.
struct SecretsCoffre {
    std::string secours;  // the recovery key, as shown
    std::string maitre;   // the master key, 64 hex digits
};

// Turns the vault on beside the base, with the harness's password.
SecretsCoffre activer_coffre(const Entreprise& entreprise);

// Opens the base as the program would, with the key when the file is
// encrypted.
moteur::bd::Connexion ouvrir(const std::filesystem::path& base, const std::optional<std::string>& cle);

// Everything that must hold in a base (or in a consistent copy of it) after
// any interruption: integrity, issued documents whole with their lines, tax
// rows and frozen values, gap-free numbers, no half-written draft, payment
// or expense. One sentence per fault found; none when all holds.
std::vector<std::string> verifier_base(moteur::bd::Connexion& conn);

}  // namespace pannes
