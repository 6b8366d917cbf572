// Captures of the main window, its tabs, its About box and the first-run
// assistant.

#include "commun.h"

#include "app/assistant/assistant.h"
#include "app/principale/a_propos.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/onglets_fabrique.h"

#include "moteur/connexion_active.h"
#include "moteur/migrations_moteur.h"

#include <QTabWidget>

#include <filesystem>
#include <optional>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

// The main window on the company of the active data folder, and with
// `a_propos` its About box too.
bool capturer_principale(const fs::path& fichier, const std::optional<fs::path>& a_propos = std::nullopt) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    bool ok = enregistrer(fenetre, fichier);
    if (a_propos) {
        app::_FenetreAPropos boite(fenetre._page_a_propos(), &fenetre);
        ok = enregistrer(boite, *a_propos, boite.size()) && ok;
    }
    return ok;
}

// The main window on the company of the active data folder, once per list
// tab, that tab selected.
bool capturer_onglets(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    bool ok = true;
    for (int i = 0; i < static_cast<int>(app::ONGLETS.size()); ++i) {
        if (!fenetre.onglets()) return false;
        fenetre.onglets()->setCurrentIndex(i);
        const std::string nom = app::ONGLETS[static_cast<std::size_t>(i)].nom;
        ok = enregistrer(fenetre, dossier / ("principale_" + nom + ".png")) && ok;
    }
    return ok;
}

// Each page of the first-run assistant on the company of the active data
// folder, as a new user first sees it: assistant_1.png to assistant_7.png.
bool capturer_assistant(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    bool ok = true;
    int numero = 0;
    for (const int id : app::assistant::AssistantConfiguration(conn).pageIds()) {
        app::assistant::AssistantConfiguration assistant(conn);
        assistant.setStartId(id);
        assistant.restart();
        const std::string nom = "assistant_" + std::to_string(++numero) + ".png";
        ok = enregistrer(assistant, dossier / nom, assistant.size()) && ok;
    }
    return ok;
}

const captures::Inscription accueil{{"principale_accueil", captures::Compagnie::neuve, [](const fs::path& d) {
                                          return capturer_principale(d / "principale_accueil.png");
                                      }}};
const captures::Inscription assistant{{"assistant", captures::Compagnie::neuve, capturer_assistant}};
const captures::Inscription tableau{{"principale_tableau_de_bord", captures::Compagnie::demonstration,
                                     [](const fs::path& d) {
                                         return capturer_principale(d / "principale_tableau_de_bord.png",
                                                                    d / "a_propos.png");
                                     }}};
const captures::Inscription onglets{{"principale_onglets", captures::Compagnie::demonstration, capturer_onglets}};

}  // namespace
