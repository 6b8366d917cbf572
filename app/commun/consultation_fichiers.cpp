/*
 * Picks the folder a chooser opens in and refuses acts, both by the connection's consultation
 * state: an ordinary run calls the function that makes the drawer, a consultation only composes
 * its path.
 */
#include "consultation_fichiers.h"

#include "demandes.h"

#include "moteur/stockage/chemins.h"

namespace app {

namespace {

// `rang` must be the place in SOUS_DOSSIERS of the folder `creer` gives, or the two branches would
// part.
std::filesystem::path tiroir(const moteur::bd::Connexion& conn, std::size_t rang, std::filesystem::path (*creer)()) {
    if (!conn.consultation()) return creer();
    return moteur::chemins::dossier_visible(false) / moteur::chemins::SOUS_DOSSIERS[rang];
}

}  // namespace

std::filesystem::path tiroir_factures(const moteur::bd::Connexion& conn) {
    return tiroir(conn, 0, moteur::chemins::dossier_factures);
}

std::filesystem::path tiroir_rapports(const moteur::bd::Connexion& conn) {
    return tiroir(conn, 1, moteur::chemins::dossier_rapports);
}

bool refuse_en_consultation(QWidget* parent, const moteur::bd::Connexion& conn, const QString& titre) {
    if (!conn.consultation()) return false;
    avertissement(parent, titre, QString::fromStdString(conn.motif_consultation()));
    return true;
}

}  // namespace app
