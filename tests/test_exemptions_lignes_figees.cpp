// A credit note gives back the taxes its line bore: the invoice's lines
// freeze at issue what their article was exempt of, and the credit note made
// by the invoices list's own "Note de crédit…" reads that, whatever the
// catalogue says since. "Livre" exempt of TVQ, invoice Livre 100 + Service
// 100 (TPS 10.00, TVQ 9.98): the credit note of the Livre line gives back
// TPS 5.00 alone (105.00) after the exemption is removed; the other way
// round, it gives back its TVQ 9.98 (114.98) after one is added. A line
// issued before lines were frozen reads its invoice's frozen tax bases.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"

#include "support/base_active.h"
#include "support/base_ancienne.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"
#include "support/emission_editeur.h"
#include "support/liste_documents.h"

#include <QMessageBox>
#include <QTableWidget>

#include <memory>

namespace {

using app::editeur::EditeurFacture;
using app::onglets::OngletFactures;
using moteur::Decimal;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }
std::string cents(const Decimal& m) { return m.quantize(-2, moteur::Arrondi::DemiEloigne).texte_fixe(); }

struct Cas {
    const char* nom;
    bool exempt_a_l_emission;
    bool exempt_ensuite;
    bool ancienne_base;  // the invoice's lines issued before they were frozen
    const char* prix_service;  // one the frozen bases tell apart from the Livre's
    const char* taxes_facture;
    const char* taxes_note;
    const char* total_note;
    const char* taxes_copie;  // a copy of the invoice issued after the change
};

std::ostream& operator<<(std::ostream& os, const Cas& k) { return os << k.nom; }

class ExemptionsLignesFigees : public test::BaseActive, public ::testing::WithParamInterface<Cas> {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
        moteur::premier_demarrage::appliquer_configuration(conn(),
                                                           test::configuration_assistant("tps_tvq", "2025-01-01"));
        moteur::clients::Fiche f;
        f.nom_famille = "Roy";
        roy_ = moteur::clients::enregistrer(conn(), f);
        livre_ = article("LIVRE", "Livre");
        service_ = article("SERV", "Service");
        conn().commit();
    }
    void TearDown() override {
        onglet_.reset();
        BaseActive::TearDown();
    }

    std::int64_t article(const char* code, const char* libelle) {
        moteur::catalogue::Article a;
        a.code = code;
        a.libelle_court = libelle;
        a.prix_unitaire = D("100");
        return moteur::catalogue::enregistrer_article(conn(), std::nullopt, a);
    }
    // The catalogue's exemption of the article, as the engine writes it.
    void exempter_livre(bool tvq) {
        moteur::taxes::poser_exemptions(conn(), "article", livre_, tvq ? std::vector<std::string>{"TVQ"}
                                                                       : std::vector<std::string>{},
                                        std::string("Livre imprimé"));
        conn().commit();
    }

    std::int64_t facture(const char* prix_service) {
        const std::int64_t id = moteur::factures::creer_brouillon(conn(), roy_);
        moteur::factures::ajouter_ligne_saisie(conn(), id, {"Livre", Decimal(1), D("100"), livre_});
        moteur::factures::ajouter_ligne_saisie(conn(), id, {"Service", Decimal(1), D(prix_service), service_});
        moteur::factures::finaliser(conn(), id, std::string("2025-06-30"));
        return id;
    }

    // A line issued before lines were frozen, as an older base holds it.
    void oublier_le_gel(std::int64_t facture) { test::oublier_exemptions_figees(conn(), facture); }

    std::string exemptions_figees(std::int64_t id) {
        std::string r;
        conn().pour_chaque("SELECT description, exemptions_figees FROM ligne_facture WHERE facture_id=? ORDER BY position",
                           {id}, [&](const moteur::bd::Ligne& l) {
                               r += (r.empty() ? "" : " · ") + l[0].texte() + " [" +
                                    (l[1].est_nul() ? std::string("non figée") : l[1].texte()) + "]";
                           });
        return r;
    }
    std::string taxes_figees(std::int64_t id) {
        std::string r;
        conn().pour_chaque("SELECT code_fige, montant FROM facture_taxe WHERE facture_id=? ORDER BY id", {id},
                           [&](const moteur::bd::Ligne& l) {
                               r += (r.empty() ? "" : " · ") + l[0].texte() + " " + cents(l[1].decimal());
                           });
        return r;
    }

    // The invoices list's own "Note de crédit…", the Service line taken off
    // in the editor's grid, issued through the editor's issue flow; what the
    // editor showed live before the issue.
    std::string crediter_le_livre(std::int64_t facture, std::int64_t& note) {
        onglet_ = std::make_unique<OngletFactures>(conn());
        note = test::brouillon_par_la_liste(*onglet_, facture, &OngletFactures::note_credit_sel);
        EditeurFacture e(conn(), note);
        e.table->setCurrentCell(1, 1);
        e._supprimer_rangee();
        std::string montrees;
        for (const auto& [code, m] : e.totaux().taxes) montrees += (montrees.empty() ? "" : " · ") + code + " " + cents(-m);
        test::finaliser_dans_l_editeur(e);
        return montrees;
    }

    std::unique_ptr<OngletFactures> onglet_;
    std::int64_t roy_ = 0;
    std::int64_t livre_ = 0;
    std::int64_t service_ = 0;
};

}  // namespace

TEST_P(ExemptionsLignesFigees, LaNoteRendLesTaxesQueSaLigneAPortees) {
    const Cas& k = GetParam();
    exempter_livre(k.exempt_a_l_emission);
    const std::int64_t f = facture(k.prix_service);
    ASSERT_EQ(taxes_figees(f), k.taxes_facture);
    EXPECT_EQ(exemptions_figees(f),
              std::string("Livre [") + (k.exempt_a_l_emission ? "TVQ" : "") + "] · Service []");
    if (k.ancienne_base) oublier_le_gel(f);

    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    exempter_livre(k.exempt_ensuite);

    std::int64_t note = 0;
    const std::string montrees = crediter_le_livre(f, note);
    ASSERT_NE(note, 0);
    EXPECT_EQ(montrees, k.taxes_note);
    EXPECT_EQ(lu("SELECT statut FROM facture WHERE id=?", {note}).texte(), "emise");
    EXPECT_EQ(taxes_figees(note), k.taxes_note);
    EXPECT_EQ(cents(lu("SELECT total FROM facture WHERE id=?", {note}).decimal()), k.total_note);
    // The credit note freezes what it read: its invoice's exemption.
    EXPECT_EQ(exemptions_figees(note), std::string("Livre [") + (k.exempt_a_l_emission ? "TVQ" : "") + "]");
    // Reprinted, the invoice shows the taxes it froze.
    const QString page = app::apercu::construire_html(conn(), f);
    for (const QString& taxe : QString::fromUtf8(k.taxes_facture).split(QStringLiteral(" · ")))
        EXPECT_TRUE(page.contains(taxe.section(' ', 1))) << taxe.toStdString();
    // The list's own copy of the invoice is a new sale: it takes the
    // catalogue of its own day.
    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 16), QTime(10, 0)));
    const std::int64_t copie = test::brouillon_par_la_liste(*onglet_, f, &OngletFactures::copier_sel);
    ASSERT_NE(copie, 0);
    EXPECT_EQ(exemptions_figees(copie), "Livre [non figée] · Service [non figée]");
    moteur::factures::finaliser(conn(), copie, std::string("2025-09-16"));
    EXPECT_EQ(taxes_figees(copie), k.taxes_copie);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ExemptionsLignesFigees,
    ::testing::Values(
        Cas{"exempté à l'émission, exemption retirée ensuite", true, false, false, "100", "TPS 10.00 · TVQ 9.98",
            "TPS 5.00", "105.00", "TPS 10.00 · TVQ 19.95"},
        Cas{"pas exempté à l'émission, exemption ajoutée ensuite", false, true, false, "100", "TPS 10.00 · TVQ 19.95",
            "TPS 5.00 · TVQ 9.98", "114.98", "TPS 10.00 · TVQ 9.98"},
        Cas{"exempté, toujours exempté", true, true, false, "100", "TPS 10.00 · TVQ 9.98", "TPS 5.00", "105.00",
            "TPS 10.00 · TVQ 9.98"},
        Cas{"base ancienne : exemption retirée ensuite", true, false, true, "150", "TPS 12.50 · TVQ 14.96",
            "TPS 5.00", "105.00", "TPS 12.50 · TVQ 24.94"},
        Cas{"base ancienne : exemption ajoutée ensuite", false, true, true, "150", "TPS 12.50 · TVQ 24.94",
            "TPS 5.00 · TVQ 9.98", "114.98", "TPS 12.50 · TVQ 14.96"}),
    [](const ::testing::TestParamInfo<Cas>& i) { return "cas" + std::to_string(i.index); });
