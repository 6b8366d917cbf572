// "Marquer payée" driven by the keys, as a plumber notes a cheque on an
// invoice of 1 149.75 $: a refused amount or date is said, naming its field,
// and the dialog comes back with everything typed; an amount past the
// balance is asked first with both figures, and "correct it" writes nothing.

#include "app/apercu/paiement.h"
#include "app/commun/widgets_dates.h"

#include "moteur/documents/factures.h"

#include "support/base_societe.h"
#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/graines.h"
#include "support/societe_exemple.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/commun/saisies.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <random>

namespace {

namespace factures = moteur::factures;
using app::apercu::DialoguePaiement;
using moteur::Decimal;
using namespace test::clavier;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
QString Q(const char* t) { return QString::fromUtf8(t); }

class PaiementTape : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        s().emetteur("Plomberie Gagnon", "Plomberie Gagnon inc.");
        fid_ = s().document(
            test::Document("facture", "2025-014", 14, "2025-06-01").de(s().client("Tremblay")).montants("1000", "1149.75"));
        c().commit();
    }

    // One showing of the dialog: shown and active, `taper` acts on it with
    // the keys, then its button is clicked as the user clicks it.
    static std::function<int(QDialog&)> passe(std::function<void(DialoguePaiement&)> taper) {
        return [taper = std::move(taper)](QDialog& d) {
            auto& p = dynamic_cast<DialoguePaiement&>(d);
            activer(p);
            taper(p);
            QTest::mouseClick(p.bb->button(QDialogButtonBox::Ok), Qt::LeftButton);
            return p.result();
        };
    }
    // The dialog as it came back: what it holds, then closed.
    static std::function<int(QDialog&)> revenu(std::function<void(DialoguePaiement&)> regarder) {
        return [regarder = std::move(regarder)](QDialog& d) {
            auto& p = dynamic_cast<DialoguePaiement&>(d);
            activer(p);
            regarder(p);
            return int(QDialog::Rejected);
        };
    }
    // The field made the current one by Tab, its text chosen whole, then typed over.
    static void retaper(QLineEdit* champ, const char* texte) {
        champ->setFocus(Qt::TabFocusReason);
        champ->selectAll();
        taper(texte);
    }

    std::optional<factures::ResultatPaiement> payer() { return app::apercu::marquer_payee(&apercu_, c(), fid_); }
    std::int64_t paiements() { return compter("SELECT COUNT(*) FROM paiement WHERE facture_id=?", {fid_}); }

    std::int64_t fid_ = 0;
    QWidget apercu_;
};

// The cheque number and an unreadable amount: the dialog comes back with
// both, says what is wrong with the amount; mended, the payment is written
// with the cheque number typed before the refusal.
TEST_F(PaiementTape, UnMontantIllisibleRameneLeDialogueAvecCeQuiEtaitTape) {
    test::DemandesScriptees q;
    q.executer_avec(passe([](DialoguePaiement& p) {
        p.mode->setFocus(Qt::TabFocusReason);
        taper("Ch");
        ASSERT_EQ(p.mode->currentText(), Q("Chèque"));
        ASSERT_EQ(QApplication::focusWidget(), p.ref) << "le numéro du chèque se tape ensuite";
        taper("CHQ 4417");
        touche(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), p.montant);
        p.montant->selectAll();
        taper("12,5x");
    }));
    q.cliquer(QMessageBox::Ok);
    q.executer_avec(passe([](DialoguePaiement& p) {
        EXPECT_EQ(p.mode->currentText(), Q("Chèque"));
        EXPECT_EQ(p.ref->text(), Q("CHQ 4417"));
        EXPECT_EQ(p.montant->text(), Q("12,5x"));
        EXPECT_EQ(QApplication::focusWidget(), p.montant) << "le dialogue revient sur le champ à corriger";
        p.montant->selectAll();
        taper("200");
    }));
    q.cliquer(QMessageBox::Ok);
    const auto r = payer();
    ASSERT_TRUE(r);
    EXPECT_EQ(q.boite_no(0).titre, Q("Montant"));
    EXPECT_EQ(q.boite_no(0).texte,
              Q("Montant reçu : « 12,5x » n'est pas un nombre (par exemple 200,00) — paiement non inscrit."));
    EXPECT_EQ(q.boite_no(1).texte, Q("Paiement inscrit — il reste 949.75\u00a0$ à recevoir."));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE montant=200 AND methode='Chèque' AND reference='CHQ 4417'"), 1);
    EXPECT_EQ(paiements(), 1);
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='emise'"), 1);
}

// Every kind of refused amount, each said for what it is; the dialog comes
// back with the amount (written the program's way once left, as every
// amount field does), the method and the reference as typed.
TEST_F(PaiementTape, ChaqueMontantRefuseDitPourquoi) {
    const struct {
        const char* tape;
        const char* garde;  // as the field writes a number once left
        const char* pourquoi;
    } cas[] = {
        {"0", "0.00", "« 0.00 » est zéro (un montant plus grand que zéro est attendu)"},
        {"-5", "-5.00", "« -5.00 » est négatif (un montant plus grand que zéro est attendu)"},
        {"100,123", "100.123", "« 100.123 » a plus de deux décimales (un montant se compte au cent)"},
        {"deux cents", "deux cents", "« deux cents » n'est pas un nombre (par exemple 200,00)"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.tape);
        test::DemandesScriptees q;
        q.executer_avec(passe([&](DialoguePaiement& p) {
            p.ref->setFocus(Qt::TabFocusReason);
            taper("CONF-88");
            retaper(p.montant, k.tape);
        }));
        q.cliquer(QMessageBox::Ok);
        q.executer_avec(revenu([&](DialoguePaiement& p) {
            EXPECT_EQ(p.montant->text(), Q(k.garde));
            EXPECT_EQ(p.ref->text(), Q("CONF-88"));
            EXPECT_EQ(p.mode->currentText(), Q("Interac"));
        }));
        EXPECT_FALSE(payer());
        EXPECT_EQ(q.boite_no(0).texte, Q("Montant reçu : ") + Q(k.pourquoi) + Q(" — paiement non inscrit."));
        EXPECT_FALSE(c().transaction_ouverte());
    }
    EXPECT_EQ(paiements(), 0);
}

// 2000 typed for 200: asked with both figures before anything is written;
// "correct it" brings the dialog back with the 2000, and the 200 then typed
// leaves the invoice to receive. Paying past the balance on purpose is
// written, and the money owed back is said.
TEST_F(PaiementTape, UnPaiementPlusGrandQueLeSoldeEstDemandeAvant) {
    {
        test::DemandesScriptees q;
        q.executer_avec(passe([](DialoguePaiement& p) { retaper(p.montant, "2000"); }));
        q.cliquer(Q("&Corriger le montant"));
        q.executer_avec(passe([&](DialoguePaiement& p) {
            EXPECT_EQ(p.montant->text(), Q("2000.00"));
            EXPECT_EQ(QApplication::focusWidget(), p.montant);
            EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), 0) << "rien n'est écrit avant la réponse";
            p.montant->selectAll();
            taper("200");
        }));
        q.cliquer(QMessageBox::Ok);
        const auto r = payer();
        ASSERT_TRUE(r);
        const app::Boite question = q.boite_no(0);
        EXPECT_EQ(question.titre, Q("Paiement plus grand que le solde"));
        EXPECT_EQ(question.texte.section(QLatin1Char('\n'), 0, 0),
                  Q("Le solde est de 1149.75\u00a0$ : inscrire 2000.00\u00a0$, dont 850.25\u00a0$ à rembourser?"));
        EXPECT_EQ(r->reste, D("949.75"));
        EXPECT_EQ(r->statut, "emise");
    }
    {
        test::DemandesScriptees q;
        q.executer_avec(passe([](DialoguePaiement& p) { retaper(p.montant, "1000"); }));
        q.cliquer(Q("&Inscrire 1000.00\u00a0$")).cliquer(QMessageBox::Ok);
        const auto r = payer();
        ASSERT_TRUE(r);
        EXPECT_EQ(q.boite_no(0).texte.section(QLatin1Char('\n'), 0, 0),
                  Q("Le solde est de 949.75\u00a0$ : inscrire 1000.00\u00a0$, dont 50.25\u00a0$ à rembourser?"));
        EXPECT_TRUE(q.boite_no(1).texte.contains(Q("50.25\u00a0$ à rembourser au client.")));
        EXPECT_EQ(r->statut, "payee");
    }
    EXPECT_EQ(paiements(), 2);
    EXPECT_EQ(factures::solde(c(), fid_), D("-50.25"));
    // Exactly the balance asks nothing.
    EXPECT_FALSE(factures::depassement_paiement(c(), fid_, D("-50.25")));
}

// A day that does not exist typed in the date: refused where it is typed,
// said when the payment is asked, the dialog back with it as typed; the day
// mended, the payment is written at it.
TEST_F(PaiementTape, UneDateQuiNExistePasNEstJamaisInscrite) {
    test::DemandesScriptees q;
    q.executer_avec(passe([](DialoguePaiement& p) {
        p.dt->setFocus(Qt::TabFocusReason);
        taper("2026-02-31");
        retaper(p.montant, "100");
    }));
    q.cliquer(QMessageBox::Ok);
    q.executer_avec(passe([](DialoguePaiement& p) {
        EXPECT_EQ(p.dt->text(), Q("2026-02-31"));
        EXPECT_EQ(p.montant->text(), Q("100.00"));
        EXPECT_EQ(QApplication::focusWidget(), p.dt);
        const auto* ligne = p.findChild<QLabel*>(QStringLiteral("dt_refus"));
        ASSERT_TRUE(ligne);
        EXPECT_TRUE(ligne->isVisible());
        p.dt->setSelectedSection(QDateTimeEdit::DaySection);
        taper("28");
    }));
    q.cliquer(QMessageBox::Ok);
    ASSERT_TRUE(payer());
    EXPECT_EQ(q.boite_no(0).titre, Q("Date du paiement"));
    EXPECT_EQ(q.boite_no(0).texte, Q("Date du paiement : le 31 février 2026 n'existe pas (février 2026 compte 28 jours)."
                                     "\n\nCorrigez la date : rien n'a été fait."));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement WHERE date_paiement='2026-02-28' AND montant=100"), 1);
}

// Amounts typed at random, reaching the edges (the balance to the cent on
// either side, zero, a cent, three decimals, the largest amount, words), on
// an invoice paid a little at a time, each question past the balance
// answered "correct it": a payment is written exactly when the text reads
// as a sum of more than zero, to the cent, within the balance; every other
// text is said naming the field, or asked, and writes nothing; the invoice
// is never paid past its total. ZELO_GRAINES_PAIEMENT gives more seeds.
TEST_F(PaiementTape, UnMontantAuHasardEstInscritSeulementSIlTientDansLeSolde) {
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_PAIEMENT", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        // An invoice of its own for each seed, issued and unpaid.
        fid_ = s().document(test::Document("facture", "2025-1" + std::to_string(graine), 100 + graine, "2025-06-01")
                                .de(s().client("Client " + std::to_string(graine)))
                                .montants("1000", "1149.75"));
        c().commit();
        std::mt19937 hasard(graine);
        const auto au_hasard = [&](int n) { return static_cast<int>(hasard() % static_cast<unsigned>(n)); };
        for (int i = 0; i < 40 && factures::solde(c(), fid_) > Decimal(); ++i) {
            const Decimal solde = factures::solde(c(), fid_);
            const QString du = QString::fromStdString(solde.texte_fixe());
            const QString choix[] = {du,
                                     QString::fromStdString((solde + D("0.01")).texte_fixe()),
                                     QString::fromStdString((solde - D("0.01")).texte_fixe()).replace('.', ','),
                                     QStringLiteral("0"),
                                     QStringLiteral("0,01"),
                                     QStringLiteral("-%1").arg(au_hasard(500)),
                                     QStringLiteral("%1,%2").arg(au_hasard(400)).arg(au_hasard(1000), 3, 10, QLatin1Char('0')),
                                     QStringLiteral("%1 %2,%3").arg(1 + au_hasard(9)).arg(au_hasard(1000), 3, 10, QLatin1Char('0'))
                                         .arg(au_hasard(100), 2, 10, QLatin1Char('0')),
                                     QStringLiteral("%1").arg(1 + au_hasard(300)),
                                     QStringLiteral("999999999999,99"),
                                     QStringLiteral("1e3"),
                                     QStringLiteral("douze")};
            const QString tape = choix[au_hasard(static_cast<int>(std::size(choix)))];
            SCOPED_TRACE(tape.toStdString() + " sur un solde de " + solde.texte_fixe());
            const std::optional<Decimal> lu = moteur::nombres_qc::lire_qc(tape.toStdString());
            const bool lisible = lu && *lu > Decimal() && lu->normaliser().exposant() >= -2 && *lu <= moteur::saisies::MONTANT_MAX;
            const bool inscrit = lisible && *lu <= solde;

            const std::int64_t avant = paiements();
            test::DemandesScriptees q;
            q.executer_avec([&](QDialog& d) {
                dynamic_cast<DialoguePaiement&>(d).montant->setText(tape);
                return int(QDialog::Accepted);
            });
            if (inscrit) {
                q.cliquer(QMessageBox::Ok);
            } else {
                if (lisible) {
                    q.cliquer(QStringLiteral("&Corriger le montant"));
                } else {
                    q.cliquer(QMessageBox::Ok);
                }
                q.executer_avec([&](QDialog& d) {
                    EXPECT_EQ(dynamic_cast<DialoguePaiement&>(d).montant->text(), tape);
                    return int(QDialog::Rejected);
                });
            }
            EXPECT_EQ(payer().has_value(), inscrit);
            EXPECT_EQ(paiements(), avant + (inscrit ? 1 : 0));
            ASSERT_FALSE(q.boites().empty());
            const QString dit = q.boite_no(0).texte;
            if (!inscrit && lisible) {
                EXPECT_TRUE(dit.startsWith(QStringLiteral("Le solde est de %1\u00a0$").arg(QString::fromStdString(
                                              solde.quantize(-2, moteur::Arrondi::DemiEloigne).texte_fixe()))))
                    << dit.toStdString();
            }
            if (!lisible) {
                EXPECT_TRUE(dit.startsWith(QStringLiteral("Montant reçu"))) << dit.toStdString();
            }
            EXPECT_FALSE(c().transaction_ouverte());
        }
        EXPECT_GE(factures::solde(c(), fid_), Decimal()) << "payée au-delà de son total";
    }
}

}  // namespace
