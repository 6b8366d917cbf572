// Captures of three steps of the full guided tour, with the bubble and the
// arrow: they are windows of their own, so the whole screen is saved.

#include "commun.h"

#include "app/formation/formation.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

namespace {

namespace fs = std::filesystem;

// Steps of the full tour, from 1: the clients' search box on the main
// window, the invoice editor's client, the settings' backup folder.
constexpr int ETAPES_MONTREES[] = {4, 13, 39};

bool capturer_formation(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    fenetre.showNormal();
    fenetre.setGeometry(20, 30, 1100, 700);
    captures::laisser_peindre();
    fenetre._formation(QStringLiteral("tout"));
    auto& tour = dynamic_cast<app::formation::Formation&>(*fenetre._form);
    bool ok = true;
    for (const int etape : ETAPES_MONTREES) {
        while (tour.i < etape - 1) tour.suivant();
        ok = captures::enregistrer_ecran(dossier / ("formation_etape_" + std::to_string(etape) + ".png")) && ok;
    }
    tour.quitter();
    return ok;
}

const captures::Inscription formation{{"formation", captures::Compagnie::demonstration, capturer_formation}};

}  // namespace
