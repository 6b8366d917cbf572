// The first start of a new company: the assistant run through the seam, a
// cancel that ends the program and writes nothing, a Finish that lets the
// start go on, and the vault asked in the assistant created on the spot.

#include "app/assistant/assistant.h"
#include "app/demarrage/premier_lancement.h"

#include "support/demandes_scriptees.h"
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/chemins.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include <memory>

using namespace moteur;
using app::assistant::AssistantConfiguration;
using app::demarrage::premier_lancement;
namespace fs = std::filesystem;

namespace {

constexpr const char* MDP = "Bouleau-2026!";

class PremierLancement : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        chemins::definir_dossier_donnees(chemin("donnees"));
        fs::create_directories(chemin("donnees"));
        fs::create_directories(racine() / "home" / "Bureau");
        base_ = chemin("donnees/zelo.db");
        source_ = std::make_unique<bd::ConnexionActive>(nouvelle_base("donnees/zelo.db"));
    }
    void TearDown() override {
        coffre::detail::reinitialiser();
        source_.reset();
        EnvironnementTest::TearDown();
    }

    // The assistant's run: a name, the vault when `mdp` is given, Finish.
    static std::function<int(QDialog&)> terminer(std::optional<QString> mdp) {
        return [mdp](QDialog& dialogue) {
            auto& a = dynamic_cast<AssistantConfiguration&>(dialogue);
            EXPECT_EQ(a.parentWidget(), nullptr);
            a.nom_legal->setText("Bouleau inc.");
            a.nom_commercial->setText("Bouleau inc.");
            a.cb_raccourci->setChecked(false);
            a.cb_racc_dossier->setChecked(false);
            if (mdp) {
                a.cb_coffre->setChecked(true);
                a.coffre_m1->setText(*mdp);
                a.coffre_m2->setText(*mdp);
            }
            a.accept();
            return a.result();
        };
    }
    std::int64_t emetteurs() { return source_->courante().valeur("SELECT COUNT(*) FROM emetteur").entier(); }

    fs::path base_;
    std::unique_ptr<bd::ConnexionActive> source_;
};

TEST_F(PremierLancement, AnnulerFinitLeProgrammeSansRienEcrire) {
    test::DemandesScriptees d;
    d.executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    const auto sortie = premier_lancement(*source_);
    ASSERT_TRUE(sortie);
    EXPECT_EQ(sortie->code, 0);
    EXPECT_EQ(emetteurs(), 0);
    EXPECT_FALSE(premier_demarrage::emetteur_configure(source_->courante()));
    EXPECT_FALSE(coffre::actif());
}

TEST_F(PremierLancement, TerminerSansCoffreLaisseLeDemarrageContinuer) {
    {
        test::DemandesScriptees d;
        d.executer_avec(terminer(std::nullopt));
        EXPECT_FALSE(premier_lancement(*source_));
        EXPECT_TRUE(d.boites().empty());
    }
    EXPECT_TRUE(premier_demarrage::emetteur_configure(source_->courante()));
    EXPECT_FALSE(coffre::actif());
    EXPECT_FALSE(bd::est_chiffree(base_));
    // Configured: the next start goes straight on, with no assistant.
    test::DemandesScriptees rien;
    EXPECT_FALSE(premier_lancement(*source_));
    EXPECT_TRUE(rien.posees().empty());
}

TEST_F(PremierLancement, TerminerAvecCoffreChiffreLaBaseEtDonneLaCle) {
    test::DemandesScriptees d;
    QString secours;
    d.executer_avec(terminer(QString(MDP))).executer_avec([&secours](QDialog& feuille) {
        // The recovery sheet, with no parent: the key in large type.
        EXPECT_EQ(feuille.parentWidget(), nullptr);
        const QString texte = test::trouver<QTextBrowser>(feuille, "vue")->toPlainText();
        secours = QRegularExpression("[A-Z2-7]{4}(?:-[A-Z2-7]{4}){7}").match(texte).captured(0);
        EXPECT_FALSE(texte.contains(MDP));
        // Kept and confirmed: nothing is left to redo at the next start.
        test::trouver<QCheckBox>(feuille, "case")->setChecked(true);
        test::trouver<QPushButton>(feuille, "b_termine")->click();
        return feuille.result();
    });
    EXPECT_FALSE(premier_lancement(*source_));
    EXPECT_TRUE(d.boites().empty());
    ASSERT_EQ(secours.size(), 39);

    // The owner holds the new encrypted connection, with the session key.
    EXPECT_TRUE(bd::est_chiffree(base_));
    EXPECT_TRUE(source_->courante().est_chiffree());
    EXPECT_TRUE(bd::CLE_SESSION.presente());
    EXPECT_EQ(emetteurs(), 1);
    source_->fermer();

    const auto par_mdp = coffre::deverrouiller(MDP);
    const auto par_secours = coffre::deverrouiller(std::nullopt, secours.toStdString());
    ASSERT_TRUE(par_mdp);
    ASSERT_TRUE(par_secours);
    EXPECT_EQ(*par_mdp, *par_secours);
    bd::Connexion rouverte = bd::connexion_chiffree(base_, *par_mdp);
    EXPECT_EQ(rouverte.valeur("SELECT COUNT(*) FROM emetteur").entier(), 1);
}

// The password is wiped whatever happens to it: used, refused, or dropped
// because a vault already exists.
TEST_F(PremierLancement, LeMotDePasseEstEffaceDansTousLesCas) {
    {
        // The sheet closed without confirming: the user is told a new one
        // comes at the next start.
        test::DemandesScriptees d;
        d.executer_avec([](QDialog&) { return int(QDialog::Rejected); }).cliquer(QMessageBox::Ok);
        std::optional<std::string> mdp = std::string(MDP);
        app::demarrage::creer_coffre_demande(*source_, mdp);
        EXPECT_FALSE(mdp);
        EXPECT_TRUE(bd::est_chiffree(base_));
        EXPECT_TRUE(d.boite_no(0).texte.startsWith("Feuille de secours non confirmée"));
    }
    // A vault already there: nothing asked, nothing changed.
    test::DemandesScriptees rien;
    std::optional<std::string> encore = std::string(MDP);
    app::demarrage::creer_coffre_demande(*source_, encore);
    EXPECT_FALSE(encore);
    EXPECT_TRUE(rien.posees().empty());
    std::optional<std::string> vide = std::string();
    app::demarrage::creer_coffre_demande(*source_, vide);
    EXPECT_FALSE(vide);
}

// A password the vault refuses is said; the base stays plain and opens.
TEST_F(PremierLancement, UnRefusDuCoffreEstDitEtLaBaseResteClaire) {
    test::DemandesScriptees d;
    d.cliquer(QMessageBox::Ok);
    std::optional<std::string> mdp = std::string("court");
    app::demarrage::creer_coffre_demande(*source_, mdp);
    EXPECT_FALSE(mdp);
    EXPECT_EQ(d.boite_no(0).titre, "Coffre");
    EXPECT_FALSE(bd::est_chiffree(base_));
    EXPECT_FALSE(coffre::actif());
    EXPECT_EQ(emetteurs(), 0);
}

}  // namespace
