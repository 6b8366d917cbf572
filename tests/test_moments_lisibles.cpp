// A moment the program stamped reaches the user as its sentences write
// one ("2026-12-24 à 18 h 39"), never as the stamp of a file name
// ("2026-12-24_183933") or of the base.

#include "app/parametres/dialogue_parametres.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"

#include "moteur/commun/horloge.h"
#include "moteur/securite/reglages_sauvegarde.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using moteur::horloge::moment_lisible;

// A stamp as the files and the base keep it: what no sentence shows.
const QRegularExpression BRUT(QStringLiteral("\\d{4}-\\d{2}-\\d{2}(_\\d{6}|[ T]\\d{2}:\\d{2})|\\d{4}-\\d{2}-\\d{2} \\d{6}"));

}  // namespace

TEST(MomentLisible, ChaqueFormeDesHorodatages) {
    const struct {
        const char* horodatage;
        const char* lu;
        const char* avec_secondes;
    } cas[] = {
        {"2026-12-24_183933", "2026-12-24 à 18 h 39", "2026-12-24 à 18 h 39 min 33 s"},
        {"2026-12-24T18:39:33", "2026-12-24 à 18 h 39", "2026-12-24 à 18 h 39 min 33 s"},
        {"2026-12-24T18:39:33.012345", "2026-12-24 à 18 h 39", "2026-12-24 à 18 h 39 min 33 s"},
        {"2026-12-24 18:39:33", "2026-12-24 à 18 h 39", "2026-12-24 à 18 h 39 min 33 s"},
        {"2026-12-24 18:39", "2026-12-24 à 18 h 39", "2026-12-24 à 18 h 39"},
        {"2026-01-01_000000", "2026-01-01 à 00 h 00", "2026-01-01 à 00 h 00 min 00 s"},
        // Not a stamp: given back as it stands.
        {"pas-une-date", "pas-une-date", "pas-une-date"},
        {"2026-12-24", "2026-12-24", "2026-12-24"},
        {"", "", ""},
        {"2026-12-24_183933 et plus", "2026-12-24_183933 et plus", "2026-12-24_183933 et plus"},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(moment_lisible(k.horodatage), k.lu) << k.horodatage;
        EXPECT_EQ(moment_lisible(k.horodatage, true), k.avec_secondes) << k.horodatage;
    }
}

class MomentsMontres : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        conn().executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('Acme inc.', 'Acme')");
        conn().commit();
    }
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }
    app::parametres::DialogueParametres& ouvrir(int onglet) {
        conn().commit();
        dlg_ = std::make_unique<app::parametres::DialogueParametres>(*source_);
        dlg_->show();
        test::trouver<QTabWidget>(*dlg_, QStringLiteral("onglets"))->setCurrentIndex(onglet);
        return *dlg_;
    }
    std::unique_ptr<app::parametres::DialogueParametres> dlg_;
};

// A backup made by "Sauvegarder maintenant" at 18:39:33: the backup page
// and the wipe's inventory say when, as a moment.
TEST_F(MomentsMontres, LaDerniereSauvegardeSeDitCommeUnMoment) {
    moteur::horloge::fixer(QDateTime(QDate(2026, 12, 24), QTime(18, 39, 33)));
    {
        auto& d = ouvrir(3);
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        QTest::keyClick(test::trouver<QPushButton>(d, QStringLiteral("b_sauver_maintenant")), Qt::Key_Space);
        ASSERT_EQ(q.boites().size(), 1U);
    }
    ASSERT_EQ(moteur::sauvegarde::derniere_reussie(conn()), "2026-12-24_183933");
    auto& d = ouvrir(3);
    EXPECT_EQ(d._lbl_derniere->text(), QStringLiteral("Dernière sauvegarde : 2026-12-24 à 18 h 39"));
    // The wipe's page: what it would erase, and when the last backup was.
    test::trouver<QTabWidget>(d, QStringLiteral("onglets"))->setCurrentIndex(7);
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    QTest::keyClick(test::trouver<QPushButton>(d, QStringLiteral("b_inventaire")), Qt::Key_Space);
    ASSERT_EQ(q.boites().size(), 1U);
    EXPECT_TRUE(q.boite_no(0).texte.endsWith(QStringLiteral("Dernière sauvegarde réussie : 2026-12-24 à 18 h 39")))
        << q.boite_no(0).texte.toStdString();
    for (const app::Boite& b : q.boites()) EXPECT_FALSE(BRUT.match(b.texte).hasMatch()) << b.texte.toStdString();
    for (const QLabel* l : d.findChildren<QLabel*>()) {
        EXPECT_FALSE(BRUT.match(l->text()).hasMatch()) << l->text().toStdString();
    }
}
