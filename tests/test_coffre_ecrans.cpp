// The vault's screens on a real company base: the activation ceremony and
// its refusals, turning the vault on and off from the main window, a failed
// encryption, the password change, a new recovery sheet and the journal check,
// and the settings' Sécurité tab reached by Tab and Return.

#include "support/clavier.h"
#include "support/fenetre_test.h"

#include "app/coffre/ceremonie.h"
#include "app/coffre/reprise.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace cf = moteur::coffre;
namespace fs = std::filesystem;
using app::coffre::DialogueCeremonie;

const QString MDP = QStringLiteral("quatre-mots-collés-42");

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Answers a recovery sheet: its key goes to `cle`, then "Terminé".
std::function<int(QDialog&)> lire_feuille(QString& cle) {
    return [&cle](QDialog& feuille) {
        const QString texte = feuille.findChild<QTextBrowser*>()->toPlainText();
        cle = QRegularExpression(QStringLiteral("[A-Z2-7]{4}(-[A-Z2-7]{4}){7}")).match(texte).captured(0);
        return int(QDialog::Accepted);
    };
}

bool en_clair(const fs::path& base) { return lire(base).rfind("SQLite format 3", 0) == 0; }

class CoffreEcrans : public test::FenetreTest {
protected:
    void TearDown() override {
        cf::detail::point_de_coupure = nullptr;
        moteur::bd::CLE_SESSION.effacer();
        test::FenetreTest::TearDown();
    }

    fs::path base_fichier() const { return moteur::chemins::chemin_bd(); }

    // The ceremony filled as the user would, validated once.
    static void remplir(DialogueCeremonie& d, const QString& m1, const QString& m2, bool cases, const QString& je) {
        d.m1->setText(m1);
        d.m2->setText(m2);
        for (QCheckBox* c : {d.c1, d.c2, d.c3}) c->setChecked(cases);
        d.je->setText(je);
        d._valider();
    }
    // Answers the ceremony with a valid password; the sheet's key goes to `secours`.
    void scripter_activation(test::DemandesScriptees& q, QString& secours) {
        q.executer_avec([](QDialog& dlg) {
            remplir(static_cast<DialogueCeremonie&>(dlg), MDP, MDP, true, QStringLiteral("JE COMPRENDS"));
            return dlg.result();
        });
        q.executer_avec(lire_feuille(secours));
    }
    // Reads the walk-in client count through a connection opened with `cle`.
    std::int64_t clients(const std::optional<std::string>& cle) {
        moteur::bd::Connexion c =
            cle ? moteur::bd::connexion_chiffree(base_fichier(), *cle) : moteur::bd::connexion(base_fichier());
        return c.valeur("SELECT COUNT(*) FROM client").entier();
    }
};

TEST_F(CoffreEcrans, CeremonieRefuseChaqueManqueAvantDAccepter) {
    client();
    app::FenetrePrincipale& f = ouvrir();
    const std::int64_t avant = clients(std::nullopt);
    test::DemandesScriptees q;
    QString secours;
    q.executer_avec([](QDialog& dlg) {
        auto& d = static_cast<DialogueCeremonie&>(dlg);
        remplir(d, QStringLiteral("court1!"), QStringLiteral("court1!"), true, QStringLiteral("JE COMPRENDS"));
        remplir(d, MDP, MDP + QLatin1Char(' '), true, QStringLiteral("JE COMPRENDS"));
        remplir(d, MDP, MDP, false, QStringLiteral("JE COMPRENDS"));
        remplir(d, MDP, MDP, true, QStringLiteral("JE COMPRENDRAI"));
        EXPECT_FALSE(d.mdp);
        remplir(d, MDP, MDP, true, QStringLiteral("  je comprends "));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return d.result();
    });
    for (int i = 0; i < 4; ++i) q.cliquer(QMessageBox::Ok);
    q.executer_avec(lire_feuille(secours));
    q.cliquer(QMessageBox::Ok);
    f._coffre_activer();

    const std::vector<app::Boite> b = q.boites();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_TRUE(b[0].texte.startsWith(QStringLiteral("Au moins 12 caractères")));
    EXPECT_EQ(b[1].texte, QStringLiteral("Les deux mots de passe ne concordent pas."));
    EXPECT_EQ(b[2].texte, QStringLiteral("Cochez les trois cases — c'est le contrat, en toutes lettres."));
    EXPECT_EQ(b[3].texte, QStringLiteral("Tapez exactement : JE COMPRENDS"));
    EXPECT_EQ(b[4].titre, QStringLiteral("Coffre actif ✅"));

    // Encrypted on disk, one key for the window and the engine, data intact.
    EXPECT_FALSE(en_clair(base_fichier()));
    EXPECT_TRUE(cf::actif());
    ASSERT_TRUE(f._cle_coffre);
    EXPECT_EQ(f._cle_coffre->size(), 64u);
    EXPECT_EQ(moteur::bd::CLE_SESSION.valeur(), f._cle_coffre);
    EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client").entier(), avant);
    // The swap counts as a change: the first closing asks for a backup.
    EXPECT_FALSE(f._rien_a_sauvegarder());
    // Opens with the password and with the key of the sheet shown.
    ASSERT_FALSE(secours.isEmpty());
    EXPECT_EQ(cf::deverrouiller(MDP.toStdString()), f._cle_coffre);
    EXPECT_EQ(cf::deverrouiller(std::nullopt, secours.toStdString()), f._cle_coffre);
    EXPECT_EQ(clients(f._cle_coffre), avant);
    // Neither secret lies in clear in any file of the data folder.
    for (const auto& e : fs::recursive_directory_iterator(base_fichier().parent_path())) {
        if (!e.is_regular_file()) continue;
        const std::string contenu = lire(e.path());
        EXPECT_EQ(contenu.find(MDP.toStdString()), std::string::npos) << e.path();
        EXPECT_EQ(contenu.find(secours.toStdString()), std::string::npos) << e.path();
    }
}

TEST_F(CoffreEcrans, LaPageSecuriteTrouveChaqueActionParSonNom) {
    app::FenetrePrincipale& f = ouvrir();
    for (const char* nom : {"_coffre_activer()", "_coffre_terminer_activation()", "_coffre_desactiver()",
                            "_coffre_changer_mdp()", "_coffre_nouvelle_feuille()", "_coffre_verifier_journal()"}) {
        EXPECT_GE(f.metaObject()->indexOfMethod(nom), 0) << nom;
    }
}

// By keys from the main window: the settings on their Sécurité tab, Tab from
// the tab reaches "Activer le coffre…" and Return there starts the ceremony,
// which turns the vault on; the settings are closed by it, not by "Fermer".
TEST_F(CoffreEcrans, TabPuisEntreeSurSecuriteActiveLeCoffre) {
    client();
    app::FenetrePrincipale& f = ouvrir();
    test::clavier::activer(f);
    test::DemandesScriptees q;
    QString secours;
    std::string focus;
    q.executer_avec([&](QDialog& dlg) {
        auto& parametres = dynamic_cast<app::parametres::DialogueParametres&>(dlg);
        test::clavier::activer(parametres);
        parametres.onglets->setCurrentIndex(app::parametres::index_onglet(QStringLiteral("Sécurité")));
        QCoreApplication::processEvents();
        parametres.onglets->tabBar()->setFocus(Qt::TabFocusReason);
        test::clavier::touche(Qt::Key_Tab);
        focus = test::clavier::focus_decrit();
        test::clavier::touche(Qt::Key_Return);
        return parametres.result();
    });
    scripter_activation(q, secours);
    q.cliquer(QMessageBox::Ok);
    f._parametres();
    // The vault's action runs once the settings are closed.
    QCoreApplication::processEvents();
    EXPECT_EQ(focus, "QPushButton « _coffre_activer »");
    EXPECT_FALSE(q.reste_des_reponses()) << "la cérémonie n'a pas été ouverte";
    EXPECT_TRUE(cf::actif());
    EXPECT_FALSE(en_clair(base_fichier()));
    EXPECT_EQ(cf::deverrouiller(MDP.toStdString()), f._cle_coffre);
}

TEST_F(CoffreEcrans, CeremonieAnnuleeNeToucheARien) {
    app::FenetrePrincipale& f = ouvrir();
    const std::uint64_t generation = source->generation();
    test::DemandesScriptees q;
    q.executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    f._coffre_activer();
    EXPECT_FALSE(cf::actif());
    EXPECT_TRUE(en_clair(base_fichier()));
    EXPECT_EQ(source->generation(), generation);
}

// The first sheet closed without "Terminé": the user is told a new one will
// come at the next start, and the vault keeps that to do; confirmed, nothing
// is left to do.
TEST_F(CoffreEcrans, PremiereFeuilleNonConfirmeeResteAFaire) {
    for (const bool confirmee : {false, true}) {
        SCOPED_TRACE(confirmee ? "confirmée" : "fermée sans confirmer");
        app::FenetrePrincipale& f = ouvrir();
        test::DemandesScriptees q;
        QString secours;
        q.executer_avec([](QDialog& dlg) {
            remplir(static_cast<DialogueCeremonie&>(dlg), MDP, MDP, true, QStringLiteral("JE COMPRENDS"));
            return dlg.result();
        });
        q.executer_avec([&](QDialog& feuille) {
            lire_feuille(secours)(feuille);
            return int(confirmee ? QDialog::Accepted : QDialog::Rejected);
        });
        if (!confirmee) q.cliquer(QMessageBox::Ok);
        q.cliquer(QMessageBox::Ok);
        f._coffre_activer();
        const std::vector<app::Boite> b = q.boites();
        ASSERT_EQ(b.size(), confirmee ? 1u : 2u);
        if (!confirmee) {
            EXPECT_TRUE(b[0].texte.startsWith(QStringLiteral("Feuille de secours non confirmée : Zelo vous en montrera "
                                                             "une nouvelle au prochain démarrage.")));
        }
        EXPECT_EQ(b.back().titre, QStringLiteral("Coffre actif ✅"));
        EXPECT_EQ(lire(cf::chemin_coffre()).find("feuille_a_confirmer") != std::string::npos, !confirmee);
        const std::optional<std::string> cle = cf::deverrouiller(std::nullopt, secours.toStdString());
        EXPECT_TRUE(cle);
        if (!confirmee && cle) {
            // The next start says the sheet was closed, not that the program stopped.
            test::DemandesScriptees r;
            r.cliquer(QMessageBox::Ok)
                .executer_avec([](QDialog& feuille) {
                    QTest::keyClick(&feuille, Qt::Key_Escape);
                    return feuille.result();
                })
                .cliquer(QMessageBox::Ok);
            app::coffre::reprendre_coffre(*cle, false);
            ASSERT_FALSE(r.boites().empty());
            const QString dit = r.boite_no(0).texte;
            EXPECT_TRUE(dit.contains(QStringLiteral("vous l'avez fermée sans cocher"))) << dit.toStdString();
            EXPECT_FALSE(dit.contains(QStringLiteral("s'est arrêté"))) << dit.toStdString();
        }
        if (confirmee && cle) {
            // Opened with the recovery key: the new password is offered without
            // claiming the sheet is needed at every start, the old password
            // opening the data still; the whole rule stands in the prompt.
            test::DemandesScriptees r;
            r.cliquer(QMessageBox::Yes).saisir(std::nullopt);
            app::coffre::reprendre_coffre(*cle, true);
            const QString offre = r.boite_no(0).texte;
            // Its buttons say what they do, not "Oui" and "Non".
            ASSERT_EQ(r.boite_no(0).boutons.size(), 2U);
            EXPECT_EQ(r.boite_no(0).boutons[0].texte, QStringLiteral("Choisir un nouveau mot de passe"));
            EXPECT_EQ(r.boite_no(0).boutons[1].texte, QStringLiteral("Garder l'ancien"));
            EXPECT_TRUE(offre.contains(QStringLiteral("il ouvre toujours vos données"))) << offre.toStdString();
            EXPECT_FALSE(offre.contains(QStringLiteral("il faudra votre feuille de secours à chaque démarrage")));
            ASSERT_EQ(r.posees().back().genre, test::Demande::Genre::Texte);
            EXPECT_TRUE(r.posees().back().libelle.contains(QString::fromUtf8(cf::CONSIGNE_MOT_DE_PASSE)));
        }
        fen.reset();
        source.reset();
        fs::remove_all(moteur::chemins::dossier_donnees());
        moteur::bd::CLE_SESSION.effacer();
    }
}

TEST_F(CoffreEcrans, DesactiverAvecLaCleDeSecoursRendUneBaseClaire) {
    client();
    app::FenetrePrincipale& f = ouvrir();
    QString secours;
    {
        test::DemandesScriptees q;
        scripter_activation(q, secours);
        q.cliquer(QMessageBox::Ok);
        f._coffre_activer();
    }
    const std::int64_t avant = f.conn().valeur("SELECT COUNT(*) FROM client").entier();
    {
        // A wrong text first: refused, the vault and both keys stay.
        test::DemandesScriptees q;
        q.saisir(QStringLiteral("pas-le-bon-99!")).cliquer(QMessageBox::Ok);
        f._coffre_desactiver();
        EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Mot de passe ou clé refusé — rien n'a changé."));
        EXPECT_TRUE(cf::actif());
        EXPECT_TRUE(f._cle_coffre);
        EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client").entier(), avant);
    }
    test::DemandesScriptees q;
    q.saisir(secours.toLower().remove(QLatin1Char('-'))).cliquer(QMessageBox::Ok);
    f._coffre_desactiver();
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Coffre désactivé")));
    EXPECT_FALSE(cf::actif());
    EXPECT_TRUE(en_clair(base_fichier()));
    EXPECT_FALSE(f._cle_coffre);
    EXPECT_FALSE(moteur::bd::CLE_SESSION.presente());
    EXPECT_EQ(clients(std::nullopt), avant);
    EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client").entier(), avant);
}

TEST_F(CoffreEcrans, ChiffrementInterrompuLaisseLaBaseLisible) {
    client();
    app::FenetrePrincipale& f = ouvrir();
    const std::int64_t avant = clients(std::nullopt);
    cf::detail::point_de_coupure = [](std::string_view) { throw std::runtime_error("coupure"); };
    test::DemandesScriptees q;
    q.executer_avec([](QDialog& dlg) {
        remplir(static_cast<DialogueCeremonie&>(dlg), MDP, MDP, true, QStringLiteral("JE COMPRENDS"));
        return dlg.result();
    });
    q.cliquer(QMessageBox::Ok);  // the error net's box
    f._coffre_activer();
    EXPECT_EQ(q.boites().size(), 1u);
    EXPECT_FALSE(cf::actif());
    EXPECT_TRUE(en_clair(base_fichier()));
    EXPECT_FALSE(f._cle_coffre);
    EXPECT_FALSE(moteur::bd::CLE_SESSION.presente());
    EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client").entier(), avant);
    EXPECT_EQ(lire(cf::chemin_journal()).find(MDP.toStdString()), std::string::npos);
}

TEST_F(CoffreEcrans, TerminerLActivationMontreUneNouvelleFeuilleAvantCoffreActif) {
    client();
    // An activation cut after the vault file was written: its first key was never shown.
    const std::string premiere = cf::creer(MDP.toStdString());
    app::FenetrePrincipale& f = ouvrir();
    ASSERT_TRUE(en_clair(base_fichier()));
    const std::int64_t avant = clients(std::nullopt);
    test::DemandesScriptees q;
    QString nouvelle;
    q.saisir(MDP).executer_avec(lire_feuille(nouvelle)).cliquer(QMessageBox::Ok);
    f._coffre_terminer_activation();
    // The password, the sheet, then "Coffre actif": in that order, nothing else.
    ASSERT_EQ(q.posees().size(), 3u);
    EXPECT_EQ(q.posees()[0].genre, test::Demande::Genre::Texte);
    EXPECT_EQ(q.posees()[1].genre, test::Demande::Genre::Dialogue);
    EXPECT_EQ(q.posees()[1].titre, QStringLiteral("Votre feuille de secours — à imprimer maintenant"));
    EXPECT_EQ(q.posees()[1].parent, &f);
    EXPECT_EQ(q.posees()[2].titre, QStringLiteral("Coffre actif ✅"));
    // The sheet's key is the vault's only recovery key; the base is encrypted.
    ASSERT_FALSE(nouvelle.isEmpty());
    EXPECT_NE(nouvelle.toStdString(), premiere);
    EXPECT_TRUE(cf::deverrouiller(std::nullopt, nouvelle.toStdString()));
    EXPECT_FALSE(cf::deverrouiller(std::nullopt, premiere));
    EXPECT_FALSE(en_clair(base_fichier()));
    const std::optional<std::string> cle = cf::deverrouiller(MDP.toStdString());
    ASSERT_TRUE(cle);
    EXPECT_EQ(clients(cle), avant);
    EXPECT_EQ(f._cle_coffre, cle);
    EXPECT_EQ(lire(cf::chemin_journal()).find(nouvelle.toStdString()), std::string::npos);
}

class CoffreActif : public CoffreEcrans {
protected:
    void SetUp() override {
        CoffreEcrans::SetUp();
        client();
        std::string mdp = MDP.toStdString();
        secours_ = moteur::activation::activer(base(), mdp);
    }
    std::string secours_;
};

TEST_F(CoffreActif, ChangementDeMotDePasseAvecUneFauteDeFrappeNeChangeRien) {
    app::FenetrePrincipale& f = ouvrir();
    const std::string coffre_avant = lire(cf::chemin_coffre());
    {
        test::DemandesScriptees q;
        q.saisir(MDP).saisir(QStringLiteral("nouveau-mot-77!")).saisir(QStringLiteral("nouveau-mot-78!"));
        q.cliquer(QMessageBox::Ok);
        f._coffre_changer_mdp();
        EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Les deux mots de passe ne concordent pas")));
    }
    EXPECT_EQ(lire(cf::chemin_coffre()), coffre_avant);
    {
        test::DemandesScriptees q;
        q.saisir(MDP).saisir(QStringLiteral("nouveau-mot-77!")).saisir(QStringLiteral("nouveau-mot-77!"));
        q.cliquer(QMessageBox::Ok);
        f._coffre_changer_mdp();
        EXPECT_EQ(q.boite_no(0).texte,
                  QStringLiteral("Mot de passe changé ✅ — la feuille de secours, elle, reste la même."));
    }
    EXPECT_FALSE(cf::deverrouiller(MDP.toStdString()));
    EXPECT_TRUE(cf::deverrouiller(std::string("nouveau-mot-77!")));
    EXPECT_TRUE(cf::deverrouiller(std::nullopt, secours_));
}

// A current password mistyped is refused at once, before the new one is
// asked; a new password that breaks the rule is reproached and asked again,
// the current one not asked twice. The journal holds what was tried.
TEST_F(CoffreActif, ChangementDeMotDePasseVerifieLActuelDAbord) {
    app::FenetrePrincipale& f = ouvrir();
    const std::string coffre_avant = lire(cf::chemin_coffre());
    const std::size_t journal_avant = lire(cf::chemin_journal()).size();
    {
        test::DemandesScriptees q;
        q.saisir(QStringLiteral("Bouleau-2025?")).cliquer(QMessageBox::Ok);
        f._coffre_changer_mdp();
        ASSERT_EQ(q.posees().size(), 2U);
        EXPECT_EQ(q.posees()[0].genre, test::Demande::Genre::Texte);
        EXPECT_EQ(q.boite_no(0).texte, QStringLiteral("Mot de passe actuel refusé — rien n'a changé."));
    }
    EXPECT_EQ(lire(cf::chemin_coffre()), coffre_avant);
    const std::string refus = lire(cf::chemin_journal()).substr(journal_avant);
    EXPECT_NE(refus.find("\techec_deverrouillage\tmot de passe"), std::string::npos) << refus;
    EXPECT_EQ(refus.find("changement_mot_de_passe"), std::string::npos) << refus;
    {
        const QString nouveau = QStringLiteral("nouveau-mot-77!");
        test::DemandesScriptees q;
        q.saisir(MDP).saisir(QStringLiteral("court1!")).saisir(QStringLiteral("court1!")).cliquer(QMessageBox::Ok);
        q.saisir(nouveau).saisir(nouveau).cliquer(QMessageBox::Ok);
        f._coffre_changer_mdp();
        ASSERT_EQ(q.boites().size(), 2U);
        EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Au moins 12 caractères"))) << q.boite_no(0).texte.toStdString();
        EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Mot de passe changé ✅ — la feuille de secours, elle, reste la même."));
    }
    EXPECT_TRUE(cf::deverrouiller(std::string("nouveau-mot-77!")));
    EXPECT_TRUE(cf::deverrouiller(std::nullopt, secours_));
}

// The old sheet keeps opening the vault while the new one is on screen, and
// dies only once the user confirms the new one; a sheet closed without that
// is dropped and the old one stays.
TEST_F(CoffreActif, NouvelleFeuilleTueLAncienneCleUneFoisConfirmee) {
    app::FenetrePrincipale& f = ouvrir();
    QString nouvelle;
    bool ancienne_pendant = false;
    {
        test::DemandesScriptees q;
        q.saisir(MDP).executer_avec([&](QDialog& feuille) {
            ancienne_pendant = cf::deverrouiller(std::nullopt, secours_).has_value();
            return lire_feuille(nouvelle)(feuille);
        });
        q.cliquer(QMessageBox::Ok);
        f._coffre_nouvelle_feuille();
        EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Nouvelle feuille en place ✅")));
    }
    EXPECT_TRUE(ancienne_pendant);
    ASSERT_FALSE(nouvelle.isEmpty());
    EXPECT_NE(nouvelle.toStdString(), secours_);
    EXPECT_FALSE(cf::deverrouiller(std::nullopt, secours_));
    EXPECT_TRUE(cf::deverrouiller(std::nullopt, nouvelle.toStdString()));

    // Closed without confirming: the sheet shown is dropped.
    QString refusee;
    {
        test::DemandesScriptees q;
        q.saisir(MDP).executer_avec([&](QDialog& feuille) {
            lire_feuille(refusee)(feuille);
            return int(QDialog::Rejected);
        });
        q.cliquer(QMessageBox::Ok);
        f._coffre_nouvelle_feuille();
        EXPECT_EQ(q.boite_no(0).texte,
                  QStringLiteral("Nouvelle feuille non confirmée — elle est annulée, et l'ancienne feuille reste valide."));
    }
    ASSERT_FALSE(refusee.isEmpty());
    EXPECT_TRUE(cf::deverrouiller(std::nullopt, nouvelle.toStdString()));
    EXPECT_FALSE(cf::deverrouiller(std::nullopt, refusee.toStdString()));
}

TEST_F(CoffreActif, VerificationSignaleUneLigneRetouchee) {
    app::FenetrePrincipale& f = ouvrir();
    {
        test::DemandesScriptees q;
        q.cliquer(QStringLiteral("📋 Copier le chemin"));
        f._coffre_verifier_journal();
        EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Chaîne intacte ✅")));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(cf::chemin_journal().string()));
    }
    std::string journal = lire(cf::chemin_journal());
    const std::size_t tab = journal.find('\t');
    ASSERT_NE(tab, std::string::npos);
    journal[tab - 1] = journal[tab - 1] == '0' ? '1' : '0';
    std::ofstream(cf::chemin_journal(), std::ios::binary | std::ios::trunc) << journal;
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    f._coffre_verifier_journal();
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("⚠ Chaîne brisée")));
    EXPECT_EQ(q.boite_no(0).icone, QMessageBox::Warning);
}

}  // namespace

namespace {

// The current secret typed where either is accepted: the recovery key opens
// without a refused password before it in the journal, for a new password
// as for turning the vault off.
TEST_F(CoffreActif, LaCleDeSecoursTapeeNeLaissePasDEchecAuJournal) {
    struct Cas {
        const char* nom;
        std::function<void(app::FenetrePrincipale&, test::DemandesScriptees&)> faire;
        std::vector<std::string> evenements;
    };
    const QString nouveau = QStringLiteral("nouveau-mot-77!");
    const std::vector<Cas> cas{
        {"nouveau mot de passe",
         [&](app::FenetrePrincipale& f, test::DemandesScriptees& q) {
             q.saisir(QString::fromStdString(secours_).toLower()).saisir(nouveau).saisir(nouveau).cliquer(QMessageBox::Ok);
             f._coffre_changer_mdp();
         },
         {"ouverture\tclé de secours", "changement_mot_de_passe\t"}},
        {"désactivation",
         [&](app::FenetrePrincipale& f, test::DemandesScriptees& q) {
             q.saisir(QString::fromStdString(secours_)).cliquer(QMessageBox::Ok);
             f._coffre_desactiver();
         },
         {"ouverture\tclé de secours", "coffre_desactive\t"}},
    };
    app::FenetrePrincipale& f = ouvrir();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const std::size_t avant = lire(cf::chemin_journal()).size();
        test::DemandesScriptees q;
        k.faire(f, q);
        EXPECT_EQ(q.boites().size(), 1u);
        const std::string ajoute = lire(cf::chemin_journal()).substr(avant);
        EXPECT_EQ(ajoute.find("echec_deverrouillage"), std::string::npos) << ajoute;
        std::size_t depuis = 0;
        for (const std::string& e : k.evenements) {
            depuis = ajoute.find(e, depuis);
            EXPECT_NE(depuis, std::string::npos) << e;
        }
    }
    EXPECT_FALSE(cf::actif());
    EXPECT_TRUE(en_clair(base_fichier()));
}

// A copy of the base put back behind the vault's back: the journal's check
// says so in words, with both dates, not as a journal edited by hand.
TEST_F(CoffreActif, VerificationNommeLesDonneesRemisesEnArriere) {
    const std::string cle = *moteur::bd::CLE_SESSION.valeur();
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 1), QTime(8, 30)));
    cf::journal("ouverture", "mot de passe");
    cf::sceller_journal(base());
    const std::string copie = lire(base_fichier());
    moteur::horloge::fixer(QDateTime(QDate(2026, 6, 15), QTime(16, 5)));
    EXPECT_FALSE(cf::deverrouiller(std::string("pas-le-bon-1!")));
    cf::sceller_journal(base());
    source->fermer();
    std::ofstream(base_fichier(), std::ios::binary | std::ios::trunc) << copie;
    source->remplacer(moteur::bd::connexion_chiffree(base_fichier(), cle));
    app::FenetrePrincipale& f = ouvrir();
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    f._coffre_verifier_journal();
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("⚠ Données remises en arrière")));
    EXPECT_TRUE(q.boite_no(0).texte_informatif.startsWith(QStringLiteral(
        "Données remises en arrière : le fichier de données (donnees.db) est une copie de leur état du 2026-06-01 à "
        "08 h 30, alors que Zelo les avait laissées dans leur état du 2026-06-15 à 16 h 05.")));
    EXPECT_FALSE(q.boite_no(0).texte_informatif.contains(QStringLiteral("modifié à la main")));
}

TEST_F(CoffreActif, DechiffrementInterrompuGardeLaBaseChiffreeEtSaCle) {
    app::FenetrePrincipale& f = ouvrir();
    const std::optional<std::string> cle = moteur::bd::CLE_SESSION.valeur();
    cf::detail::point_de_coupure = [](std::string_view) { throw std::runtime_error("coupure"); };
    test::DemandesScriptees q;
    q.saisir(MDP).cliquer(QMessageBox::Ok);  // the error net's box
    f._coffre_desactiver();
    EXPECT_TRUE(cf::actif());
    EXPECT_FALSE(en_clair(base_fichier()));
    EXPECT_EQ(f._cle_coffre, cle);
    EXPECT_EQ(moteur::bd::CLE_SESSION.valeur(), cle);
    EXPECT_EQ(f.conn().valeur("SELECT COUNT(*) FROM client").entier(), clients(cle));
}

}  // namespace

// Return in the ceremony moves on from field to field; only the last one,
// the typed words, asks for the vault. A half-filled form is never sent.
TEST_F(CoffreEcrans, EntreeDansLaCeremonieMeneAuChampSuivant) {
    app::FenetrePrincipale& f = ouvrir();
    test::DemandesScriptees q;
    QString secours;
    q.executer_avec([](QDialog& dlg) {
        auto& d = static_cast<DialogueCeremonie&>(dlg);
        d.show();
        QApplication::setActiveWindow(&d);
        d.m1->setFocus();
        d.m1->setText(MDP);
        QTest::keyClick(d.m1, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.m2->hasFocus());
        d.m2->setText(MDP);
        QTest::keyClick(d.m2, Qt::Key_Enter);
        EXPECT_TRUE(d.c1->hasFocus());
        EXPECT_FALSE(d.mdp);
        for (QCheckBox* c : {d.c1, d.c2, d.c3}) c->setChecked(true);
        QTest::keyClicks(d.je, QStringLiteral("JE COMPRENDS"));
        QTest::keyClick(d.je, Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return d.result();
    });
    q.executer_avec(lire_feuille(secours));
    q.cliquer(QMessageBox::Ok);
    f._coffre_activer();
    // No warning was asked on the way: only the closing information.
    EXPECT_EQ(q.boites().size(), 1u);
    EXPECT_TRUE(cf::actif());
    EXPECT_FALSE(en_clair(base_fichier()));
}
