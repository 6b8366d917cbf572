// The vault's screens: the activation ceremony filled in, the security page
// of the settings while the vault is on, and what a start settles for it.

#include "boites.h"
#include "commun.h"

#include "app/coffre/ceremonie.h"
#include "app/coffre/reprise.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/commun/json.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

const char MDP_CAPTURE[] = "quatre-mots-colles-42";

bool capturer_ceremonie(const fs::path& dossier) {
    app::coffre::DialogueCeremonie dlg;
    dlg.m1->setText(QString::fromLatin1(MDP_CAPTURE));
    dlg.m2->setText(QString::fromLatin1(MDP_CAPTURE));
    for (QCheckBox* c : {dlg.c1, dlg.c2, dlg.c3}) c->setChecked(true);
    dlg.je->setText(QStringLiteral("JE COMPRENDS"));
    return captures::enregistrer_ouverte(dlg, dossier / "coffre_ceremonie.png");
}

// The company is put back in clear afterwards: the other captures read it.
bool capturer_securite_active(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    std::string mdp = MDP_CAPTURE;
    moteur::activation::activer(source.courante(), mdp);
    bool ok = false;
    {
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(4);
        ok = enregistrer(dlg, dossier / "coffre_securite_actif.png", captures::TAILLE_PARAMETRES);
    }
    source.fermer();
    ok = moteur::coffre::desactiver(std::string(MDP_CAPTURE), std::nullopt, moteur::chemins::chemin_bd()) && ok;
    moteur::bd::CLE_SESSION.effacer();
    return ok;
}

// A deactivation stopped once the base was plain: the page offers to finish it.
bool capturer_desactivation_inachevee(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    std::string mdp = MDP_CAPTURE;
    moteur::activation::activer(source.courante(), mdp);
    source.fermer();
    const fs::path coffre = moteur::coffre::chemin_coffre();
    moteur::Json v = moteur::json_lire(moteur::plateforme::lire_fichier_borne(coffre, 1 << 20));
    v["desactivation_en_cours"] = true;
    moteur::plateforme::ecrire_fichier_atomique(coffre, moteur::json_texte(v, moteur::FormeJson{1, true}));
    moteur::coffre::dechiffrer_base(moteur::chemins::chemin_bd(), *moteur::bd::CLE_SESSION.valeur());
    moteur::bd::CLE_SESSION.effacer();
    source.remplacer(moteur::bd::connexion(moteur::chemins::chemin_bd()));
    bool ok = false;
    {
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(4);
        ok = enregistrer(dlg, dossier / "coffre_desactivation_inachevee.png", captures::TAILLE_PARAMETRES);
    }
    source.fermer();
    return moteur::coffre::desactiver(std::string(MDP_CAPTURE), std::nullopt, moteur::chemins::chemin_bd()) && ok;
}

// What the start of the company's holder shows after a stop while the first
// sheet was open and an unlock by the recovery key: why a new sheet comes
// (closed here without confirming), what that leaves, and the offer of a new
// password (declined).
class SansFeuille : public captures::BoitesCapturees {
public:
    using BoitesCapturees::BoitesCapturees;
    int executer(QDialog&) override { return QDialog::Rejected; }
};

int repondre_non(const app::Boite& b) { return std::max(b.position(QMessageBox::No), 0); }

bool capturer_reprise(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    std::string mdp = MDP_CAPTURE;
    moteur::activation::activer(source.courante(), mdp);
    source.fermer();
    const std::string cle = *moteur::bd::CLE_SESSION.valeur();
    bool ok = false;
    {
        SansFeuille boites({dossier / "coffre_reprise_feuille.png", dossier / "coffre_reprise_non_confirmee.png",
                            dossier / "coffre_reprise_mot_de_passe.png"},
                           repondre_non);
        app::coffre::reprendre_coffre(cle, true);
        ok = boites.ok();
    }
    moteur::bd::CLE_SESSION.effacer();
    return moteur::coffre::desactiver(std::string(MDP_CAPTURE), std::nullopt, moteur::chemins::chemin_bd()) && ok;
}

// What a start says of a base put back in place of a later one, then of a
// vault file whose seal was edited; both answered "Continuer".
bool capturer_donnees_remises(const fs::path& dossier) {
    const fs::path base = moteur::chemins::chemin_bd();
    fs::path copie = base;
    copie += ".copie";
    std::string cle;
    {
        moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
        std::string mdp = MDP_CAPTURE;
        moteur::activation::activer(source.courante(), mdp);
        cle = *moteur::bd::CLE_SESSION.valeur();
        moteur::coffre::sceller_journal(source.courante());
    }
    // The base set aside, then an opening sealed after it; the copy put back.
    fs::copy_file(base, copie, fs::copy_options::overwrite_existing);
    moteur::coffre::journal("ouverture", "mot de passe");
    {
        moteur::bd::Connexion conn = moteur::bd::connexion(base, false, cle);
        moteur::coffre::sceller_journal(conn);
    }
    fs::copy_file(copie, base, fs::copy_options::overwrite_existing);
    fs::remove(copie);
    const auto continuer = [](const app::Boite& b) { return b.position(QStringLiteral("Continuer")); };
    bool ok = false;
    {
        moteur::bd::Connexion conn = moteur::bd::connexion(base, false, cle);
        captures::BoitesCapturees boites({dossier / "coffre_donnees_remises.png"}, continuer);
        app::coffre::signaler_donnees_en_arriere(conn);
        ok = boites.ok();
    }
    const fs::path coffre = moteur::coffre::chemin_coffre();
    moteur::Json v = moteur::json_lire(moteur::plateforme::lire_fichier_borne(coffre, 1 << 20));
    v.erase("ancre_journal");
    moteur::plateforme::ecrire_fichier_atomique(coffre, moteur::json_texte(v, moteur::FormeJson{1, true}));
    {
        moteur::bd::Connexion conn = moteur::bd::connexion(base, false, cle);
        captures::BoitesCapturees boites({dossier / "coffre_sceau_modifie.png"}, continuer);
        app::coffre::signaler_donnees_en_arriere(conn);
        ok = boites.ok() && ok;
    }
    moteur::bd::CLE_SESSION.effacer();
    return moteur::coffre::desactiver(std::string(MDP_CAPTURE), std::nullopt, base) && ok;
}

const captures::Inscription ceremonie{{"coffre_ceremonie", captures::Compagnie::demonstration, capturer_ceremonie}};
const captures::Inscription securite{
    {"coffre_securite_actif", captures::Compagnie::demonstration, capturer_securite_active}};
const captures::Inscription desactivation{
    {"coffre_desactivation_inachevee", captures::Compagnie::demonstration, capturer_desactivation_inachevee}};
const captures::Inscription reprise{{"coffre_reprise", captures::Compagnie::demonstration, capturer_reprise}};
const captures::Inscription remises{
    {"coffre_donnees_remises", captures::Compagnie::demonstration, capturer_donnees_remises}};

}  // namespace
