/*
 * Composes the pieces of a document's e-mail from its type name and number, reading the recipient
 * and the issuer's name from the database. A null number and an empty one both mean a draft. The
 * functions share no state, so they can be called in any order.
 */
#include "moteur/documents/envoi.h"

#include "moteur/commun/noms_fichiers.h"
#include "moteur/stockage/chemins.h"

#include <QString>

namespace moteur::envoi {

namespace {

std::string prefixe_demo() { return chemins::est_demo() ? "DÉMO — " : ""; }

}  // namespace

std::string numero_affiche(const std::optional<std::string>& numero) {
    return numero && !numero->empty() ? *numero : "(brouillon)";
}

std::filesystem::path chemin_pdf(const std::string& nom_type, const std::optional<std::string>& numero) {
    const bool brouillon = !numero || numero->empty();
    // u8path reads the name as UTF-8; a plain path constructor on Windows would use the local code
    // page and garble accents.
    return chemins::dossier_factures() /
           std::filesystem::u8path(noms_fichiers::nom_pdf_document(nom_type, numero, brouillon, chemins::est_demo()));
}

std::string destinataire(bd::Connexion& conn, std::int64_t facture_id) {
    return conn
        .valeur("SELECT cc.courriel FROM client_courriel cc JOIN facture f ON f.client_id = cc.client_id "
                "WHERE f.id=? AND cc.principal=1 AND cc.actif=1",
                {facture_id})
        .texte();
}

std::string sujet_defaut(bd::Connexion& conn, const std::string& nom_type, const std::optional<std::string>& numero) {
    const auto e = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    std::string nom;
    // Without an issuer row the name stays empty and the subject ends after its dash.
    if (e) nom = (*e)["nom_commercial"].texte().empty() ? (*e)["nom_legal"].texte() : (*e)["nom_commercial"].texte();
    return prefixe_demo() + nom_type + " " + numero_affiche(numero) + " — " + nom;
}

std::string corps_defaut(const std::string& nom_type, const std::optional<std::string>& numero) {
    // Lowered through QString because a byte-wise tolower would miss accented UTF-8 capitals such
    // as É.
    const std::string type = QString::fromStdString(nom_type).toLower().toStdString();
    return "Bonjour,\n\nVous trouverez votre " + type + " " + numero_affiche(numero) + " en pièce jointe.\n\nMerci!";
}

}  // namespace moteur::envoi
