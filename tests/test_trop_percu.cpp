// Money owed back, where the user looks: one client with one invoice paid
// beyond its total through the payment dialog and one invoice still unpaid
// and late. The overpayment shows on the invoice as printed, in the list, in
// the payment's own message and in the client's balance; no receivable
// figure (dashboard, main window band, to-do list, invoices list and its
// footer, reminder, clients list) nets it against what the other invoice
// still owes.

#include "support/configuration.h"
#include "support/fenetre_test.h"
#include "support/liste_documents.h"

#include "app/apercu/apercu_facture.h"
#include "app/apercu/paiement.h"
#include "app/apercu/rendu.h"
#include "app/commun/montant_texte.h"
#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_factures.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/rapports/rapport_listes.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
namespace fs = std::filesystem;
using app::onglets::OngletFactures;
using moteur::Decimal;
using moteur::Json;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
QString Q(const char* t) { return QString::fromUtf8(t); }

class TropPercu : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        Json d = test::configuration_assistant("tps_tvq", "2020-01-01");
        d["textes"] = Json{{"conditions_paiement", "Net 30"}};
        moteur::premier_demarrage::appliquer_configuration(base(), d);
        roy_ = client("Roy");
        // 80.10 $ and its taxes: 92.10 $; 200.00 $ and its taxes: 229.95 $.
        trop_paye_ = emise("Vase", "80.10");
        impayee_ = emise("Pose de céramique", "200.00");
    }

    // Issued on 2026-04-01, due a month later, as the editor saves and issues it.
    std::int64_t emise(const char* description, const char* prix) {
        enr::Document d;
        d.client_id = roy_;
        d.lignes = {{description, D("1"), D(prix), std::nullopt, "service", "taxable"}};
        d.entete.date_emission = "2026-04-01";
        d.entete.date_echeance = "2026-05-01";
        d.entete.condition_paiement = "Net 30";
        const std::int64_t id = enr::enregistrer_brouillon(base(), d).facture_id;
        base().commit();
        factures::finaliser(base(), id, std::string("2026-04-01"));
        return id;
    }

    std::int64_t roy_ = 0;
    std::int64_t trop_paye_ = 0;
    std::int64_t impayee_ = 0;
};

// A list row: its status code and its status cell.
std::pair<QString, QString> rangee(const OngletFactures& onglet, std::int64_t id) {
    const int r = test::rangee_du_document(*onglet.tbl(), id);
    if (r < 0) return {};
    return {onglet.tbl()->item(r, 0)->data(app::onglets::ROLE_STATUT).toString(), onglet.tbl()->item(r, 6)->text()};
}

TEST_F(TropPercu, LeTropPercuSeMontreSansJamaisReduireCeQuiEstDu) {
    ASSERT_EQ(base().valeur("SELECT total FROM facture WHERE id=?", {trop_paye_}).decimal(), D("92.10"));
    ASSERT_EQ(base().valeur("SELECT total FROM facture WHERE id=?", {impayee_}).decimal(), D("229.95"));

    // 100.00 $ received for 92.10 $, through the payment dialog, which asks
    // first with both figures.
    {
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& d) {
             auto& paiement = dynamic_cast<app::apercu::DialoguePaiement&>(d);
             paiement.dt->setDate(QDate(2026, 4, 10));
             paiement.montant->setText(QStringLiteral("100,00"));
             return int(QDialog::Accepted);
         })
            .cliquer(Q("&Inscrire 100.00\u00a0$"))
            .cliquer(QMessageBox::Ok);
        const auto r = app::apercu::marquer_payee(nullptr, base(), trop_paye_);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(q.boite_no(0).texte.section(QLatin1Char('\n'), 0, 0),
                  Q("Le solde est de 92.10\u00a0$ : inscrire 100.00\u00a0$, dont 7.90\u00a0$ à rembourser?"));
        EXPECT_EQ(r->reste, D("-7.90"));
        EXPECT_EQ(q.boites().back().titre, Q("Payée"));
        EXPECT_TRUE(q.boites().back().texte.contains(app::argent(D("7.90")) + Q(" à rembourser au client.")))
            << q.boites().back().texte.toStdString();
    }
    EXPECT_EQ(base().valeur("SELECT statut FROM facture WHERE id=?", {trop_paye_}).texte(), "payee");
    EXPECT_EQ(factures::solde(base(), trop_paye_), D("-7.90"));

    // Every receivable figure, each on its own: 229.95 $ owed and late, the
    // 7.90 $ owed back never taken off it.
    const factures::TableauBord tb = factures::tableau_bord(base());
    const auto client = [&](const char* colonne) -> Decimal {
        for (const auto& l : moteur::rapport_listes::_lignes_clients(base(), false)) {
            if (std::get<std::string>(l.at("nom")) == "Roy") return std::get<Decimal>(l.at(colonne));
        }
        ADD_FAILURE() << "Roy absent de la liste des clients";
        return {};
    };
    const struct {
        const char* ou;
        Decimal lu;
        const char* attendu;
    } chiffres[] = {
        {"tableau de bord, à recevoir", tb.a_recevoir, "229.95"},
        {"tableau de bord, en retard", tb.en_retard, "229.95"},
        {"tableau de bord, facturé", tb.facture_annee, "322.05"},
        {"liste des clients, solde à recevoir", client("solde"), "229.95"},
        {"liste des clients, à rembourser", client("a_rembourser"), "7.90"},
        {"liste des clients, total facturé", client("total_facture"), "322.05"},
        {"solde de la facture impayée", factures::solde(base(), impayee_), "229.95"},
    };
    for (const auto& c : chiffres) EXPECT_EQ(c.lu, D(c.attendu)) << c.ou << " : " << c.lu.texte();
    EXPECT_EQ(tb.nb_retard, 1);

    // The main window's band and its to-do list.
    ouvrir();
    ASSERT_TRUE(fen->_lbl_stats());
    const QString bande = fen->_lbl_stats()->text();
    for (const char* morceau : {"Facturé 2026 : <b>322.05\u00a0$</b>", "À recevoir : <b>229.95\u00a0$</b>",
                                "En retard : <b>229.95\u00a0$</b> (1)"})
        EXPECT_TRUE(bande.contains(Q(morceau))) << morceau << "\n" << bande.toStdString();
    const auto retard = moteur::a_faire::factures_en_retard(base());
    ASSERT_EQ(retard.size(), 1u);
    EXPECT_EQ(retard[0]["id"].entier(), impayee_);

    // The invoices list: the overpaid row says what is owed back; the footer
    // counts what was invoiced, whatever was paid.
    OngletFactures onglet(base());
    EXPECT_EQ(rangee(onglet, trop_paye_),
              std::make_pair(Q("payee"), Q("✅ Payée · 2026-04-10 · à rembourser 7.90\u00a0$")));
    EXPECT_EQ(rangee(onglet, impayee_), std::make_pair(Q("en_retard"), Q("🛑 En retard")));
    const auto* pied = onglet.findChild<QLabel*>(QStringLiteral("lbl_tot_f"));
    ASSERT_NE(pied, nullptr);
    EXPECT_TRUE(pied->text().contains(Q("Total 322.05\u00a0$"))) << pied->text().toStdString();

    // The reminder of the late invoice asks for what it owes, all of it.
    onglet.tbl()->setCurrentCell(test::rangee_du_document(*onglet.tbl(), impayee_), 1);
    QSignalSpy relance(&onglet, &OngletFactures::courriel_relance);
    onglet.relancer_sel();
    ASSERT_EQ(relance.size(), 1);
    EXPECT_TRUE(relance[0][2].toString().contains(Q("dont le solde est de 229.95 $."))) << relance[0][2].toString().toStdString();

    // On paper: the overpaid invoice says what is owed back, under the
    // payment; the unpaid one what is to pay, and nothing owed back.
    const fs::path pdf = chemin("trop_paye.pdf");
    app::apercu::ApercuFacture(base(), trop_paye_)._ecrire_pdf(pdf);
    const std::string papier = test::texte_pdf(pdf);
    for (const char* present : {"92.10 $", "Paiements reçus", "-100.00", "À rembourser au client", "7.90 $", "PAYÉE"})
        EXPECT_NE(papier.find(present), std::string::npos) << present << "\n" << papier;
    const QString impayee = app::apercu::construire_html(base(), impayee_);
    EXPECT_TRUE(impayee.contains(Q("À payer avant le : 2026-05-01")));
    EXPECT_FALSE(impayee.contains(Q("rembourser"))) << impayee.toStdString();
}

}  // namespace
