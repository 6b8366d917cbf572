// What the user types, at random and reaching the edges, into the fields
// that refuse, on the complete demonstration company: a refusal names its
// field, keeps what was typed and writes or lists nothing new; a value taken
// is taken whole. ZELO_GRAINES_SAISIES gives more seeds.

#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/refus_tapes.h"

#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_depenses.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/stockage/config.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <random>

namespace {

using app::widgets_dates::ChampDate;

class SaisiesAuHasard : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
    }
    int au_hasard(int n) { return static_cast<int>(hasard_() % static_cast<unsigned>(n)); }
    void semer(unsigned graine) { hasard_.seed(graine); }

    // A date as a user may type it: a real day, or one just past its month's
    // end (29 February of a year that has none among them), a month 00 or
    // 13, a day 00 or 32.
    QString date_tapee() {
        const int annee = 2024 + au_hasard(4);
        const int mois = 1 + au_hasard(12);
        const int fin = QDate(annee, mois, 1).daysInMonth();
        const int jours[] = {1 + au_hasard(fin), fin, fin + 1, 31, 0, 32};
        const int jour = au_hasard(3) == 0 ? jours[1 + au_hasard(5)] : jours[0];
        const int mois_tape = au_hasard(12) == 0 ? (au_hasard(2) == 0 ? 0 : 13) : mois;
        return QStringLiteral("%1-%2-%3").arg(annee).arg(mois_tape, 2, 10, QLatin1Char('0')).arg(jour, 2, 10, QLatin1Char('0'));
    }

    // An amount as a user may type it: the Quebec way or not, at the edges
    // of what a stored number keeps, or no number at all.
    QString montant_tape() {
        const QString choix[] = {
            QStringLiteral("%1").arg(au_hasard(40000)),
            QStringLiteral("%1 %2,%3").arg(1 + au_hasard(40)).arg(au_hasard(1000), 3, 10, QLatin1Char('0')).arg(au_hasard(100)),
            QStringLiteral("%1.%2").arg(au_hasard(30000)).arg(au_hasard(1000)),
            QStringLiteral("-%1").arg(au_hasard(500)),
            QStringLiteral("0"),
            QString(),
            QStringLiteral("   "),
            QStringLiteral("123456789012345"),
            QStringLiteral("1234567890123456"),
            QStringLiteral("1,2,3"),
            QStringLiteral("26 000 $"),
            QStringLiteral("vingt mille"),
            QStringLiteral("1e4"),
        };
        return choix[au_hasard(static_cast<int>(std::size(choix)))];
    }

    std::int64_t depenses_du(const QDate& du, const QDate& au) {
        return base()
            .valeur("SELECT COUNT(*) FROM depense WHERE date_depense BETWEEN ? AND ?",
                    {du.toString(Qt::ISODate).toStdString(), au.toString(Qt::ISODate).toStdString()})
            .entier();
    }

private:
    std::mt19937 hasard_;
};

// The expenses' period typed at random, then « Appliquer »: a real period
// (its end not before its start) is listed whole; any other is said in one
// sentence naming the field, and the list keeps the period it showed, the
// bar what was typed.
TEST_F(SaisiesAuHasard, LaPeriodeDUneListeEstListeeOuRefuseeEnMots) {
    app::onglets::OngletDepenses onglet(base());
    test::clavier::activer(onglet);
    QPushButton* appliquer = nullptr;
    for (QPushButton* b : onglet.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Appl&iquer")) appliquer = b;
    }
    ASSERT_TRUE(appliquer);
    // The period the list shows, from one seed to the next.
    std::pair<QDate, QDate> listee{onglet.d_du()->date(), onglet.d_au()->date()};
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_SAISIES", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        semer(graine);
        for (int i = 0; i < 30; ++i) {
            const QString du = date_tapee();
            const QString au = date_tapee();
            SCOPED_TRACE((du + QStringLiteral(" au ") + au).toStdString());
            ASSERT_TRUE(test::refus_tapes::taper(onglet, QStringLiteral("d_du"), du));
            ASSERT_TRUE(test::refus_tapes::taper(onglet, QStringLiteral("d_au"), au));
            ASSERT_EQ(onglet.d_du()->text(), du);
            ASSERT_EQ(onglet.d_au()->text(), au);
            const QDate d = QDate::fromString(du, Qt::ISODate);
            const QDate a = QDate::fromString(au, Qt::ISODate);
            const bool lisible = d.isValid() && a.isValid() && d <= a;
            test::DemandesScriptees q;
            if (!lisible) q.cliquer(QMessageBox::Ok);
            QTest::mouseClick(appliquer, Qt::LeftButton);
            if (lisible) {
                EXPECT_TRUE(q.boites().empty());
                listee = {d, a};
            } else {
                ASSERT_EQ(q.boites().size(), 1u);
                const QString phrase = q.boite_no(0).texte;
                const QString nom = !d.isValid() ? QStringLiteral("Du : ") : QStringLiteral("Au : ");
                EXPECT_TRUE(phrase.startsWith(nom)) << phrase.toStdString();
                EXPECT_TRUE(phrase.contains(QStringLiteral("La liste garde la période du %1 au %2")
                                                .arg(app::widgets_dates::en_lettres(listee.first),
                                                     app::widgets_dates::en_lettres(listee.second))))
                    << phrase.toStdString();
                EXPECT_EQ(onglet.d_du()->text(), du);
                EXPECT_EQ(onglet.d_au()->text(), au);
            }
            EXPECT_EQ(onglet.tbl_dep()->rowCount(), depenses_du(listee.first, listee.second));
        }
    }
}

// The personal alarm typed at random, then the page's « Enregistrer »: a
// text that reads as a number is stored as it reads (once the field has
// written it its way); any other is said
// naming the field, stores nothing, and stays in the field to be saved.
TEST_F(SaisiesAuHasard, LAlarmeEstEnregistreeOuRefuseeEnMots) {
    base();
    app::parametres::DialogueParametres parametres(*source, nullptr, QStringLiteral("taxes"));
    test::clavier::activer(parametres);
    auto* enregistrer = test::trouver<QPushButton>(parametres, QStringLiteral("b_sauver_taxes"));
    ASSERT_TRUE(enregistrer);
    for (const unsigned graine : test::graines_demandees("ZELO_GRAINES_SAISIES", {1, 2, 3})) {
        SCOPED_TRACE("graine " + std::to_string(graine));
        semer(graine);
        for (int i = 0; i < 30; ++i) {
            const QString tape = montant_tape();
            SCOPED_TRACE(tape.toStdString());
            ASSERT_TRUE(test::refus_tapes::taper(parametres, QStringLiteral("alerte_montant"), tape));
            // As the field writes a number once left.
            const QString garde = parametres.alerte_montant->text();
            const std::optional<moteur::Decimal> lu = moteur::nombres_qc::lire_qc(garde.toStdString());
            const moteur::Json avant = moteur::config::lire(base(), "seuil_alerte_perso");
            test::DemandesScriptees q;
            if (!lu) q.cliquer(QMessageBox::Ok);
            QTest::mouseClick(enregistrer, Qt::LeftButton);
            if (lu) {
                EXPECT_TRUE(q.boites().empty());
                EXPECT_EQ(moteur::config::lire(base(), "seuil_alerte_perso"), (moteur::Json{{"montant", lu->texte_fixe()}}));
                EXPECT_FALSE(parametres._a_change());
            } else {
                ASSERT_EQ(q.boites().size(), 1u);
                EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Alarme personnelle ")))
                    << q.boite_no(0).texte.toStdString();
                EXPECT_EQ(moteur::config::lire(base(), "seuil_alerte_perso"), avant);
                EXPECT_EQ(parametres.alerte_montant->text(), garde);
                EXPECT_TRUE(parametres._a_change());
            }
            EXPECT_FALSE(base().transaction_ouverte());
        }
    }
}

}  // namespace
