// Captures of the main window, its tabs, its About box and the first-run
// assistant.

#include "boites.h"
#include "commun.h"

#include "app/assistant/assistant.h"
#include "app/commun/page_differee.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/commun/demandes.h"
#include "app/principale/a_propos.h"
#include "app/principale/fenetre_principale.h"
#include "app/principale/onglets_fabrique.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/demarrage/poste.h"
#include "moteur/documents/fermeture.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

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

// The main window with its title drawn above it as a title bar would (the
// capture's X server has no window manager to draw one).
bool capturer_avec_titre(app::FenetrePrincipale& fenetre, const fs::path& fichier) {
    fenetre.showNormal();
    fenetre.resize(captures::LARGEUR, captures::HAUTEUR);
    captures::laisser_peindre();
    QWidget cadre;
    auto* lay = new QVBoxLayout(&cadre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* titre = new QLabel(fenetre.windowTitle(), &cadre);
    titre->setStyleSheet(QStringLiteral("background:#1E293B;color:white;padding:6px 10px;font-weight:600"));
    lay->addWidget(titre);
    auto* vue = new QLabel(&cadre);
    vue->setPixmap(fenetre.grab());
    lay->addWidget(vue);
    return enregistrer(cadre, fichier, cadre.sizeHint());
}

bool capturer_titre(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    return capturer_avec_titre(fenetre, dossier / "principale_titre.png");
}

// The company only consulted while another computer holds it: its title,
// its band, its entries that would write switched off.
bool capturer_consultation(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::poste::EtatVerrou autre;
    autre.libre = false;
    autre.poste = "PORTABLE-LUC";
    source.courante().passer_en_consultation(moteur::poste::motif_consultation(autre));
    app::FenetrePrincipale fenetre(source);
    bool ok = capturer_avec_titre(fenetre, dossier / "principale_consultation.png");
    // A settings page built after the window opened: its controls that write are off too.
    app::parametres::DialogueParametres parametres(source, &fenetre, QStringLiteral("Sauvegarde"));
    ok = enregistrer(parametres, dossier / "parametres_consultation.png", captures::TAILLE_PARAMETRES) && ok;
    return ok;
}

// The same on a medium that refuses writing: its band says why.
bool capturer_consultation_lecture_seule(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    source.courante().passer_en_consultation(moteur::bd::MESSAGE_LECTURE_SEULE);
    app::FenetrePrincipale fenetre(source);
    return capturer_avec_titre(fenetre, dossier / "principale_consultation_lecture_seule.png");
}

// The same while the company's file bears another name on the disk: its
// band says why nothing is saved.
bool capturer_consultation_autre_nom(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::poste::EtatVerrou etat;
    etat.autre_nom = true;
    source.courante().passer_en_consultation(moteur::poste::motif_consultation(etat));
    app::FenetrePrincipale fenetre(source);
    return capturer_avec_titre(fenetre, dossier / "principale_consultation_autre_nom.png");
}

// The dashboard on the last day of the demonstration company's year: its
// countdown band says the year end comes today. The reminder the window
// records as seen is put back for the captures that follow.
bool capturer_fin_annee_dernier_jour(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::bd::Connexion& conn = source.courante();
    const std::optional<std::string> vu =
        conn.valeur("SELECT valeur FROM config WHERE cle = ?", {moteur::fermeture::CLE_VU_APRES}).texte_opt();
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    const QDate fin = QDate::fromString(QString::fromStdString(moteur::fermeture::exercice_du(conn, aujourdhui).fin),
                                        Qt::ISODate);
    moteur::horloge::fixer(QDateTime(fin, QTime(9, 0)));
    bool ok = false;
    {
        app::FenetrePrincipale fenetre(source);
        ok = enregistrer(fenetre, dossier / "principale_fin_annee_dernier_jour.png");
    }
    moteur::horloge::liberer();
    conn.executer("DELETE FROM config WHERE cle = ?", {moteur::fermeture::CLE_VU_APRES});
    if (vu) conn.executer("INSERT INTO config (cle, valeur) VALUES (?, ?)", {moteur::fermeture::CLE_VU_APRES, *vu});
    conn.commit();
    return ok;
}

// Answers Yes to every question, so the assistant can be walked through.
class OuiATout : public app::Demandes {
public:
    int boite(const app::Boite& b) override { return std::max(b.position(QMessageBox::Yes), 0); }
};

// The taxes page with the Quebec taxes chosen, then with the custom choice
// and one tax typed, then put back to "Sans taxes" and saved once more.
bool capturer_taxes_choix(app::assistant::AssistantConfiguration& assistant, const fs::path& dossier) {
    assistant.r_tpstvq->setChecked(true);
    bool ok = enregistrer(assistant, dossier / "assistant_3_tps_tvq.png", assistant.size());
    assistant.r_perso->setChecked(true);
    assistant._ajout_taxe_perso();
    assistant.table_perso->setItem(0, 0, new QTableWidgetItem(QStringLiteral("ECO")));
    assistant.table_perso->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Écofrais")));
    assistant.table_perso->setItem(0, 2, new QTableWidgetItem(QStringLiteral("1,5")));
    ok = enregistrer(assistant, dossier / "assistant_3_personnalise.png", assistant.size()) && ok;
    assistant.table_perso->setRowCount(0);
    // "Sans taxes" greys what it would ignore.
    assistant.r_sans->setChecked(true);
    return enregistrer(assistant, dossier / "assistant_3_sans_taxes.png", assistant.size()) && ok;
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
        if (assistant.currentPage()->objectName() == QStringLiteral("page_entreprise")) {
            // The legal name typed: the commercial name shows it, greyed, as
            // the name that prints unless another is typed.
            assistant.nom_legal->setText(QStringLiteral("Plomberie Exemple inc."));
            ok = enregistrer(assistant, dossier / "assistant_2_nom_legal.png", assistant.size()) && ok;
        }
        if (assistant.currentPage()->objectName() == QStringLiteral("page_taxes")) ok = capturer_taxes_choix(assistant, dossier) && ok;
        const int avant = assistant.currentId();
        assistant.next();
        if (assistant.currentId() == avant) {
            ok = false;
            break;
        }
    }
    app::reinitialiser_demandes();
    // The last page once a logo is chosen: on a dense screen, it stays sharp.
    captures::BoitesCapturees logo({}, captures::repondre_oui);
    logo.fichier_choisi = QString::fromStdString(captures::dessiner_logo(dossier).string());
    assistant._choisir_logo();
    return enregistrer(assistant, dossier / "assistant_7_logo.png", assistant.size()) && ok;
}

// The assistant's questions: the check of the name that prints, and leaving
// after something was typed.
bool capturer_questions_assistant(const fs::path& dossier) {
    auto conn = moteur::migrations_moteur::ouvrir_et_migrer();
    app::assistant::AssistantConfiguration assistant(conn);
    assistant.nom_legal->setText(QStringLiteral("9123-4567 Québec inc."));
    assistant.nom_commercial->setText(QStringLiteral("Atelier Tremblay"));
    captures::BoitesCapturees boites({dossier / "assistant_verifiez_nom.png", dossier / "assistant_quitter.png"},
                                     captures::repondre_oui);
    assistant._valide_entreprise();
    assistant.reject();
    return boites.ok();
}

// The question at closing, with the two backup places it will write to,
// long enough to wrap, with spaces and hyphens in their names.
// The demonstration company's settings are put back afterwards, for the
// captures that follow.
bool capturer_question_fermeture(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::bd::Connexion& conn = source.courante();
    const moteur::sauvegarde::Reglages avant = moteur::sauvegarde::lire_reglages(conn);
    const fs::path racine = moteur::chemins::dossier_donnees() / "Copies de la capture";
    moteur::sauvegarde::ecrire_reglages(
        conn, {"demander", (racine / "Sauvegardes quotidiennes de l'entreprise" / "Copies-du-bureau" / "Zelo").string(),
               (racine / "Disque externe de secours" / "Dossier-des-copies de sécurité" / "Zelo").string()});
    conn.commit();
    bool ok = false;
    {
        app::FenetrePrincipale fenetre(source);
        // Something written while the window is open: closing asks.
        conn.executer("UPDATE client SET note_interne = note_interne WHERE id = (SELECT MIN(id) FROM client)");
        conn.commit();
        captures::BoitesCapturees boites({dossier / "principale_fermeture_question.png"},
                                         [](const app::Boite& b) { return std::max(b.position(QMessageBox::No), 0); });
        fenetre.show();
        fenetre.close();
        ok = boites.ok();
    }
    moteur::sauvegarde::ecrire_reglages(conn, avant);
    conn.executer("DELETE FROM config WHERE cle = 'geometrie_principale'");
    conn.commit();
    return ok;
}

// A backup at closing with the clock ten years ahead of the copies: the box
// that says so, then the About box's report and Paramètres' backup page
// that say it still. The clock, the settings and the copies are put back
// afterwards, for the captures that follow.
bool capturer_horloge_douteuse(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    moteur::bd::Connexion& conn = source.courante();
    const moteur::sauvegarde::Reglages avant = moteur::sauvegarde::lire_reglages(conn);
    const QDateTime maintenant = moteur::horloge::maintenant();
    const fs::path copies = moteur::chemins::dossier_donnees() / "Copies de la capture de l'horloge";
    moteur::sauvegarde::ecrire_reglages(conn, {"auto", copies.string(), ""});
    conn.commit();
    moteur::sauvegarde::sauvegarder_destinations(conn, copies);
    moteur::horloge::fixer(maintenant.addYears(10));
    bool ok = false;
    {
        app::FenetrePrincipale fenetre(source);
        conn.executer("UPDATE client SET note_interne = note_interne WHERE id = (SELECT MIN(id) FROM client)");
        conn.commit();
        captures::BoitesCapturees boites({dossier / "principale_fermeture_horloge.png"}, [](const app::Boite&) { return 0; });
        fenetre.show();
        fenetre.close();
        ok = boites.ok();
        app::_FenetreAPropos boite(fenetre._page_a_propos(), &fenetre);
        ok = enregistrer(boite, dossier / "a_propos_horloge.png", boite.size()) && ok;
        app::parametres::DialogueParametres dlg(source);
        dlg.onglets->setCurrentIndex(3);
        app::construire_pages_differees(dlg);
        ok = enregistrer(dlg, dossier / "parametres_sauvegarde_horloge.png", captures::TAILLE_PARAMETRES) && ok;
    }
    moteur::horloge::fixer(maintenant);
    moteur::sauvegarde::ecrire_reglages(conn, avant);
    for (const char* cle : {"geometrie_principale", "derniere_sauvegarde_ok", "resultat_sauvegarde_1er", "resultat_sauvegarde_2e"}) {
        conn.executer("DELETE FROM config WHERE cle = ?", {cle});
    }
    conn.commit();
    std::error_code ec;
    fs::remove_all(copies, ec);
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
const captures::Inscription questions{{"assistant_questions", captures::Compagnie::neuve, capturer_questions_assistant}};
const captures::Inscription fermeture{
    {"principale_fermeture", captures::Compagnie::demonstration, capturer_question_fermeture}};
const captures::Inscription horloge{
    {"principale_horloge_douteuse", captures::Compagnie::demonstration, capturer_horloge_douteuse}};
const captures::Inscription onglets{{"principale_onglets", captures::Compagnie::demonstration, capturer_onglets}};
const captures::Inscription titre{{"principale_titre", captures::Compagnie::demonstration, capturer_titre}};
const captures::Inscription consultation{
    {"principale_consultation", captures::Compagnie::demonstration, capturer_consultation}};
const captures::Inscription consultation_lecture_seule{
    {"principale_consultation_lecture_seule", captures::Compagnie::demonstration, capturer_consultation_lecture_seule}};
const captures::Inscription consultation_autre_nom{
    {"principale_consultation_autre_nom", captures::Compagnie::demonstration, capturer_consultation_autre_nom}};
const captures::Inscription fin_annee{
    {"principale_fin_annee", captures::Compagnie::demonstration, capturer_fin_annee_dernier_jour}};

}  // namespace
