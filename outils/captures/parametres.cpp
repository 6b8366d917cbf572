// Captures of the settings dialog (each of its tabs, the long ones also
// scrolled to their end, and the small dialogs its pages open), the two tax
// dialogs and the recurring invoices window, on the demonstration company.

#include "commun.h"
#include "boites.h"
#include "demandes_capture.h"

#include "app/commun/page_differee.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <filesystem>
#include <utility>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

// The settings tabs, by index, their file names and, for the pages longer
// than the window, the file name of their bottom half.
struct OngletCapture {
    int index;
    const char* nom;
    const char* nom_bas;
};
constexpr OngletCapture ONGLETS_PARAMETRES[] = {
    {0, "parametres_entreprise.png", "parametres_entreprise_bas.png"},
    {1, "parametres_taxes.png", nullptr},
    {2, "parametres_impression.png", nullptr},
    {3, "parametres_sauvegarde.png", nullptr},
    {4, "parametres_securite.png", nullptr},
    {5, "parametres_listes.png", "parametres_listes_bas.png"},
    {6, "parametres_fin_annee.png", nullptr},
    {7, "parametres_desinstallation.png", "parametres_desinstallation_bas.png"},
};

// The current page scrolled to its end.
void descendre(QTabWidget& onglets) {
    if (auto* zone = qobject_cast<QScrollArea*>(onglets.currentWidget())) {
        zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
    }
}

// The company page's logo block with a logo chosen as the user chooses it,
// at the end of the page (on a dense screen, the logo stays sharp); the logo
// is then removed, for the captures that follow.
bool capturer_logo(moteur::bd::ConnexionActive& source, const fs::path& dossier) {
    app::parametres::DialogueParametres dlg(source);
    dlg.onglets->setCurrentIndex(0);
    captures::BoitesCapturees boites({}, captures::repondre_oui);
    boites.fichier_choisi = QString::fromStdString(captures::dessiner_logo(dossier).string());
    dlg._choisir_logo();
    descendre(*dlg.onglets);
    const bool ok = enregistrer(dlg, dossier / "parametres_logo.png", captures::TAILLE_PARAMETRES);
    dlg._retirer_logo();
    return ok;
}

// The small dialogs the pages open: adding a payment term, changing the tax
// status. Each is saved and answered "cancel", so nothing is written.
bool capturer_questions(moteur::bd::ConnexionActive& source, const fs::path& dossier) {
    using Action = void (app::parametres::DialogueParametres::*)();
    constexpr std::pair<Action, const char*> QUESTIONS[] = {
        {&app::parametres::DialogueParametres::_ajouter_condition, "parametres_nouvelle_condition.png"},
        {&app::parametres::DialogueParametres::_changer_regime, "parametres_regime.png"},
    };
    bool ok = true;
    for (const auto& [action, nom] : QUESTIONS) {
        app::parametres::DialogueParametres dlg(source);
        captures::DemandesCapture capture(dossier / nom, QDialog::Rejected);
        app::installer_demandes(&capture);
        (dlg.*action)();
        app::reinitialiser_demandes();
        ok = capture.ok && ok;
    }
    return ok;
}

// The question the new tax's save asks on the demonstration company, whose
// clients would all pay it, answered "Annuler".
bool capturer_ajout_taxe(moteur::bd::ConnexionActive& source, const fs::path& dossier) {
    app::parametres::DialogueNouvelleTaxe taxe(source.courante());
    taxe.modele->setCurrentIndex(2);
    taxe.code->setText(QStringLiteral("ECO"));
    captures::BoitesCapturees boites({dossier / "parametres_nouvelle_taxe_question.png"},
                                     [](const app::Boite& b) { return static_cast<int>(b.boutons.size()) - 1; });
    taxe._sauver();
    return boites.ok();
}

bool capturer_parametres(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    bool ok = true;
    for (const auto& [index, nom, nom_bas] : ONGLETS_PARAMETRES) {
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(index);
        ok = enregistrer(dlg, dossier / nom, captures::TAILLE_PARAMETRES) && ok;
        if (nom_bas == nullptr) continue;
        descendre(*dlg.onglets);
        ok = enregistrer(dlg, dossier / nom_bas, captures::TAILLE_PARAMETRES) && ok;
    }
    {
        // Places of a company restored from another computer (here a
        // Windows one, then a USB key): said in red.
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(3);
        app::construire_pages_differees(dlg);
        dlg.dossier->setText(QStringLiteral("C:\\Users\\Bob\\Documents\\Zelo\\Sauvegardes"));
        dlg.dossier2->setText(QStringLiteral("/media/ancien-poste/CLE USB/Zelo"));
        ok = enregistrer(dlg, dossier / "parametres_sauvegarde_introuvable.png", captures::TAILLE_PARAMETRES) && ok;
    }
    {
        // On a screen narrower than the row of tabs (density 2 on a small
        // laptop): the tabs scroll behind their arrows, the chosen one in view.
        // Shown, then as narrow as such a screen makes it.
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(7);
        dlg.show();
        captures::laisser_peindre();
        dlg.setMinimumWidth(0);
        ok = enregistrer(dlg, dossier / "parametres_etroit.png", QSize(620, 560)) && ok;
    }
    ok = capturer_logo(source, dossier) && ok;
    ok = capturer_questions(source, dossier) && ok;
    app::parametres::DialogueNouvelleTaxe taxe(source.courante());
    ok = captures::enregistrer_ouverte(taxe, dossier / "parametres_nouvelle_taxe.png") && ok;
    app::parametres::DialogueNouveauTaux taux(source.courante());
    ok = captures::enregistrer_ouverte(taux, dossier / "parametres_nouveau_taux.png") && ok;
    {
        // The harmonised tax's rate as it opens: the province of the
        // company's clients, its law's rate suggested.
        app::parametres::DialogueNouveauTaux tvh(source.courante(), nullptr, QStringLiteral("TVH"));
        ok = captures::enregistrer_ouverte(tvh, dossier / "parametres_nouveau_taux_tvh.png") && ok;
    }
    ok = capturer_ajout_taxe(source, dossier) && ok;
    {
        // The Taxes page of a company that left registration two months
        // ago, last: what it may have written is not the demonstration's.
        moteur::taxes::ChangementRegime sortie;
        sortie.regime = "petit_fournisseur";
        sortie.date_effet =
            moteur::horloge::aujourdhui().addMonths(-2).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        moteur::taxes::changer_regime(source.courante(), sortie);
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(1);
        ok = enregistrer(dlg, dossier / "parametres_taxes_sans_taxes.png", captures::TAILLE_PARAMETRES) && ok;
        if (source.courante().transaction_ouverte()) source.courante().rollback();
    }
    return ok;
}

bool capturer_recurrences(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::parametres::FenetreRecurrences fen(source, {});
    return enregistrer(fen, dossier / "recurrences.png", fen.size());
}

const captures::Inscription parametres{{"parametres", captures::Compagnie::demonstration, capturer_parametres}};
const captures::Inscription recurrences{{"recurrences", captures::Compagnie::demonstration, capturer_recurrences}};

}  // namespace
