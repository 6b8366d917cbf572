// Captures of the problem report box and of its preview, in front of the
// main window it photographs.

#include "commun.h"
#include "demandes_capture.h"

#include "app/principale/fenetre_principale.h"
#include "app/probleme/probleme.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QLineEdit>
#include <QTextEdit>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool capturer_probleme(const fs::path& dossier) {
    // No network look-up while capturing.
    app::probleme::sonde_internet() = [] { return true; };
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    fenetre.resize(captures::LARGEUR, captures::HAUTEUR);
    app::probleme::DialogueProbleme dialogue(&fenetre, &source.courante(), &fenetre);
    dialogue.sujet->setText(QStringLiteral("La facture ne s'imprime pas"));
    dialogue.courriel->setText(QStringLiteral("marie@exemple.com"));
    dialogue.details->setPlainText(
        QStringLiteral("J'ai cliqué sur « Imprimer » dans l'aperçu et rien ne s'est passé.\nÇa arrive à chaque fois."));
    // As it opens: as tall as its notices ask, within the screen.
    bool ok = captures::enregistrer_ouverte(dialogue, dossier / "probleme.png");
    // The preview is saved instead of run.
    captures::DemandesCapture apercu(dossier / "probleme_apercu.png", QDialog::Accepted);
    app::installer_demandes(&apercu);
    dialogue._voir_contenu();
    app::reinitialiser_demandes();
    return ok && apercu.ok;
}

const captures::Inscription probleme{{"probleme", captures::Compagnie::demonstration, capturer_probleme}};

}  // namespace
