// A company set up through the assistant as registered, without saying
// since when, on the path the user takes: the year-end reminder the main
// window asks for finds no year before the set-up; the editor's totals on a
// date before the set-up say why that document cannot be issued, and the
// issue and the draft's preview say it in the same words; once the
// registration date is given in the settings' regime dialog, the same drafts
// are taxed or not by that date, as shown and as issued.

#include "app/apercu/rendu.h"
#include "app/assistant/assistant.h"
#include "app/editeur/editeur_facture.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/commun/widgets_dates.h"

#include "support/base_active.h"
#include "support/demandes_scriptees.h"

#include "moteur/documents/fermeture.h"
#include "moteur/documents/taxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace moteur;
using app::editeur::EditeurFacture;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

class DepartInscrit : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        // Set up three weeks after the end of the calendar year 2025.
        horloge::fixer(QDateTime(QDate(2026, 1, 20), QTime(9, 0)));
    }
    void TearDown() override {
        editeur_.reset();
        BaseActive::TearDown();
    }

    // The assistant filled as a new user would, registered for TPS and TVQ
    // with both numbers and no registration date, and finished.
    void configurer() {
        app::assistant::AssistantConfiguration a(conn());
        QTest::keyClicks(a.nom_legal, QStringLiteral("Atelier Bouleau"));
        a.r_tpstvq->setChecked(true);
        a.no_tps->setText(QStringLiteral("123456789 RT0001"));
        a.no_tvq->setText(QStringLiteral("1234567890 TQ0001"));
        a.cb_raccourci->setChecked(false);
        a.cb_racc_dossier->setChecked(false);
        a.accept();
        ASSERT_EQ(a.result(), QDialog::Accepted);
    }

    // A new invoice for Roy, one line of 100 $, dated `jour`.
    EditeurFacture& brouillon(const QDate& jour) {
        editeur_.reset();
        conn().commit();
        editeur_ = std::make_unique<EditeurFacture>(conn());
        EditeurFacture& e = *editeur_;
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
        e.table->item(0, 1)->setText(QStringLiteral("Travaux"));
        e.table->item(0, 3)->setText(QStringLiteral("100"));
        e.date_em->setDate(jour);
        return e;
    }

    // Issues the editor's document as the user does: "Finaliser" clicked in the
    // question, the preview closed; a refusal answered with OK.
    // A refusal comes before the confirmation, which is never asked then.
    void emettre(EditeurFacture& e, bool refusee) {
        test::DemandesScriptees q;
        if (refusee) {
            q.cliquer(QMessageBox::Ok);
        } else {
            q.executer_avec([](QDialog& d) {
                 return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser"));
             }).executer_avec([](QDialog&) { return int(QDialog::Rejected); });
        }
        e._finaliser();
        if (refusee) derniere_boite_ = q.boite_no(0);
    }

    std::unique_ptr<EditeurFacture> editeur_;
    std::int64_t roy_ = 0;
    app::Boite derniere_boite_;
};

}  // namespace

TEST_F(DepartInscrit, AvantLeDepartOnDemandeLaDateDInscriptionPuisOnLaSuit) {
    configurer();
    // The year 2025 ended before the company was set up: no band.
    EXPECT_FALSE(fermeture::rappels(conn()).apres);
    roy_ = conn().executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;

    // A draft dated before the set-up: the totals show why, not a total.
    const std::string phrase =
        "Ce document est daté du 2025-12-15, avant le 2026-01-20, jour où vous avez configuré Zelo comme inscrit "
        "aux taxes sans dire depuis quand vous l'êtes : il ne peut être ni taxé ni laissé sans taxes. Donnez "
        "votre date d'inscription dans Paramètres → Taxes → « Changer de régime… » (Inscrit aux taxes, date "
        "d'effet = votre date d'inscription), ou corrigez la date d'émission.";
    EditeurFacture& avant = brouillon(QDate(2025, 12, 15));
    EXPECT_EQ(avant.totaux().refus, phrase);
    const QString totaux = avant.lbl_totaux->text();
    EXPECT_TRUE(totaux.contains(QStringLiteral("Sous-total : 100.00\u00a0$"))) << totaux.toStdString();
    EXPECT_TRUE(totaux.contains(QString::fromStdString(phrase).toHtmlEscaped())) << totaux.toStdString();
    EXPECT_FALSE(totaux.contains(QStringLiteral("TOTAL"))) << totaux.toStdString();
    EXPECT_FALSE(totaux.contains(QStringLiteral("TPS"))) << totaux.toStdString();
    emettre(avant, true);
    EXPECT_EQ(derniere_boite_.titre, QStringLiteral("Finaliser"));
    EXPECT_EQ(derniere_boite_.texte.toStdString(), phrase);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture WHERE numero IS NOT NULL").entier(), 0);
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe").entier(), 0);
    // The draft, saved by that attempt, previews with the same sentence in
    // place of its total.
    ASSERT_TRUE(avant.facture_id);
    const QString page = app::apercu::construire_html(conn(), *avant.facture_id);
    EXPECT_TRUE(page.contains(QString::fromStdString(phrase).toHtmlEscaped())) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("TOTAL")));
    EXPECT_FALSE(page.contains(QStringLiteral("TPS")));

    // On the set-up day, the taxes and the total.
    EditeurFacture& jour = brouillon(QDate(2026, 1, 20));
    EXPECT_FALSE(jour.totaux().refus);
    EXPECT_EQ(jour.totaux().total, D("114.98"));
    EXPECT_TRUE(jour.lbl_totaux->text().contains(QStringLiteral("Total : 114.98\u00a0$")));
    editeur_.reset();

    // The registration date, given where the sentence says.
    {
        conn().commit();
        app::parametres::DialogueParametres parametres(*source_, nullptr, QStringLiteral("taxes"));
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& dlg) {
            EXPECT_TRUE(test::trouver<QRadioButton>(dlg, QStringLiteral("r_inscrit"))->isChecked());
            test::trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(QDate(2025, 3, 1));
            return int(QDialog::Accepted);
        });
        q.cliquer(QMessageBox::Ok);
        parametres._changer_regime();
        EXPECT_EQ(parametres.result(), QDialog::Accepted);
    }
    EXPECT_EQ(lu("SELECT group_concat(date_effet, ' ') FROM (SELECT date_effet FROM regime_historique ORDER BY id)")
                  .texte(),
              "2026-01-20 2025-03-01");

    // Registered since 2025-03-01: taxed after, not before, as shown and as issued.
    const struct {
        QDate jour;
        const char* total;
        const char* note;
        const char* regime_fige;
    } cas[] = {
        {QDate(2025, 12, 15), "114.98", "", "inscrit"},
        {QDate(2025, 2, 1), "100.00",
         "Aucune taxe : le 2025-02-01, l'entreprise n'était pas encore inscrite aux taxes (inscrite à partir du "
         "2025-03-01).",
         "petit_fournisseur"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.total);
        EditeurFacture& e = brouillon(k.jour);
        EXPECT_FALSE(e.totaux().refus);
        EXPECT_EQ(e.totaux().total, D(k.total));
        EXPECT_EQ(e.lbl_note->text(), QString::fromUtf8(k.note));
        emettre(e, false);
        ASSERT_TRUE(e.facture_id);
        EXPECT_EQ(lu("SELECT total FROM facture WHERE id=? AND statut='emise'", {*e.facture_id}).decimal(), D(k.total));
        EXPECT_EQ(lu("SELECT regime_fige FROM facture WHERE id=?", {*e.facture_id}).texte(), k.regime_fige);
    }
    // Invoices of 2025 now in the base: still no year to close before the set-up.
    EXPECT_FALSE(fermeture::rappels(conn()).apres);
}
