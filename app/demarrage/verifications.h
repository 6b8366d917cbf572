#pragma once
// The start-up checks between the core steps of the entry. Those whose
// dialogs are not built yet go straight to the engine: the vault asks its
// password in a plain text input, a new installation starts blank, the
// agreement and the light-mode offer wait for their windows.

#include "moteur/bd.h"

#include <memory>
#include <optional>
#include <string>

class QObject;

namespace app::demarrage {

// The end of start-up a check asked for: the process's exit code.
struct Sortie {
    int code = 0;
};

// Vault: the master key (absent without a vault), or the end of start-up
// when the user gives up (code 0).
struct ResultatCoffre {
    std::optional<std::string> cle;
    std::optional<Sortie> sortie;
};
ResultatCoffre verifier_coffre();

// Situation of the data file: a damaged file or one written by a newer
// program ends start-up with code 1 after saying so.
std::optional<Sortie> verifier_situation(const std::optional<std::string>& cle);

// Warns (never blocks) when the data were last used on another computer or
// lie in a cloud-synchronised folder.
void avertir_multi_poste(moteur::bd::Connexion& conn);

// Takes the opening lock and keeps it fresh every 5 minutes under `parent`'s
// life; the end of start-up when the user chose to close (code 0). The lock
// file is removed by the returned guard.
struct GardeVerrou {
    ~GardeVerrou();
    bool tenu = false;
};
std::optional<Sortie> prendre_verrou(QObject* parent, std::unique_ptr<GardeVerrou>& garde);

}  // namespace app::demarrage
