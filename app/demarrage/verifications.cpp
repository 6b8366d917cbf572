#include "verifications.h"

#include "dialogue_bienvenue.h"
#include "dialogue_mise_a_jour.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/commun/demandes.h"

#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"

#include <QCoreApplication>
#include <QUrl>

#include <filesystem>

namespace app::demarrage {

namespace {

QString titre() { return QString::fromUtf8(moteur::chemins::NOM_APP); }

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

// A vault file beside a plain base: an activation that never reached the
// encryption (no sheet of this vault was ever shown), or a deactivation that
// decrypted the base but did not remove the vault file yet.
void avertir_coffre_incomplet() {
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = QStringLiteral("Zelo — coffre incomplet");
    if (moteur::coffre::desactivation_inachevee()) {
        b.texte = QStringLiteral(
            "La désactivation de votre coffre ne s'est pas terminée : vos données sont\n"
            "déjà en clair, mais le fichier du coffre est encore là.\n\n"
            "Vos données sont intactes — le logiciel s'ouvre normalement.\n\n"
            "Pour finir, ouvrez ⚙ Paramètres → 🔐 Sécurité → « Terminer la désactivation… »\n"
            "(votre mot de passe ou votre clé de secours vous sera demandé).");
    } else {
        b.texte = QStringLiteral(
            "L'activation de votre coffre ne s'est pas terminée : les clés existent,\n"
            "mais vos données sont restées en clair.\n\n"
            "Vos données sont intactes — le logiciel s'ouvre normalement.\n\n"
            "Pour protéger vos données, terminez l'activation dans ⚙ Paramètres → 🔐 Sécurité :\n"
            "une feuille de secours vous sera alors montrée, à imprimer.");
    }
    b.boutons = {BoutonBoite::standard_(QMessageBox::Ok)};
    demandes().boite(b);
}

// The unlock; the key becomes the session's.
ResultatCoffre deverrouiller() {
    bool par_secours = false;
    std::optional<std::string> cle = coffre::DialogueDeverrouillage::demander(nullptr, &par_secours);
    if (!cle || cle->empty()) return {std::nullopt, Sortie{0}};
    moteur::bd::CLE_SESSION.definir(cle);
    return {std::move(cle), std::nullopt, par_secours};
}

// The user's backups: the visible folder's when it exists, else the
// internal safety copies taken before upgrades.
void ouvrir_sauvegardes() noexcept {
    try {
        std::filesystem::path dossier = moteur::chemins::dossier_visible(false) / "Sauvegardes";
        std::error_code ec;
        if (!std::filesystem::is_directory(dossier, ec)) dossier = moteur::chemins::dossier_sauvegardes_local();
        demandes().ouvrir_url(QUrl::fromLocalFile(QString::fromStdString(dossier.string())));
    } catch (...) {
    }
}

void dire_abimee() {
    Boite b;
    b.icone = QMessageBox::Critical;
    b.titre = titre();
    b.texte = tr_("Le fichier de données de Zelo est abîmé et ne peut pas être ouvert.\n\n"
                  "C'est le fichier qui est en cause — pas vos factures : elles sont dans vos sauvegardes.\n\n"
                  "Quoi faire :\n"
                  "1. Ouvrez votre dossier de sauvegardes (bouton ci-dessous).\n"
                  "2. Prenez la plus récente (dossier Donnees, fichier donnees_DATE.db).\n"
                  "3. Communiquez avec nous si vous voulez qu'on la remette en place avec vous.\n\n"
                  "Rien n'a été touché, et surtout : ne supprimez rien.");
    b.boutons = {BoutonBoite::propre(tr_("📂 Ouvrir mes sauvegardes"), QMessageBox::ActionRole),
                 BoutonBoite::propre(tr_("Fermer"), QMessageBox::RejectRole)};
    if (demandes().boite(b) == 0) ouvrir_sauvegardes();
}

void dire_retrograde(const moteur::demarrage::Analyse& a) {
    critique(nullptr, titre(),
             tr_("Vous venez d'ouvrir une ancienne version de Zelo.\n\n"
                 "Vos données ont déjà servi avec une version plus récente\n"
                 "(données : v%1 — cette copie du logiciel : v%2).\n"
                 "Elles sont intactes : par prudence, cette ancienne copie\n"
                 "n'y a pas touché.\n\n"
                 "Cause habituelle : un vieux raccourci, ou une copie portable\n"
                 "oubliée sur une clé USB.\n\n"
                 "Quoi faire : réinstallez la version récente de Zelo\n"
                 "(par-dessus — vos données ne bougent pas),\n"
                 "puis relancez.")
                 .arg(a.schema)
                 .arg(a.schema_max));
}

}  // namespace

ResultatCoffre verifier_coffre() {
    const std::filesystem::path bd = moteur::chemins::chemin_bd();
    const bool chiffree = moteur::bd::est_chiffree(bd);
    if (moteur::coffre::actif() && !chiffree && std::filesystem::exists(bd)) {
        avertir_coffre_incomplet();
        return {};
    }
    if (!moteur::coffre::actif() && !chiffree) return {};
    return deverrouiller();
}

moteur::demarrage::Analyse analyser_donnees(const std::optional<std::string>& cle) {
    return moteur::demarrage::analyser(moteur::chemins::chemin_bd(), moteur::chemins::VERSION, std::nullopt, cle);
}

std::optional<Sortie> refuser_situation(const moteur::demarrage::Analyse& a) {
    if (a.situation == moteur::demarrage::ABIMEE) {
        dire_abimee();
        return Sortie{1};
    }
    if (a.situation == moteur::demarrage::RETROGRADE) {
        dire_retrograde(a);
        return Sortie{1};
    }
    return std::nullopt;
}

std::optional<Sortie> accueillir(moteur::demarrage::Analyse& a, ResultatCoffre& coffre) {
    DialogueBienvenue bienvenue(moteur::chemins::chemin_bd());
    if (demandes().executer(bienvenue) != QDialog::Accepted) return Sortie{0};
    if (bienvenue.mode != QStringLiteral("restaure")) return std::nullopt;
    // An encrypted copy was opened by the secret typed for it: its key is
    // the session's, and it is not asked for again.
    if (bienvenue.cle) {
        moteur::bd::CLE_SESSION.definir(bienvenue.cle);
        coffre.cle = std::move(bienvenue.cle);
        coffre.par_secours = bienvenue.par_secours;
    } else if (!moteur::bd::est_chiffree(bienvenue.chemin_bd)) {
        // A plain copy took the place of the vault: no key opens it.
        moteur::bd::CLE_SESSION.effacer();
        coffre = {};
    } else if (!coffre.cle) {
        ResultatCoffre unlock = verifier_coffre();
        if (unlock.sortie) return unlock.sortie;
        coffre = std::move(unlock);
    }
    a = analyser_donnees(coffre.cle);
    return refuser_situation(a);
}

std::optional<Sortie> proposer_mise_a_jour(const moteur::demarrage::Analyse& a) {
    DialogueMiseAJour dialogue(a, moteur::chemins::VERSION);
    if (demandes().executer(dialogue) != QDialog::Accepted) return Sortie{0};
    return std::nullopt;
}

}  // namespace app::demarrage
