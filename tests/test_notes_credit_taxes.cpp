// A credit note gives back what its invoice charged, tax by tax, on the
// user's path: the company set up by the assistant's own function, the
// invoice typed in the editor and issued through its issue flow, what
// happens between (a regime change through Paramètres → Taxes, a new rate
// through its dialog, the client's card), the credit notes made by the
// invoices list's own "Note de crédit…" and adjusted in the editor's grid,
// issued through the editor's issue flow. Then every reader of their taxes
// says the same: the editor's live totals, the draft's preview, the frozen
// rows, the printed note, the invoice's balance, the list, the dashboard,
// the client's balance, the workbook's Taxes sheet and the CSV export.

#include "app/apercu/apercu_facture.h"
#include "app/apercu/rendu.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/rapports/import_export.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/echange/echange.h"
#include "moteur/fiches/catalogue.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include "support/base_active.h"
#include "support/changement_regime.h"
#include "support/classeur_lu.h"
#include "support/configuration.h"
#include "support/demandes_scriptees.h"
#include "support/liste_documents.h"
#include "support/texte_pdf.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

namespace {

namespace factures = moteur::factures;
namespace fs = std::filesystem;
using app::editeur::EditeurFacture;
using app::onglets::OngletFactures;
using moteur::Decimal;

Decimal D(const std::string& t) { return Decimal::depuis_texte(t); }
std::string cents(const Decimal& m) { return m.quantize(-2, moteur::Arrondi::DemiEloigne).texte_fixe(); }

// One line of the invoice as typed in the editor.
struct LigneTapee {
    const char* description;
    const char* quantite;
    const char* prix;
    const char* nature = "taxable";  // as chosen from the line menu
};

// What happens between the invoice's issue and its credit notes.
enum class Entre {
    rien,
    sortie_du_regime,         // the company leaves registration from 2025-08-01
    inscription_anterieure,   // the small supplier records its registration, effective 2025-06-01
    taux_tps_change,          // TPS at 6 % from 2025-08-01
    client_plus_exonere,      // the client's card no longer exempts it
};

struct Cas {
    const char* nom;
    const char* regime;  // as set up: "tps_tvq" (since 2025-01-01) or "sans"
    bool client_exonere_tvq;
    std::vector<LigneTapee> lignes;
    const char* taxes_facture;  // its frozen rows: "TPS 5 200.00 10.00 · TVQ …"
    Entre entre;
    // Each credit note: the quantity typed on each of the invoice's lines,
    // nullptr where the line is taken off the credit note.
    std::vector<std::vector<const char*>> credits;
    std::vector<const char*> taxes_notes;  // each credit note's frozen rows
    const char* regime_notes;              // frozen on them
    const char* solde;                     // the invoice at the end
    const char* statut;
    const char* percues;  // the workbook's taxes collected in 2025
    const char* pied;     // the taxes of the list's footer
    // The TVQ entered on the subtotal and the TPS ("cascade") from
    // 2025-06-01, through its dialog, before the invoice.
    bool tvq_en_cascade = false;
};

std::ostream& operator<<(std::ostream& os, const Cas& k) { return os << k.nom; }

class Parcours : public test::BaseActive {
protected:
    void SetUp() override {
        BaseActive::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2025, 1, 10), QTime(9, 0)));
    }
    void TearDown() override {
        onglet_.reset();
        BaseActive::TearDown();
    }

    void configurer(const char* regime) {
        moteur::premier_demarrage::appliquer_configuration(
            conn(), test::configuration_assistant(regime, std::string(regime) == "sans" ? "" : "2025-01-01"));
        conn().commit();
    }

    // The client as its card saves it, exempt of TVQ or not.
    void fiche_client(bool exonere_tvq) {
        moteur::clients::Fiche f;
        f.nom_famille = "Roy";
        f.exonere = exonere_tvq;
        if (exonere_tvq) {
            f.motif_exoneration = "Certificat Q-4471";
            f.taxes_exonerees = {"TVQ"};
        }
        roy_ = moteur::clients::enregistrer(conn(), f, roy_ ? std::optional(roy_) : std::nullopt);
        conn().commit();
    }

    // The editor's issue: "Finaliser" in its question, the preview closed.
    static void emettre(EditeurFacture& e) {
        test::DemandesScriptees q;
        q.executer_avec([](QDialog& d) { return test::cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser")); });
        q.executer_avec([](QDialog& d) {
            EXPECT_NE(dynamic_cast<app::apercu::ApercuFacture*>(&d), nullptr);
            return int(QDialog::Rejected);
        });
        e._finaliser();
        EXPECT_EQ(e.result(), int(QDialog::Accepted));
    }

    // The editor's issue refused: "Finaliser" in its question, then the
    // refusal, shown live beside the totals, in its warning; nothing issued.
    static void emission_refusee(EditeurFacture& e, const std::string& refus) {
        EXPECT_EQ(e.totaux().refus.value_or(""), refus);
        EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromStdString(refus).toHtmlEscaped()))
            << e.lbl_totaux->text().toStdString();
        EXPECT_FALSE(e.lbl_totaux->text().contains(QStringLiteral("TOTAL")));
        // Said before the confirmation, which is never asked then.
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        e._finaliser();
        EXPECT_EQ(q.boite_no(0).titre, "Finaliser");
        EXPECT_EQ(q.boite_no(0).texte.toStdString(), refus);
        EXPECT_NE(e.result(), int(QDialog::Accepted));
    }

    std::int64_t facture_tapee(const std::vector<LigneTapee>& lignes) {
        EditeurFacture e(conn());
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
        e.date_em->setDate(QDate(2025, 6, 30));
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            const int r = static_cast<int>(i);
            if (r >= e.table->rowCount()) e._ajouter_rangee();
            e.table->item(r, 1)->setText(QString::fromUtf8(lignes[i].description));
            e.table->item(r, 2)->setText(QString::fromUtf8(lignes[i].quantite));
            e.table->item(r, 3)->setText(QString::fromUtf8(lignes[i].prix));
            e._changer_nature(r, lignes[i].nature);
        }
        emettre(e);
        return e.facture_id.value_or(0);
    }

    // Paramètres → Taxes → "Changer de régime…", answered as the user does.
    void changer_regime(bool inscrit, const QDate& effet) {
        bool ferme = false;
        const std::vector<app::Boite> boites = test::changer_regime(*source_, inscrit, effet, &ferme);
        EXPECT_TRUE(ferme) << (boites.empty() ? std::string() : boites.front().texte.toStdString());
    }

    void nouveau_taux(const char* code, const char* taux, const QDate& debut, const char* base = "sous_total") {
        app::parametres::DialogueNouveauTaux dlg(conn(), nullptr, QString::fromUtf8(code));
        dlg.taux->setText(QString::fromUtf8(taux));
        dlg.base->setCurrentIndex(dlg.base->findData(QString::fromUtf8(base)));
        dlg.debut->setDate(debut);
        EXPECT_TRUE(dlg._sauver());
    }

    void entre(Entre quoi) {
        switch (quoi) {
            case Entre::rien: break;
            case Entre::sortie_du_regime: changer_regime(false, QDate(2025, 8, 1)); break;
            case Entre::inscription_anterieure: changer_regime(true, QDate(2025, 6, 1)); break;
            case Entre::taux_tps_change: nouveau_taux("TPS", "6", QDate(2025, 8, 1)); break;
            case Entre::client_plus_exonere: fiche_client(false); break;
        }
    }

    OngletFactures& onglet() {
        onglet_ = std::make_unique<OngletFactures>(conn());
        return *onglet_;
    }
    // The invoices list's own "Note de crédit…" on the invoice, and its copy
    // of a credit note.
    std::int64_t note_par_la_liste(std::int64_t facture) {
        return test::brouillon_par_la_liste(onglet(), facture, &OngletFactures::note_credit_sel);
    }
    std::int64_t copie_par_la_liste(std::int64_t note) {
        return test::brouillon_par_la_liste(onglet(), note, &OngletFactures::copier_sel);
    }

    // A document's frozen tax rows, "TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95".
    std::string taxes_figees(std::int64_t id) {
        std::string r;
        conn().pour_chaque("SELECT code_fige, taux_fige, montant_base, montant FROM facture_taxe WHERE facture_id=? "
                           "ORDER BY id",
                           {id}, [&](const moteur::bd::Ligne& l) {
                               if (!r.empty()) r += " · ";
                               r += l[0].texte() + " " + l[1].decimal().normaliser().texte() + " " +
                                    cents(l[2].decimal()) + " " + cents(l[3].decimal());
                           });
        return r;
    }
    Decimal montant(std::int64_t id, const char* colonne) {
        return conn().valeur(std::string("SELECT ") + colonne + " FROM facture WHERE id=?", {id}).decimal();
    }
    std::string champ(std::int64_t id, const char* colonne) {
        return conn().valeur(std::string("SELECT ") + colonne + " FROM facture WHERE id=?", {id}).texte();
    }

    std::unique_ptr<OngletFactures> onglet_;
    std::int64_t roy_ = 0;
};

class NoteCreditTaxes : public Parcours, public ::testing::WithParamInterface<Cas> {};

// The taxes the editor shows, as frozen rows would read them: "TPS 4.28 · TVQ 8.53".
std::string taxes_montrees(const app::editeur::TotauxAffiches& t) {
    std::string r;
    for (const auto& [code, m] : t.taxes) r += (r.empty() ? "" : " · ") + code + " " + cents(-m);
    return r;
}

// The same rows without their rates and bases.
std::string codes_et_montants(const std::string& figees) {
    std::string r;
    QStringList morceaux = QString::fromStdString(figees).split(QStringLiteral(" · "), Qt::SkipEmptyParts);
    for (const QString& m : morceaux) {
        const QStringList champs = m.split(' ');
        r += (r.empty() ? "" : " · ") + champs.front().toStdString() + " " + champs.back().toStdString();
    }
    return r;
}

// What the workbook's Taxes sheet says was collected of `code`: the number
// beside "<code> perçue…", 0 when the period collected none.
std::string percue(const test::FeuilleLue& f, const std::string& code) {
    for (const std::string& ref : f.references()) {
        if (!QString::fromStdString(f.texte(ref)).startsWith(QString::fromStdString(code + " perçue"))) continue;
        const int ligne = test::position_cellule(ref).first;
        for (const std::string& autre : f.references()) {
            if (test::position_cellule(autre).first == ligne && f.cellule(autre).numerique)
                return cents(D(QString::number(f.nombre(autre), 'f', 2).toStdString()));
        }
    }
    return "0.00";
}

TEST_P(NoteCreditTaxes, LaNoteRendCeQueLaFactureAFacture) {
    const Cas& k = GetParam();
    configurer(k.regime);
    fiche_client(k.client_exonere_tvq);
    if (k.tvq_en_cascade) nouveau_taux("TVQ", "9,975", QDate(2025, 6, 1), "sous_total_plus_taxes_avant");

    moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
    const std::int64_t facture = facture_tapee(k.lignes);
    ASSERT_NE(facture, 0);
    ASSERT_EQ(champ(facture, "numero"), "2025-001");
    ASSERT_EQ(taxes_figees(facture), k.taxes_facture);
    const std::string exoneration_facture = champ(facture, "exoneration_figee");

    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    entre(k.entre);

    std::vector<std::int64_t> notes;
    Decimal credite;
    for (std::size_t n = 0; n < k.credits.size(); ++n) {
        SCOPED_TRACE("note " + std::to_string(n + 1));
        const std::int64_t note = note_par_la_liste(facture);
        ASSERT_NE(note, 0);
        notes.push_back(note);
        app::editeur::TotauxAffiches montres;
        {
            EditeurFacture e(conn(), note);
            // The lines taken off first, from the bottom, then the quantities.
            const std::vector<const char*>& quantites = k.credits[n];
            for (int r = static_cast<int>(quantites.size()) - 1; r >= 0; --r) {
                if (quantites[static_cast<std::size_t>(r)] != nullptr) continue;
                e.table->setCurrentCell(r, 1);
                e._supprimer_rangee();
            }
            int r = 0;
            for (std::size_t i = 0; i < quantites.size(); ++i) {
                if (quantites[i] == nullptr) continue;
                e.table->item(r, 2)->setText(QString::fromUtf8(quantites[i]));
                // Prices and amounts read as the printed note: negative.
                EXPECT_EQ(e.table->item(r, 3)->text(), QStringLiteral("-") + k.lignes[i].prix);
                EXPECT_TRUE(e.table->item(r, 4)->text().startsWith('-')) << e.table->item(r, 4)->text().toStdString();
                ++r;
            }
            montres = e.totaux();
            EXPECT_FALSE(montres.refus) << *montres.refus;
            // Why none, when none: the invoice's own words, not the regime's.
            if (k.taxes_notes[n][0] == '\0' && std::string(k.regime_notes) == "petit_fournisseur") {
                EXPECT_EQ(e.lbl_note->text().toStdString(),
                          "Aucune taxe : la facture 2025-001 a été émise sans taxes, sa note de crédit n'en rend aucune.");
            }
            // The draft's preview shows what the editor shows.
            e._enregistrer();
            const QString brouillon = app::apercu::construire_html(conn(), note);
            for (const auto& [code, m] : montres.taxes)
                EXPECT_TRUE(brouillon.contains(QString::fromStdString(cents(m)))) << code << brouillon.toStdString();
            emettre(e);
        }
        ASSERT_EQ(champ(note, "statut"), "emise");
        // Typed negative, stored as the invoice's lines are.
        EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=? AND prix_unitaire < 0", {note})
                      .entier(),
                  0);
        // What lands is what the editor showed, negative there, positive here.
        EXPECT_EQ(taxes_figees(note), k.taxes_notes[n]);
        EXPECT_EQ(taxes_montrees(montres), codes_et_montants(k.taxes_notes[n]));
        EXPECT_EQ(montant(note, "total"), -montres.total);
        EXPECT_EQ(montant(note, "sous_total") + montant(note, "total_taxes"), montant(note, "total"));
        EXPECT_EQ(champ(note, "regime_fige"), k.regime_notes);
        EXPECT_EQ(champ(note, "exoneration_figee"), exoneration_facture);
        if (std::string(k.regime_notes) == "inscrit") {
            EXPECT_EQ(champ(note, "no_tps_fige"), champ(facture, "no_tps_fige"));
            EXPECT_EQ(champ(note, "no_tvq_fige"), champ(facture, "no_tvq_fige"));
        }
        credite += montant(note, "total");

        // The printed note, in the preview and in its PDF, gives back those
        // very taxes.
        const fs::path pdf = chemin("note " + std::to_string(note) + ".pdf");
        app::apercu::ApercuFacture(conn(), note)._ecrire_pdf(pdf);
        const std::string papier = test::texte_pdf(pdf);
        const std::string page = app::apercu::construire_html(conn(), note).toStdString();
        for (const std::string& imprime : {page, papier}) {
            conn().pour_chaque("SELECT code_fige, taux_fige, montant FROM facture_taxe WHERE facture_id=?", {note},
                               [&](const moteur::bd::Ligne& l) {
                                   const std::string taxe =
                                       l[0].texte() + " (" + l[1].decimal().normaliser().texte() + " %)";
                                   EXPECT_NE(imprime.find(taxe), std::string::npos) << taxe << "\n" << imprime;
                                   EXPECT_NE(imprime.find("-" + cents(l[2].decimal())), std::string::npos);
                               });
            if (taxes_figees(note).empty()) {
                EXPECT_EQ(imprime.find(" %)"), std::string::npos) << imprime;
            }
            EXPECT_NE(imprime.find("-" + cents(montant(note, "total")) + " $"), std::string::npos) << imprime;
        }
    }

    // The invoice: what is owed on it, and its status.
    const Decimal total_facture = montant(facture, "total");
    EXPECT_EQ(factures::solde(conn(), facture), D(k.solde));
    EXPECT_EQ(total_facture - credite, D(k.solde));
    EXPECT_EQ(champ(facture, "statut"), k.statut);
    // The dashboard: invoiced less credited, and what is still owed.
    const factures::TableauBord tb = factures::tableau_bord(conn());
    EXPECT_EQ(tb.facture_annee, D(k.solde));
    EXPECT_EQ(tb.a_recevoir, D(k.solde));
    // The client's balance.
    std::optional<Decimal> solde_client;
    for (const auto& l : moteur::rapport_listes::_lignes_clients(conn(), false)) {
        if (std::get<std::string>(l.at("nom")) == "Roy") solde_client = std::get<Decimal>(l.at("solde"));
    }
    ASSERT_TRUE(solde_client.has_value());
    EXPECT_EQ(*solde_client, D(k.solde));

    // The list: each credit note's total, negative; the period's taxes.
    onglet();
    for (const std::int64_t note : notes)
        EXPECT_EQ(onglet_->tbl()->item(test::rangee_du_document(*onglet_->tbl(), note), 5)->text(),
                  QString::fromStdString("-" + cents(montant(note, "total")) + "\u00a0$"));
    const QString pied = onglet_->lbl_tot_f()->text();
    EXPECT_TRUE(pied.contains(QString::fromUtf8(k.pied))) << pied.toStdString();
    EXPECT_TRUE(pied.contains(QString::fromStdString("Total " + cents(D(k.solde)) + "\u00a0$"))) << pied.toStdString();

    // The workbook's Taxes sheet: what the period collected.
    const test::ClasseurLu classeur(
        moteur::rapport_xlsx::generer(conn(), "2025-01-01", "2025-12-31", chemin("rapports"), {"taxes"}));
    const test::FeuilleLue& feuille = classeur.feuille("Taxes");
    EXPECT_EQ("TPS " + percue(feuille, "TPS") + " · TVQ " + percue(feuille, "TVQ"), k.percues);

    // The CSV export of the documents: each credit note's taxes, negative.
    const fs::path csv = chemin("Mes factures.csv");
    {
        test::DemandesScriptees q;
        q.choisir(QString::fromStdString(csv.string())).cliquer(QMessageBox::Ok);
        app::rapports::exporter(nullptr, conn(), QStringLiteral("factures"));
    }
    const moteur::echange::Tableau t = moteur::echange::lire_tableau(csv);
    ASSERT_GE(t.entetes.size(), 7u);
    EXPECT_EQ(t.entetes[5], "Taxes");
    std::map<std::string, Decimal> taxes_csv;
    for (const auto& l : t.lignes) taxes_csv[l.at(0)] = D(l.at(5));
    for (const std::int64_t note : notes)
        EXPECT_EQ(taxes_csv[champ(note, "numero")], -montant(note, "total_taxes")) << champ(note, "numero");
}

INSTANTIATE_TEST_SUITE_P(
    Cas, NoteCreditTaxes,
    ::testing::Values(
        Cas{"credit_total", "tps_tvq", false, {{"Pose de céramique", "2", "100.00"}},
            "TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95", Entre::rien, {{"2"}},
            {"TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95"}, "inscrit", "0.00", "payee", "TPS 0.00 · TVQ 0.00",
            "TPS 0.00\u00a0$ · TVQ 0.00\u00a0$"},
        // Each half rounds up (8.845, 17.645775): the second takes what the
        // first left, never the cent the invoice did not charge.
        Cas{"deux_moities", "tps_tvq", false, {{"Armoire A", "1", "176.90"}, {"Armoire B", "1", "176.90"}},
            "TPS 5 353.80 17.69 · TVQ 9.975 353.80 35.29", Entre::rien, {{"1", nullptr}, {nullptr, "1"}},
            {"TPS 5 176.90 8.85 · TVQ 9.975 176.90 17.65", "TPS 5 176.90 8.84 · TVQ 9.975 176.90 17.64"}, "inscrit",
            "0.00", "payee", "TPS 0.00 · TVQ 0.00", "TPS 0.00\u00a0$ · TVQ 0.00\u00a0$"},
        // Out of registration since: the credit still gives back what was
        // charged. It adjusts the sale it corrects, so it sits on its
        // invoice's side of the return, dated after leaving as it is: the
        // return gives back what it collected.
        Cas{"apres_sortie_du_regime", "tps_tvq", false, {{"Pose de céramique", "2", "100.00"}},
            "TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95", Entre::sortie_du_regime, {{"2"}},
            {"TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95"}, "inscrit", "0.00", "payee", "TPS 0.00 · TVQ 0.00",
            "TPS 0.00\u00a0$ · TVQ 0.00\u00a0$"},
        // Issued untaxed, the registration then recorded from an earlier
        // date: no tax was charged, none is given back.
        Cas{"facture_sans_taxes_puis_inscription_anterieure", "sans", false, {{"Rénovation", "1", "1200.00"}}, "",
            Entre::inscription_anterieure, {{"1"}}, {""}, "petit_fournisseur", "0.00", "payee", "TPS 0.00 · TVQ 0.00",
            "Taxes 0.00\u00a0$"},
        // The rate changed since: the invoice's rate is the one given back.
        Cas{"apres_changement_de_taux", "tps_tvq", false, {{"Pose de céramique", "2", "100.00"}},
            "TPS 5 200.00 10.00 · TVQ 9.975 200.00 19.95", Entre::taux_tps_change, {{"1"}},
            {"TPS 5 100.00 5.00 · TVQ 9.975 100.00 9.98"}, "inscrit", "114.97", "emise", "TPS 5.00 · TVQ 9.97",
            "TPS 5.00\u00a0$ · TVQ 9.97\u00a0$"},
        // Exempt of TVQ when invoiced, no longer when credited: no TVQ either way.
        Cas{"client_exonere_de_la_tvq", "tps_tvq", true, {{"Pose de céramique", "2", "100.00"}}, "TPS 5 200.00 10.00",
            Entre::client_plus_exonere, {{"2"}}, {"TPS 5 200.00 10.00"}, "inscrit", "0.00", "payee",
            "TPS 0.00 · TVQ 0.00", "TPS 0.00\u00a0$"},
        // One hour of three.
        Cas{"une_partie_de_la_quantite", "tps_tvq", false, {{"Main-d'œuvre", "3", "85.50"}},
            "TPS 5 256.50 12.83 · TVQ 9.975 256.50 25.59", Entre::rien, {{"1"}},
            {"TPS 5 85.50 4.28 · TVQ 9.975 85.50 8.53"}, "inscrit", "196.61", "emise", "TPS 8.55 · TVQ 17.06",
            "TPS 8.55\u00a0$ · TVQ 17.06\u00a0$"},
        // The TVQ in cascade: on each note's lines and the TPS they bore; the
        // second gives back what the first left of each.
        Cas{"cascade_deux_moities", "tps_tvq", false, {{"Armoire A", "1", "176.90"}, {"Armoire B", "1", "176.90"}},
            "TPS 5 353.80 17.69 · TVQ 9.975 371.49 37.06", Entre::rien, {{"1", nullptr}, {nullptr, "1"}},
            {"TPS 5 176.90 8.85 · TVQ 9.975 185.75 18.53", "TPS 5 176.90 8.84 · TVQ 9.975 185.75 18.53"}, "inscrit",
            "0.00", "payee", "TPS 0.00 · TVQ 0.00", "TPS 0.00\u00a0$ · TVQ 0.00\u00a0$", true},
        Cas{"cascade_une_partie_de_la_quantite", "tps_tvq", false, {{"Main-d'œuvre", "3", "85.50"}},
            "TPS 5 256.50 12.83 · TVQ 9.975 269.33 26.87", Entre::rien, {{"1"}},
            {"TPS 5 85.50 4.28 · TVQ 9.975 89.78 8.96"}, "inscrit", "197.46", "emise", "TPS 8.55 · TVQ 17.91",
            "TPS 8.55\u00a0$ · TVQ 17.91\u00a0$", true}),
    [](const ::testing::TestParamInfo<Cas>& i) { return std::string(i.param.nom); });

// A credit note that would give back more of a tax than the invoice has
// left of it, though not more before taxes (a taxable line credited twice,
// the exempt one never), is refused in its own words: live in the editor's
// totals and at its issue, which writes nothing. Credited as the exempt
// line it is, it goes through.
TEST_F(Parcours, RienAuDelaDUneTaxeFacturee) {
    configurer("tps_tvq");
    fiche_client(false);
    moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
    const std::int64_t facture =
        facture_tapee({{"Pose de céramique", "1", "100.00"}, {"Frais de permis", "1", "100.00", "exoneree"}});
    ASSERT_EQ(taxes_figees(facture), "TPS 5 100.00 5.00 · TVQ 9.975 100.00 9.98");

    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    const std::int64_t premiere = note_par_la_liste(facture);
    {
        EditeurFacture e(conn(), premiere);
        e.table->setCurrentCell(1, 1);
        e._supprimer_rangee();
        emettre(e);
    }
    ASSERT_EQ(taxes_figees(premiere), "TPS 5 100.00 5.00 · TVQ 9.975 100.00 9.98");

    const std::string refus =
        "La facture 2025-001 n'a plus que 0.00\u00a0$ de TPS à créditer (sur 5.00\u00a0$ facturés), et cette note de crédit "
        "en rendrait 5.00\u00a0$ : réduisez-la avant de l'émettre.";
    const std::int64_t seconde = copie_par_la_liste(premiere);
    ASSERT_NE(seconde, 0);
    {
        EditeurFacture e(conn(), seconde);
        emission_refusee(e, refus);
    }
    EXPECT_EQ(champ(seconde, "statut"), "brouillon");
    EXPECT_EQ(champ(seconde, "numero"), "");
    EXPECT_EQ(taxes_figees(seconde), "");
    EXPECT_EQ(factures::solde(conn(), facture), D("100.00"));
    EXPECT_FALSE(conn().transaction_ouverte());

    {
        EditeurFacture e(conn(), seconde);
        e._changer_nature(0, "exoneree");
        EXPECT_FALSE(e.totaux().refus);
        EXPECT_TRUE(e.totaux().taxes.empty());
        EXPECT_EQ(e.totaux().total, D("-100.00"));
        emettre(e);
    }
    EXPECT_EQ(champ(seconde, "numero"), "NC-2025-002");
    EXPECT_EQ(taxes_figees(seconde), "");
    EXPECT_EQ(factures::solde(conn(), facture), D("0.00"));
    EXPECT_EQ(champ(facture, "statut"), "payee");
}

// A credit note that names no invoice bears the taxes of its own date, as
// any document does: the regime and the rate in force that day, in the
// editor as issued. A catalogue article chosen from the code box shows its
// price as the note prints it; both lines are stored as an invoice's are.
struct CasNoteSeule {
    const char* nom;
    const char* regime;  // as set up
    Entre entre;         // recorded on 2025-09-15, before the note is made
    QDate date;          // the note's
    const char* taxes;   // its frozen rows
    const char* total;
    const char* regime_fige;
};

std::ostream& operator<<(std::ostream& os, const CasNoteSeule& k) { return os << k.nom; }

class NoteSansFacture : public Parcours, public ::testing::WithParamInterface<CasNoteSeule> {};

TEST_P(NoteSansFacture, GardeLesTaxesDeSaDate) {
    const CasNoteSeule& k = GetParam();
    configurer(k.regime);
    fiche_client(false);
    moteur::catalogue::Article boite;
    boite.code = "BOI-1";
    boite.libelle_court = "Boîte de tuiles";
    boite.type_art = "bien";
    boite.prix_unitaire = D("40.00");
    const std::int64_t article = moteur::catalogue::enregistrer_article(conn(), std::nullopt, boite);
    conn().commit();
    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    entre(k.entre);

    std::optional<std::int64_t> note;
    {
        EditeurFacture e(conn(), std::nullopt, "note_credit");
        e.combo_client->setCurrentIndex(e.combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
        e.date_em->setDate(k.date);
        e.table->item(0, 1)->setText(QStringLiteral("Retour de marchandise"));
        e.table->item(0, 3)->setText(QStringLiteral("-100.00"));
        EXPECT_EQ(e.table->item(0, 4)->text(), QStringLiteral("-100.00"));
        e._ajouter_rangee();
        auto* code = qobject_cast<QComboBox*>(e.table->cellWidget(1, 0));
        ASSERT_NE(code, nullptr);
        code->setCurrentIndex(code->findData(QVariant::fromValue<qlonglong>(article)));
        EXPECT_EQ(e.table->item(1, 3)->text(), QStringLiteral("-40.00"));
        EXPECT_EQ(e.table->item(1, 4)->text(), QStringLiteral("-40.00"));
        EXPECT_EQ(e.totaux().total, -D(k.total));
        // Untaxed, it says why as the regime of its date has it.
        const std::string pourquoi = k.taxes[0] == '\0' ? moteur::taxes::phrase_sans_taxes(conn(), "2025-05-15") : "";
        EXPECT_EQ(e.lbl_note->text().toStdString(), pourquoi);
        emettre(e);
        note = e.facture_id;
    }
    ASSERT_TRUE(note);
    EXPECT_TRUE(champ(*note, "facture_liee_id").empty());
    EXPECT_EQ(taxes_figees(*note), k.taxes);
    EXPECT_EQ(montant(*note, "total"), D(k.total));
    EXPECT_EQ(champ(*note, "regime_fige"), k.regime_fige);
    EXPECT_EQ(conn().valeur("SELECT group_concat(prix_unitaire, ' ') FROM (SELECT prix_unitaire FROM "
                            "ligne_facture WHERE facture_id=? ORDER BY position)",
                            {*note})
                  .texte(),
              "100 40");
}

INSTANTIATE_TEST_SUITE_P(
    Cas, NoteSansFacture,
    ::testing::Values(
        CasNoteSeule{"avant_changement_de_taux", "tps_tvq", Entre::taux_tps_change, QDate(2025, 7, 15),
                     "TPS 5 140.00 7.00 · TVQ 9.975 140.00 13.97", "160.97", "inscrit"},
        CasNoteSeule{"apres_changement_de_taux", "tps_tvq", Entre::taux_tps_change, QDate(2025, 9, 15),
                     "TPS 6 140.00 8.40 · TVQ 9.975 140.00 13.97", "162.37", "inscrit"},
        // The registration recorded from 2025-06-01: before it, no tax.
        CasNoteSeule{"avant_l_inscription", "sans", Entre::inscription_anterieure, QDate(2025, 5, 15), "", "140.00",
                     "petit_fournisseur"},
        CasNoteSeule{"apres_l_inscription", "sans", Entre::inscription_anterieure, QDate(2025, 9, 15),
                     "TPS 5 140.00 7.00 · TVQ 9.975 140.00 13.97", "160.97", "inscrit"}),
    [](const ::testing::TestParamInfo<CasNoteSeule>& i) { return std::string(i.param.nom); });

// A price typed positive, as on an invoice, would make the credit note
// charge the client: refused in its own words, live in the editor and at
// the issue, which writes nothing; typed as the note prints it, it goes.
// The same for a credit note of an invoice and for one that names none.
TEST_F(Parcours, UnPrixTapeEnPositifNeRendRien) {
    configurer("tps_tvq");
    fiche_client(false);
    moteur::horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(9, 0)));
    const std::int64_t facture = facture_tapee({{"Pose de céramique", "2", "100.00"}});
    moteur::horloge::fixer(QDateTime(QDate(2025, 9, 15), QTime(10, 0)));
    const std::string refus = "Cette note de crédit ne rend rien au client : telle quelle, elle lui ferait payer "
                              "100.00\u00a0$ avant taxes. Tapez ses prix en négatif, comme la note les imprime.";
    for (const bool liee : {true, false}) {
        SCOPED_TRACE(liee ? "note de la facture" : "note sans facture");
        std::optional<std::int64_t> note;
        if (liee) note = note_par_la_liste(facture);
        auto e = note ? std::make_unique<EditeurFacture>(conn(), *note)
                      : std::make_unique<EditeurFacture>(conn(), std::nullopt, "note_credit");
        if (!liee) {
            e->combo_client->setCurrentIndex(e->combo_client->findData(QVariant::fromValue<qlonglong>(roy_)));
            e->table->item(0, 1)->setText(QStringLiteral("Pose de céramique"));
        }
        e->table->item(0, 2)->setText(QStringLiteral("1"));
        e->table->item(0, 3)->setText(QStringLiteral("100.00"));
        EXPECT_EQ(e->table->item(0, 4)->text(), QStringLiteral("100.00"));
        emission_refusee(*e, refus);
        ASSERT_TRUE(e->facture_id);
        EXPECT_EQ(champ(*e->facture_id, "statut"), "brouillon");
        EXPECT_EQ(taxes_figees(*e->facture_id), "");
        EXPECT_EQ(factures::solde(conn(), facture), D(liee ? "229.95" : "114.97"));
        EXPECT_FALSE(conn().transaction_ouverte());

        e->table->item(0, 3)->setText(QStringLiteral("-100.00"));
        EXPECT_FALSE(e->totaux().refus);
        EXPECT_EQ(e->totaux().total, D("-114.98"));
        emettre(*e);
        EXPECT_EQ(taxes_figees(*e->facture_id), "TPS 5 100.00 5.00 · TVQ 9.975 100.00 9.98");
    }
    EXPECT_EQ(champ(facture, "statut"), "emise");
    EXPECT_EQ(factures::solde(conn(), facture), D("114.97"));
}

}  // namespace
