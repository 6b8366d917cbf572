// A credit note made from an invoice, on the user's path: a company set up by
// the assistant's own function, the invoice saved and issued by the engine
// calls the editor makes, the credit note made by the invoices list's own
// action, adjusted in the editor's grid and issued through the editor's issue
// flow with every question answered. Then what the base, the list, the
// dashboard, the to-do list, the reminder, the client's balance, the
// accountant's workbook, the CSV exports and the printed documents say.
// Apart: the list's copy of a credit note, a credit note moved to another
// client, and the credit notes of an older base.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/rapports/import_export.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/a_faire.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/echange/echange.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/migrations_moteur.h"

#include "support/base_ancienne.h"
#include "support/base_societe.h"
#include "support/classeur_lu.h"
#include "support/demandes_scriptees.h"
#include "support/liste_documents.h"
#include "support/texte_pdf.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

namespace bd = moteur::bd;
namespace enr = moteur::enregistrement;
namespace factures = moteur::factures;
namespace fs = std::filesystem;
using app::onglets::OngletFactures;
using moteur::Decimal;
using moteur::Json;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

bool contient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }
bool contient(const QString& texte, const QString& morceau) { return texte.contains(morceau); }

const char* const CONDITIONS = "Net 30";
const char* const INSTRUCTIONS = "Virement Interac : paiements@atelier.example";

// A registered company set up by the first-run assistant's own function,
// with its usual payment condition and instructions, and one client.
class CompagnieAvecClient : public test::BaseSociete {
protected:
    void SetUp() override {
        BaseSociete::SetUp();
        Json d = Json::object();
        d["entreprise"] = Json{{"nom_legal", "Atelier Céramique inc."}, {"nom_commercial", "Atelier Céramique"}};
        d["regime"] = "tps_tvq";
        d["taux_tps"] = "5";
        d["taux_tvq"] = "9,975";
        d["no_tps"] = "123456789 RT0001";
        d["no_tvq"] = "1234567890 TQ0001";
        d["textes"] = Json{{"conditions_paiement", CONDITIONS},
                           {"instructions_paiement", INSTRUCTIONS},
                           {"texte_pied", "Merci de votre confiance"}};
        moteur::premier_demarrage::appliquer_configuration(c(), d);
        roy_ = s().client("Roy");
        tremblay_ = s().client("Tremblay");
        c().commit();
    }
    void TearDown() override {
        onglet_.reset();
        BaseSociete::TearDown();
    }

    // Two tiles at 100.00 $ for Roy, saved and issued as the editor does it,
    // on the day of the set-up, due a month later: 229.95 $ with the taxes.
    std::int64_t facture_emise() {
        enr::Document d;
        d.client_id = roy_;
        d.lignes = {{"Pose de céramique", D("2"), D("100.00"), std::nullopt, "service", "taxable"}};
        d.entete.date_emission = "2025-06-30";
        d.entete.date_echeance = "2025-07-30";
        d.entete.condition_paiement = CONDITIONS;
        const enr::Resultat r = enr::enregistrer_brouillon(c(), d);
        c().commit();
        factures::finaliser(c(), r.facture_id, std::string("2025-06-30"));
        factures::figer_logo(c(), r.facture_id);
        c().commit();
        return r.facture_id;
    }

    // The same invoice, paid in full on 2025-07-05 or not, on a day weeks
    // past its due date.
    std::int64_t facture_passee(bool payee) {
        const std::int64_t facture = facture_emise();
        if (payee) {
            factures::marquer_payee(c(), facture, std::string("2025-07-05"), std::string("Interac"));
            c().commit();
        }
        moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
        return facture;
    }

    // The invoices tab, built afresh on the base.
    OngletFactures& onglet() {
        onglet_ = std::make_unique<OngletFactures>(c());
        return *onglet_;
    }
    int rangee_de(std::int64_t id) { return test::rangee_du_document(*onglet_->tbl(), id); }
    void choisir(std::int64_t id) {
        onglet();
        onglet_->tbl()->setCurrentCell(rangee_de(id), 1);
    }

    // The invoices list's own "Note de crédit…" action on the invoice; the
    // draft it hands to the editor.
    std::int64_t note_par_la_liste(std::int64_t facture) {
        return test::brouillon_par_la_liste(onglet(), facture, &OngletFactures::note_credit_sel);
    }

    // What the list shows of a document: its status code, its status cell.
    std::pair<QString, QString> rangee_liste(std::int64_t id) {
        onglet();
        const int r = rangee_de(id);
        if (r < 0) return {};
        return {onglet_->tbl()->item(r, 0)->data(app::onglets::ROLE_STATUT).toString(),
                onglet_->tbl()->item(r, 6)->text()};
    }

    std::string champ(std::int64_t id, const std::string& colonne) {
        return c().valeur("SELECT " + colonne + " FROM facture WHERE id=?", {id}).texte();
    }

    std::unique_ptr<OngletFactures> onglet_;
    std::int64_t roy_ = 0;
    std::int64_t tremblay_ = 0;
};

// The confirmation of the editor's issue, read then answered Yes.
std::function<int(QDialog&)> confirmer_note_credit() {
    return [](QDialog& d) {
        auto& boite = dynamic_cast<QMessageBox&>(d);
        EXPECT_EQ(boite.windowTitle(), "Finaliser");
        EXPECT_TRUE(boite.text().startsWith(QString::fromUtf8("Finaliser cette note de crédit?\n\n"))) << boite.text().toStdString();
        EXPECT_EQ(boite.checkBox(), nullptr) << "une note de crédit n'est jamais « déjà payée »";
        return test::cliquer_bouton(boite, QStringLiteral("Finaliser"));
    };
}

std::function<int(QDialog&)> fermer_apercu() {
    return [](QDialog& d) {
        EXPECT_NE(dynamic_cast<app::apercu::ApercuFacture*>(&d), nullptr);
        return int(QDialog::Rejected);
    };
}

// The editor's issue, its confirmation answered and the preview closed.
void emettre(app::editeur::EditeurFacture& e) {
    test::DemandesScriptees q;
    q.executer_avec(confirmer_note_credit()).executer_avec(fermer_apercu());
    e._finaliser();
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
}

// ------------------------------------------------------------ the user's path

struct Cas {
    const char* nom;
    bool payee_avant;           // the invoice was paid in full before the credit
    const char* quantite;       // of the two tiles, how many the credit note gives back
    const char* total_note;
    const char* statut;         // the invoice, as stored
    const char* solde;
    const char* a_recevoir;     // the dashboard's figures
    const char* en_retard;
    std::int64_t nb_retard;
    const char* code_liste;     // the invoice's row in the list
    const char* statut_liste;
    const char* solde_client;   // the clients list's balance
    const char* statut_classeur;  // the workbook's Statut, Payée le and Méthode
    const char* payee_le;
    const char* methode;
    const char* statut_csv;     // the invoice's Statut in the CSV exports
    const char* imprime;        // on the invoice as printed now
};

std::ostream& operator<<(std::ostream& os, const Cas& k) { return os << k.nom; }

class NoteCreditParcours : public CompagnieAvecClient, public ::testing::WithParamInterface<Cas> {};

TEST_P(NoteCreditParcours, LaNoteReglesaFacturePartout) {
    const Cas& k = GetParam();
    const std::int64_t facture = facture_passee(k.payee_avant);

    const std::int64_t note = note_par_la_liste(facture);
    ASSERT_NE(note, 0);
    EXPECT_EQ(champ(note, "facture_liee_id"), std::to_string(facture));
    EXPECT_EQ(rangee_liste(note).second, QString::fromUtf8("✏️ Brouillon · sur la facture 2025-001"));

    {
        app::editeur::EditeurFacture e(c(), note);
        EXPECT_EQ(e.windowTitle(), QString::fromUtf8("Note de crédit (brouillon)"));
        EXPECT_TRUE(e.condition->isHidden());
        EXPECT_TRUE(e.date_ech->isHidden());
        const auto* lien = test::trouver<QLabel>(e, "lbl_facture_creditee");
        ASSERT_NE(lien, nullptr);
        EXPECT_EQ(lien->text(), QString::fromUtf8("↩️ Note de crédit sur la facture 2025-001 du 2025-06-30 (total 229.95\u00a0$)"));
        ASSERT_EQ(e.table->item(0, 1)->text(), QString::fromUtf8("Pose de céramique"));
        e.table->item(0, 2)->setText(k.quantite);
        // The live totals read as the credit note prints: negative.
        const Decimal total = D(k.total_note);
        EXPECT_EQ(e.totaux().total, -total);
        EXPECT_LT(e.totaux().sous_total, Decimal());
        ASSERT_EQ(e.totaux().taxes.size(), 2u);
        Decimal taxes;
        for (const auto& [code, montant] : e.totaux().taxes) {
            EXPECT_LT(montant, Decimal()) << code;
            taxes += montant;
        }
        EXPECT_EQ(e.totaux().sous_total + taxes, -total);
        EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromUtf8("Total : -") + k.total_note + "\u00a0$"))
            << e.lbl_totaux->text().toStdString();
        EXPECT_EQ(e.table->item(0, 4)->text(), "-" + QString::fromUtf8(k.quantite) + "00.00");
        EXPECT_EQ(e.table->item(0, 3)->text(), "-100.00") << "le prix se lit comme sur la note imprimée";
        emettre(e);
    }

    // The credit note: issued, naming its invoice, owed by no date.
    EXPECT_EQ(champ(note, "statut"), "emise");
    EXPECT_EQ(champ(note, "numero"), "NC-2025-001");
    EXPECT_EQ(c().valeur("SELECT total FROM facture WHERE id=?", {note}).decimal(), D(k.total_note));
    EXPECT_TRUE(c().valeur("SELECT date_echeance FROM facture WHERE id=?", {note}).est_nul());
    EXPECT_TRUE(c().valeur("SELECT condition_paiement FROM facture WHERE id=?", {note}).est_nul());

    // The invoice: settled by the credit, never with a payment of it.
    EXPECT_EQ(champ(facture, "statut"), k.statut);
    EXPECT_EQ(factures::solde(c(), facture), D(k.solde));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), k.payee_avant ? 1 : 0);

    const factures::TableauBord tb = factures::tableau_bord(c());
    EXPECT_EQ(tb.facture_annee, D("229.95") - D(k.total_note));
    EXPECT_EQ(tb.a_recevoir, D(k.a_recevoir));
    EXPECT_EQ(tb.en_retard, D(k.en_retard));
    EXPECT_EQ(tb.nb_retard, k.nb_retard);
    EXPECT_EQ(moteur::a_faire::factures_en_retard(c()).size(), static_cast<std::size_t>(k.nb_retard));

    const auto [code, statut] = rangee_liste(facture);
    EXPECT_EQ(code, k.code_liste);
    EXPECT_EQ(statut, QString::fromUtf8(k.statut_liste));
    EXPECT_EQ(rangee_liste(note).second, QString::fromUtf8("↩️ Note de crédit émise · sur la facture 2025-001"));
    EXPECT_EQ(onglet_->tbl()->item(rangee_de(note), 5)->text(), "-" + QString::fromUtf8(k.total_note) + "\u00a0$");

    // The reminder: offered only while something is owed, for what is owed.
    choisir(facture);
    QSignalSpy relance(onglet_.get(), &OngletFactures::courriel_relance);
    {
        test::DemandesScriptees q;
        if (k.nb_retard == 0) q.cliquer(QMessageBox::Ok);
        onglet_->relancer_sel();
        if (k.nb_retard == 0) {
            EXPECT_EQ(q.boite_no(0).titre, "Relancer");
            EXPECT_EQ(relance.size(), 0);
        } else {
            ASSERT_EQ(relance.size(), 1);
            EXPECT_TRUE(relance[0][2].toString().contains(QString::fromUtf8("dont le solde est de ") + k.solde + " $."));
        }
    }

    // The client's balance in the clients list, and what is owed back to it.
    std::optional<Decimal> solde_client;
    Decimal rembourser_client;
    for (const auto& l : moteur::rapport_listes::_lignes_clients(c(), false)) {
        if (std::get<std::string>(l.at("nom")) != "Roy") continue;
        solde_client = std::get<Decimal>(l.at("solde"));
        rembourser_client = std::get<Decimal>(l.at("a_rembourser"));
    }
    ASSERT_TRUE(solde_client.has_value());
    EXPECT_EQ(*solde_client, D(k.solde_client));
    EXPECT_EQ(rembourser_client, std::max(-D(k.solde), Decimal()));

    // The accountant's workbook: the credit is no money received.
    const fs::path classeur =
        moteur::rapport_xlsx::generer(c(), "2025-01-01", "2025-12-31", chemin("rapports"), {"factures"});
    const test::ClasseurLu lu(classeur);
    const test::FeuilleLue& feuille = lu.feuille("Factures");
    EXPECT_EQ(feuille.texte("B5"), "2025-001");
    EXPECT_EQ(feuille.texte("E5"), k.statut_classeur);
    EXPECT_EQ(feuille.texte("G5"), k.payee_le);
    EXPECT_EQ(feuille.texte("H5"), k.methode);
    EXPECT_EQ(feuille.texte("A6"), "Note de crédit");
    EXPECT_TRUE(feuille.vide("G6"));
    // Every money figure of the whole workbook to the cent, the credit's sums included.
    const test::ClasseurLu complet(moteur::rapport_xlsx::generer(c(), "2025-01-01", "2025-12-31", chemin("complet")));
    int vus = 0;
    EXPECT_EQ(test::argent_hors_du_cent(complet, moteur::rapport_xlsx::ARGENT, vus), std::vector<std::string>{});
    EXPECT_GT(vus, 20);

    // The CSV exports: the documents' export the Rapports menu writes, and the
    // year-end package's invoices. A credit settles, it is no payment.
    const fs::path export_csv = chemin("Mes factures.csv");
    {
        test::DemandesScriptees q;
        q.choisir(QString::fromStdString(export_csv.string())).cliquer(QMessageBox::Ok);
        app::rapports::exporter(nullptr, c(), QStringLiteral("factures"));
    }
    const fs::path paquet = moteur::rapport::generer(c(), "2025-01-01", "2025-12-31", chemin("paquet")).dossier;
    for (const fs::path& csv : {export_csv, paquet / "factures.csv"}) {
        SCOPED_TRACE(csv.string());
        const moteur::echange::Tableau t = moteur::echange::lire_tableau(csv);
        ASSERT_GE(t.entetes.size(), 4u);
        EXPECT_EQ(t.entetes[3], "Statut");
        std::map<std::string, std::string> statuts;
        for (const auto& l : t.lignes) statuts[l.at(0)] = l.at(3);
        EXPECT_EQ(statuts["2025-001"], k.statut_csv);
        if (csv == export_csv) {
            EXPECT_EQ(statuts["NC-2025-001"], "emise");
        }
    }

    // The credit note on paper: negative amounts, its invoice named, nothing
    // to pay nor to sign.
    const fs::path pdf = chemin("note.pdf");
    app::apercu::ApercuFacture(c(), note)._ecrire_pdf(pdf);
    const std::string papier = test::texte_pdf(pdf);
    for (const std::string& present :
         {std::string("NOTE DE CRÉDIT"), std::string("NC-2025-001"),
          std::string("Note de crédit sur la facture 2025-001 du 2025-06-30"), std::string("-100.00"),
          "-" + std::string(k.total_note) + " $", std::string("Merci de votre")})
        EXPECT_TRUE(contient(papier, present)) << present << "\n" << papier;
    for (const char* absent : {"Conditions", CONDITIONS, INSTRUCTIONS, "Signature du client", "payer avant", "PAYÉE"})
        EXPECT_FALSE(contient(papier, absent)) << absent << "\n" << papier;

    // The invoice as printed now: what its credit note left on it.
    const QString html = app::apercu::construire_html(c(), facture);
    EXPECT_TRUE(contient(html, QString::fromUtf8("Note de crédit NC-2025-001 du 2025-09-15"))) << html.toStdString();
    EXPECT_TRUE(contient(html, QString::fromUtf8(k.imprime))) << html.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, NoteCreditParcours,
    ::testing::Values(
        Cas{"credit_total", false, "2", "229.95", "payee", "0.00", "0", "0", 0, "creditee", "↩️ Créditée · ↩️ NC-2025-001",
            "0.00", "Créditée", "", "", "creditee", "CRÉDITÉE"},
        Cas{"credit_partiel", false, "1", "114.98", "emise", "114.97", "114.97", "114.97", 1, "en_retard",
            "🛑 En retard · ↩️ NC-2025-001", "114.97", "Émise", "", "", "emise", "<b>114.97 $</b>"},
        Cas{"credit_apres_paiement", true, "1", "114.98", "payee", "-114.98", "0", "0", 0, "payee",
            "✅ Payée · 2025-07-05 · ↩️ NC-2025-001 · à rembourser 114.98\u00a0$", "0.00", "Payée", "2025-07-05",
            "Interac", "payee", "À rembourser au client"}),
    [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ a copy

// The list's own copy of an issued credit note is a credit note on the same
// invoice: issued, it settles it further, within what is left to credit.
struct CasCopie {
    const char* nom;
    const char* quantite;  // of the two tiles, how many the first credit note gives back
    const char* solde;     // the invoice once the copy is issued too
    const char* statut_liste;
};

std::ostream& operator<<(std::ostream& os, const CasCopie& k) { return os << k.nom; }

class CopieNoteCredit : public CompagnieAvecClient, public ::testing::WithParamInterface<CasCopie> {};

TEST_P(CopieNoteCredit, LaCopieCrediteLaMemeFacture) {
    const CasCopie& k = GetParam();
    const std::int64_t facture = facture_emise();
    const std::int64_t note = note_par_la_liste(facture);
    ASSERT_NE(note, 0);
    {
        app::editeur::EditeurFacture e(c(), note);
        e.table->item(0, 2)->setText(k.quantite);
        emettre(e);
    }

    const std::int64_t copie = test::brouillon_par_la_liste(onglet(), note, &OngletFactures::copier_sel);
    ASSERT_NE(copie, 0);
    EXPECT_NE(copie, note);
    EXPECT_EQ(champ(copie, "type_doc"), "note_credit");
    EXPECT_EQ(champ(copie, "facture_liee_id"), std::to_string(facture));
    EXPECT_EQ(rangee_liste(copie).second, QString::fromUtf8("✏️ Brouillon · sur la facture 2025-001"));
    {
        app::editeur::EditeurFacture e(c(), copie);
        const auto* lien = test::trouver<QLabel>(e, "lbl_facture_creditee");
        ASSERT_NE(lien, nullptr);
        EXPECT_FALSE(lien->isHidden());
        EXPECT_TRUE(lien->text().contains(QString::fromUtf8("sur la facture 2025-001"))) << lien->text().toStdString();
        emettre(e);
    }

    EXPECT_EQ(champ(copie, "numero"), "NC-2025-002");
    EXPECT_EQ(champ(facture, "statut"), "payee");
    EXPECT_EQ(factures::solde(c(), facture), D(k.solde));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), 0);
    EXPECT_EQ(factures::tableau_bord(c()).a_recevoir, D("0"));
    EXPECT_EQ(rangee_liste(facture).second, QString::fromUtf8(k.statut_liste));
    EXPECT_EQ(rangee_liste(copie).second, QString::fromUtf8("↩️ Note de crédit émise · sur la facture 2025-001"));
    EXPECT_TRUE(contient(app::apercu::construire_html(c(), copie),
                         QString::fromUtf8("Note de crédit sur la facture 2025-001 du 2025-06-30")));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CopieNoteCredit,
    ::testing::Values(
        // Half, twice: the second takes what the first left of each tax, so
        // the two give back what the invoice charged, to the cent.
        CasCopie{"moitie_deux_fois", "1", "0.00", "↩️ Créditée · ↩️ NC-2025-001, NC-2025-002"}),
    [](const ::testing::TestParamInfo<CasCopie>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ what is left to credit

// A credit note as adjusted in the editor's grid: how many of the two tiles,
// at what price (typed as the note shows it, negative); nothing leaves the
// grid as it was made.
struct Credit {
    const char* quantite = nullptr;
    const char* prix = nullptr;
};

void ajuster(app::editeur::EditeurFacture& e, const Credit& credit) {
    if (credit.quantite != nullptr) e.table->item(0, 2)->setText(credit.quantite);
    if (credit.prix != nullptr) e.table->item(0, 3)->setText(credit.prix);
}

// How the second credit note is made: by the list's "Note de crédit…" before
// the first is issued or after, or by the list's copy of the first.
enum class Faite { liste_avant, liste_apres, copie };

struct CasReste {
    const char* nom;
    bool payee_avant;        // the invoice was paid in full before any credit
    Credit premiere;         // issued first
    Faite faite;
    Credit seconde;
    const char* refus;       // the second's issue refused in these words, or accepted
    Credit correction;       // once refused: the second reduced, then issued
    const char* statut;      // the invoice at the end, as stored
    const char* solde;
    const char* statut_liste;
};

std::ostream& operator<<(std::ostream& os, const CasReste& k) { return os << k.nom; }

class ResteACrediter : public CompagnieAvecClient, public ::testing::WithParamInterface<CasReste> {};

// Nothing is credited beyond what was billed, before taxes: a second credit
// note that goes beyond what is left is refused at its issue in words that
// name the rest, and nothing is written; within it, it is issued.
TEST_P(ResteACrediter, RienAuDelaDeLaFacture) {
    const CasReste& k = GetParam();
    const std::int64_t facture = facture_passee(k.payee_avant);

    const std::int64_t premiere = note_par_la_liste(facture);
    ASSERT_NE(premiere, 0);
    std::int64_t seconde = k.faite == Faite::liste_avant ? note_par_la_liste(facture) : 0;
    {
        app::editeur::EditeurFacture e(c(), premiere);
        ajuster(e, k.premiere);
        emettre(e);
    }
    ASSERT_EQ(champ(premiere, "numero"), "NC-2025-001");
    if (k.faite == Faite::liste_apres) seconde = note_par_la_liste(facture);
    if (k.faite == Faite::copie) seconde = test::brouillon_par_la_liste(onglet(), premiere, &OngletFactures::copier_sel);
    ASSERT_NE(seconde, 0);
    ASSERT_EQ(champ(seconde, "facture_liee_id"), std::to_string(facture));

    {
        app::editeur::EditeurFacture e(c(), seconde);
        ajuster(e, k.seconde);
        if (k.refus == nullptr) {
            emettre(e);
        } else {
            const std::string statut_avant = champ(facture, "statut");
            const Decimal solde_avant = factures::solde(c(), facture);
            test::DemandesScriptees q;
            q.cliquer(QMessageBox::Ok);
            e._finaliser();
            EXPECT_EQ(q.boite_no(0).titre, "Finaliser");
            EXPECT_EQ(q.boite_no(0).texte.toStdString(), k.refus);
            EXPECT_NE(e.result(), int(QDialog::Accepted));
            EXPECT_EQ(champ(seconde, "statut"), "brouillon");
            EXPECT_TRUE(c().valeur("SELECT numero FROM facture WHERE id=?", {seconde}).est_nul());
            EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE numero LIKE 'NC-%'"), 1);
            EXPECT_EQ(champ(facture, "statut"), statut_avant);
            EXPECT_EQ(factures::solde(c(), facture), solde_avant);
            EXPECT_FALSE(c().transaction_ouverte());
        }
    }
    if (k.refus != nullptr && k.correction.quantite != nullptr) {
        // Reduced to what is left, it takes the very next number.
        app::editeur::EditeurFacture e(c(), seconde);
        ajuster(e, k.correction);
        emettre(e);
    }

    const bool emise = k.refus == nullptr || k.correction.quantite != nullptr;
    EXPECT_EQ(champ(seconde, "numero"), emise ? "NC-2025-002" : "");
    EXPECT_EQ(champ(facture, "statut"), k.statut);
    EXPECT_EQ(factures::solde(c(), facture), D(k.solde));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM paiement"), k.payee_avant ? 1 : 0);
    EXPECT_EQ(rangee_liste(facture).second, QString::fromUtf8(k.statut_liste));
}

const char* const DEJA_CREDITEE =
    "La facture 2025-001 est déjà entièrement créditée : supprimez ce brouillon de note de crédit plutôt que de "
    "l'émettre.";

INSTANTIATE_TEST_SUITE_P(
    Cas, ResteACrediter,
    ::testing::Values(
        CasReste{"tout_deux_fois", false, {"2"}, Faite::liste_avant, {}, DEJA_CREDITEE, {}, "payee", "0.00",
                 "↩️ Créditée · ↩️ NC-2025-001"},
        CasReste{"copie_d_un_credit_total", false, {"2"}, Faite::copie, {}, DEJA_CREDITEE, {}, "payee", "0.00",
                 "↩️ Créditée · ↩️ NC-2025-001"},
        // The second half takes what the first left of each tax: never a
        // cent more than the invoice charged.
        CasReste{"deux_moities", false, {"1"}, Faite::liste_apres, {"1"}, nullptr, {}, "payee", "0.00",
                 "↩️ Créditée · ↩️ NC-2025-001, NC-2025-002"},
        CasReste{"partiel_puis_plus_que_le_reste", false, {"1", "-29.00"}, Faite::liste_apres, {},
                 "La facture 2025-001 n'a plus que 171.00\u00a0$ (avant taxes) à créditer : réduisez cette note de crédit "
                 "avant de l'émettre.",
                 {"1", "-171.00"}, "payee", "0.00", "↩️ Créditée · ↩️ NC-2025-001, NC-2025-002"},
        CasReste{"un_cent_de_trop", false, {"1"}, Faite::liste_apres, {"1", "-100.01"},
                 "La facture 2025-001 n'a plus que 100.00\u00a0$ (avant taxes) à créditer : réduisez cette note de crédit "
                 "avant de l'émettre.",
                 {}, "emise", "114.97", "🛑 En retard · ↩️ NC-2025-001"},
        // Paid, then credited in full in two steps: all of it owed back.
        CasReste{"apres_paiement", true, {"1", "-50.00"}, Faite::liste_apres, {"1", "-150.00"}, nullptr, {}, "payee",
                 "-229.95", "✅ Payée · 2025-07-05 · ↩️ NC-2025-001, NC-2025-002 · à rembourser 229.95\u00a0$"}),
    [](const ::testing::TestParamInfo<CasReste>& i) { return std::string(i.param.nom); });

// "Note de crédit…" on an invoice its credit notes already took entirely
// (before taxes, whatever their rounded taxes) is refused before any draft.
TEST_F(CompagnieAvecClient, LaNoteDeCreditDUneFactureEntierementCrediteeEstRefusee) {
    const std::vector<std::vector<const char*>> credits_emis = {{"2"}, {"1", "1"}};
    for (const std::vector<const char*>& quantites : credits_emis) {
        SCOPED_TRACE(quantites.size());
        const std::int64_t facture = facture_emise();
        for (const char* quantite : quantites) {
            const std::int64_t note = note_par_la_liste(facture);
            app::editeur::EditeurFacture e(c(), note);
            ajuster(e, {quantite});
            emettre(e);
        }
        const std::string numero = champ(facture, "numero");
        const std::int64_t notes = compter("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit'");

        choisir(facture);
        QSignalSpy editeur(onglet_.get(), &OngletFactures::ouvrir_editeur);
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        onglet_->note_credit_sel();
        EXPECT_EQ(q.boite_no(0).titre, QString::fromUtf8("Note de crédit"));
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), "La facture " + numero + " est déjà entièrement créditée.");
        EXPECT_EQ(editeur.size(), 0);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit'"), notes);
        EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE statut='brouillon'"), 0);
        EXPECT_FALSE(c().transaction_ouverte());
    }
}

// ------------------------------------------------------------ the list's status filter

// Money received and credit given on the invoice, in that order; then which
// entries of the list's status filter show it. "Payées" keeps only what money
// came in for: an invoice its credit notes alone settled is "Créditées".
struct CasFiltre {
    const char* nom;
    const char* paiement;  // none, the whole balance ("tout") or this amount
    const char* credit;    // none, or how many of the two tiles are credited
    std::vector<QString> filtres;
    const char* statut;    // the invoice, as stored
};

std::ostream& operator<<(std::ostream& os, const CasFiltre& k) { return os << k.nom; }

class FiltreStatut : public CompagnieAvecClient, public ::testing::WithParamInterface<CasFiltre> {};

TEST_P(FiltreStatut, PayeesSeulementQuandLArgentEstEntre) {
    const CasFiltre& k = GetParam();
    const std::int64_t facture = facture_passee(false);
    if (k.paiement != nullptr) {
        const std::optional<Decimal> montant =
            std::string(k.paiement) == "tout" ? std::nullopt : std::optional(D(k.paiement));
        factures::marquer_payee(c(), facture, std::string("2025-07-05"), std::string("Interac"), montant);
        c().commit();
    }
    if (k.credit != nullptr) {
        const std::int64_t note = note_par_la_liste(facture);
        ASSERT_NE(note, 0);
        app::editeur::EditeurFacture e(c(), note);
        ajuster(e, {k.credit});
        emettre(e);
    }
    EXPECT_EQ(champ(facture, "statut"), k.statut);

    onglet();
    QComboBox* filtre = onglet_->filtre_statut();
    const int toutes = onglet_->tbl()->rowCount();
    std::vector<QString> montree_par;
    for (int i = 0; i < filtre->count(); ++i) {
        filtre->setCurrentIndex(i);
        const QString code = filtre->currentData().toString();
        SCOPED_TRACE(code.toStdString());
        if (rangee_de(facture) >= 0) montree_par.push_back(code);
        // The footer counts what the filter hides, and only that.
        const int masquees = toutes - onglet_->tbl()->rowCount();
        const QString pied = onglet_->lbl_tot_f()->text();
        if (masquees == 0) {
            EXPECT_FALSE(pied.contains(QString::fromUtf8("🔍"))) << pied.toStdString();
        } else {
            const QString mot = masquees == 1 ? QString::fromUtf8("masquée") : QString::fromUtf8("masquées");
            EXPECT_TRUE(pied.contains(QString::fromUtf8("🔍 %1 %2 par le filtre").arg(masquees).arg(mot)))
                << pied.toStdString();
        }
    }
    EXPECT_EQ(montree_par, k.filtres);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, FiltreStatut,
    ::testing::Values(CasFiltre{"payee", "tout", nullptr, {"", "payee"}, "payee"},
                      CasFiltre{"creditee_entierement", nullptr, "2", {"", "creditee"}, "payee"},
                      CasFiltre{"creditee_apres_paiement", "tout", "1", {"", "payee"}, "payee"},
                      CasFiltre{"payee_en_partie", "100.00", nullptr, {"", "en_retard"}, "emise"},
                      CasFiltre{"payee_en_partie_puis_creditee", "114.97", "1", {"", "payee"}, "payee"},
                      CasFiltre{"creditee_en_partie", nullptr, "1", {"", "en_retard"}, "emise"}),
    [](const ::testing::TestParamInfo<CasFiltre>& i) { return std::string(i.param.nom); });

// ------------------------------------------------------------ refusals

// A credit note moved to another client in the editor would lower one
// client's invoice on another's account: its issue is refused in words, and
// nothing is numbered or settled.
TEST_F(CompagnieAvecClient, UneNoteAuNomDUnAutreClientEstRefusee) {
    const std::int64_t facture = facture_emise();
    const std::int64_t note = note_par_la_liste(facture);
    app::editeur::EditeurFacture e(c(), note);
    e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(tremblay_)));
    test::DemandesScriptees q;
    q.cliquer(QMessageBox::Ok);
    e._finaliser();
    EXPECT_EQ(q.boite_no(0).titre, "Finaliser");
    EXPECT_EQ(q.boite_no(0).texte.toStdString(),
              "Cette note de crédit crédite la facture 2025-001, d'un autre client : remettez-la au nom du client de "
              "la facture avant de l'émettre.");
    EXPECT_EQ(champ(note, "statut"), "brouillon");
    EXPECT_EQ(champ(facture, "statut"), "emise");
    EXPECT_EQ(factures::solde(c(), facture), D("229.95"));
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture WHERE numero LIKE 'NC-%'"), 0);
    EXPECT_FALSE(c().transaction_ouverte());
}

// ------------------------------------------------------------ an older base

// Credit notes issued before they settled anything, in a base of the schema
// before: opened by this program, their invoices are settled as an issue now
// settles them, a partial credit leaves the rest owed, no payment is made
// up, and their credit notes no longer keep a due date.
class NotesCreditBaseAncienne : public test::EnvironnementTest {};

TEST_F(NotesCreditBaseAncienne, LesFacturesCrediteesSontRegleesALOuverture) {
    // The program's scripts up to the one before, as an older program had them.
    bd::Connexion c = bd::connexion(chemin("donnees.db"));
    ASSERT_GT(test::migrer_avant(c, QStringLiteral("_notes_credit_reglent.sql"), chemin("scripts"), chemin("copies")), 0);

    const auto inserer = [&](const char* type, const char* statut, const char* total, std::optional<std::int64_t> lie,
                             std::optional<std::string> echeance) {
        return c
            .executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, date_echeance, total, "
                      "facture_liee_id) VALUES (1, ?, ?, 'N', '2025-03-01', ?, ?, ?)",
                      {type, statut, echeance, D(total), lie})
            .dernier_id;
    };
    const std::int64_t entiere = inserer("facture", "emise", "229.95", {}, std::string("2025-04-01"));
    inserer("note_credit", "emise", "229.95", entiere, std::string("2025-04-01"));
    const std::int64_t partielle = inserer("facture", "emise", "229.95", {}, {});
    inserer("note_credit", "emise", "100.00", partielle, {});
    const std::int64_t payee_en_partie = inserer("facture", "emise", "229.95", {}, {});
    c.executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-03-10', '129.95')",
               {payee_en_partie});
    inserer("note_credit", "emise", "100.00", payee_en_partie, {});
    const std::int64_t brouillon_seul = inserer("facture", "emise", "50.00", {}, {});
    inserer("note_credit", "brouillon", "50.00", brouillon_seul, std::string("2025-04-01"));
    const std::int64_t sans_note = inserer("facture", "emise", "0", {}, {});
    c.commit();

    moteur::migrations_moteur::appliquer_migrations(c, moteur::migrations_moteur::DOSSIER_MIGRATIONS, chemin("copies"));
    const struct {
        std::int64_t id;
        const char* statut;
    } attendus[] = {{entiere, "payee"}, {partielle, "emise"}, {payee_en_partie, "payee"}, {brouillon_seul, "emise"},
                    // Of 0 $ it owes nothing, credit note or not: settled too.
                    {sans_note, "payee"}};
    for (const auto& a : attendus)
        EXPECT_EQ(c.valeur("SELECT statut FROM facture WHERE id=?", {a.id}).texte(), a.statut) << a.id;
    EXPECT_EQ(factures::solde(c, partielle), D("129.95"));
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM paiement").entier(), 1);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE type_doc='note_credit' AND date_echeance IS NOT NULL").entier(),
              0);
    EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM facture WHERE type_doc='facture' AND date_echeance='2025-04-01'").entier(),
              1);
}

}  // namespace
