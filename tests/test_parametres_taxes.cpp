// The settings dialog's Taxes page on a real company base: the regime, the
// threshold and the alarm it shows and stores, each refusal named and kept
// as typed, and the regime change, which writes all of it or nothing.

#include "app/parametres/dialogue_parametres.h"

#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/refus_tapes.h"
#include "support/theme.h"
#include "support/parametres_ouverts.h"

#include "app/commun/ecran.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/machine.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace moteur;
using app::parametres::DialogueParametres;
using test::DemandesScriptees;

namespace {

using Parametres = test::ParametresOuverts;

}  // namespace

// ---------------------------------------------------------------- taxes page

TEST_F(Parametres, PageTaxesSelonLeRegime) {
    // The test has made no issuer yet, and the page still opens: a base without an issuer reads as
    // a small supplier. In that state no tax or rate can be added, while the threshold can be
    // edited because it only matters before registration.
    ouvrir(QStringLiteral("taxes"));
    EXPECT_EQ(w<QLabel>("lbl_regime")->text(), QStringLiteral("Régime actuel : petit fournisseur (sans taxes)"));
    EXPECT_FALSE(w<QPushButton>("b_nouveau_taux")->isEnabled());
    EXPECT_FALSE(w<QPushButton>("b_nouvelle_taxe")->isEnabled());
    EXPECT_TRUE(d().seuil_montant->isEnabled());
    // No setting has been written by this test, so these are the amounts the page shows for an
    // untouched base. Both carry two decimals, whatever form is stored.
    EXPECT_EQ(d().seuil_montant->text(), QStringLiteral("30000.00"));
    EXPECT_EQ(d().seuil_date->date(), QDate(2026, 7, 31));
    EXPECT_EQ(d().alerte_montant->text(), QStringLiteral("26000.00"));
    EXPECT_TRUE(d().lbl_seuil_inutile->isHidden());

    // The dialog goes before the base changes under it, so the second half can only read what the
    // new rows and settings say, not text left from the first opening.
    dlg_.reset();
    emetteur();
    taxes::creer_taxe(conn(), "TPS", "Taxe sur les produits et services", 1);
    taxes::creer_taxe(conn(), "TVH", "Autre", 3);
    // Two rates of one tax: entering 5 % from 2020-01-01 ends the 7 % rate the day before,
    // 2019-12-31, without the test giving any end date. The TVH gets no rate at all, to show how a
    // tax without one is listed.
    taxes::saisir_taux(conn(), "TPS", Decimal(7), "sous_total", "2000-01-01");
    taxes::saisir_taux(conn(), "TPS", Decimal(5), "sous_total_plus_taxes_avant", "2020-01-01");
    // Stored with one decimal and read back below as 30001.50: the page pads the amount for
    // display, so its text is not always the stored text.
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "30001.5"}});
    config::ecrire(conn(), "seuil_alerte_perso", Json{{"montant", "25000.50"}});
    ouvrir();
    EXPECT_TRUE(w<QPushButton>("b_nouveau_taux")->isEnabled());
    EXPECT_FALSE(d().seuil_montant->isEnabled());
    EXPECT_FALSE(d().lbl_seuil_inutile->isHidden());
    EXPECT_EQ(d().seuil_montant->text(), QStringLiteral("30001.50"));
    EXPECT_EQ(d().alerte_montant->text(), QStringLiteral("25000.50"));
    QTableWidget* t = d()._tbl_taxes;
    // Two rows for the TPS, the newest rate first, then one for the TVH. A tax without a rate
    // still takes a row, otherwise the user would not see that it needs one. The count is asserted
    // because item() gives null outside the table.
    ASSERT_EQ(t->rowCount(), 3);
    const QStringList ligne0{"TPS — Taxe sur les produits et services", "5", "cascade", "2020-01-01", "(en vigueur)"};
    const QStringList ligne1{"TPS — Taxe sur les produits et services", "7", "sous-total", "2000-01-01", "2019-12-31"};
    // The row names the button as it reads: « Saisir un nouveau taux ».
    const QStringList ligne2{"TVH — Autre", "aucun taux", "", "", "— cliquez « Saisir un nouveau taux »"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(t->item(0, c)->text(), ligne0[c]);
        EXPECT_EQ(t->item(1, c)->text(), ligne1[c]);
        EXPECT_EQ(t->item(2, c)->text(), ligne2[c]);
    }
    // Colour tells the states apart too: one for a rate in force, another for the reminder on the
    // tax that has no rate.
    EXPECT_EQ(t->item(0, 0)->foreground().color(), QColor("#067647"));
    EXPECT_EQ(t->item(2, 3)->foreground().color(), QColor("#B45309"));
}

// The harmonised tax is one tax: each of its rates reads under its own
// name, then where that rate holds, never as a tax named after a province.
TEST_F(Parametres, ChaqueTauxDeLaTvhDitSaTaxeEtSaProvince) {
    emetteur();
    taxes::creer_taxe(conn(), "TVH", "Taxe de vente harmonisée", 3);
    // Both rates start on the same day and belong to the same code, so only the province keeps
    // them apart. If the second closed or replaced the first for lack of a province check, the two
    // expected names would not both be there as written.
    for (const auto& [province, taux] : {std::pair{"ON", 13}, std::pair{"NS", 14}}) {
        taxes::SaisieTaux s{"TVH", Decimal(taux), taxes::BASE_SOUS_TOTAL, "2020-01-01"};
        s.province = province;
        taxes::saisir_taux(conn(), s);
    }
    ouvrir();
    QStringList lignes;
    // Sorted because the order of the provinces is not under test. "Nouvelle-Écosse" comes before
    // "Ontario", which gives the order of the expected list.
    for (int r = 0; r < d()._tbl_taxes->rowCount(); ++r) lignes << d()._tbl_taxes->item(r, 0)->text();
    lignes.sort();
    EXPECT_EQ(lignes, (QStringList{"TVH — Taxe de vente harmonisée, en Nouvelle-Écosse",
                                   "TVH — Taxe de vente harmonisée, en Ontario"}));
}

TEST_F(Parametres, UnSeulEnregistrerPourLeSeuilEtLAlarme) {
    // A small supplier: the page's one "Enregistrer" stores both amounts, or
    // neither when one of them does not read as a number.
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    EXPECT_EQ(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes"))->text(), QStringLiteral("&Enregistrer"));
    // With a button for each amount, one could be stored while the other is refused. findChild
    // returns null when no child has the name, so this checks that the shared button is the only
    // way left among these three.
    for (const char* ancien : {"b_sauver_seuil", "b_sauver_alerte"}) {
        EXPECT_EQ(d().findChild<QPushButton*>(QString::fromLatin1(ancien)), nullptr) << ancien;
    }
    DemandesScriptees q;
    // Accepted cases come first and build on one another. Blanks between digits are dropped and
    // the decimal comma becomes a point, so "26 000,50" is stored as "26000.50". "-5" and "0"
    // pass: the page asks for a number and sets no lower bound. In the refused cases one field is
    // good each time, to show that it is not stored alone.
    const struct {
        const char* seuil;
        const char* alerte;
        const char* seuil_stocke;   // nullptr: nothing written
        const char* alerte_stockee;
        const char* refus;          // title of the warning, or nullptr
        const char* phrase = nullptr;  // its sentence, naming the field
    } cas[] = {
        {"30 000", "26 000", "30000", "26000", nullptr},
        {"26 000,50", "29 000", "26000.50", "29000", nullptr},
        {"-5", "0", "-5", "0", nullptr},
        {"", "27000", nullptr, nullptr, "Seuil", "Seuil petit fournisseur : le champ est vide."},
        {"31000", "abc", nullptr, nullptr, "Alarme", "Alarme personnelle : « abc » n'est pas un nombre."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.seuil) + " / " + c.alerte);
        d().seuil_montant->setText(QString::fromUtf8(c.seuil));
        // The date is stored with the threshold as en_date_du, so it is set in each case for the
        // expected JSON not to depend on the day the page opened with.
        d().seuil_date->setDate(QDate(2026, 7, 31));
        d().alerte_montant->setText(QString::fromUtf8(c.alerte));
        // Read just before the click, since a refused case must leave what the case before it
        // stored. For the empty threshold that is "-5" and "0", not the values of a new base.
        const Json seuil_avant = reglage("seuil_petit_fournisseur");
        const Json alerte_avant = reglage("seuil_alerte_perso");
        // The script keeps the boxes of all cases, so each case is judged by how far the count
        // moves.
        const std::size_t boites = q.boites().size();
        // The answer has to wait in the script before the click, because the warning runs inside
        // the click and holds it until answered. An accepted case queues nothing, so a box it
        // opened would find no answer.
        if (c.refus) q.cliquer(QMessageBox::Ok);
        QTest::mouseClick(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes")), Qt::LeftButton);
        if (c.refus) {
            // Asserted, not just expected: the lines below read the last box, which would belong
            // to an earlier case or not exist.
            ASSERT_EQ(q.boites().size(), boites + 1);
            EXPECT_EQ(q.boites().back().titre, QString::fromUtf8(c.refus));
            EXPECT_EQ(q.boites().back().texte, QString::fromUtf8(c.phrase));
            EXPECT_EQ(d().seuil_montant->text(), QString::fromUtf8(c.seuil));
            EXPECT_EQ(d().alerte_montant->text(), QString::fromUtf8(c.alerte));
            EXPECT_EQ(reglage("seuil_petit_fournisseur"), seuil_avant);
            EXPECT_EQ(reglage("seuil_alerte_perso"), alerte_avant);
            EXPECT_TRUE(d()._a_change()) << "what was typed still waits to be saved";
        } else {
            EXPECT_EQ(q.boites().size(), boites) << "a save says so in the page, no box to click";
            // The amounts are compared as JSON text, not as numbers, so the exact stored form
            // counts: "26000.50" keeps its last zero.
            EXPECT_EQ(reglage("seuil_petit_fournisseur"),
                      (Json{{"montant", c.seuil_stocke}, {"en_date_du", "2026-07-31"}}));
            EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", c.alerte_stockee}}));
            EXPECT_TRUE(w<QLabel>("lbl_statut_taxes")->text().startsWith(QStringLiteral("Sauvegardé ✓ ")));
            EXPECT_FALSE(d()._a_change());
        }
    }

    // The engine's threshold state reads both values.
    d().seuil_montant->setText(QStringLiteral("-5"));
    d().alerte_montant->setText(QStringLiteral("29 000"));
    // Called directly, the save reports success by its return value. An alarm above the threshold
    // is accepted, and the engine below gives both back as stored, without capping one by the
    // other.
    EXPECT_TRUE(d()._sauver_taxes());
    const auto etat = taxes::etat_seuil(conn());
    EXPECT_EQ(etat.alerte, Decimal(29000));
    EXPECT_EQ(etat.legal, Decimal(-5));
}

// A small supplier's threshold and alarm typed wrong with the keys: each
// refusal names its field, nothing of the page is saved, the page keeps
// what was typed and still has it to save, a date refused included.
TEST_F(Parametres, LeSeuilEtLAlarmeRefusesGardentCeQuiEstTape) {
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    test::clavier::activer(d());
    // Read once, before the loop, because no case here may save anything: the same two values must
    // hold after each of the four refusals.
    const Json seuil_avant = reglage("seuil_petit_fournisseur");
    const Json alerte_avant = reglage("seuil_alerte_perso");
    // The date belongs to the threshold, so its refusal comes under the title "Seuil" as well,
    // though the sentence names the date field. "26 000,5,0" has two decimal commas, which shows
    // that commas are not simply stripped as separators.
    const struct {
        const char* champ;
        const char* tape;
        const char* titre;
        const char* phrase;
    } refusees[] = {
        {"seuil_montant", "douze", "Seuil", "Seuil petit fournisseur : « douze » n'est pas un nombre."},
        {"seuil_montant", "", "Seuil", "Seuil petit fournisseur : le champ est vide."},
        {"seuil_date", "2026-02-30", "Seuil",
         "Info en date du : le 30 février 2026 n'existe pas (février 2026 compte 28 jours).\n\nCorrigez la date : rien "
         "n'a été fait."},
        {"alerte_montant", "26 000,5,0", "Alarme", "Alarme personnelle : « 26 000,5,0 » n'est pas un nombre."},
    };
    for (const auto& r : refusees) {
        SCOPED_TRACE(r.tape);
        // Each case starts from a page showing the stored values. Otherwise the threshold emptied
        // by the second case would be refused again in the third, ahead of the date that case is
        // about.
        ouvrir(QStringLiteral("taxes"));
        // QApplication::focusWidget() is null unless the window is active, so without this the
        // focus check further down could not hold, whatever field the page chose.
        test::clavier::activer(d());
        // The other amount changed too: neither is saved.
        ASSERT_TRUE(test::refus_tapes::taper(d(), QStringLiteral("alerte_montant"), QStringLiteral("27000")));
        // In the last case this types over the 27000 just entered in the same field, and the
        // refusal quotes the second text alone.
        ASSERT_TRUE(test::refus_tapes::taper(d(), QString::fromLatin1(r.champ), QString::fromUtf8(r.tape)));
        // Taken after typing and before the click: this is the page as the user left it, and the
        // refusal must give back exactly that.
        const QStringList tape = test::refus_tapes::releve(d());
        DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        QTest::mouseClick(w<QPushButton>("b_sauver_taxes"), Qt::LeftButton);
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boite_no(0).titre, QString::fromUtf8(r.titre));
        EXPECT_EQ(q.boite_no(0).texte, QString::fromUtf8(r.phrase));
        EXPECT_EQ(test::refus_tapes::releve(d()), tape);
        // The refusal leaves the cursor in the field it names, so the user can correct it without
        // looking for it.
        EXPECT_EQ(QApplication::focusWidget(), w(QString::fromLatin1(r.champ))) << "le champ à corriger";
        EXPECT_EQ(reglage("seuil_petit_fournisseur"), seuil_avant);
        EXPECT_EQ(reglage("seuil_alerte_perso"), alerte_avant);
        EXPECT_TRUE(d()._a_change()) << "ce qui est tapé attend encore d'être enregistré";
        // A transaction left open by a refusal would carry over into the next save and could hold
        // the base locked.
        EXPECT_FALSE(conn().transaction_ouverte());
    }
}

TEST_F(Parametres, InscritLeSeuilGriseNEstPasReecrit) {
    // Registered: the threshold is shown greyed, rounded; saving the alarm
    // leaves the stored threshold exactly as it was.
    emetteur();
    // One decimal on purpose. The greyed field shows this amount as 30001.50, so a save that wrote
    // the field back would change the stored text, and the exact comparison at the end would catch
    // it.
    config::ecrire(conn(), "seuil_petit_fournisseur", Json{{"montant", "30001.5"}, {"en_date_du", "2025-01-01"}});
    ouvrir(QStringLiteral("taxes"));
    EXPECT_FALSE(d().seuil_montant->isEnabled());
    d().alerte_montant->setText(QStringLiteral("25 000"));
    // No answer is queued: saving the alarm of a registered company must not raise a question or a
    // warning about the greyed threshold.
    DemandesScriptees q;
    QTest::mouseClick(test::trouver<QPushButton>(d(), QStringLiteral("b_sauver_taxes")), Qt::LeftButton);
    EXPECT_EQ(reglage("seuil_alerte_perso"), (Json{{"montant", "25000"}}));
    EXPECT_EQ(reglage("seuil_petit_fournisseur"), (Json{{"montant", "30001.5"}, {"en_date_du", "2025-01-01"}}));
}

// ---------------------------------------------------------------- regime change

namespace {

// Fills the regime dialog and confirms it.
std::function<int(QDialog&)> regime(bool inscrit, const QString& tps, const QString& tvq, const QString& t_tps = {},
                                    const QString& t_tvq = {}) {
    // The arguments are captured by value because the script runs the function later, when the
    // dialog opens, after this call has returned.
    return [=](QDialog& dlg) {
        test::trouver<QRadioButton>(dlg, inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))->setChecked(true);
        // This day is part of the announcement checked later and decides which rates count as in
        // force. A caller that needs another day sets it again after this function has run.
        test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 7, 1));
        test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(tps);
        test::trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(tvq);
        // isNull() and not isEmpty(): a rate left out of the call is a null string and keeps what
        // the dialog proposes, whereas an empty or blank one is typed as such, which the refusal
        // cases rely on.
        if (!t_tps.isNull()) test::trouver<QLineEdit>(dlg, QStringLiteral("t_tps"))->setText(t_tps);
        if (!t_tvq.isNull()) test::trouver<QLineEdit>(dlg, QStringLiteral("t_tvq"))->setText(t_tvq);
        return int(QDialog::Accepted);
    };
}

}  // namespace

TEST_F(Parametres, DePetitFournisseurAInscritEtRetour) {
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    DemandesScriptees q;
    // The opening state is checked first, then the same step fills the dialog, since the script
    // gives one function to each opening. The Quebec rate is already proposed, so the user does
    // not have to know it.
    q.executer_avec([](QDialog& dlg) {
        // Opening state of a small supplier.
        EXPECT_TRUE(test::trouver<QRadioButton>(dlg, QStringLiteral("r_petit"))->isChecked());
        EXPECT_FALSE(test::trouver<QLineEdit>(dlg, QStringLiteral("tps"))->isEnabled());
        EXPECT_EQ(test::trouver<QLineEdit>(dlg, QStringLiteral("t_tvq"))->text(), QStringLiteral("9.975"));
        return regime(true, QStringLiteral(" 123 RT "), QStringLiteral("456 TQ"))(dlg);
    });
    // Answers the announcement that follows a successful change. It is queued now because both
    // dialogs run inside _changer_regime().
    q.cliquer(QMessageBox::Ok);
    d()._changer_regime();
    // A change that went through also closes the settings dialog, which is why the page is opened
    // again before each further step.
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_EQ(q.boite_no(0).texte,
              QStringLiteral("Vous êtes maintenant inscrit.\nTaux en vigueur au 2026-07-01 : TPS 5 % · TVQ 9.975 %\n"
                             "(modifiables dans Paramètres → Taxes)."));
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "inscrit");
    // Typed as " 123 RT " and stored without the outer blanks; the blank inside the number stays.
    EXPECT_EQ(lu("SELECT no_tps FROM emetteur").texte(), "123 RT");
    EXPECT_EQ(lu("SELECT nom FROM taxe WHERE code='TVQ'").texte(), "Taxe de vente du Québec");
    EXPECT_EQ(lu("SELECT ordre FROM taxe WHERE code='TVQ'").entier(), 2);
    // The known Quebec rates start on the days they took effect.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE date_debut IN ('2008-01-01','2013-01-01') "
                  "AND base='sous_total'").entier(),
              2);
    // Each of the two rates created leaves its own audit entry, under a name that tells it came
    // from the regime change and not from the rates table.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM audit_taux WHERE utilisateur='⚙ Changement de régime'").entier(), 2);
    // In SQL, joining with a NULL gives NULL, so this single comparison also shows that none of
    // the three columns was left unset.
    EXPECT_EQ(lu("SELECT regime || '|' || no_tvq || '|' || note FROM regime_historique").texte(),
              "inscrit|456 TQ|Changement via ⚙ Paramètres");

    // Back: the numbers go, the rates stay, the journal gains an entry.
    ouvrir(QStringLiteral("taxes"));
    q.executer_avec(regime(false, {}, {})).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(1).texte, QStringLiteral("Régime « petit fournisseur ».\nLes nouvelles factures partent sans "
                                                  "taxes; les factures émises gardent leurs taxes et numéros gelés."));
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
    EXPECT_TRUE(lu("SELECT no_tps FROM emetteur").est_nul());
    // Leaving registration does not end the rates: both keep a NULL end date, so documents dated
    // in the registered period can still find them.
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe WHERE date_fin IS NULL").entier(), 2);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 2);
    EXPECT_EQ(lu("SELECT regime FROM regime_historique ORDER BY id DESC").texte(), "petit_fournisseur");

    // Registered again on the same date: rates in force are kept, the message says so.
    ouvrir(QStringLiteral("taxes"));
    // The 6 typed for the TPS is not applied: rates already cover that day, so the count below
    // stays at 2 and the message sends the user to the Taxes page instead of listing rates.
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("6"))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    EXPECT_EQ(q.boite_no(2).texte, QStringLiteral("Vous êtes maintenant inscrit.\nVos taux déjà saisis s'appliquent "
                                                  "(Paramètres → Taxes pour les voir)."));
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe").entier(), 2);
}

// A company that left registration keeps its rates for the documents of its
// registered days, but the page no longer shows them in force: greyed, their
// Au saying since when they are not charged. The closed rate reads as before.
TEST_F(Parametres, LesTauxDUneEntrepriseSortieDesTaxesNeSontPlusEnVigueur) {
    // Today falls after both changes of regime.
    moteur::horloge::fixer(QDateTime(QDate(2026, 10, 15), QTime(10, 0)));
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    DemandesScriptees q;
    q.executer_avec(regime(true, QStringLiteral("123 RT"), QStringLiteral("456 TQ"))).cliquer(QMessageBox::Ok);
    d()._changer_regime();
    // Starts after registration, so the 5 % rate ends on 2026-07-31 and the table has all three
    // kinds to show: a new rate, a closed one and an untouched one.
    taxes::saisir_taux(conn(), "TPS", Decimal(6), "sous_total", "2026-08-01");
    // Committed here, so the new rate does not hang on the outcome of the regime change that
    // follows.
    conn().commit();
    const auto quitter = [](QDialog& dlg) {
        // regime() sets the effective day to 2026-07-01; the line after it moves the day to
        // 2026-09-01 in the same dialog. In the other order the second date would be lost.
        const int r = regime(false, {}, {})(dlg);
        test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2026, 9, 1));
        return r;
    };
    const QColor vert("#067647");
    const QColor gris("#94A3B8");
    const QString sortie = QStringLiteral("Aucune taxe : l'entreprise n'est plus inscrite aux taxes depuis le 2026-09-01.");
    const struct {
        const char* etat;
        bool quitte;
        QStringList au;                // TPS 6 %, TPS 5 %, TVQ, by row
        std::optional<QColor> couleur;  // of the rates still open; the closed one keeps the table's own
        QString infobulle;
    } cas[] = {
        {"inscrite", false, {"(en vigueur)", "2026-07-31", "(en vigueur)"}, vert, {}},
        {"sortie", true, {"non perçue depuis le 2026-09-01", "2026-07-31", "non perçue depuis le 2026-09-01"}, gris,
         sortie},
    };
    // The order of the cases matters: the first looks at the company while it is registered, the
    // second takes it out of the taxes and looks at the same three rows again.
    for (const auto& k : cas) {
        SCOPED_TRACE(k.etat);
        if (k.quitte) {
            q.executer_avec(quitter).cliquer(QMessageBox::Ok);
            d()._changer_regime();
            ASSERT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
        }
        ouvrir(QStringLiteral("taxes"));
        QTableWidget* t = d()._tbl_taxes;
        ASSERT_EQ(t->rowCount(), 3);
        const QStringList taux{"6", "5", "9.975"};
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(t->item(r, 1)->text(), taux[r]);
            EXPECT_EQ(t->item(r, 4)->text(), k.au[r]);
            // Row 1 is the 5 % rate, ended by the 6 % one. It was closed before the company left,
            // so leaving must not alter how it reads.
            const bool ouvert = r != 1;
            for (int c = 0; c < 5; ++c) {
                if (ouvert) {
                    EXPECT_EQ(t->item(r, c)->foreground().color(), *k.couleur) << c;
                    EXPECT_EQ(t->item(r, c)->toolTip(), k.infobulle) << c;
                } else {
                    // NoBrush is the style of an item whose text colour was never set, so this
                    // tells that the row keeps the table's own colour, which a comparison of
                    // colours could not.
                    EXPECT_EQ(t->item(r, c)->foreground().style(), Qt::NoBrush) << c;
                }
            }
        }
    }
    // The stored rates are untouched: still open, as they were.
    EXPECT_EQ(lu("SELECT group_concat(taux || '@' || date_debut, ' ') FROM (SELECT taux, date_debut FROM taux_taxe "
                 "WHERE date_fin IS NULL ORDER BY date_debut)").texte(),
              "9.975@2013-01-01 6@2026-08-01");
}

// Each refusal, of a field or of the engine, comes before anything is
// written and brings the dialog back with every field as typed.
TEST_F(Parametres, ChangementDeRegimeRefuseNEcritRien) {
    DemandesScriptees q;
    const auto champs = [](QDialog& dlg) {
        QStringList v;
        for (const char* nom : {"tps", "tvq", "t_tps", "t_tvq"}) v << test::trouver<QLineEdit>(dlg, QString::fromLatin1(nom))->text();
        v << test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->text();
        return v;
    };
    // Shared by the two openings below: the first writes down what it typed, the second compares
    // against it.
    QStringList tape;
    // The dialog filled and confirmed, then looked at again as it comes back.
    const auto refuser = [&](std::function<int(QDialog&)> remplir, QMessageBox::StandardButton reponse) {
        // Three steps for one call: fill and confirm, answer the box, then look at the dialog that
        // comes back and cancel it. Without that last cancel the change would go on asking, since
        // a refusal always reopens the dialog here.
        q.executer_avec([&, remplir](QDialog& dlg) {
             const int r = remplir(dlg);
             tape = champs(dlg);
             return r;
         })
            .cliquer(reponse)
            .executer_avec([&](QDialog& dlg) {
                EXPECT_EQ(champs(dlg), tape) << "le dialogue n'est pas revenu tel quel";
                return int(QDialog::Rejected);
            });
        d()._changer_regime();
    };
    // Without an issuer row: a sentence, no announcement.
    ouvrir(QStringLiteral("taxes"));
    refuser(regime(true, QStringLiteral("1"), QStringLiteral("2")), QMessageBox::Ok);
    EXPECT_EQ(q.boite_no(0).titre, QStringLiteral("Régime"));
    EXPECT_TRUE(q.boite_no(0).texte.startsWith(QStringLiteral("Aucune entreprise n'est configurée")));
    // A refused change must leave the settings dialog open; it is only accepted once a change has
    // been written.
    EXPECT_NE(d().result(), QDialog::Accepted);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 0);

    dlg_.reset();
    emetteur("petit_fournisseur");
    ouvrir(QStringLiteral("taxes"));
    // The first case is a question, not a warning: answering No means going back to enter the
    // numbers. A rate of blanks counts as empty. "9975" is a valid number, 9.975 without its
    // point, and only the range of 0 to 100 stops it.
    const struct {
        std::function<int(QDialog&)> remplir;
        QMessageBox::StandardButton reponse;
        const char* titre;
        const char* phrase;  // its start
    } refusees[] = {
        // Missing numbers, answered « Entrer les numéros ».
        {regime(true, QString(), QStringLiteral("2")), QMessageBox::No, "Régime", "Vous devenez inscrit sans vos numéros"},
        {regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("  ")), QMessageBox::Ok, "Taux",
         "Taux de TPS : le champ est vide."},
        {regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("cinq")), QMessageBox::Ok, "Taux",
         "Taux de TPS : « cinq » n'est pas un nombre."},
        // A rate whose decimal mark went astray.
        {regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("9975")),
         QMessageBox::Ok, "Taux", "Taux de TVQ invalide : « 9975 % » (un taux de taxe va de 0 à 100 %)."},
    };
    for (const auto& r : refusees) {
        SCOPED_TRACE(r.phrase);
        const std::size_t avant = q.boites().size();
        refuser(r.remplir, r.reponse);
        ASSERT_EQ(q.boites().size(), avant + 1);
        EXPECT_EQ(q.boites().back().titre, QString::fromUtf8(r.titre));
        EXPECT_TRUE(q.boites().back().texte.startsWith(QString::fromUtf8(r.phrase))) << q.boites().back().texte.toStdString();
    }
    // A plain cancel with nothing queued after it: no box may follow. The counts below then cover
    // all the attempts together, the four refusals and this one.
    q.executer_avec([](QDialog&) { return int(QDialog::Rejected); });
    d()._changer_regime();
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "petit_fournisseur");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taux_taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM taxe").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 0);
    EXPECT_FALSE(conn().transaction_ouverte());
    EXPECT_NE(d().result(), QDialog::Accepted);

    // Mended as it came back, the change goes through once.
    q.executer_avec(regime(true, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("cinq")))
        .cliquer(QMessageBox::Ok)
        .executer_avec([](QDialog& dlg) {
            // QDialog's own focusWidget() remembers the child last given the focus even when the
            // window is not active, so this check needs no activation, unlike QApplication's.
            EXPECT_EQ(dlg.focusWidget(), test::trouver<QLineEdit>(dlg, QStringLiteral("t_tps"))) << "le champ à corriger";
            test::trouver<QLineEdit>(dlg, QStringLiteral("t_tps"))->setText(QStringLiteral("5"));
            return int(QDialog::Accepted);
        })
        .cliquer(QMessageBox::Ok);
    // One call covers both openings: the refusal of "cinq", then the corrected dialog and its
    // announcement. The single history row below shows that the refused try left no trace.
    d()._changer_regime();
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_EQ(lu("SELECT regime FROM emetteur").texte(), "inscrit");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM regime_historique").entier(), 1);
}
