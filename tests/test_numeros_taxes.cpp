// The tax numbers asked at the first issue, on a registered company that has
// none: each refusal, of the dialog or of the engine, names the number and
// brings the dialog back with both numbers as typed; nothing is stored.

#include "app/editeur/numeros_taxes.h"

#include "support/base_societe.h"
#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/refus_tapes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class NumerosTaxes : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        s().emetteur("Plomberie Gagnon", "Plomberie Gagnon inc.");
        c().executer("UPDATE emetteur SET no_tps=NULL, no_tvq=NULL");
        c().commit();
    }
};

TEST_F(NumerosTaxes, UnRefusRameneLesDeuxNumerosTelsQuelsTapes) {
    const QString long_tps(501, QLatin1Char('1'));
    const struct {
        QString tps;
        QString tvq;
        const char* phrase;
    } refusees[] = {
        {QStringLiteral("   "), QStringLiteral("1234567890TQ0001"),
         "Numéro de TPS : le champ est vide — les deux numéros sont requis pour émettre, ou cliquez « Plus tard »."},
        {QStringLiteral("123456789RT0001"), QString(),
         "Numéro de TVQ : le champ est vide — les deux numéros sont requis pour émettre, ou cliquez « Plus tard »."},
        {long_tps, QStringLiteral("1234567890TQ0001"), "Le numéro de TPS : 500 caractères au plus."},
    };
    for (const auto& r : refusees) {
        SCOPED_TRACE(r.phrase);
        QStringList tape;
        test::DemandesScriptees q;
        q.executer_avec([&](QDialog& d) {
             test::clavier::activer(d);
             EXPECT_TRUE(test::refus_tapes::taper(d, QStringLiteral("tps"), r.tps));
             EXPECT_TRUE(test::refus_tapes::taper(d, QStringLiteral("tvq"), r.tvq));
             tape = test::refus_tapes::releve(d);
             QTest::mouseClick(dynamic_cast<app::editeur::DialogueNumerosTaxes&>(d).b_valider, Qt::LeftButton);
             // Refused inside the dialog, it stays open on what was typed,
             // then is left with « Plus tard ».
             if (d.result() != QDialog::Accepted) {
                 EXPECT_TRUE(d.isVisible());
                 EXPECT_EQ(test::refus_tapes::releve(d), tape);
             }
             return d.result();
         }).cliquer(QMessageBox::Ok);
        // Refused by the engine once accepted, the dialog comes back.
        if (r.tps == long_tps) {
            q.executer_avec([&](QDialog& d) {
                EXPECT_EQ(test::refus_tapes::releve(d), tape) << "le dialogue n'est pas revenu tel quel";
                return int(QDialog::Rejected);
            });
        }
        EXPECT_FALSE(app::editeur::demander_numeros_taxes(nullptr, c()));
        ASSERT_FALSE(q.boites().empty());
        EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8(r.phrase));
        EXPECT_EQ(compter("SELECT COUNT(*) FROM emetteur WHERE no_tps IS NULL AND no_tvq IS NULL"), 1);
        EXPECT_FALSE(c().transaction_ouverte());
    }
}

}  // namespace
