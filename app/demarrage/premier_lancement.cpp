#include "premier_lancement.h"

#include "app/assistant/assistant.h"
#include "app/coffre/reprise.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/commun/erreurs.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"

#include <QCoreApplication>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// Creates the vault and encrypts the base; a refusal is said, any other
// failure goes to the error net. Either way `conn` is what the undo left.
void activer_coffre(moteur::bd::Connexion& conn, std::string& mdp) {
    try {
        std::string secours = moteur::activation::activer(conn, mdp);
        coffre::montrer_premiere_feuille(nullptr, secours);
        moteur::coffre::effacer_texte(secours);
    } catch (const moteur::ErreurValidation& e) {
        avertissement(nullptr, tr_("Coffre"), QString::fromUtf8(e.what()));
    } catch (...) {
        signaler_exception_courante();
    }
}

}  // namespace

void creer_coffre_demande(moteur::bd::ConnexionActive& source, std::optional<std::string>& mdp) {
    if (!mdp) return;
    if (!mdp->empty() && !moteur::coffre::actif()) activer_coffre(source.courante(), *mdp);
    moteur::coffre::effacer_texte(*mdp);
    mdp.reset();
}

std::optional<Sortie> premier_lancement(moteur::bd::ConnexionActive& source) {
    if (moteur::premier_demarrage::emetteur_configure(source.courante())) return std::nullopt;
    assistant::AssistantConfiguration assistant(source.courante());
    if (demandes().executer(assistant) != QDialog::Accepted) return Sortie{0};
    // Used and wiped where it lies: a moved copy would leave its bytes behind.
    creer_coffre_demande(source, assistant.coffre_mdp);
    return std::nullopt;
}

}  // namespace app::demarrage
