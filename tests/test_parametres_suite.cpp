// The settings' second half on a real company base: the year-end page
// writes "MM-JJ" and the lead time, the managed lists add, archive and
// reactivate, the default delivery mode is stored at once, and the security
// page tells the vault's true state.

#include "app/parametres/dialogue_parametres.h"

#include "app/demarrage/dialogue_bienvenue.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"

#include "moteur/demarrage/desinstallation.h"
#include "moteur/documents/fermeture.h"
#include "moteur/fiches/listes.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <QApplication>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

using namespace moteur;
using app::parametres::DialogueParametres;
using test::DemandesScriptees;

namespace {

class Suite : public test::BaseActive {
protected:
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }
    DialogueParametres& ouvrir(QWidget* parent = nullptr) {
        conn().commit();
        dlg_ = std::make_unique<DialogueParametres>(*source_, parent);
        // The tests reach every page's fields directly.
        dlg_->construire_pages();
        return *dlg_;
    }
    DialogueParametres& d() { return *dlg_; }
    Json reglage(const std::string& cle) {
        bd::Connexion autre = bd::connexion(chemin("donnees.db"));
        return config::lire(autre, cle);
    }
    // The page's box of a list, found by the name it shows to the tours.
    QGroupBox* boite(const std::string& cle) {
        const std::map<std::string, QString> noms{{"mode_livraison", "listes_livraison"},
                                                  {"methode_paiement", "listes_paiement"},
                                                  {"condition_paiement", "listes_conditions"},
                                                  {"categorie_fournisseur", "listes_categories"}};
        return test::trouver<QGroupBox>(d(), noms.at(cle));
    }
    // The living entries and the archived ones of a list, as the page shows them.
    QStringList vivants(const char* cle) {
        QStringList t;
        QListWidget* l = boite(cle)->findChild<QListWidget*>();
        for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
        return t;
    }
    QStringList archives(const char* cle) {
        QStringList t;
        QComboBox* c = boite(cle)->findChild<QComboBox*>();
        for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
        return t;
    }
    void choisir(const char* cle, const QString& nom) {
        QListWidget* l = boite(cle)->findChild<QListWidget*>();
        l->setCurrentItem(l->findItems(nom, Qt::MatchExactly).value(0));
    }
    void vider(const std::string& table) {
        conn().executer("DELETE FROM " + table);
        conn().commit();
    }

    std::unique_ptr<DialogueParametres> dlg_;
};

}  // namespace

// ---------------------------------------------------------------- year end

TEST_F(Suite, FinDAnneeLueEtEcrite) {
    const struct {
        const char* stocke;  // nullptr: nothing stored
        int jour;
        const char* mois;
        const char* ecrit;
    } cas[] = {{nullptr, 31, "décembre", "12-31"}, {"06-30", 30, "juin", "06-30"}, {"6-5", 5, "juin", "06-05"},
               {"2024-12-31", 31, "décembre", "12-31"}, {"12/31", 31, "décembre", "12-31"},
               {"13-01", 31, "décembre", "12-31"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.stocke ? c.stocke : "rien");
        if (c.stocke) config::ecrire(conn(), fermeture::CLE_FIN_ANNEE, std::string(c.stocke));
        ouvrir();
        EXPECT_EQ(d().fin_jour->value(), c.jour);
        EXPECT_EQ(d().fin_mois->currentText(), QString::fromUtf8(c.mois));
        EXPECT_EQ(d().rappel_jours->text(), QStringLiteral("30 jours avant"));
        EXPECT_TRUE(d()._sauver_fin_annee());
        EXPECT_EQ(reglage(fermeture::CLE_FIN_ANNEE), c.ecrit);
        EXPECT_TRUE(d()._lbl_fin->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
    }
    d().fin_mois->setCurrentIndex(1);
    d().fin_jour->setValue(31);
    d().rappel_jours->setValue(0);
    EXPECT_EQ(d().rappel_jours->text(), QStringLiteral("Désactivé"));
    EXPECT_TRUE(d()._sauver_fin_annee());
    EXPECT_EQ(reglage(fermeture::CLE_FIN_ANNEE), "02-31");
    EXPECT_EQ(reglage(fermeture::CLE_RAPPEL_AVANT), 0);

    config::ecrire(conn(), fermeture::CLE_RAPPEL_AVANT, 90);
    ouvrir();
    EXPECT_EQ(d().rappel_jours->value(), 62);
    d().fin_jour->setValue(15);
    EXPECT_TRUE(d()._a_change());
    EXPECT_TRUE(d()._sauver_fin_annee());
    EXPECT_FALSE(d()._a_change());
    EXPECT_EQ(reglage(fermeture::CLE_RAPPEL_AVANT), 62);
}

// ---------------------------------------------------------------- managed lists

TEST_F(Suite, ListesAjouterArchiverReactiver) {
    vider("methode_paiement");
    conn().executer("INSERT INTO methode_paiement (nom, ordre) VALUES ('Chèque', 1), ('Comptant', 2)");
    ouvrir();
    EXPECT_EQ(vivants("methode_paiement"), (QStringList{"Chèque", "Comptant"}));
    DemandesScriptees q;

    // A look-alike of a living entry adds nothing and says nothing.
    q.saisir(QStringLiteral("  CHEQUE. "));
    d()._liste_ajouter("methode_paiement");
    EXPECT_EQ(vivants("methode_paiement"), (QStringList{"Chèque", "Comptant"}));
    EXPECT_EQ(q.posees().back().libelle, QStringLiteral("Nouvelle entrée pour vos modes de paiement :"));
    q.saisir(QStringLiteral(" Virement "));
    d()._liste_ajouter("methode_paiement");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM methode_paiement WHERE nom='Virement'").entier(), 1);
    // The entry added is the list's current one.
    QListWidget* liste = boite("methode_paiement")->findChild<QListWidget*>();
    ASSERT_TRUE(liste->currentItem());
    EXPECT_EQ(liste->currentItem()->text(), QStringLiteral("Virement"));
    q.saisir(std::nullopt);
    d()._liste_ajouter("methode_paiement");

    // Archiving: nothing chosen, then an entry; it leaves every menu of living entries.
    liste->setCurrentItem(nullptr);
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("methode_paiement");
    EXPECT_EQ(q.boites().back().texte, QStringLiteral("Choisissez d'abord une entrée dans la liste."));
    choisir("methode_paiement", QStringLiteral("Chèque"));
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("methode_paiement");
    EXPECT_TRUE(q.boites().back().texte.startsWith(QStringLiteral("« Chèque » est archivé — pas effacé.")));
    EXPECT_EQ(archives("methode_paiement"), QStringList{"Chèque"});
    EXPECT_FALSE(vivants("methode_paiement").contains(QStringLiteral("Chèque")));
    EXPECT_EQ(lu("SELECT actif FROM methode_paiement WHERE nom='Chèque'").entier(), 0);
    EXPECT_EQ(lu("SELECT archive_le FROM methode_paiement WHERE nom='Chèque'").texte(), "2026-06-15");

    // A look-alike of an archived entry: No keeps it archived, Yes brings it back.
    q.saisir(QStringLiteral("cheque")).cliquer(QMessageBox::No);
    d()._liste_ajouter("methode_paiement");
    EXPECT_EQ(q.boites().back().texte, QStringLiteral("« Chèque » existe déjà, archivé. Le réactiver?"));
    EXPECT_EQ(archives("methode_paiement"), QStringList{"Chèque"});
    q.saisir(QStringLiteral("cheque")).cliquer(QMessageBox::Yes);
    d()._liste_ajouter("methode_paiement");
    EXPECT_TRUE(archives("methode_paiement").isEmpty());
    EXPECT_EQ(lu("SELECT COUNT(*) FROM methode_paiement WHERE nom='cheque'").entier(), 0);

    // Reactivating from the archived menu; an empty menu does nothing.
    choisir("methode_paiement", QStringLiteral("Comptant"));
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("methode_paiement");
    d()._liste_reactiver("methode_paiement");
    EXPECT_TRUE(vivants("methode_paiement").contains(QStringLiteral("Comptant")));
    EXPECT_EQ(lu("SELECT actif FROM methode_paiement WHERE nom='Comptant'").entier(), 1);
    d()._liste_reactiver("methode_paiement");
    EXPECT_FALSE(conn().transaction_ouverte());
}

// An empty archived menu says so, and neither it nor "↩ Réactiver" can be
// used until an entry is archived.
TEST_F(Suite, SansArchiveLeMenuLeDitEtRienNeSeReactive) {
    vider("methode_paiement");
    conn().executer("INSERT INTO methode_paiement (nom, ordre) VALUES ('Chèque', 1), ('Comptant', 2)");
    ouvrir();
    QComboBox* menu = boite("methode_paiement")->findChild<QComboBox*>();
    auto* reactiver = boite("methode_paiement")->findChild<QPushButton*>(QStringLiteral("b_reactiver"));
    ASSERT_TRUE(menu && reactiver);
    EXPECT_EQ(menu->count(), 0);
    EXPECT_EQ(menu->placeholderText(), QStringLiteral("(aucune entrée archivée)"));
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(reactiver->isEnabled());

    choisir("methode_paiement", QStringLiteral("Chèque"));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("methode_paiement");
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(reactiver->isEnabled());
    reactiver->click();
    EXPECT_EQ(lu("SELECT actif FROM methode_paiement WHERE nom='Chèque'").entier(), 1);
    EXPECT_FALSE(reactiver->isEnabled());
}

TEST_F(Suite, UneConditionArchiveeQuitteLeMenuDeLEntreprise) {
    vider("condition_paiement");
    conn().executer("INSERT INTO condition_paiement (nom, jours, ordre) VALUES ('Net 30', 30, 1), ('Net 60', 60, 2)");
    conn().executer("INSERT INTO emetteur (nom_legal, nom_commercial, conditions_paiement) VALUES ('A', 'A', 'Net 30')");
    ouvrir();
    choisir("condition_paiement", QStringLiteral("Net 60"));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("condition_paiement");
    EXPECT_EQ(listes::conditions_paiement(conn()), (std::vector<listes::Condition>{{"Net 30", 30}}));
    ouvrir();
    ASSERT_TRUE(d().cond);
    EXPECT_EQ(d().cond->count(), 1);
}

TEST_F(Suite, ModeDeLivraisonParDefaut) {
    vider("mode_livraison");
    conn().executer("INSERT INTO mode_livraison (nom, ordre) VALUES ('Livraison', 1), ('Ramassage', 2), ('Poste', 3)");
    ouvrir();
    // Built and reloaded without writing the setting.
    EXPECT_EQ(d().defaut_livraison->currentText(), QStringLiteral("Ramassage"));
    EXPECT_TRUE(reglage("defaut_livraison").is_null());
    d().defaut_livraison->setCurrentIndex(2);
    EXPECT_EQ(reglage("defaut_livraison"), "Poste");

    // Archiving the default: the first living mode shows, the setting stays.
    choisir("mode_livraison", QStringLiteral("Poste"));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._liste_archiver("mode_livraison");
    EXPECT_EQ(d().defaut_livraison->currentText(), QStringLiteral("Livraison"));
    EXPECT_EQ(reglage("defaut_livraison"), "Poste");
    d()._liste_reactiver("mode_livraison");
    EXPECT_EQ(d().defaut_livraison->currentText(), QStringLiteral("Poste"));
}

// ---------------------------------------------------------------- security

TEST_F(Suite, SecuriteDitLEtatReel) {
    chemins::definir_dossier_donnees(racine());
    // No vault file: off, one action.
    ouvrir();
    EXPECT_EQ(d()._etat_coffre, DialogueParametres::EtatCoffre::inactif);
    EXPECT_TRUE(test::trouver<QLabel>(d(), QStringLiteral("lbl_coffre"))->text().startsWith(QStringLiteral("🔓 Coffre inactif")));
    EXPECT_TRUE(test::trouver<QPushButton>(d(), QStringLiteral("_coffre_activer")));
    EXPECT_TRUE(d().findChildren<QPushButton*>(QStringLiteral("_coffre_desactiver")).isEmpty());

    // A vault file beside a plain base: an unfinished activation, never "on".
    test::ecrire_fichier(coffre::chemin_coffre(), "{}");
    ASSERT_TRUE(coffre::actif()) << coffre::chemin_coffre();
    ouvrir();
    EXPECT_EQ(d()._etat_coffre, DialogueParametres::EtatCoffre::inacheve) << chemins::dossier_donnees();
    EXPECT_TRUE(test::trouver<QLabel>(d(), QStringLiteral("lbl_coffre"))->text().contains(QStringLiteral("pas encore chiffrées")));
    EXPECT_TRUE(test::trouver<QPushButton>(d(), QStringLiteral("_coffre_terminer_activation")));
    EXPECT_TRUE(d().findChildren<QPushButton*>(QStringLiteral("_coffre_changer_mdp")).isEmpty());

    // A click closes the dialog; without a parent nothing else starts.
    test::trouver<QPushButton>(d(), QStringLiteral("_coffre_terminer_activation"))->click();
    EXPECT_EQ(d().result(), QDialog::Accepted);
}

TEST_F(Suite, SecuriteActiveAvecSesQuatreActions) {
    chemins::definir_dossier_donnees(racine());
    test::ecrire_fichier(coffre::chemin_coffre(), "{}");
    // An encrypted base: no SQLite header at the start of the file.
    dlg_.reset();
    source_.reset();
    std::filesystem::remove(chemin("donnees.db"));
    test::ecrire_fichier(chemin("donnees.db"), std::string(1024, 'x'));
    source_ = std::make_unique<bd::ConnexionActive>(nouvelle_base("autre.db"));
    ouvrir();
    EXPECT_EQ(d()._etat_coffre, DialogueParametres::EtatCoffre::actif);
    EXPECT_EQ(test::trouver<QLabel>(d(), QStringLiteral("lbl_coffre"))->text(),
              QStringLiteral("🔐 Coffre actif — vos données et vos sauvegardes sont chiffrées.\nJournal d'accès : %1")
                  .arg(QString::fromStdString(coffre::chemin_journal().string())));
    QStringList noms;
    for (QPushButton* b : d().onglets->widget(4)->findChildren<QPushButton*>()) noms << b->objectName();
    EXPECT_EQ(noms, (QStringList{"_coffre_changer_mdp", "_coffre_nouvelle_feuille", "_coffre_verifier_journal",
                                 "_coffre_desactiver"}));
}

// ---------------------------------------------------------------- backups

namespace {

class Sauvegardes : public Suite {
protected:
    void SetUp() override {
        Suite::SetUp();
        conn().executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('Acme inc.', 'Acme')");
        conn().commit();
    }
    QString texte(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
};

}  // namespace

TEST_F(Sauvegardes, PageLueEtDeuxCopiesEnDirect) {
    ouvrir();
    EXPECT_EQ(d().mode->currentText(), QStringLiteral("Demander à la fermeture"));
    EXPECT_EQ(d().dossier->text(), texte(chemins::destination_sauvegarde_defaut()));
    EXPECT_EQ(d()._lbl_derniere->text(), QStringLiteral("Dernière sauvegarde : jamais"));
    // Places of another computer (a company restored here): another
    // account's home, a medium that is not mounted.
    const std::string autre_compte = "/home/zelo-ancien-" + std::to_string(::getpid()) + "/Zelo/Sauvegardes";
    const std::string autre_cle = "/media/zelo-ancien-" + std::to_string(::getpid()) + "/CLE/Zelo";
    const std::string a = chemin("a/S").string();
    const std::string b = chemin("b/S").string();
    const std::string premier_absent = "⚠ Le 1er endroit n'existe pas sur cet ordinateur : aucune copie n'y sera écrite.";
    const std::string second_absent = "⚠ Le 2e endroit est introuvable sur cet ordinateur";
    const struct {
        std::string d1;
        std::string d2;
        std::string debut;
        bool rouge;
    } cas[] = {{a, "", "⚠ Une seule copie.", true},
               {a, "   ", "⚠ Une seule copie.", true},
               {"", b, "⚠ Une seule copie.", true},
               {a, a + "/", "⚠ Les deux endroits sont le même dossier.", true},
               {a, b, "✅ Deux copies, à deux endroits. C'est ce qu'il faut.", false},
               // Places written on a Windows computer, or with no full path.
               {"C:\\Users\\Bob\\Sauvegardes", b, premier_absent, true},
               {"Sauvegardes", b, premier_absent, true},
               {a, "\\\\NAS\\Zelo", second_absent, true},
               {a, "E:\\Zelo", second_absent, true},
               {autre_compte, b, premier_absent, true},
               {autre_compte, "", premier_absent, true},
               {a, autre_cle, second_absent, true},
               {autre_compte, autre_cle, premier_absent + " Choisissez-en un autre (Parcourir…).\n" + second_absent, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.d1 + " | " + c.d2);
        d().dossier->setText(QString::fromStdString(c.d1));
        d().dossier2->setText(QString::fromStdString(c.d2));
        const QString texte = d().lbl_deux->text();
        EXPECT_TRUE(texte.startsWith(QString::fromStdString(c.debut))) << texte.toStdString();
        EXPECT_EQ(d().lbl_deux->styleSheet().contains(QStringLiteral("#B42318")), c.rouge);
        // A verdict on the pair never stands beside a place that is not here.
        if (c.rouge) {
            EXPECT_FALSE(texte.contains(QStringLiteral("✅"))) << texte.toStdString();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(autre_compte).parent_path().parent_path()));
    d().dossier->setText(QString::fromStdString(a));
    d().dossier2->setText(QString::fromStdString(chemin("OneDrive/Sauvegardes").string()));
    EXPECT_TRUE(d().lbl_deux->text().contains(QStringLiteral("💡 Votre 2e endroit est dans le nuage")));

    // The cloud answer is stored at once, never by building the page.
    EXPECT_TRUE(reglage("infonuagique").is_null());
    d().cb_infonuagique->setCurrentIndex(3);
    EXPECT_EQ(reglage("infonuagique"), "synchro");
    ouvrir();
    EXPECT_EQ(d().cb_infonuagique->currentIndex(), 3);

    // A folder picked in a synchronised cloud folder: filled, then praised once.
    DemandesScriptees q;
    q.choisir(QStringLiteral("/home/x/Dropbox/Zelo")).cliquer(QMessageBox::Ok);
    d()._choisir_dossier2();
    EXPECT_EQ(d().dossier2->text(), QStringLiteral("/home/x/Dropbox/Zelo"));
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Sauvegarde dans le nuage"));
    q.choisir(QString());
    d()._choisir_dossier();
    EXPECT_EQ(d().dossier->text(), texte(chemins::destination_sauvegarde_defaut()));
}

// A first place restored from a Windows computer, or typed as a bare name:
// storing it, backing up to it and opening it are refused in words, and no
// folder named after it is ever made where the program runs.
TEST_F(Sauvegardes, UnPremierEndroitDUnAutreSystemeNEstJamaisCree) {
    const std::filesystem::path ici = chemin("dossier courant");
    std::filesystem::create_directories(ici);
    const std::filesystem::path avant = std::filesystem::current_path();
    std::filesystem::current_path(ici);
    ouvrir();
    for (const QString& endroit : {QStringLiteral("C:\\Users\\Bob\\Documents\\Zelo\\Sauvegardes"),
                                  QStringLiteral("\\\\NAS\\Zelo"), QStringLiteral("Sauvegardes")}) {
        SCOPED_TRACE(endroit.toStdString());
        const QString refus = QStringLiteral("Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « %1 ». "
                                             "Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.")
                                  .arg(endroit);
        d().dossier->setText(endroit);
        DemandesScriptees q;
        q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
        EXPECT_FALSE(d()._sauver_reglages());
        d()._sauver_maintenant();
        d()._ouvrir_dossier_sauvegarde();
        ASSERT_EQ(q.boites().size(), 3u);
        for (const auto& b : q.boites()) EXPECT_EQ(b.texte, refus);
        EXPECT_TRUE(q.urls().empty());
    }
    std::filesystem::current_path(avant);
    EXPECT_TRUE(std::filesystem::is_empty(ici));
    // Never stored either: the next closing does not try it.
    EXPECT_EQ(sauvegarde::lire_reglages(conn()).dossier, "");
}

// A USB key unplugged from its mount folder (/media/<user>/CLE), the empty
// folder left on the system disk: the page names the place absent, "Sauvegarder
// maintenant" backs up to the first place only and says so, and nothing is
// written in the mount folder. As the first place, it is refused in words
// and never stored. The media's root is a folder of the test; which folders
// are mounted is the system's own table.
TEST_F(Sauvegardes, UneCleDebrancheeNEstJamaisRemplaceeParLeDisqueDuSysteme) {
    const std::filesystem::path media = chemin("media");
    const std::filesystem::path cle = media / "marie" / "CLE";
    std::filesystem::create_directories(cle);
    plateforme::detail::racines_amovibles = std::vector<std::filesystem::path>{media};
    ouvrir();
    d().dossier->setText(texte(chemin("S")));
    d().dossier2->setText(texte(cle));
    EXPECT_TRUE(d().lbl_deux->text().startsWith(QStringLiteral("⚠ Le 2e endroit est introuvable sur cet ordinateur")))
        << d().lbl_deux->text().toStdString();
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    EXPECT_TRUE(q.boites().back().texte.endsWith(
        QStringLiteral("\n\n2e endroit introuvable (clé débranchée?) — sauvegardé au premier endroit seulement, sans souci.")))
        << q.boites().back().texte.toStdString();
    EXPECT_GT(sauvegarde::compter_notres(chemin("S")), 0);
    EXPECT_TRUE(std::filesystem::is_empty(cle));
    EXPECT_EQ(sauvegarde::dernier_resultat(conn(), sauvegarde::Endroit::second)->issue, sauvegarde::Issue::absente);

    d().dossier->setText(texte(cle));
    d().dossier2->clear();
    EXPECT_TRUE(d().lbl_deux->text().startsWith(QStringLiteral("⚠ Le 1er endroit n'existe pas sur cet ordinateur")));
    const QString refus = QStringLiteral("Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « %1 ». "
                                         "Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.")
                              .arg(texte(cle));
    q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    EXPECT_FALSE(d()._sauver_reglages());
    d()._sauver_maintenant();
    d()._tester_sauvegarde();
    const auto boites = q.boites();
    ASSERT_EQ(boites.size(), 4u);
    for (std::size_t i = 1; i < boites.size(); ++i) EXPECT_EQ(boites[i].texte, refus) << i;
    EXPECT_TRUE(std::filesystem::is_empty(cle));
    EXPECT_EQ(sauvegarde::lire_reglages(conn()).dossier, chemin("S").string());
}

// "Tester ma sauvegarde" is not fooled by names: a copy planted with a later
// name beside the newest copy, cut in half, leaves that copy tested and
// refused in words.
TEST_F(Sauvegardes, TesterMaSauvegardeNeSeFiePasAuxNoms) {
    ouvrir();
    d().dossier->setText(texte(chemin("S")));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    const std::filesystem::path donnees = chemin("S/Acme/Donnees");
    std::filesystem::path copie;
    for (const auto& e : std::filesystem::directory_iterator(donnees)) {
        if (e.path().extension() == ".db") copie = e.path();
    }
    ASSERT_FALSE(copie.empty());
    std::filesystem::copy_file(copie, donnees / "donnees_zzz.db");
    const std::string entiere = test::lire_fichier(copie);
    test::ecrire_fichier(copie, entiere.substr(0, entiere.size() / 2));
    q.cliquer(QMessageBox::Ok);
    d()._tester_sauvegarde();
    const app::Boite b = q.boites().back();
    EXPECT_EQ(b.icone, QMessageBox::Warning);
    EXPECT_EQ(b.texte, QStringLiteral("La sauvegarde la plus récente, « %1 », n'est plus celle que Zelo a écrite : elle a "
                                      "été modifiée, coupée ou remplacée depuis, et ne peut pas servir à restaurer vos "
                                      "données. Faites une nouvelle sauvegarde (« Sauvegarder maintenant »), puis testez-la.")
                           .arg(QString::fromStdString(copie.filename().string())));
}

TEST_F(Sauvegardes, EnregistrerEtDemenagerLesAnciennes) {
    const std::filesystem::path ancien = chemin("ancien"), nouveau = chemin("nouveau/S");
    ouvrir();
    d().dossier->setText(texte(ancien));
    d().mode->setCurrentIndex(0);
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Deux fichiers déposés et vérifiés dans :\n")));
    // The two files named as this system writes paths.
    EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("\n· Donnees/donnees_"))) << q.boite_no(0).texte.toStdString();
    EXPECT_TRUE(q.boite_no(0).texte.contains(QStringLiteral("\n· Configuration/configuration_")));
    EXPECT_FALSE(q.boite_no(0).texte.contains(QLatin1Char('\\')));
    EXPECT_TRUE(d()._lbl_derniere->text().startsWith(QStringLiteral("Dernière sauvegarde : à l'instant (")));
    const std::int64_t n = sauvegarde::compter_notres(ancien);
    ASSERT_GT(n, 0);
    test::ecrire_fichier(ancien / "a_moi.txt", "pas à Zelo");

    // A new first place: the move is offered, copied, checked, then the old one emptied of our files only.
    d().dossier->setText(texte(nouveau));
    d().dossier2->setText(QStringLiteral("  "));
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    EXPECT_TRUE(d()._sauver_reglages());
    EXPECT_EQ(q.boite_no(1).texte,
              QStringLiteral("Déplacer les %1 sauvegardes existantes vers le nouvel emplacement?").arg(n));
    EXPECT_TRUE(q.boite_no(2).texte.contains(QStringLiteral(" fichiers copiés et vérifiés un à un ("))) << q.boite_no(2).texte.toStdString();
    EXPECT_EQ(sauvegarde::compter_notres(nouveau), n);
    EXPECT_EQ(sauvegarde::compter_notres(ancien), 0);
    EXPECT_TRUE(std::filesystem::exists(ancien / "a_moi.txt"));
    const auto r = sauvegarde::lire_reglages(conn());
    EXPECT_EQ(r.mode, "auto");
    EXPECT_EQ(r.dossier, nouveau.string());
    EXPECT_FALSE(r.second_endroit());
    EXPECT_TRUE(d()._lbl_sauvegarde->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));

    // The same place again, with another case and a trailing separator: no question.
    d().dossier->setText(texte(nouveau) + QStringLiteral("/"));
    EXPECT_TRUE(d()._sauver_reglages());
}

// Nothing stored yet: the closings backed up to the default place. A new
// first place typed and saved offers to move those copies as it does from
// any other place; "Laisser à l'ancien endroit" stores the new place and
// moves nothing.
TEST_F(Sauvegardes, LeDossierParDefautOffreAussiDeDemenager) {
    const std::filesystem::path defaut = chemins::destination_sauvegarde_defaut();
    const std::filesystem::path nouveau = chemin("Cle USB/Zelo");
    for (const bool deplacer : {false, true}) {
        SCOPED_TRACE(deplacer);
        sauvegarde::sauvegarder_destinations(conn(), defaut);
        ASSERT_TRUE(sauvegarde::lire_reglages(conn()).dossier.empty());
        const std::int64_t n = sauvegarde::compter_notres(defaut);
        ASSERT_GT(n, 0);
        ouvrir();
        d().show();
        test::trouver<QTabWidget>(d(), QStringLiteral("onglets"))->setCurrentIndex(3);
        EXPECT_EQ(d().dossier->text(), texte(defaut));
        d().dossier->setFocus();
        d().dossier->selectAll();
        QTest::keyClicks(d().dossier, texte(nouveau));
        DemandesScriptees q;
        if (deplacer) {
            q.cliquer(QStringLiteral("Déplacer")).cliquer(QStringLiteral("Effacer à l'ancien endroit"));
        } else {
            q.cliquer(QStringLiteral("Laisser à l'ancien endroit"));
        }
        QTest::keyClick(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_sauvegarde")), Qt::Key_Space);
        ASSERT_GE(q.boites().size(), 1U);
        EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Déménager les sauvegardes"));
        EXPECT_EQ(q.boite_no(0).texte,
                  QStringLiteral("Déplacer les %1 sauvegardes existantes vers le nouvel emplacement?").arg(n));
        // Stored and committed.
        EXPECT_EQ(reglage("sauvegarde")["dossier"], nouveau.string());
        EXPECT_EQ(sauvegarde::compter_notres(nouveau), deplacer ? n : 0);
        EXPECT_EQ(sauvegarde::compter_notres(defaut), deplacer ? 0 : n);
        // Back to nothing stored, for the other answer.
        dlg_.reset();
        conn().executer("DELETE FROM config WHERE cle='sauvegarde'");
        conn().commit();
        std::filesystem::remove_all(nouveau);
        std::filesystem::remove_all(defaut);
    }
}

// Two companies back up into one place, each in its folder; one of them
// moves its backups through Paramètres → Sauvegarde: the other's copies,
// snapshots, records and mark stay where its settings point, byte for byte,
// and "Tester ma sauvegarde" finds each company's copies where they are.
TEST_F(Sauvegardes, DeuxEntreprisesDansUnEndroitEtUnDemenagement) {
    const std::filesystem::path ancien = chemin("partage"), nouveau = chemin("cle/S");
    auto autre = nouvelle_base("autre.db");
    autre.executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('Acme Voisine inc.', 'Acme')");
    autre.commit();
    sauvegarde::sauvegarder_destinations(autre, ancien);
    const auto a_l_autre = [&] {
        std::map<std::string, std::string> r;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ancien / "Acme")) {
            if (e.is_regular_file()) r[e.path().lexically_relative(ancien).string()] = test::lire_fichier(e.path());
        }
        return r;
    };
    ouvrir();
    d().dossier->setText(texte(ancien));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    ASSERT_TRUE(std::filesystem::exists(ancien / "Acme (2)" / "entreprise.id"));
    const auto avant = a_l_autre();

    d().dossier->setText(texte(nouveau));
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Yes);
    EXPECT_TRUE(d()._sauver_reglages());
    EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Déplacer les 2 sauvegardes existantes vers le nouvel emplacement?"));
    EXPECT_EQ(a_l_autre(), avant);
    EXPECT_FALSE(std::filesystem::exists(ancien / "Acme (2)"));
    EXPECT_TRUE(std::filesystem::exists(ancien / "LISEZMOI.txt"));
    EXPECT_EQ(sauvegarde::tester_restauration(autre, ancien).fichier.parent_path(), ancien / "Acme" / "Donnees");
    EXPECT_EQ(sauvegarde::tester_restauration(conn(), nouveau).fichier.parent_path(), nouveau / "Acme" / "Donnees");
    q.cliquer(QMessageBox::Ok);
    d()._tester_sauvegarde();
    EXPECT_TRUE(q.boites().back().texte.startsWith(QStringLiteral("Restauration d'essai réussie ✅")));
}

// A record of the copies edited by hand is said once, in the report of the
// backup that sets it right.
TEST_F(Sauvegardes, UnRegistreModifieEstDitUneFois) {
    const std::filesystem::path d1 = chemin("S");
    ouvrir();
    d().dossier->setText(texte(d1));
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok).cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    const std::filesystem::path registre = d1 / "Acme" / "Donnees" / "registre_des_copies.json";
    std::string texte_registre = test::lire_fichier(registre);
    texte_registre.replace(texte_registre.find("\"en_cours\": []"), 14,
                           "\"en_cours\": [{\"nom\": \"../../../Mes notes.txt\", \"depuis\": 0}]");
    test::ecrire_fichier(registre, texte_registre);
    test::ecrire_fichier(chemin("Mes notes.txt"), "à moi");
    d()._sauver_maintenant();
    d()._sauver_maintenant();
    const QString dit = QStringLiteral("\n\n⚠ Le registre des copies de « %1 » avait été modifié à la main")
                            .arg(texte(d1 / "Acme" / "Donnees"));
    EXPECT_FALSE(q.boite_no(0).texte.contains(dit));
    EXPECT_TRUE(q.boite_no(1).texte.contains(dit)) << q.boite_no(1).texte.toStdString();
    EXPECT_FALSE(q.boite_no(2).texte.contains(dit));
    EXPECT_EQ(test::lire_fichier(chemin("Mes notes.txt")), "à moi");
}

TEST_F(Sauvegardes, SauvegarderMaintenantAuxDeuxEndroitsEtTester) {
    const std::filesystem::path un = chemin("un"), deux = chemin("deux");
    ouvrir();
    DemandesScriptees q;
    // Nothing to test yet.
    d().dossier->setText(texte(un));
    q.cliquer(QMessageBox::Ok);
    d()._tester_sauvegarde();
    EXPECT_EQ(q.boite_no(0).texte,
              QStringLiteral("Aucune sauvegarde trouvée dans ce dossier — cliquez d'abord « Sauvegarder maintenant »."));

    d().dossier2->setText(texte(deux));
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    EXPECT_TRUE(q.boite_no(1).texte.endsWith(QStringLiteral("\n\n2e endroit : copie déposée aussi ✅")));
    EXPECT_GT(sauvegarde::compter_notres(un), 0);
    EXPECT_EQ(sauvegarde::compter_notres(deux), sauvegarde::compter_notres(un));
    EXPECT_EQ(sauvegarde::lire_reglages(conn()).dossier2, deux.string());

    q.cliquer(QMessageBox::Ok);
    d()._tester_sauvegarde();
    EXPECT_TRUE(q.boite_no(2).texte.startsWith(QStringLiteral("Restauration d'essai réussie ✅\n\nFichier : donnees_")));
    EXPECT_TRUE(q.boite_no(2).texte.contains(QStringLiteral("\nDocuments lisibles : 0 facture.")));

    // An empty first place means the default destination, as at closing.
    d().dossier->clear();
    d().dossier2->clear();
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    EXPECT_GT(sauvegarde::compter_notres(chemins::destination_sauvegarde_defaut()), 0);
}

// ---------------------------------------------------------------- moving and wipe

namespace {

class Menage : public Sauvegardes {
protected:
    void SetUp() override {
        Sauvegardes::SetUp();
        chemins::definir_dossier_donnees(chemin("donnees"));
        std::filesystem::create_directories(chemin("donnees"));
        lanceur_appele = false;
        desinstallation::detail::lanceur = [this](const std::string& programme, const std::vector<std::string>& args) {
            lanceur_appele = true;
            programme_lance = programme;
            arguments = args;
            return true;
        };
    }
    void TearDown() override {
        qApp->setProperty("desinstallation", QVariant());
        Sauvegardes::TearDown();
    }
    bool lanceur_appele = false;
    std::string programme_lance;
    std::vector<std::string> arguments;
};

}  // namespace

TEST_F(Menage, KitDeDemenagement) {
    conn().executer("INSERT INTO client (nom) VALUES ('Tremblay')");
    ouvrir();
    DemandesScriptees q;
    q.choisir(QString());
    d()._preparer_demenagement();
    EXPECT_TRUE(q.posees().size() == 1);

    const QString cle = texte(chemin("cle"));
    q.choisir(cle).cliquer(QMessageBox::Ok);
    d()._preparer_demenagement();
    const std::filesystem::path kit = chemin("cle") / "Demenagement Zelo 2026-06-15";
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Votre déménagement est prêt"));
    EXPECT_TRUE(q.boites().back().texte.contains(texte(kit)));
    EXPECT_EQ(q.urls().back(), QUrl::fromLocalFile(texte(kit)));
    EXPECT_GT(sauvegarde::compter_notres(kit), 0);
    const std::string feuille = test::lire_fichier(kit / "LISEZ-MOI - Mon nouvel ordinateur.txt");
    const std::string regle(64, '=');
    EXPECT_EQ(feuille.rfind(regle + "\r\n   DÉMÉNAGER ZELO VERS UN NOUVEL ORDINATEUR\r\n   Acme\r\n   Dossier préparé le "
                                    "2026-06-15\r\n",
                            0),
              0u);
    EXPECT_NE(feuille.find("     · 1 client\r\n     · 0 facture\r\n"), std::string::npos);
    EXPECT_NE(feuille.find("      Le décompte doit correspondre : 0 facture.\r\n"), std::string::npos);
    EXPECT_EQ(feuille.substr(feuille.size() - 66), regle + "\r\n");
    EXPECT_EQ(feuille.find("\n\n"), std::string::npos);
}

// The documents the user is told to compare are counted one way, by kind,
// wherever they are told: "Sauvegarder maintenant", "Tester ma sauvegarde",
// the last copy, the moving kit's sheet, and the restore of that kit on
// the new computer.
TEST_F(Menage, LesDecomptesAComparerSeCorrespondent) {
    conn().executer("INSERT INTO client (nom) VALUES ('Tremblay')");
    for (const auto& [type, statut] : {std::pair{"facture", "emise"}, std::pair{"facture", "payee"},
                                       std::pair{"note_credit", "emise"}, std::pair{"facture", "brouillon"}}) {
        conn().executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (1, ?, ?)",
                        {std::string(type), std::string(statut)});
    }
    ouvrir();
    const QString decompte = QStringLiteral("2 factures, 1 note de crédit et 1 brouillon");
    DemandesScriptees q;
    d().dossier->setText(texte(chemin("S")));
    q.cliquer(QMessageBox::Ok);
    d()._sauver_maintenant();
    EXPECT_EQ(d()._lbl_derniere->text(), QStringLiteral("Dernière sauvegarde : à l'instant (copie vérifiée : %1)").arg(decompte));
    q.cliquer(QMessageBox::Ok);
    d()._tester_sauvegarde();
    EXPECT_TRUE(q.boites().back().texte.contains(QStringLiteral("\nDocuments lisibles : %1.\n").arg(decompte)))
        << q.boites().back().texte.toStdString();
    q.choisir(texte(chemin("cle"))).cliquer(QMessageBox::Ok);
    d()._derniere_copie();
    EXPECT_TRUE(q.boites().back().texte.startsWith(QStringLiteral("Copie vérifiée : %1.\n").arg(decompte)));

    q.choisir(texte(chemin("kit"))).cliquer(QMessageBox::Ok);
    d()._preparer_demenagement();
    const std::filesystem::path kit = chemin("kit") / "Demenagement Zelo 2026-06-15";
    const QString feuille = QString::fromStdString(test::lire_fichier(kit / "LISEZ-MOI - Mon nouvel ordinateur.txt"));
    EXPECT_TRUE(feuille.contains(QStringLiteral("     · 1 client\r\n     · %1\r\n").arg(decompte))) << feuille.toStdString();
    EXPECT_TRUE(feuille.contains(QStringLiteral("   ➜ Il vous annonce combien de documents il a trouvés.\r\n"
                                                "      Le décompte doit correspondre : %1.\r\n")
                                     .arg(decompte)));

    // On the new computer, the kit restored from the welcome dialog.
    app::demarrage::DialogueBienvenue bienvenue(chemin("nouvel_ordi/donnees.db"));
    DemandesScriptees r;
    r.choisir(texte(kit)).selectionner(QStringLiteral("Acme — sauvegarde du 2026-06-15 à 10 h 00")).cliquer(QMessageBox::Ok);
    bienvenue.b_restaurer->click();
    ASSERT_FALSE(r.boites().empty());
    EXPECT_TRUE(r.boites().back().texte.startsWith(QStringLiteral("Sauvegarde restaurée : %1 — ").arg(decompte)))
        << r.boites().back().texte.toStdString();
}

TEST_F(Menage, InventaireEtDerniereCopie) {
    // Our files and foreign files in the data folder and the invoices drawer.
    test::ecrire_fichier(chemin("donnees/erreurs.log"), "x");
    test::ecrire_fichier(chemin("donnees/mes notes.txt"), "à moi");
    test::ecrire_fichier(chemins::dossier_factures() / "2026-001.pdf", "pdf");
    ouvrir();
    EXPECT_TRUE(d().d_donnees->isChecked());
    EXPECT_TRUE(d().d_pdf->isChecked());
    EXPECT_FALSE(d().d_sauv->isChecked());
    const QString donnees = test::trouver<QLabel>(d(), QStringLiteral("inventaire_donnees"))->text();
    EXPECT_TRUE(donnees.contains(QStringLiteral("1 autre fichier qui ne vient pas de Zelo : il reste.")));
    EXPECT_TRUE(test::trouver<QLabel>(d(), QStringLiteral("inventaire_pdf"))->text().contains(QStringLiteral("1 fichier ·")));
    EXPECT_TRUE(test::trouver<QLabel>(d(), QStringLiteral("inventaire_sauv"))->text().startsWith(QStringLiteral("📁 ")));

    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._inventaire_menage();
    EXPECT_TRUE(q.boites().back().texte.endsWith(QStringLiteral("❗ Aucune sauvegarde réussie n'est enregistrée. Faites-en une "
                                                                "avant d'effacer quoi que ce soit.")));

    // A last copy inside a wipe target is refused; elsewhere it is made.
    q.choisir(texte(chemin("donnees/copie"))).cliquer(QMessageBox::Ok);
    d()._derniere_copie();
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Copie"));
    EXPECT_EQ(sauvegarde::compter_notres(chemin("donnees/copie")), 0);
    q.choisir(texte(chemin("cle"))).cliquer(QMessageBox::Ok);
    d()._derniere_copie();
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Copie faite"));
    EXPECT_GT(sauvegarde::compter_notres(chemin("cle")), 0);
}

TEST_F(Menage, EffacementParLeScriptRelais) {
    test::ecrire_fichier(chemin("donnees/mes notes.txt"), "à moi");
    ouvrir();
    DemandesScriptees q;
    // Nothing ticked: nothing asked, nothing started.
    d().d_donnees->setChecked(false);
    d().d_pdf->setChecked(false);
    d()._desinstaller();
    EXPECT_TRUE(q.posees().empty());
    // Backups ticked and refused: the whole wipe stops.
    d().d_donnees->setChecked(true);
    d().d_sauv->setChecked(true);
    q.cliquer(QMessageBox::No);
    d()._desinstaller();
    EXPECT_FALSE(lanceur_appele);
    // The typed word must be the right one.
    d().d_sauv->setChecked(false);
    q.cliquer(QMessageBox::Yes).saisir(QStringLiteral("SUPPRIMER."));
    d()._desinstaller();
    EXPECT_FALSE(lanceur_appele);
    EXPECT_TRUE(q.boites().back().texte.contains(QStringLiteral("1 autre fichier qui ne vient pas de Zelo : il reste.")));

    q.cliquer(QMessageBox::Yes).saisir(QStringLiteral("  supprimer ")).cliquer(QMessageBox::Ok);
    d()._desinstaller();
    ASSERT_TRUE(lanceur_appele);
    EXPECT_EQ(programme_lance, "/bin/sh");
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_TRUE(qApp->property("desinstallation").toBool());
    // The script is private and quotes every path; it spares the user's file.
    const std::filesystem::path script(arguments[0]);
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700U);
    const std::string t = test::lire_fichier(script);
    EXPECT_NE(t.find("rmdir -- " + desinstallation::citer_shell(chemin("donnees").string())), std::string::npos);
    EXPECT_EQ(t.find("mes notes.txt"), std::string::npos);
    EXPECT_EQ(t.find("rm -rf"), std::string::npos);
    // Nothing was erased by the program itself.
    EXPECT_TRUE(std::filesystem::exists(chemin("donnees/mes notes.txt")));
    std::filesystem::remove_all(script.parent_path());
}

// In a consultation, another run holds the company: nothing is asked,
// nothing is erased, and the box says who holds it.
TEST_F(Menage, RienNEstEffaceDansUneConsultation) {
    ouvrir();
    const std::string motif = "Consultation seulement : l'ordinateur « AILLEURS » a cette compagnie ouverte.";
    conn().passer_en_consultation(motif);
    DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    d()._desinstaller();
    ASSERT_EQ(q.boites().size(), 1u);
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Désinstallation"));
    EXPECT_TRUE(q.boites().back().texte.startsWith(QString::fromStdString(motif))) << q.boites().back().texte.toStdString();
    EXPECT_FALSE(lanceur_appele);
    EXPECT_FALSE(qApp->property("desinstallation").toBool());
    EXPECT_TRUE(std::filesystem::exists(chemin("donnees")));
}

// A relay script that cannot be written: the box says why in French and
// that nothing was erased; nothing starts and the program stays as it was.
TEST_F(Menage, UnScriptQuiNePeutEtreEcritNEffaceRienEtLeDit) {
    test::ecrire_fichier(chemin("donnees/mes notes.txt"), "à moi");
    ouvrir();
    // A temporary folder so deep that the script's name would pass the
    // system's limit on a path.
    std::filesystem::path profond = chemin("t");
    while (profond.string().size() < 4075) {
        profond /= std::string(std::min<std::size_t>(200, 4076 - profond.string().size()), 't');
    }
    std::filesystem::create_directories(profond);
    setenv("TMPDIR", profond.c_str(), 1);
    DemandesScriptees q;
    q.cliquer(QMessageBox::Yes).saisir(QStringLiteral("SUPPRIMER")).cliquer(QMessageBox::Ok);
    d()._desinstaller();
    unsetenv("TMPDIR");
    ASSERT_FALSE(q.boites().empty());
    const app::Boite b = q.boites().back();
    EXPECT_EQ(b.titre, QStringLiteral("Désinstallation"));
    EXPECT_EQ(b.icone, QMessageBox::Warning);
    EXPECT_TRUE(b.texte.startsWith(QStringLiteral("Le script d'effacement n'a pas pu être écrit dans « ")))
        << b.texte.toStdString();
    EXPECT_TRUE(b.texte.contains(QStringLiteral(" : le chemin est trop long.")));
    EXPECT_TRUE(b.texte.endsWith(QStringLiteral("\n\nRien n'a été effacé : le logiciel reste ouvert.")));
    EXPECT_FALSE(b.texte.contains(QStringLiteral("filesystem")));
    EXPECT_FALSE(lanceur_appele);
    EXPECT_FALSE(qApp->property("desinstallation").toBool());
    EXPECT_EQ(test::lire_fichier(chemin("donnees/mes notes.txt")), "à moi");
    EXPECT_TRUE(std::filesystem::is_empty(profond));
}

TEST_F(Menage, LesFichiersDuProgrammeSeulement) {
    const std::filesystem::path d = chemin("donnees");
    const std::vector<std::string> notres{"donnees.db", "coffre.json", "journal_acces.log", "poste_actif.lock",
                                          "erreurs.log", "sauvegardes_internes/avant_migration_v001_20260101_090000.db",
                                          // A company a restore replaced, kept whole.
                                          "sauvegardes_internes/remplacee_20260101_090000/donnees.db",
                                          "sauvegardes_internes/remplacee_20260101_090000/coffre.json",
                                          "sauvegardes_internes/remplacee_20260101_090000/journal_acces.log"};
    const std::vector<std::string> etrangers{"rapport.xlsx", "sauvegardes_internes/autre.db", "Photos/chat.jpg",
                                             "sauvegardes_internes/remplacee_20260101_090000/notes.txt"};
    for (const auto& f : notres) test::ecrire_fichier(d / f, "x");
    for (const auto& f : etrangers) test::ecrire_fichier(d / f, "y");
    std::vector<std::string> trouves;
    for (const auto& f : desinstallation::fichiers_a_nous(d)) trouves.push_back(f.lexically_relative(d).string());
    std::sort(trouves.begin(), trouves.end());
    std::vector<std::string> attendus = notres;
    std::sort(attendus.begin(), attendus.end());
    EXPECT_EQ(trouves, attendus);
    EXPECT_EQ(desinstallation::fichiers_restants(d).size(), etrangers.size());
    const auto lignes = desinstallation::lignes_suppression(d);
    for (const auto& l : lignes) {
        for (const auto& f : etrangers) EXPECT_EQ(l.find(f), std::string::npos) << l;
    }
    // The invoices drawer loses its PDF documents only.
    test::ecrire_fichier(chemins::dossier_factures() / "2026-001.pdf", "pdf");
    test::ecrire_fichier(chemins::dossier_factures() / "lettre.docx", "doc");
    ASSERT_EQ(desinstallation::fichiers_a_nous(chemins::dossier_factures()).size(), 1u);
    EXPECT_EQ(desinstallation::cibles_menage(conn())[1].second, chemins::dossier_factures());
    EXPECT_TRUE(desinstallation::dans_une_cible(d / "sous", {d}));
    EXPECT_FALSE(desinstallation::dans_une_cible(chemin("ailleurs"), {d}));
}

TEST_F(Menage, UneCopieQueLeMenageEmporteraitEstRefuseeAuDepart) {
    ouvrir();
    DemandesScriptees q;
    q.choisir(texte(chemin("cle"))).cliquer(QMessageBox::Ok);
    d()._derniere_copie();
    ASSERT_EQ(q.boites().back().titre, QStringLiteral("Copie faite"));
    // The backups place now points where the copy went: wiping it would take the copy too.
    sauvegarde::ecrire_reglages(conn(), {"demander", chemin("cle").string(), ""});
    conn().commit();
    d().d_sauv->setChecked(true);
    q.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    d()._desinstaller();
    EXPECT_EQ(q.boites().back().titre, QStringLiteral("Dernière vérification"));
    EXPECT_TRUE(q.boites().back().texte.startsWith(QStringLiteral("Votre dernière copie de secours est dans un dossier")));
    EXPECT_FALSE(lanceur_appele);
    EXPECT_FALSE(qApp->property("desinstallation").toBool());
}
