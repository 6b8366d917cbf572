#pragma once
// The user's paths that open files of the company's, each run on a company
// folder as an earlier run left it: the start-up with the vault on, a backup
// with the vault on, the year-end package made again, the list and
// accountant's workbooks exported again, the access journal, the vault
// turned on. The fault tests put something in the way of each and check what
// is left.

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pannes::parcours {

struct Societe {
    std::filesystem::path dossier;
    bool coffre = false;
    std::optional<std::string> maitre;  // the vault's key, once on
    std::filesystem::path base() const { return dossier / "donnees.db"; }
    std::filesystem::path sauvegardes() const { return dossier / "sauvegardes"; }
    std::filesystem::path paquets() const { return dossier / "paquets"; }
    std::filesystem::path exports() const { return dossier / "exports"; }
};

struct Parcours {
    std::string nom;
    bool coffre;  // run on a company whose vault is on
    // Runs the path once; returns what boxes showed the user. A failure
    // raises, its message being what the user reads.
    std::function<std::vector<QString>(const Societe&)> agir;
    // The folder whose writes it fails, for the refusal test.
    std::function<std::filesystem::path(const Societe&)> lieu;
};

const std::vector<Parcours>& tous();
// The path of that name; refused for a name none has.
const Parcours& nomme(const std::string& nom);

// A company at `dossier` as the program left it (agreement accepted, three
// clients, an invoice, the vault on when the path needs it), the path run
// once already. The data folder is set to it.
Societe preparer(const std::filesystem::path& dossier, const Parcours& parcours);

// Points the program at the company (data folder, session key).
void utiliser(const Societe& s);

// What must hold after any run: the base opens and holds together with its
// clients, the vault opens with the password and the journal holds (each
// unless `sans` names its file). One sentence per fault.
std::vector<std::string> verifier(const Societe& s, const std::vector<std::filesystem::path>& sans = {});

}  // namespace pannes::parcours
