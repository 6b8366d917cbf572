// Captures of the start-up's windows: the agreement, the welcome dialog and
// its restore message, the update dialog, the unlock dialog after a refusal,
// and the recovery sheet.

#include "boites.h"
#include "commun.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/coffre/feuille_secours.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/dialogue_mise_a_jour.h"

#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

bool capturer_cluf(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::demarrage::DialogueCLUF cluf(conn);
    cluf.nom->setText(QStringLiteral("Marie Tremblay"));
    return enregistrer(cluf, dossier / "cluf.png", cluf.size());
}

bool capturer_bienvenue(const fs::path& dossier) {
    app::demarrage::DialogueBienvenue bienvenue(moteur::chemins::chemin_bd());
    return enregistrer(bienvenue, dossier / "bienvenue.png", bienvenue.sizeHint());
}

bool capturer_mise_a_jour(const fs::path& dossier) {
    moteur::demarrage::Analyse a;
    a.version_avant = "0.9.3";
    a.nb_factures = 128;
    a.documents = {112, 3, 9, 4};
    a.nb_clients = 37;
    app::demarrage::DialogueMiseAJour maj(a, moteur::chemins::VERSION);
    return enregistrer(maj, dossier / "mise_a_jour.png", maj.sizeHint());
}

bool capturer_deverrouillage(const fs::path& dossier) {
    app::coffre::DialogueDeverrouillage d;
    d.mdp->setText(QStringLiteral("motdepasse"));
    d._echecs = 1;
    d.lbl_etat->setText(QCoreApplication::translate(
        "coffre", "Mot de passe ou clé refusé (1) — réessai dans 2 s. L'échec est noté au journal."));
    return enregistrer(d, dossier / "deverrouillage.png", d.sizeHint());
}

bool capturer_feuille(const fs::path& dossier) {
    std::unique_ptr<QDialog> f(
        app::coffre::construire_feuille_secours(nullptr, QStringLiteral("K7QF-2MXA-3PLE-W4RT-BN3H-ZC6D-YU5J-VG7S")));
    return enregistrer(*f, dossier / "feuille_secours.png", f->size());
}

// The welcome dialog's restore of the demonstration company's copy, on a
// computer of its own: the message counts what came back, by kind.
bool capturer_restauration(const fs::path& dossier) {
    const fs::path poste = moteur::chemins::dossier_donnees() / "Capture restauration";
    const fs::path cle = poste / "Clé USB";
    fs::remove_all(poste);
    fs::create_directories(cle / "Démonstration" / "Donnees");
    fs::create_directories(poste / "Nouveau poste");
    fs::copy_file(moteur::chemins::chemin_bd(), cle / "Démonstration" / "Donnees" / "donnees_2026-01-15_100000.db");
    app::demarrage::DialogueBienvenue bienvenue(poste / "Nouveau poste" / "donnees.db");
    captures::BoitesCapturees boites({dossier / "bienvenue_restauree.png"}, captures::repondre_oui);
    boites.dossier_choisi = QString::fromStdString(cle.string());
    bienvenue._restaurer();
    const bool ok = boites.ok() && bienvenue.mode == QStringLiteral("restaure");
    fs::remove_all(poste);
    return ok;
}

const captures::Inscription cluf{{"demarrage_cluf", captures::Compagnie::neuve, capturer_cluf}};
const captures::Inscription bienvenue{{"demarrage_bienvenue", captures::Compagnie::neuve, capturer_bienvenue}};
const captures::Inscription maj{{"demarrage_mise_a_jour", captures::Compagnie::neuve, capturer_mise_a_jour}};
const captures::Inscription restauration{
    {"demarrage_restauration", captures::Compagnie::demonstration, capturer_restauration}};
const captures::Inscription deverrouillage{
    {"demarrage_deverrouillage", captures::Compagnie::neuve, capturer_deverrouillage}};
const captures::Inscription feuille{{"demarrage_feuille_secours", captures::Compagnie::neuve, capturer_feuille}};

}  // namespace
