// Captures of the main window, its tabs, its About box and the first-run
// assistant.

#include "commun.h"

#include "app/assistant/assistant.h"
#include "app/commun/demandes.h"
#include "app/principale/a_propos.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/onglets_fabrique.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

#include <filesystem>
#include <optional>

namespace {

using captures::enregistrer;
namespace fs = std::filesystem;

// The main window on the company of the active data folder, and with
// `a_propos` its About box too. On a company with work waiting, its
// dashboard opens the "À faire" list, which the tabs' captures keep folded.
bool capturer_principale(const fs::path& fichier, const std::optional<fs::path>& a_propos = std::nullopt) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    if (auto* a_faire = fenetre.findChild<QToolButton*>(QStringLiteral("b_a_faire"))) a_faire->setChecked(true);
    bool ok = enregistrer(fenetre, fichier);
    if (a_propos) {
        app::_FenetreAPropos boite(fenetre._page_a_propos(), &fenetre);
        ok = enregistrer(boite, *a_propos, boite.size()) && ok;
    }
    return ok;
}

// The main window on the company of the active data folder, once per list
// tab, that tab selected.
bool capturer_onglets(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    bool ok = true;
    for (int i = 0; i < static_cast<int>(app::ONGLETS.size()); ++i) {
        if (!fenetre.onglets()) return false;
        fenetre.onglets()->setCurrentIndex(i);
        const std::string nom = app::ONGLETS[static_cast<std::size_t>(i)].nom;
        ok = enregistrer(fenetre, dossier / ("principale_" + nom + ".png")) && ok;
    }
    return ok;
}

// Answers Yes to every question, so the assistant can be walked through.
class OuiATout : public app::Demandes {
public:
    int boite(const app::Boite& b) override { return std::max(b.position(QMessageBox::Yes), 0); }
};

// The taxes page with the custom choice and one tax typed, then put back.
bool capturer_taxes_perso(app::assistant::AssistantConfiguration& assistant, const fs::path& dossier) {
    assistant.r_perso->setChecked(true);
    assistant._ajout_taxe_perso();
    assistant.table_perso->setItem(0, 0, new QTableWidgetItem(QStringLiteral("ECO")));
    assistant.table_perso->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Écofrais")));
    assistant.table_perso->setItem(0, 2, new QTableWidgetItem(QStringLiteral("1,5")));
    const bool ok = enregistrer(assistant, dossier / "assistant_3_personnalise.png", assistant.size());
    assistant.table_perso->setRowCount(0);
    assistant.r_sans->setChecked(true);
    return ok;
}

// Each page of the first-run assistant on the company of the active data
// folder, reached with Next as a new user reaches it (so Previous is offered
// as it is to them): assistant_1.png to assistant_7.png. The required name is
// typed once its empty page is captured.
bool capturer_assistant(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::assistant::AssistantConfiguration assistant(conn);
    assistant.restart();
    OuiATout oui;
    app::installer_demandes(&oui);
    bool ok = true;
    for (int numero = 1;; ++numero) {
        const std::string nom = "assistant_" + std::to_string(numero) + ".png";
        ok = enregistrer(assistant, dossier / nom, assistant.size()) && ok;
        if (assistant.nextId() == -1) break;
        if (assistant.currentPage()->objectName() == QStringLiteral("page_entreprise"))
            assistant.nom_legal->setText(QStringLiteral("Plomberie Exemple inc."));
        if (assistant.currentPage()->objectName() == QStringLiteral("page_taxes")) ok = capturer_taxes_perso(assistant, dossier) && ok;
        const int avant = assistant.currentId();
        assistant.next();
        if (assistant.currentId() == avant) {
            ok = false;
            break;
        }
    }
    app::reinitialiser_demandes();
    return ok;
}

const captures::Inscription accueil{{"principale_accueil", captures::Compagnie::neuve, [](const fs::path& d) {
                                          return capturer_principale(d / "principale_accueil.png");
                                      }}};
const captures::Inscription assistant{{"assistant", captures::Compagnie::neuve, capturer_assistant}};
const captures::Inscription tableau{{"principale_tableau_de_bord", captures::Compagnie::demonstration,
                                     [](const fs::path& d) {
                                         return capturer_principale(d / "principale_tableau_de_bord.png",
                                                                    d / "a_propos.png");
                                     }}};
const captures::Inscription onglets{{"principale_onglets", captures::Compagnie::demonstration, capturer_onglets}};

}  // namespace
