#pragma once
// The lessons of the guided tours, as plain data: the engine plays them,
// the windows only keep the anchors' object names.

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace app::formation {

// One step of a lesson. `widget` is the object name of the target inside
// the step's window; empty means the bubble shows without an arrow.
struct Etape {
    QString ecran;                // main, editeur, editeur_soumission, fiche_client, parametres
    std::optional<int> onglet{};  // tab of the window's `onglets`, 0 being the first
    QString widget{};
    bool agrandir = false;
    QString texte;                // rich text: <b>, <br><br>
};

// The lists hold pointers to records that live for the program's whole run,
// so `tout` shares the very records of the lessons that compose it.
using ListeEtapes = std::vector<const Etape*>;

// Lesson key -> steps: the ten lessons, `accueil` and `tout`.
const std::map<QString, ListeEtapes>& ETAPES();

// Keys of the full tour's blocks, in the order they are played.
const std::vector<QString>& BLOCS_TOUT();

}  // namespace app::formation
