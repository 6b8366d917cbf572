#pragma once
// Floors: the least a piece of work costs when written by hand with the
// same libraries (a file copy, SQLite's own check, one key derivation, the
// bare export, texts drawn by the painter), and the vault the benchmarks
// turn on.

#include "moteur/stockage/bd.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace banc {

// The benchmarks' vault password.
inline constexpr char MOT_DE_PASSE[] = "Banc d'essai 2025 !";

// Turns the vault on in the data folder and encrypts the base as the program
// does (creation, unlock, encryption); returns the master key.
std::string activer_coffre(const std::filesystem::path& base);

// One scrypt derivation with the vault's parameters.
void deriver_une_cle();

// The file copied and flushed to the disk, then opened read-only (with the
// key when given) and checked with SQLite's quick check.
void copie_verifiee(const std::filesystem::path& source, const std::filesystem::path& cible,
                    const std::optional<std::string>& cle = std::nullopt);

// Opened read-only (with the key when given), checked, its version read.
void ouvrir_et_verifier(const std::filesystem::path& base, const std::optional<std::string>& cle = std::nullopt);

// The bare export: `source` (under `cle_source`, none for a plain base)
// attached to a new file `cible` under `cle_cible` (empty: plain) and
// everything copied into it, nothing else.
void exporter(const std::filesystem::path& source, const std::optional<std::string>& cle_source,
              const std::filesystem::path& cible, const std::string& cle_cible);

// The texts of a table drawn one by one by the painter into a PDF of Letter
// pages with margins of 12 mm, in the program's font at 9 pt: each on one line at its
// column's left edge (the columns of equal width), the rows at a fixed
// height, a new page when one is full. Nothing measured, nothing wrapped, no
// lines; `paysage` turns the pages. Freed memory is kept meanwhile, as the
// program's own writer keeps it.
void tableau_au_peintre(const std::filesystem::path& pdf, const std::vector<std::vector<QString>>& lignes,
                        bool paysage);

}  // namespace banc
