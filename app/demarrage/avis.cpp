/*
 * Shows modal notices at start-up and keeps markers in the company's configuration so that a later
 * run can skip them. The beta, light-display and cloud notices read their marker, ask or inform
 * through a box, then write the marker and commit; a run that ends while the box is open therefore
 * shows it again. The travel warning relies on `verifier_et_marquer` instead and leads on to the
 * choice of backup places. Steps run through `sans_bruit` swallow their failures, while the beta
 * notice and the choice of places, called directly, let them pass.
 */
#include "avis.h"

#include "app/commun/demandes.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace app::demarrage {

namespace {

QString tr_(const char* texte) { return QCoreApplication::translate("demarrage", texte); }

constexpr char CLE_ALLEGEMENT_PROPOSE[] = "allegement_propose";
constexpr char CLE_AVIS_NUAGE[] = "avis_nuage_vu";

// Without a primary screen the height stays unknown rather than zero, and the profile is computed
// from an empty optional.
std::optional<int> hauteur_disponible() {
    const QScreen* ecran = QGuiApplication::primaryScreen();
    if (ecran == nullptr) return std::nullopt;
    return ecran->availableGeometry().height();
}

void avertir_voyage(moteur::bd::Connexion& conn) {
    const moteur::poste::ResultatPoste poste = moteur::poste::verifier_et_marquer(conn);
    const std::string texte = moteur::poste::message_changement(poste);
    if (!texte.empty()) avertissement(nullptr, tr_("Zelo — vos données ont voyagé"), QString::fromStdString(texte));
    // The choice of places runs inside the caller's `sans_bruit`: a failure there is swallowed and
    // rolled back too.
    if (poste.change) _choisir_endroits_de_sauvegarde(conn);
}

void avertir_nuage(moteur::bd::Connexion& conn) {
    const auto service = moteur::poste::dossier_synchronise(moteur::chemins::chemin_bd().parent_path());
    if (!service) return;
    const moteur::Json vu = moteur::config::lire(conn, CLE_AVIS_NUAGE);
    // The key is read only once the value is known to be an object that holds it; any other shape
    // counts as not yet seen. One service is remembered at a time: after A, then B, the marker
    // holds B, so a return to A warns again.
    if (vu.is_object() && vu.contains("service") && vu["service"] == *service) return;
    avertissement(nullptr, tr_("Zelo — attention à vos données"),
                  QString::fromStdString(moteur::poste::message_nuage(*service)));
    moteur::config::ecrire(conn, CLE_AVIS_NUAGE, moteur::Json{{"service", *service}});
    conn.commit();
}

// A failed step leaves nothing pending for a later commit.
template <class F>
void sans_bruit(moteur::bd::Connexion& conn, F&& etape) noexcept {
    try {
        etape();
    } catch (...) {
        // The rollback may throw as well; out of a `noexcept` function that would end the program.
        try {
            conn.rollback();
        } catch (...) {
        }
    }
}

}  // namespace

bool _avis_beta_une_fois(moteur::bd::Connexion& conn) {
    if (!moteur::chemins::est_version_beta()) return false;
    const moteur::Json vu = moteur::config::lire(conn, moteur::chemins::CLE_AVIS_BETA);
    if (vu.is_object() && vu.contains("version") && vu["version"] == moteur::chemins::VERSION) return false;
    information(nullptr, QString::fromUtf8(moteur::chemins::NOM_APP) + tr_(" — version d'essai (bêta)"),
                QString::fromStdString(moteur::chemins::avis_beta()));
    moteur::config::ecrire(conn, moteur::chemins::CLE_AVIS_BETA, moteur::Json{{"version", moteur::chemins::VERSION}});
    conn.commit();
    return true;
}

void _proposer_allegement(moteur::bd::Connexion& conn, std::optional<int> hauteur_ecran) {
    sans_bruit(conn, [&] {
        // A missing or non-boolean value counts as not yet offered; the type is tested before
        // `get<bool>` converts it.
        if (moteur::config::lire(conn, CLE_ALLEGEMENT_PROPOSE).is_boolean() &&
            moteur::config::lire(conn, CLE_ALLEGEMENT_PROPOSE).get<bool>()) {
            return;
        }
        const moteur::machine::Profil profil = moteur::machine::profil(hauteur_ecran ? hauteur_ecran : hauteur_disponible());
        // No marker is written here, so the same company opened later on a modest computer still
        // gets the offer.
        if (!profil.modeste) return;
        Boite b;
        b.icone = QMessageBox::Question;
        b.titre = tr_("Zelo — ajuster à votre ordinateur");
        b.texte = QString::fromStdString(moteur::machine::message_proposition(profil));
        b.boutons = {BoutonBoite::propre(tr_("Oui, allégez"), QMessageBox::AcceptRole),
                     BoutonBoite::propre(tr_("Non, laissez tel quel"), QMessageBox::RejectRole)};
        // The answer is the button's index: 0 is the first one, "Oui", and any other result
        // applies false. The marker is written for both answers, and one commit covers the choice
        // and the marker.
        moteur::machine::appliquer(conn, demandes().boite(b) == 0);
        moteur::config::ecrire(conn, CLE_ALLEGEMENT_PROPOSE, true);
        conn.commit();
    });
}

void _choisir_endroits_de_sauvegarde(moteur::bd::Connexion& conn) {
    namespace sv = moteur::sauvegarde;
    sv::Reglages r = sv::lire_reglages(conn);
    // An empty first place is not counted as missing, only one that is set and cannot be found.
    const bool premier = !r.dossier.empty() && sv::endroit_introuvable(r.dossier);
    const bool second = r.second_endroit() && sv::endroit_introuvable(*r.second_endroit());
    if (!premier && !second) return;
    QString liste;
    if (premier) liste += tr_("\n• 1er endroit : %1").arg(QString::fromStdString(r.dossier));
    if (second) liste += tr_("\n• 2e endroit : %1").arg(QString::fromStdString(*r.second_endroit()));
    Boite b;
    b.icone = QMessageBox::Warning;
    b.titre = tr_("Zelo — vos sauvegardes");
    b.texte = tr_("Vos données viennent d'un autre ordinateur : ces endroits de sauvegarde n'existent pas sur "
                  "celui-ci.%1\n\nAucune copie n'y sera écrite. Choisissez maintenant où vos sauvegardes iront sur cet "
                  "ordinateur (vous pourrez aussi le faire plus tard dans ⚙ Paramètres → Sauvegarde).")
                  .arg(liste);
    b.boutons = {BoutonBoite::propre(tr_("Choisir maintenant…"), QMessageBox::AcceptRole),
                 BoutonBoite::propre(tr_("Plus tard"), QMessageBox::RejectRole)};
    if (demandes().boite(b) != 0) return;
    if (premier) {
        const QString choisi = demandes().dossier(
            nullptr, tr_("1er endroit de sauvegarde (sur cet ordinateur)"),
            QString::fromStdString(moteur::chemins::destination_sauvegarde_defaut().string()));
        if (!choisi.isEmpty()) {
            // The folder is made before the setting changes: if this throws, the stored places
            // stay as they were, since `r` is only a local copy until both choosers are done.
            moteur::plateforme::creer_dossier_prive(choisi.toStdString());
            r.dossier = choisi.toStdString();
        }
    }
    if (second) {
        const QString choisi =
            demandes().dossier(nullptr, tr_("2e endroit de sauvegarde (clé USB, disque externe…)"), QString());
        if (!choisi.isEmpty()) r.dossier2 = choisi.toStdString();
    }
    sv::ecrire_reglages(conn, r);
    conn.commit();
}

void _avertir_multi_poste(moteur::bd::Connexion& conn) {
    sans_bruit(conn, [&] { avertir_voyage(conn); });
    sans_bruit(conn, [&] { avertir_nuage(conn); });
}

}  // namespace app::demarrage
