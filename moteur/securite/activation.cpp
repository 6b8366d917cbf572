#include "moteur/securite/activation.h"

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/ouverture.h"
#include "moteur/securite/coffre.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::activation {

namespace {

// A plain copy that a conversion could have left while the database file is
// missing: put back, it is the company.
void reprendre_copie_claire(const fs::path& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return;
    for (const char* suffixe : {".clair_tmp", ".clair"}) {
        fs::path copie = base;
        copie += suffixe;
        if (fs::is_regular_file(copie, ec) && !bd::est_chiffree(copie)) {
            fs::rename(copie, base, ec);
            if (!ec) return;
        }
    }
}

// After a failure: the files decide. Encrypted: the vault and the key stay.
// Plain: the vault made for it goes. Missing: nothing is opened, so no empty
// database takes the company's place.
void defaire(bd::Connexion& conn, const fs::path& base, const std::optional<std::string>& cle,
             const fs::path& dossier) {
    reprendre_copie_claire(base);
    std::error_code ec;
    if (!fs::is_regular_file(base, ec)) return;
    if (bd::est_chiffree(base)) {
        if (!cle) return;
        bd::CLE_SESSION.definir(*cle);
        conn = bd::connexion_chiffree(base, *cle);
        return;
    }
    bd::retirer_residus_conversion(base);
    fs::remove(coffre::chemin_coffre(dossier), ec);
    bd::CLE_SESSION.effacer();
    conn = bd::connexion(base);
}

}  // namespace

std::string activer(bd::Connexion& conn, std::string& mdp, const fs::path& dossier) {
    struct Effaceur {
        std::string& texte;
        ~Effaceur() { coffre::effacer_texte(texte); }
    } efface_mdp{mdp};
    if (auto reproche = coffre::valider_mot_de_passe(mdp)) throw ErreurValidation(*reproche);
    if (coffre::actif(dossier)) throw ErreurValidation("Le coffre existe déjà.");
    // The vault's files are made at names that must be free or plain files:
    // a journal that cannot be written would leave a vault without its seal.
    plateforme::exiger_ordinaire_ou_absent(coffre::chemin_coffre(dossier));
    plateforme::exiger_ordinaire_ou_absent(coffre::chemin_journal(dossier));

    const fs::path base = conn.chemin();
    // The base is about to be replaced whole: only by the run that holds
    // the company, at this very moment.
    conn.exiger_ecriture();
    conn.commit();
    conn.fermer();
    std::optional<std::string> cle;
    try {
        std::string secours = coffre::creer(mdp, dossier);
        cle = coffre::deverrouiller(mdp, std::nullopt, dossier);
        if (!cle) throw ErreurValidation("Le coffre vient d'être créé mais ne s'ouvre pas avec ce mot de passe.");
        coffre::chiffrer_base(base, *cle);
        conn = bd::connexion_chiffree(base, *cle);
        bd::CLE_SESSION.definir(*cle);
        coffre::effacer_texte(*cle);
        coffre::retenir_entreprise(conn, dossier);
        return secours;
    } catch (...) {
        try {
            defaire(conn, base, cle, dossier);
        } catch (...) {
            // The first failure is the one to report; the files stay as found.
        }
        if (cle) coffre::effacer_texte(*cle);
        throw;
    }
}

}  // namespace moteur::activation
