#pragma once
// What every capture file shares: saving a window as a PNG once it has
// painted, and the list of captures each file adds itself to, so a new window
// family brings its captures in a file of its own.

#include <QSize>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace captures {

namespace fs = std::filesystem;

constexpr int LARGEUR = 1280;
constexpr int HAUTEUR = 800;
// The settings dialog as on a modest screen, tall enough for its long pages.
constexpr QSize TAILLE_PARAMETRES(1024, 980);

// Lets the window lay itself out and paint; when a test looks instead of
// saving, until every event its showing gave rise to is handled.
void laisser_peindre();

// Shows `fenetre` at `taille`, lets it paint and saves it to `fichier`.
bool enregistrer(QWidget& fenetre, const fs::path& fichier, QSize taille = QSize(LARGEUR, HAUTEUR));
// Lets every window paint and saves the whole screen to `fichier`: for
// windows that stand apart, as a box over its window or a tour's bubble.
bool enregistrer_ecran(const fs::path& fichier);

// Each page of `pdf` drawn by pdftoppm as `<prefixe>-<page>.png`.
bool pages_en_png(const fs::path& pdf, const fs::path& prefixe);

// The same at the size the window takes as it is shown, as the program opens it.
bool enregistrer_ouverte(QWidget& fenetre, const fs::path& fichier);

// On which company a capture runs: a fresh one (first start) or the complete
// demonstration company.
enum class Compagnie { neuve, demonstration };

struct Capture {
    std::string nom;
    Compagnie compagnie;
    std::function<bool(const fs::path& dossier)> faire;
};

std::vector<Capture>& toutes();

// Runs the captures made on `compagnie` whose name holds one of `filtres`
// (all of them when there is none), into `sortie`; false if one failed.
bool capturer(Compagnie compagnie, const fs::path& sortie, const std::vector<std::string>& filtres);

// The fresh company's captures, then those of the complete demonstration
// company (made when missing, then the data folder from then on); false if
// one failed.
bool capturer_tout(const fs::path& sortie, const std::vector<std::string>& filtres);

// Who looks at each window once it is laid out, in place of saving it: a
// test's checks. It gets the window and the file the capture would have
// written; false counts as a failed capture. An empty one saves again.
using Regard = std::function<bool(QWidget& fenetre, const fs::path& fichier)>;
void regarder_avec(Regard regard);

// Every capture, each window looked at by `regard` rather than saved (its
// file named in `sortie`, which is made), saving again after; false if one
// did not open.
bool regarder_tout(const fs::path& sortie, Regard regard);

// A small wide logo drawn here, saved in `dossier`; its file.
fs::path dessiner_logo(const fs::path& dossier);

// Adds a capture at start-up: `static captures::Inscription i{{"nom", Compagnie::…, fonction}};`
struct Inscription {
    explicit Inscription(Capture capture) { toutes().push_back(std::move(capture)); }
};

}  // namespace captures
