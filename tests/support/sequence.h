#pragma once
// The start-up sequence run on a prepared data folder, as the program runs
// it: the company prepared as an earlier run left it, the dialogs answered
// by the script, and what the main window found when the sequence reached it.

#include "base_ancienne.h"
#include "demandes_scriptees.h"
#include "environnement.h"

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/demarrage/cluf.h"
#include "app/principale/lancement.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// What the main window found when the sequence reached it.
struct VuParLaFenetre {
    bool fenetre = false;
    bool lecture_seule = false;
    bool consultation = false;
    std::optional<std::string> cle;
    std::optional<std::string> verrou;  // the lock file's content meanwhile
};

class SequenceDemarrage : public EnvironnementTest {
protected:
    using DialogueDeverrouillage = app::coffre::DialogueDeverrouillage;
    static constexpr const char* MDP = "Bouleau-2026!";

    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        attente_ = DialogueDeverrouillage::attente();
        DialogueDeverrouillage::attente() = [this](DialogueDeverrouillage&, int s) { attentes.push_back(s); };
    }
    void TearDown() override {
        DialogueDeverrouillage::attente() = attente_;
        qApp->setProperty("lecture_seule", QVariant());
        qApp->setProperty("_minuteur_verrou", QVariant());
        EnvironnementTest::TearDown();
    }

    std::filesystem::path dossier() const { return chemin("societe"); }
    std::filesystem::path bd() const { return dossier() / "donnees.db"; }
    std::filesystem::path verrou() const { return dossier() / moteur::poste::NOM_VERROU; }
    std::string octets() const { return lire_fichier(bd()); }

    // A company as an earlier run of this version left it: configured, the
    // agreement accepted, the light-mode offer made, this computer recorded.
    void preparer_normale() {
        moteur::chemins::definir_dossier_donnees(dossier());
        moteur::bd::Connexion c = nouvelle_base("societe/donnees.db");
        configurer(c, "Bouleau inc.", "Bouleau");
        c.commit();
        moteur::poste::verifier_et_marquer(c);
    }
    // The same company as an older release left it: the program's scripts
    // before the one whose name ends with `suffixe`. Its version.
    int preparer_avant(const QString& suffixe) {
        moteur::chemins::definir_dossier_donnees(dossier());
        std::filesystem::create_directories(dossier());
        moteur::bd::Connexion c = moteur::bd::connexion(bd());
        const int version = migrer_avant(c, suffixe, chemin("scripts"), chemin("copies"));
        configurer(c, "Bouleau inc.", "Bouleau");
        c.commit();
        moteur::poste::verifier_et_marquer(c);
        return version;
    }
    // A company of the same kind under its vault in the folder "ailleurs",
    // as another computer left it; the data folder is set there meanwhile.
    std::filesystem::path compagnie_chiffree_ailleurs(const std::string& nom_legal, const std::string& nom_commercial) {
        const std::filesystem::path ailleurs = chemin("ailleurs");
        moteur::chemins::definir_dossier_donnees(ailleurs);
        moteur::bd::Connexion c = nouvelle_base("ailleurs/donnees.db");
        configurer(c, nom_legal, nom_commercial);
        moteur::poste::verifier_et_marquer(c);
        std::string mdp = MDP;
        EXPECT_TRUE(moteur::coffre::confirmer_cle_secours(moteur::activation::activer(c, mdp)));
        c.fermer();
        moteur::bd::CLE_SESSION.effacer();
        return ailleurs;
    }
    // That company backed up with its vault on a key (the folder "usb") on
    // 2026-03-01 at 10:00, the clock back at the test's day.
    void sauvegarde_chiffree_sur_une_cle() {
        moteur::horloge::fixer(QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
        const std::filesystem::path ailleurs = compagnie_chiffree_ailleurs("Bouleau inc.", "Bouleau");
        const std::filesystem::path cle_usb = chemin("usb/Bouleau");
        std::filesystem::create_directories(cle_usb / "Donnees");
        std::filesystem::create_directories(cle_usb / "Configuration");
        std::filesystem::copy_file(ailleurs / "donnees.db", cle_usb / "Donnees/donnees_2026-03-01_100000.db");
        std::filesystem::copy_file(ailleurs / moteur::coffre::NOM_COFFRE,
                                   cle_usb / "Configuration" / moteur::coffre::NOM_COFFRE);
        moteur::chemins::detail::reinitialiser();
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
    }
    // The welcome's answers that pick that copy: its restore button, the
    // key's folder, the copy; its secret is asked next.
    void choisir_la_copie_de_la_cle(test::DemandesScriptees& d) {
        d.executer_avec([](QDialog& dlg) {
             test::trouver<QPushButton>(dlg, "b_restaurer")->click();
             return dlg.result();
         })
            .choisir(QString::fromStdString(chemin("usb").string()))
            .selectionner(QStringLiteral("Bouleau — sauvegarde du 2026-03-01 à 10 h 00"));
    }

    // The same company under its vault, its first sheet confirmed unless
    // told otherwise; the recovery key.
    std::string chiffrer(bool feuille_confirmee = true) {
        moteur::bd::Connexion c = moteur::bd::connexion(bd());
        std::string mdp = MDP;
        const std::string secours = moteur::activation::activer(c, mdp);
        if (feuille_confirmee) {
            EXPECT_TRUE(moteur::coffre::confirmer_cle_secours(secours));
        }
        c.fermer();
        moteur::bd::CLE_SESSION.effacer();
        return secours;
    }
    // The same company with its first invoice, under its vault when
    // `chiffree`: its master key then, for the test's own reads, and the
    // recovery key in `secours`.
    std::optional<std::string> compagnie_facturee(bool chiffree, std::string* secours = nullptr) {
        preparer_normale();
        {
            moteur::bd::Connexion c = moteur::bd::connexion(bd());
            c.executer("INSERT INTO client (nom) VALUES ('Client')");
            c.executer("INSERT INTO facture (client_id, type_doc) VALUES (2, 'facture')");
            c.commit();
        }
        if (!chiffree) return std::nullopt;
        const std::string cle_secours = chiffrer();
        if (secours) *secours = cle_secours;
        std::optional<std::string> maitre = moteur::coffre::deverrouiller(std::string(MDP));
        moteur::bd::CLE_SESSION.effacer();
        return maitre;
    }
    // The company's documents, read with `cle` when it is under its vault.
    std::int64_t documents(const std::optional<std::string>& cle) const {
        moteur::bd::Connexion c = moteur::bd::connexion(bd(), true, cle);
        return c.valeur("SELECT COUNT(*) FROM facture").entier();
    }
    void ecrire_config(const std::string& cle, const moteur::Json& valeur) {
        moteur::bd::Connexion c = moteur::bd::connexion(bd());
        moteur::config::ecrire(c, cle, valeur);
        c.commit();
    }
    moteur::Json lire_config(const std::string& cle, const std::optional<std::string>& cle_coffre = {}) {
        moteur::bd::Connexion c = moteur::bd::connexion(bd(), true, cle_coffre);
        return moteur::config::lire(c, cle);
    }
    // Another computer's lock, last refreshed `minutes` ago.
    void verrou_d_autrui(int minutes) {
        const QDateTime vu = moteur::horloge::maintenant().addSecs(-60 * minutes);
        const moteur::Json v{{"poste", "AUTRE-PC"},
                             {"session", "quelquun"},
                             {"systeme", "Windows 11"},
                             {"depuis", vu.toString("yyyy-MM-dd HH:mm").toStdString()},
                             {"vu", vu.toString("yyyy-MM-ddTHH:mm:ss").toStdString()}};
        ecrire_fichier(verrou(), v.dump());
    }
    bool verrou_a_nous() const {
        const auto v = moteur::poste::lire_verrou(bd());
        return v && moteur::poste::_meme_poste(*v, moteur::poste::identite().en_json());
    }

    int lancer(const app::Boucle& boucle = {}) {
        const QStringList arguments{QStringLiteral("--donnees"), QString::fromStdString(dossier().string())};
        return app::lancer(arguments, boucle ? boucle : [this](app::FenetrePrincipale& f) {
            vu.fenetre = true;
            vu.lecture_seule = qApp->property("lecture_seule").toBool();
            vu.consultation = f.conn().consultation();
            vu.cle = f._cle_coffre;
            if (std::filesystem::exists(verrou())) vu.verrou = lire_fichier(verrou());
            return 42;
        });
    }

    // Answers of the dialogs.
    static std::function<int(QDialog&)> accepter_cluf(const QString& nom) {
        return [nom](QDialog& d) {
            auto& c = dynamic_cast<app::demarrage::DialogueCLUF&>(d);
            QScrollBar* barre = c.texte->verticalScrollBar();
            barre->setValue(barre->maximum());
            c.case_->setChecked(true);
            c.nom->setText(nom);
            c.b_accepter->click();
            return c.result();
        };
    }
    static std::function<int(QDialog&)> cliquer(const char* bouton) {
        return [bouton](QDialog& d) {
            trouver<QPushButton>(d, QString::fromLatin1(bouton))->click();
            return d.result();
        };
    }
    // The unlock dialog: each pair (password, recovery key) tried in turn.
    static std::function<int(QDialog&)> deverrouiller(std::vector<std::pair<QString, QString>> essais) {
        return [essais](QDialog& d) {
            auto& dlg = dynamic_cast<DialogueDeverrouillage&>(d);
            for (const auto& [mdp, secours] : essais) {
                dlg.mdp->setText(mdp);
                dlg.secours->setText(secours);
                dlg.b_ouvrir->click();
            }
            return dlg.result();
        };
    }
    // A recovery sheet of the start: its key goes to `cle`, then "Terminé".
    static std::function<int(QDialog&)> confirmer_feuille(std::string& cle) {
        return [&cle](QDialog& feuille) {
            const QString texte = trouver<QTextBrowser>(feuille, QStringLiteral("vue"))->toPlainText();
            cle = QRegularExpression(QStringLiteral("[A-Z2-7]{4}(-[A-Z2-7]{4}){7}")).match(texte).captured(0).toStdString();
            trouver<QCheckBox>(feuille, QStringLiteral("case"))->setChecked(true);
            trouver<QPushButton>(feuille, QStringLiteral("b_termine"))->click();
            return feuille.result();
        };
    }

    VuParLaFenetre vu;
    std::vector<int> attentes;

private:
    static void configurer(moteur::bd::Connexion& c, const std::string& nom_legal, const std::string& nom_commercial) {
        namespace pd = moteur::premier_demarrage;
        pd::appliquer_configuration(c, {{"entreprise", {{"nom_legal", nom_legal}, {"nom_commercial", nom_commercial}}}});
        pd::enregistrer_acceptation(c, pd::VERSION_CLUF, app::demarrage::CLUF_TEXTE, "Marie");
        moteur::demarrage::marquer_version(c, moteur::chemins::VERSION);
        moteur::config::ecrire(c, "allegement_propose", true);
    }

    DialogueDeverrouillage::Attente attente_;
};

}  // namespace test
