// Closing the main window: the window's size is remembered and, when the
// company's data changed since the window was built, the database is backed
// up as the backup setting says (asking first by default). The access
// journal's closing entry is written only once the close is certain.

#include "fenetre_principale.h"

#include "app/commun/chemin_affiche.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/patience.h"
#include "app/commun/style.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"

#include <QDialog>
#include <QApplication>
#include <QCloseEvent>

namespace app {

namespace {

// Another program kept the data busy while the closing backup ran: the copy
// may be missing or unrecorded, nothing else is wrong, and the window closes.
void dire_sauvegarde_occupee(QWidget* parent) {
    avertissement(parent, QCoreApplication::translate("app", "Sauvegarde"),
                  QCoreApplication::translate(
                      "app",
                      "Zelo n'a pas pu terminer la sauvegarde de fermeture : vos données étaient occupées par un autre "
                      "programme (une autre fenêtre de Zelo, peut-être sur un autre ordinateur). Ce qui était "
                      "enregistré reste intact, et Zelo se ferme quand même.\n\nQuand l'autre fenêtre aura terminé, "
                      "faites « Sauvegarder maintenant » dans ⚙ Paramètres."));
}

}  // namespace

bool FenetrePrincipale::_rien_a_sauvegarder() {
    // A replaced connection counts its changes from zero: the swap itself
    // counts as a change, and the count starts afresh on the new connection.
    if (source_.generation() != generation_base_) {
        connexion_remplacee_ = true;
        noter_base_changements();
    }
    return !connexion_remplacee_ && conn().compteur_changements() == base_changements_;
}

void FenetrePrincipale::journaliser_fermeture() {
    moteur::coffre::journaliser_fermeture(conn());
}

QString FenetrePrincipale::question_sauvegarde(const std::filesystem::path& premier,
                                              const std::optional<std::string>& second) {
    const QString un = chemin_affiche(premier);
    if (!second) return tr("Sauvegarder vos données avant de quitter?\n(%1)").arg(un);
    const QString deux = chemin_affiche(QString::fromStdString(*second));
    // A medium that is away gets nothing now: the question says so.
    if (moteur::plateforme::support_amovible_absent(*second)) {
        return tr("Sauvegarder vos données avant de quitter?\n(1er endroit : %1)\n\nLe 2e endroit (%2) n'est pas "
                  "branché : il recevra la prochaine copie.")
            .arg(un, deux);
    }
    return tr("Sauvegarder vos données avant de quitter?\n(1er endroit : %1\n2e endroit : %2)").arg(un, deux);
}

bool FenetrePrincipale::sauvegarder_en_fermant(const moteur::sauvegarde::Reglages& cfg) {
    namespace sv = moteur::sauvegarde;
    const std::string mode = cfg.mode_effectif();
    if (mode == sv::MODE_JAMAIS) return true;
    const std::filesystem::path premier = cfg.premier_endroit();
    const std::optional<std::string> second = cfg.second_endroit();
    if (mode == sv::MODE_DEMANDER) {
        const QMessageBox::StandardButton r =
            question(this, tr("Sauvegarde"), question_sauvegarde(premier, second),
                     {tr("Sauvegarder et quitter"), tr("Quitter sans sauvegarder"), tr("Annuler")});
        if (r == QMessageBox::No) return true;
        if (r != QMessageBox::Yes) return false;
    }
    const auto premier_avant = sv::dernier_resultat(conn(), sv::Endroit::premier);
    // Only the second place failed: the data are copied, say it quietly.
    const auto second_echoue = [&](const QString& cause) {
        information(this, tr("Sauvegarde"),
                    tr("Copie faite au 1er endroit. Le 2e endroit (%1) a échoué (%2) — vérifiez-le dans Paramètres.")
                        .arg(chemin_affiche(QString::fromStdString(second.value_or(std::string()))), cause));
    };
    try {
        const sv::ResultatDestinations r =
            style::Patience(this, tr("Sauvegarde de vos données avant de fermer — un instant…"), 0).executer([&] {
                return sv::sauvegarder_destinations(conn(), premier, second.value_or(std::string()));
            });
        // A record of the copies found edited or unreadable is said once, by
        // the run that set it right.
        if (const auto avis = sv::avis(r); !avis.empty()) {
            QStringList texte;
            for (const std::string& a : avis) texte << QString::fromStdString(a);
            information(this, tr("Sauvegarde"), texte.join(QStringLiteral("\n\n")));
        }
        if (second && !r.secondaire_refus.empty()) {
            second_echoue(QString::fromStdString(r.secondaire_refus));
        } else if (second && r.secondaire_absente) {
            information(this, tr("Sauvegarde"),
                        tr("Copie faite au 1er endroit. Le 2e endroit (%1) n'était pas joignable — branchez-le : la "
                           "prochaine copie s'y fera.")
                            .arg(chemin_affiche(QString::fromStdString(*second))));
        }
    } catch (const std::exception& e) {
        if (base_occupee(e)) {
            dire_sauvegarde_occupee(this);
            return true;
        }
        const auto premier_apres = sv::dernier_resultat(conn(), sv::Endroit::premier);
        const bool premier_fait = premier_apres && premier_apres->issue == sv::Issue::reussie && premier_apres != premier_avant;
        if (second && premier_fait) {
            second_echoue(cause_echec(e));
        } else {
            avertissement(this, tr("Sauvegarde"),
                          tr("La sauvegarde a échoué (%1) — fermeture quand même. Vérifiez le dossier dans Paramètres.")
                              .arg(cause_echec(e)));
        }
    }
    return true;
}

void FenetrePrincipale::closeEvent(QCloseEvent* ev) {
    // The tours' windows go first: a demonstration switch or reset lets go
    // of the connection once this window is closed.
    if (!fermer_visites()) {
        ev->ignore();
        return;
    }
    // Closed by a demonstration reset: nothing left to remember or save.
    if (!conn().est_ouverte()) {
        ev->accept();
        return;
    }
    // Taken before the size is remembered: that write would always count.
    const bool rien = _rien_a_sauvegarder();
    // A consultation writes nothing: no size, no backup record, no journal
    // entry beside the other computer's.
    bool ecriture = _ecriture_permise();
    if (ecriture) {
        style::retenir_taille(this, conn(), QStringLiteral("principale"));
        // That write is the first to learn when another run took the
        // company: nothing more is written then.
        ecriture = _ecriture_permise();
    }
    bool fermer = true;
    const bool desinstallation = qApp && qApp->property("desinstallation").toBool();
    if (!desinstallation && !rien && ecriture) {
        // An unreadable setting must not keep the window open for ever.
        sous_filet([&] {
            try {
                fermer = sauvegarder_en_fermant(moteur::sauvegarde::lire_reglages(conn()));
            } catch (const moteur::ErreurBD& e) {
                if (!moteur::bd::est_occupee(e)) throw;
                dire_sauvegarde_occupee(this);
            }
        });
    }
    if (!fermer) {
        ev->ignore();
        return;
    }
    if (ecriture) journaliser_fermeture();
    ev->accept();
}

}  // namespace app
