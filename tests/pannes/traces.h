#pragma once
// Where the fault harness writes: one folder per test under the harness's
// own root, emptied when the test starts and kept after it, so the secret
// scan that closes the suite can read everything the harness left.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pannes {

// The harness's root folder.
std::filesystem::path racine_traces();

// A fresh, empty folder for one test, under the root.
std::filesystem::path dossier_de_test(const std::string& nom);

// Appends a line to the harness log of the running test (seeds, kills).
void consigner(const std::filesystem::path& dossier, const std::string& ligne);

// The secrets the harness's tests use, in every form they could be written in.
struct Secret {
    std::string nom;  // what it is, for a message (never the secret itself)
    std::string octets;
};

// The forms of a secret text: as it is, and when it is a hexadecimal key,
// also in upper case and as its raw bytes.
std::vector<Secret> formes(const std::string& nom, const std::string& secret);

// Every file under `dossier` that holds one of the secrets, with the name of
// the secret found.
std::vector<std::string> fichiers_revelateurs(const std::filesystem::path& dossier, const std::vector<Secret>& secrets);

// The fixed secrets of the harness: a vault password, and a second one for
// the change of password. Master and recovery keys are drawn by the vault:
// the tests that make them look for them in their own folder.
inline constexpr std::string_view MOT_DE_PASSE = "Pannes-Courant-2026!";
inline constexpr std::string_view MOT_DE_PASSE_2 = "Disque-Plein-Kill-9?";

std::vector<Secret> secrets_fixes();

// The secrets a vault drew: its recovery key (as shown and as typed without
// hyphens) and its master key.
std::vector<Secret> secrets_du_coffre(const std::string& secours, const std::string& maitre_hex);

}  // namespace pannes
