#pragma once
// Where everything lives: program folder, data folder and what it holds.

#include "moteur/stockage/fichiers_des_donnees.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moteur::chemins {

// Product identity.
inline constexpr char NOM_APP[] = "Zelo";
inline constexpr char NOM_COMPLET[] = "Zelo Zodudovaziv";
// The product's former name: its folders are taken over once.
inline constexpr char ANCIEN_NOM[] = "Orlimbe";
// First and last lines of the visible folder's read-me.
inline constexpr char SLOGAN[] = "la facturation claire des travailleurs autonomes du Québec";
inline constexpr char SIGNATURE[] = "Zelo est conçu et entretenu au Québec par l'équipe Zelo.";
// Version of the running program.
inline constexpr char VERSION[] = "1.0.0-da64";
// Settings key recording the version whose pre-release notice was shown.
inline constexpr char CLE_AVIS_BETA[] = "avis_beta_vu";

// The program folder: the executable's folder in a packaged build, the root
// of the source tree in a development run.
std::filesystem::path dossier_programme();

// Replaces the data folder for the rest of the process (--donnees).
void definir_dossier_donnees(const std::filesystem::path& chemin);
// The data folder, created when missing; the former product's folder is
// taken over the first time. A take-over that failed leaves the former
// folder in use for the rest of the process and is tried again at the next
// start.
std::filesystem::path dossier_donnees();
std::filesystem::path chemin_bd();
std::filesystem::path chemin_config_rappel();
// The internal copies folder of the data folder, created when missing.
inline constexpr auto& NOM_SAUVEGARDES_INTERNES = fichiers_des_donnees::SAUVEGARDES_INTERNES;
std::filesystem::path dossier_sauvegardes_local();
// Where the program's scratch folders are made (plateforme::DossierBrouillon),
// in the data folder, never in the system's temporary folder; not created here.
std::filesystem::path dossier_brouillons();

// --- Demonstration companies -------------------------------------------

// The demonstration kinds; a kind is valid only when written exactly so.
inline constexpr std::array<std::string_view, 2> DEMOS = {"vierge", "complete"};

// The active demonstration kind, absent outside demonstration mode. Written
// only by activer_mode_demo.
extern const std::optional<std::string>& MODE_DEMO;

bool est_demo();
// The parent of the demonstration folders: "demo" under the real data folder,
// never under a demonstration's own folder.
std::filesystem::path dossier_demos();
// Swaps the data folder for the demonstration `sorte` for the rest of the
// process; an unknown kind gives "Démo inconnue : <sorte>" and changes nothing.
void activer_mode_demo(const std::string& sorte);
// Refuses a kind that is not a demonstration kind: "Démo inconnue : <sorte>".
void exiger_demo(const std::string& sorte);

// --- Visible folder tree ----------------------------------------------------

// The four drawers of the visible folder, in order.
inline constexpr std::array<std::string_view, 4> SOUS_DOSSIERS = {"Factures", "Rapports", "Sauvegardes",
                                                                  "Fermetures d'année"};

// The folder that receives everything written for the user: ~/Zelo, or
// "Documents de la démo" inside a demonstration's folder. A former ~/Orlimbe
// is taken over first, whatever `creer` says.
std::filesystem::path dossier_visible(bool creer = true);
// The visible folder with its drawers and its read-me (written only when
// missing); a former folder under Documents is moved first.
std::filesystem::path preparer_dossier_visible();
std::filesystem::path dossier_factures();
std::filesystem::path dossier_rapports();
// The OneDrive folder named by the environment, unchecked; absent when unset.
std::optional<std::filesystem::path> detecter_onedrive();
// The Sauvegardes drawer of the visible folder; nothing is created.
std::filesystem::path destination_sauvegarde_defaut();
// "Sauvegarde de Zelo" under an existing OneDrive folder; nothing is created.
std::optional<std::filesystem::path> destination_hors_site_suggeree();

// --- Former visible folders ---------------------------------------------------

// Moves the former visible folder to ~/Zelo when that one is missing; the new
// folder when moved, absent otherwise. Never raises.
std::optional<std::filesystem::path> deplacer_ancien_dossier();

// --- Locations portrait and pre-release notice --------------------------------

struct Emplacement {
    std::string quoi;
    std::string ou;
    std::string pourquoi;
};

std::vector<Emplacement> emplacements();
std::string emplacements_html();
// Whether `version` (or the running version when absent or empty) carries a
// pre-release marker.
bool est_version_beta(const std::optional<std::string>& version = {});
std::string avis_beta(const std::optional<std::string>& version = {});

namespace detail {
// The folder rename of the take-overs; tests replace it to simulate a refusal.
extern std::function<void(const std::filesystem::path&, const std::filesystem::path&)> renommer_dossier;
// Tests: forget the override, the demonstration and the take-overs tried (as
// a new start does), restore the rename.
void reinitialiser();
}  // namespace detail

}  // namespace moteur::chemins
