#pragma once
// Where everything lives: program folder, data folder and what it holds.

#include <filesystem>
#include <functional>
#include <optional>

namespace moteur::chemins {

inline constexpr char NOM_APP[] = "Zelo";
// The product's former name: its data folder is taken over once.
inline constexpr char ANCIEN_NOM[] = "Orlimbe";
// Version of the running program.
inline constexpr char VERSION[] = "1.0.0-da64";

// The program folder: the executable's folder in a packaged build, the root
// of the source tree in a development run.
std::filesystem::path dossier_programme();

// Replaces the data folder for the rest of the process (--donnees).
void definir_dossier_donnees(const std::filesystem::path& chemin);
// The data folder, created when missing; the former product's folder is
// taken over the first time.
std::filesystem::path dossier_donnees();
std::filesystem::path chemin_bd();
std::filesystem::path chemin_config_rappel();
std::filesystem::path dossier_sauvegardes_local();

// One-time take-over of a former folder: a move, or when the move is refused
// a complete copy put in place by one rename. True when `neuf` now holds the
// data (or there was nothing to take over); false when the copy failed and
// `ancien` is still the folder in use. Never raises.
bool _reprendre_ancien_dossier(const std::filesystem::path& ancien, const std::filesystem::path& neuf);

namespace detail {
// The folder rename of the take-over; tests replace it to simulate a refusal.
extern std::function<void(const std::filesystem::path&, const std::filesystem::path&)> renommer_dossier;
// Tests: forget the override.
void reinitialiser();
}  // namespace detail

}  // namespace moteur::chemins
