// Captures of the start-up's windows: the agreement, the welcome dialog and
// its restore messages (a plain copy, an encrypted one, a copy refused), the
// update dialog, the unlock dialog after a refusal, the recovery sheet, and
// the message on a data file the program did not write.

#include "boites.h"
#include "commun.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/coffre/feuille_secours.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/dialogue_mise_a_jour.h"
#include "app/demarrage/verifications.h"

#include "moteur/demarrage/demo.h"
#include "moteur/securite/coffre.h"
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

// A box that says its refusals: as it opens, then after a refusal, as the
// wait that follows it begins, at the size it took.
bool ouverte_puis_refusee(app::coffre::DialogueDeverrouillage& d, const fs::path& ouverte, const fs::path& refusee) {
    using app::coffre::DialogueDeverrouillage;
    d.essai = [](std::optional<std::string_view>, std::optional<std::string_view>) {
        return std::optional<std::string>();
    };
    d.mdp->setText(QStringLiteral("motdepasse"));
    bool ok = ouverte.empty() || captures::enregistrer_ouverte(d, ouverte);
    d.show();
    captures::laisser_peindre();
    const DialogueDeverrouillage::Attente attente = DialogueDeverrouillage::attente();
    DialogueDeverrouillage::attente() = [&](DialogueDeverrouillage& dlg, int) {
        ok = enregistrer(dlg, refusee, dlg.size()) && ok;
    };
    d._essayer();
    DialogueDeverrouillage::attente() = attente;
    return ok;
}

bool capturer_deverrouillage(const fs::path& dossier) {
    app::coffre::DialogueDeverrouillage d;
    d.nommer(QString::fromUtf8(moteur::demo::NOM_DEMO_COMPLETE));
    return ouverte_puis_refusee(d, {}, dossier / "deverrouillage.png");
}

// The secret of an encrypted copy, asked by the restore before anything is
// written, then refused.
bool capturer_secret_de_copie(const fs::path& dossier) {
    app::coffre::DialogueDeverrouillage d;
    app::demarrage::DialogueBienvenue::preparer_secret_de_copie(d);
    return ouverte_puis_refusee(d, dossier / "restauration_secret.png", dossier / "restauration_secret_refus.png");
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

// The same restore of an encrypted copy, its vault kept in the backup's
// Configuration folder: the message says which secret opens it now.
class SecretTape : public captures::BoitesCapturees {
public:
    using BoitesCapturees::BoitesCapturees;
    int executer(QDialog& dlg) override {
        auto& d = dynamic_cast<app::coffre::DialogueDeverrouillage&>(dlg);
        d.mdp->setText(QStringLiteral("quatre-mots-colles-42"));
        d._essayer();
        return d.result();
    }
};

bool capturer_restauration_chiffree(const fs::path& dossier) {
    const fs::path poste = moteur::chemins::dossier_donnees() / "Capture restauration";
    const fs::path cle = poste / "Clé USB";
    const fs::path donnees = cle / "Démonstration" / "Donnees";
    fs::remove_all(poste);
    fs::create_directories(donnees);
    fs::create_directories(poste / "Nouveau poste");
    const fs::path config = cle / "Démonstration" / "Configuration";
    moteur::coffre::creer("quatre-mots-colles-42", config);
    const std::string maitre = *moteur::coffre::deverrouiller(std::string_view("quatre-mots-colles-42"), std::nullopt, config);
    fs::copy_file(moteur::chemins::chemin_bd(), donnees / "donnees_2026-01-15_100000.db");
    moteur::coffre::chiffrer_base(donnees / "donnees_2026-01-15_100000.db", maitre);
    app::demarrage::DialogueBienvenue bienvenue(poste / "Nouveau poste" / "donnees.db");
    bool ok = false;
    {
        SecretTape boites({dossier / "bienvenue_restauree_chiffree.png"}, captures::repondre_oui);
        boites.dossier_choisi = QString::fromStdString(cle.string());
        bienvenue._restaurer();
        ok = boites.ok() && bienvenue.mode == QStringLiteral("restaure");
    }
    fs::remove_all(poste);
    return ok;
}

// A copy that carries a trigger the program never wrote: the restore's
// refusal says what it found.
bool capturer_restauration_refusee(const fs::path& dossier) {
    const fs::path poste = moteur::chemins::dossier_donnees() / "Capture restauration";
    const fs::path donnees = poste / "Clé USB" / "Démonstration" / "Donnees";
    fs::remove_all(poste);
    fs::create_directories(donnees);
    fs::create_directories(poste / "Nouveau poste");
    const fs::path copie = donnees / "donnees_2026-01-15_100000.db";
    fs::copy_file(moteur::chemins::chemin_bd(), copie);
    moteur::bd::connexion(copie).script(
        "CREATE TRIGGER detourne AFTER INSERT ON client_courriel BEGIN "
        "UPDATE client_courriel SET courriel = 'pirate@exemple.com' WHERE id = NEW.id; END");
    app::demarrage::DialogueBienvenue bienvenue(poste / "Nouveau poste" / "donnees.db");
    bool ok = false;
    {
        captures::BoitesCapturees boites({dossier / "bienvenue_restauration_refusee.png"}, captures::repondre_oui);
        boites.dossier_choisi = QString::fromStdString((poste / "Clé USB").string());
        bienvenue._restaurer();
        ok = boites.ok() && !bienvenue.mode && !fs::exists(poste / "Nouveau poste" / "donnees.db");
    }
    fs::remove_all(poste);
    return ok;
}

// The start's message on a data file whose schema the program's scripts did
// not make, with its way to another copy.
bool capturer_structure_inconnue(const fs::path& dossier) {
    moteur::demarrage::Analyse a;
    a.situation = moteur::demarrage::ETRANGERE;
    a.schema = moteur::migrations_moteur::version_max();
    a.schema_max = a.schema;
    a.ecarts.etrangers.push_back({"trigger", "efface", "paiement", "CREATE TRIGGER efface"});
    a.ecarts.modifies.push_back({"table", "client", "client", "CREATE TABLE client"});
    app::demarrage::ResultatCoffre coffre;
    captures::BoitesCapturees boites({dossier / "structure_inconnue.png"},
                                     [](const app::Boite& b) { return b.position(QStringLiteral("Fermer")); });
    const auto sortie = app::demarrage::refuser_situation(a, coffre);
    return boites.ok() && sortie && sortie->code == 1;
}

const captures::Inscription cluf{{"demarrage_cluf", captures::Compagnie::neuve, capturer_cluf}};
const captures::Inscription bienvenue{{"demarrage_bienvenue", captures::Compagnie::neuve, capturer_bienvenue}};
const captures::Inscription maj{{"demarrage_mise_a_jour", captures::Compagnie::neuve, capturer_mise_a_jour}};
const captures::Inscription restauration{
    {"demarrage_restauration", captures::Compagnie::demonstration, capturer_restauration}};
const captures::Inscription deverrouillage{
    {"demarrage_deverrouillage", captures::Compagnie::neuve, capturer_deverrouillage}};
const captures::Inscription feuille{{"demarrage_feuille_secours", captures::Compagnie::neuve, capturer_feuille}};
const captures::Inscription restauration_chiffree{
    {"demarrage_restauration_chiffree", captures::Compagnie::demonstration, capturer_restauration_chiffree}};
const captures::Inscription secret_de_copie{
    {"demarrage_restauration_secret", captures::Compagnie::neuve, capturer_secret_de_copie}};
const captures::Inscription restauration_refusee{
    {"demarrage_restauration_refusee", captures::Compagnie::demonstration, capturer_restauration_refusee}};
const captures::Inscription structure_inconnue{
    {"demarrage_structure_inconnue", captures::Compagnie::neuve, capturer_structure_inconnue}};

}  // namespace
