#include "premier_lancement.h"

#include "app/assistant/assistant.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"

#include "moteur/activation.h"
#include "moteur/coffre.h"
#include "moteur/erreurs.h"
#include "moteur/premier_demarrage.h"

#include <QCoreApplication>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// Until the printable sheet exists, the key is given in a box to be noted.
void montrer_cle_secours(const std::string& secours) {
    information(nullptr, tr_("Feuille de secours"),
                tr_("Votre coffre est créé et vos données sont chiffrées.\n\n"
                   "Clé de secours : %1\n\n"
                   "Écrivez-la sur papier et gardez-la en lieu sûr : sans elle, un mot de passe "
                   "oublié rend vos données illisibles.")
                    .arg(QString::fromStdString(secours)));
}

// Creates the vault and encrypts the base; a refusal is said, any other
// failure goes to the error net. Either way `conn` is what the undo left.
void activer_coffre(moteur::bd::Connexion& conn, std::string& mdp) {
    try {
        std::string secours = moteur::activation::activer(conn, mdp);
        montrer_cle_secours(secours);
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
