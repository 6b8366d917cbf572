// A refused line of the editor, found by its number: twelve lines typed with
// the keys, then one of them refused at a time (a description pasted far
// past its length, a quantity in words, an amount past every limit). Each
// refusal names the line ("Ligne 9 : …"), brings the grid to its cell and
// writes nothing; the line mended, the document is saved whole.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/placer.h"
#include "support/societe_exemple.h"

#include "app/editeur/editeur_facture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTableWidget>

#include <memory>

namespace {

using namespace test::clavier;
using test::laisser_placer;

constexpr int LIGNES = 12;

class LignesRefusees : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::entreprise_inscrite_quebec(base());
        const std::int64_t roy = client("Roy");
        editeur_ = std::make_unique<app::editeur::EditeurFacture>(base());
        editeur_->resize(1100, 800);
        activer(*editeur_);
        laisser_placer();
        e().combo_client->setCurrentIndex(e().combo_client->findData(QVariant::fromValue<qlonglong>(roy)));
        for (int r = 0; r < LIGNES; ++r) {
            while (e().table->rowCount() <= r) alt('a');
            ecrire(r, 1, QStringLiteral("Travaux %1").arg(r + 1));
            ecrire(r, 3, QStringLiteral("10"));
        }
    }
    void TearDown() override {
        editeur_.reset();
        FenetreTest::TearDown();
    }
    app::editeur::EditeurFacture& e() { return *editeur_; }
    QTableWidget* t() { return e().table; }
    // The cell (r, c) made current, `texte` typed over it, Tab to leave it.
    void ecrire(int r, int c, const QString& texte) {
        t()->setCurrentCell(r, c);
        t()->setFocus(Qt::OtherFocusReason);
        touche(Qt::Key_F2);
        touche(Qt::Key_A, Qt::ControlModifier);
        for (const QChar ch : texte) QTest::keyClick(destinataire(), ch.toLatin1());
        touche(Qt::Key_Tab);
    }
    // What the save says, through Alt+E; the grid's cell then current.
    QString enregistrer(test::DemandesScriptees& q) {
        q.cliquer(QMessageBox::Ok);
        alt('e');
        return q.boites().empty() ? QString() : q.boites().back().texte;
    }
    std::int64_t lignes_en_base() { return base().valeur("SELECT COUNT(*) FROM ligne_facture").entier(); }

    std::unique_ptr<app::editeur::EditeurFacture> editeur_;
};

TEST_F(LignesRefusees, ChaqueRefusNommeSaLigneEtYAmeneLaGrille) {
    // 10 000 characters pasted in the ninth description.
    const QString longue(10000, QLatin1Char('x'));
    t()->setCurrentCell(8, 1);
    t()->setFocus(Qt::OtherFocusReason);
    touche(Qt::Key_F2);
    touche(Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(longue);
    touche(Qt::Key_V, Qt::ControlModifier);
    touche(Qt::Key_Tab);
    ASSERT_EQ(t()->item(8, 1)->text(), longue);
    {
        test::DemandesScriptees q;
        EXPECT_EQ(enregistrer(q), QStringLiteral("Ligne 9 : La description de la ligne : 5 000 caractères au plus."));
        EXPECT_EQ(q.boites().back().titre, QStringLiteral("Lignes"));
        EXPECT_EQ(t()->currentRow(), 8);
        EXPECT_EQ(t()->currentColumn(), 1);
        EXPECT_EQ(t()->item(8, 1)->text(), longue) << "la description collée reste";
    }
    ecrire(8, 1, QStringLiteral("Raccord en cuivre"));

    // A quantity in words on the fifth line.
    ecrire(4, 2, QStringLiteral("deux"));
    {
        test::DemandesScriptees q;
        EXPECT_EQ(enregistrer(q), QString::fromUtf8("Ligne 5 : Qté : « deux » n'est pas un nombre."));
        EXPECT_EQ(t()->currentRow(), 4);
        EXPECT_EQ(t()->currentColumn(), 2);
        EXPECT_EQ(t()->item(4, 2)->text(), QStringLiteral("deux"));
    }
    ecrire(4, 2, QStringLiteral("2"));

    // An amount past every limit on the eleventh.
    ecrire(10, 2, QStringLiteral("999999"));
    ecrire(10, 3, QStringLiteral("9999999"));
    {
        test::DemandesScriptees q;
        const QString dit = enregistrer(q);
        EXPECT_TRUE(dit.startsWith(QStringLiteral("Ligne 11 : Montant de la ligne hors limites"))) << dit.toStdString();
        EXPECT_EQ(t()->currentRow(), 10);
        EXPECT_EQ(t()->currentColumn(), 3);
    }
    EXPECT_EQ(lignes_en_base(), 0);
    EXPECT_FALSE(base().transaction_ouverte());
    ecrire(10, 2, QStringLiteral("1"));

    test::DemandesScriptees q;
    alt('e');
    EXPECT_TRUE(q.boites().empty());
    EXPECT_EQ(lignes_en_base(), LIGNES);
    EXPECT_EQ(base().valeur("SELECT description FROM ligne_facture WHERE position=9").texte(), "Raccord en cuivre");
    EXPECT_EQ(base().valeur("SELECT quantite FROM ligne_facture WHERE position=5").decimal(), moteur::Decimal(2));
}

}  // namespace
