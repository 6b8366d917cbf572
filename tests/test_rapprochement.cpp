// One small business's year, built through the functions its windows call,
// reads the same wherever a user or an accountant looks at it: the
// dashboard, the invoices list and its footer, each client's balance, the
// accountant's CSV pack and workbook, the CSV export, the fiscal-year
// closing and the year-end package. Sales are net of credit notes, taxes
// collected net of the taxes credited, a credit note is never money
// received, and no receivable holds a credited amount; every figure to the
// cent.

#include "support/classeur_lu.h"
#include "support/lecture_rapports.h"
#include "support/environnement.h"

#include "app/commun/widgets_dates.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/principale/fenetre_principale.h"
#include "app/rapports/document_pdf.h"
#include "moteur/documents/decision.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/document_lu.h"
#include "moteur/documents/enregistrement.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/echange/csv.h"
#include "moteur/echange/echange.h"
#include "moteur/fiches/clients.h"
#include "moteur/fiches/depenses.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QProcess>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace moteur;
using test::a_cote;
using test::Controle;
using test::lire_csv;
using test::reference;
using test::somme_colonne;
using test::total_colonne;
using test::valeur_resume;
using test::verifier;
namespace fs = std::filesystem;
namespace enr = moteur::enregistrement;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

constexpr char DU[] = "2026-01-01";
constexpr char AU[] = "2026-12-31";
// The day everything is read: the last day of the year.
constexpr char JOUR[] = "2026-12-31";

// Where a workbook figure is read: beside its label, or in the TOTAL row
// under its column title.
enum class Place { Libelle, Total };

struct FigureClasseur {
    const char* feuille;
    Place place;
    const char* titre;
    const char* attendu;
};

// Every figure of the accountant's workbook this year shows.
const std::vector<FigureClasseur> FIGURES_CLASSEUR{
    {"Sommaire", Place::Libelle, "Ventes (avant taxes)", "5800.00"},
    {"Sommaire", Place::Libelle, "Dépenses (avant taxes)", "350.00"},
    {"Sommaire", Place::Libelle, "Bénéfice (avant autres revenus)", "5450.00"},
    {"Sommaire", Place::Libelle, "TPS nette (perçue − payée)", "237.50"},
    {"Sommaire", Place::Libelle, "TVQ nette (perçue − payée)", "294.26"},
    {"Factures", Place::Total, "Sous-total", "5800.00"},
    {"Factures", Place::Total, "Non taxable", "700.00"},
    {"Factures", Place::Total, "TPS", "255.00"},
    {"Factures", Place::Total, "TVQ", "329.18"},
    {"Factures", Place::Total, "Total", "6384.18"},
    {"Factures", Place::Libelle, "dont Petit fournisseur (1) :", "500.00"},
    {"Factures", Place::Libelle, "dont Inscrit (9) :", "5300.00"},
    {"Dépenses", Place::Total, "Avant taxes", "350.00"},
    {"Dépenses", Place::Total, "TPS payée", "17.50"},
    {"Dépenses", Place::Total, "TVQ payée", "34.92"},
    {"Dépenses", Place::Total, "Total payé", "402.42"},
    {"Taxes", Place::Libelle, "TPS perçue sur vos ventes", "255.00"},
    {"Taxes", Place::Libelle, "TPS payée sur vos achats (dépenses)", "17.50"},
    {"Taxes", Place::Libelle, "TPS — à remettre (négatif = remboursement)", "237.50"},
    {"Taxes", Place::Libelle, "TVQ perçue sur vos ventes", "329.18"},
    {"Taxes", Place::Libelle, "TVQ payée sur vos achats (dépenses)", "34.92"},
    {"Taxes", Place::Libelle, "TVQ — à remettre (négatif = remboursement)", "294.26"},
    {"Taxes", Place::Libelle, "TOTAL à payer (négatif = à recevoir)", "531.76"},
    // The return counts the sales dated from the registration on: the
    // invoice of January (500.00) is shown apart, outside it.
    {"Taxes", Place::Libelle, "Chiffre d'affaires (fournitures)", "5300.00"},
    {"Taxes", Place::Libelle, "TPS perçue", "255.00"},
    {"Taxes", Place::Libelle, "TVQ perçue", "329.18"},
    {"Taxes", Place::Libelle, "Total non taxé", "200.00"},
    {"Taxes", Place::Libelle, "Ventes (sans taxes)", "500.00"},
    {"Taxes", Place::Libelle, "Lignes détaxées", "200.00"},
    // Beta's sales, less the credit: taxed with the TPS, not the TVQ. The
    // TVQ's base is then 5300 − 200 − 1800 = 3300.00, and 9.975 % of it is
    // the TVQ collected.
    {"Taxes", Place::Libelle, "Client exonéré de la TVQ seulement", "1800.00"},
    {"État des résultats", Place::Libelle, "Ventes (factures moins notes de crédit)", "5800.00"},
    {"État des résultats", Place::Libelle, "VENTES NETTES", "5800.00"},
    {"État des résultats", Place::Libelle, "TOTAL DÉPENSES", "350.00"},
    {"État des résultats", Place::Libelle, "BÉNÉFICE NET", "5450.00"},
};

void controler_classeur(std::vector<Controle>& c, const std::string& ou, const fs::path& chemin) {
    const test::ClasseurLu classeur(chemin);
    for (const FigureClasseur& f : FIGURES_CLASSEUR) {
        const test::FeuilleLue& feuille = classeur.feuille(f.feuille);
        c.push_back({ou + " " + f.feuille, f.titre,
                     f.place == Place::Libelle ? a_cote(feuille, f.titre) : total_colonne(feuille, f.titre),
                     f.attendu});
    }
}

// A PDF's text as its reader shows it, laid out.
std::string texte_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "<pdftotext a échoué>";
    return p.readAllStandardOutput().toStdString();
}

// The dashboard's figures on the last day of the year.
void controler_tableau_bord(std::vector<Controle>& c, const std::string& ou, bd::Connexion& conn) {
    const factures::TableauBord tb = factures::tableau_bord(conn, std::string(JOUR));
    c.push_back({ou, "facturé 2026", tb.facture_annee, "6384.18"});
    c.push_back({ou, "à recevoir", tb.a_recevoir, "3379.20"});
    c.push_back({ou, "en retard", tb.en_retard, "2874.38"});
    c.push_back({ou, "dépenses 2026", tb.depenses_annee, "402.42"});
    EXPECT_EQ(tb.nb_retard, 3) << ou;
}

// The fiscal-year closing's figures of the year.
void controler_fermeture(std::vector<Controle>& c, const std::string& ou, bd::Connexion& conn) {
    const fermeture::ChiffresPeriode chiffres = fermeture::chiffres_periode(conn, DU, AU);
    EXPECT_EQ(chiffres.nb_documents, 10) << ou;
    EXPECT_EQ(chiffres.nb_depenses, 3) << ou;
    c.push_back({ou, "documents émis", chiffres.total_documents, "6384.18"});
    c.push_back({ou, "dépenses", chiffres.total_depenses, "402.42"});
}

class Rapprochement : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        base_.emplace(nouvelle_base());
        horloge::fixer(QDateTime(QDate(2026, 12, 31), QTime(17, 0)));
        batir();
    }
    // The year the checks read.
    virtual void batir() { batir_annee(); }
    void TearDown() override {
        base_.reset();
        EnvironnementTest::TearDown();
    }
    bd::Connexion& conn() { return *base_; }

    // The ids of the year's documents.
    std::int64_t f0 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0, f7 = 0, soumission = 0;
    std::int64_t nc3 = 0, nc4 = 0, nc5 = 0;
    std::int64_t alpha = 0, beta = 0, gamma = 0;

    // The assistant's own set-up: registered for TPS and TVQ since
    // 2026-02-01, so a document dated earlier carries no tax; or a small
    // supplier.
    void configurer(const char* regime = "tps_tvq") {
        Json d = Json::object();
        d["entreprise"] = Json{{"nom_legal", "Atelier Rive inc."}, {"nom_commercial", "Atelier Rive"}};
        d["regime"] = regime;
        d["taux_tps"] = "5";
        d["taux_tvq"] = "9,975";
        d["no_tps"] = "123456789 RT0001";
        d["no_tvq"] = "1234567890 TQ0001";
        d["date_inscription"] = "2026-02-01";
        premier_demarrage::appliquer_configuration(conn(), d, premier_demarrage::ReglagesDepart{});
    }

    std::int64_t client(const char* compagnie, std::vector<std::string> exemptions = {}) {
        clients::Fiche fiche;
        fiche.type_cli = "entreprise";
        fiche.compagnie = compagnie;
        if (!exemptions.empty()) {
            fiche.exonere = true;
            fiche.motif_exoneration = "Organisme public";
            fiche.taxes_exonerees = std::move(exemptions);
        }
        const std::int64_t id = clients::enregistrer(conn(), fiche);
        conn().commit();
        return id;
    }

    // The editor's save: the lines as typed and the due date.
    std::int64_t rediger(std::optional<std::int64_t> id, std::int64_t client_id, const char* type_doc,
                         const std::vector<factures::LigneSaisie>& lignes, const char* echeance = nullptr) {
        enr::Document doc;
        doc.facture_id = id;
        doc.client_id = client_id;
        doc.type_doc = type_doc;
        doc.lignes = lignes;
        if (echeance) doc.entete.date_echeance = echeance;
        const std::int64_t r = enr::enregistrer_brouillon(conn(), doc).facture_id;
        conn().commit();
        return r;
    }
    static factures::LigneSaisie ligne(const char* description, const char* prix, const char* nature = "taxable") {
        factures::LigneSaisie l;
        l.description = description;
        l.prix_unitaire = D(prix);
        l.nature = nature;
        return l;
    }
    std::int64_t emettre(std::int64_t client_id, const char* date, const std::vector<factures::LigneSaisie>& lignes,
                         const char* echeance = nullptr) {
        const std::int64_t id = rediger(std::nullopt, client_id, "facture", lignes, echeance);
        factures::finaliser(conn(), id, std::string(date));
        return id;
    }
    void payer(std::int64_t id, const char* date, const char* methode, std::optional<const char*> montant = {}) {
        factures::marquer_payee(conn(), id, std::string(date), std::string(methode),
                                montant ? std::optional<Decimal>(D(*montant)) : std::nullopt);
        conn().commit();
    }
    // The invoices list's "Note de crédit…": a draft with the invoice's
    // lines, adjusted in the editor when given new ones, then issued.
    std::int64_t crediter(std::int64_t facture, std::int64_t client_id, const char* date,
                          const std::optional<std::vector<factures::LigneSaisie>>& lignes = std::nullopt) {
        const std::int64_t note = notes_credit::creer(conn(), facture);
        conn().commit();
        if (lignes) rediger(note, client_id, "note_credit", *lignes);
        factures::finaliser(conn(), note, std::string(date));
        return note;
    }
    void depense(const char* date, const char* total, const char* tps, const char* tvq, const char* categorie,
                 const std::vector<depenses::LigneVentilee>& ventilation = {}) {
        depenses::Details details;
        details.fournisseur_texte = "Fournitures Nord";
        details.categorie = categorie;
        details.tps_payee = D(tps);
        details.tvq_payee = D(tvq);
        details.methode = "Carte de crédit";
        const std::int64_t id = depenses::enregistrer_depense(conn(), std::nullopt, date, D(total), details).id;
        if (!ventilation.empty()) depenses::ventiler(conn(), id, ventilation);
        conn().commit();
    }

private:
    void batir_annee() {
        configurer();
        alpha = client("Boulangerie Alpha");
        beta = client("Coop Beta", {"TVQ"});
        gamma = client("Studio Gamma");

        // Last year's invoice, before the registration: still owed, overdue.
        f0 = emettre(gamma, "2025-12-15", {ligne("Maquette", "400.00")}, "2026-01-14");
        // Before the registration: no tax; paid in full.
        f1 = emettre(alpha, "2026-01-20", {ligne("Enseigne", "500.00")}, "2026-02-19");
        payer(f1, "2026-02-05", "Chèque");
        // Partly paid, overdue: 1149.75 less 400.00.
        f2 = emettre(alpha, "2026-03-10", {ligne("Vitrine", "1000.00")}, "2026-04-09");
        payer(f2, "2026-04-01", "Virement", "400.00");
        // A client exempt of the TVQ; paid, then partly credited: 210.00 owed back.
        f3 = emettre(beta, "2026-04-15", {ligne("Signalétique", "2000.00")}, "2026-05-15");
        payer(f3, "2026-05-01", "Virement");
        nc3 = crediter(f3, beta, "2026-06-01", std::vector{ligne("Panneau retourné", "200.00")});
        // Credited in full: settled, nothing received.
        f4 = emettre(gamma, "2026-05-20", {ligne("Logo", "300.00")}, "2026-06-19");
        nc4 = crediter(f4, gamma, "2026-06-15");
        // Partly paid and partly credited, due next year: 919.80 − 300.00 − 114.98.
        f5 = emettre(gamma, "2026-07-01", {ligne("Site web", "800.00")}, "2027-01-30");
        payer(f5, "2026-08-01", "Interac", "300.00");
        nc5 = crediter(f5, gamma, "2026-08-15", std::vector{ligne("Page retirée", "100.00")});
        // A quote converted to an invoice, unpaid and overdue.
        soumission = rediger(std::nullopt, alpha, "soumission", {ligne("Rénovation", "1500.00")});
        factures::finaliser(conn(), soumission, std::string("2026-09-01"));
        f6 = factures::convertir_soumission(conn(), soumission);
        conn().commit();
        rediger(f6, alpha, "facture", {ligne("Rénovation", "1500.00")}, "2026-10-10");
        factures::finaliser(conn(), f6, std::string("2026-09-10"));
        // A zero-rated line beside a taxable one, paid in two payments.
        f7 = emettre(alpha, "2026-11-01", {ligne("Pains", "200.00", "detaxee"), ligne("Livraison", "100.00")},
                     "2026-12-01");
        payer(f7, "2026-11-15", "Comptant", "150.00");
        payer(f7, "2026-11-20", "Comptant");
        // A draft never issued changes nothing.
        rediger(std::nullopt, gamma, "facture", {ligne("Brouillon", "999.00")});

        // Expenses: one of last year, three of this one, one of them split
        // by its amounts before taxes, as the receipt shows them: the lines
        // leave its taxes unplaced.
        depense("2025-12-20", "50.00", "0", "0", "Fournitures de bureau");
        depense("2026-02-10", "114.98", "5.00", "9.98", "Fournitures de bureau");
        depense("2026-06-20", "57.49", "2.50", "4.99", "Télécommunications");
        depense("2026-09-05", "229.95", "10.00", "19.95", "Publicité",
                {{std::string("Affiches"), std::string("Publicité"), D("150.00")},
                 {std::string("Papier"), std::string("Fournitures de bureau"), D("50.00")}});
    }

protected:
    // Each category's expenses as the income statement shows them (its
    // cost) and as the CSV pack totals them (what was paid; nullptr: a row
    // of the statement alone), read from the files written.
    void controler_categories(const std::vector<std::tuple<const char*, const char*, const char*>>& attendus) {
        const test::ClasseurLu classeur(rapport_xlsx::generer(conn(), DU, AU, chemin("classeur")));
        const test::FeuilleLue& etat = classeur.feuille("État des résultats");
        const auto categories =
            lire_csv(rapport::generer(conn(), DU, AU, chemin("pack")).dossier / "depenses_totaux_categories.csv");
        std::vector<Controle> c;
        for (const auto& [categorie, cout, paye] : attendus) {
            c.push_back({"état des résultats", categorie, a_cote(etat, categorie), cout});
            if (paye) {
                c.push_back({"depenses_totaux_categories.csv", categorie,
                             somme_colonne(categories, "Montant", "Catégorie", categorie), paye});
            }
        }
        verifier(c);
    }

private:
    std::optional<bd::Connexion> base_;
};

// A money figure of a row of the clients list export, by client name.
std::optional<Decimal> figure_client(const std::vector<rapport_listes::LigneListe>& lignes, const std::string& nom,
                                     const char* colonne) {
    for (const auto& l : lignes) {
        if (std::get<std::string>(l.at("nom")) == nom) return std::get<Decimal>(l.at(colonne));
    }
    return std::nullopt;
}

}  // namespace

TEST_F(Rapprochement, ChaqueChiffreDeLAnneeSeLitPareilPartout) {
    std::vector<Controle> c;

    controler_tableau_bord(c, "tableau de bord", conn());

    // The invoices list: its footer, its rows, each invoice's balance.
    const vues_listes::Periode annee{DU, AU};
    const vues_listes::PiedDocuments pied = vues_listes::pied_documents(conn(), annee, std::string(JOUR));
    EXPECT_EQ(pied.emises, 10);
    c.push_back({"liste des factures, pied", "sous-total", pied.sous_total, "5800.00"});
    c.push_back({"liste des factures, pied", "total", pied.total, "6384.18"});
    for (const vues_listes::TaxePeriode& t : pied.taxes) {
        c.push_back({"liste des factures, pied", t.code, t.montant, t.code == "TPS" ? "255.00" : "329.18"});
    }
    vues_listes::FiltreDocuments filtre;
    filtre.periode = annee;
    filtre.aujourdhui = JOUR;
    const vues_listes::ListeDocuments liste = vues_listes::documents(conn(), filtre);
    Decimal total_rangees;
    std::map<std::int64_t, vues_listes::LigneDocument> rangee;
    for (const auto& l : liste.lignes) {
        rangee[l.id] = l;
        if (!l.est_brouillon() && l.type_doc != "soumission") total_rangees += l.total_affiche();
    }
    c.push_back({"liste des factures", "total des rangées", total_rangees, "6384.18"});
    c.push_back({"liste des factures", "à rembourser sur la facture créditée après paiement",
                 rangee[f3].a_rembourser, "210.00"});
    const std::vector<std::pair<std::int64_t, const char*>> soldes{
        {f0, "400.00"}, {f1, "0.00"}, {f2, "749.75"}, {f3, "-210.00"}, {f4, "0.00"}, {f5, "504.82"},
        {f6, "1724.63"}, {f7, "0.00"}};
    for (const auto& [id, attendu] : soldes) {
        c.push_back({"solde de la facture " + std::to_string(id), "solde", factures::solde(conn(), id), attendu});
    }
    const std::vector<std::pair<std::int64_t, const char*>> etats{
        {f2, "en_retard"}, {f3, "payee"}, {f4, "creditee"}, {f5, "a_recevoir"}, {f6, "en_retard"},
        {f7, "payee"},     {nc3, "note_credit"}, {nc4, "note_credit"}, {nc5, "note_credit"}};
    for (const auto& [id, code] : etats) {
        SCOPED_TRACE("document " + std::to_string(id));
        EXPECT_EQ(rangee[id].etat.code, code);
    }
    // A credit note settles; it is no payment.
    EXPECT_FALSE(rangee[f4].date_paiement);
    EXPECT_EQ(rangee[f3].date_paiement, std::optional<std::string>("2026-05-01"));
    EXPECT_NE(vues_listes::relance(conn(), f2).corps.find("749.75 $"), std::string::npos);

    // The expenses tab's totals.
    const vues_listes::TotauxDepenses dep = vues_listes::totaux_depenses(conn(), annee);
    c.push_back({"liste des dépenses", "total", dep.total, "402.42"});
    c.push_back({"liste des dépenses", "TPS", dep.tps, "17.50"});
    c.push_back({"liste des dépenses", "TVQ", dep.tvq, "34.92"});
    c.push_back({"liste des dépenses", "avant taxes", dep.avant_taxes, "350.00"});

    // Each client's balance and what is owed back to it, never netted: the
    // balances add up to the dashboard's receivables.
    const auto lignes_clients = rapport_listes::_lignes_clients(conn(), false);
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> par_client{
        {"Boulangerie Alpha", "3689.36", "2474.38", "0.00"}, {"Coop Beta", "1890.00", "0.00", "210.00"},
        {"Studio Gamma", "1204.82", "904.82", "0.00"}};
    Decimal soldes_clients;
    for (const auto& [nom, facture, solde, rembourser] : par_client) {
        c.push_back({"liste des clients", std::string("total facturé ") + nom,
                     figure_client(lignes_clients, nom, "total_facture"), facture});
        c.push_back({"liste des clients", std::string("solde ") + nom, figure_client(lignes_clients, nom, "solde"),
                     solde});
        c.push_back({"liste des clients", std::string("à rembourser ") + nom,
                     figure_client(lignes_clients, nom, "a_rembourser"), rembourser});
        soldes_clients += figure_client(lignes_clients, nom, "solde").value_or(Decimal());
    }
    c.push_back({"liste des clients", "soldes ajoutés", soldes_clients, "3379.20"});

    // The period figures every sheet shares.
    const rapport::Totaux t = rapport::_totaux(conn(), DU, AU);
    c.push_back({"chiffres de la période", "ventes", t.ventes, "5800.00"});
    c.push_back({"chiffres de la période", "ventes déclarées", t.declaration.ventes, "5300.00"});
    c.push_back({"chiffres de la période", "ventes hors déclaration", t.hors_declaration.ventes, "500.00"});
    c.push_back({"chiffres de la période", "TPS perçue", t.declaration.percue("TPS"), "255.00"});
    c.push_back({"chiffres de la période", "TVQ perçue", t.declaration.percue("TVQ"), "329.18"});
    c.push_back({"chiffres de la période", "TPS payée", t.declaration.dep_tps, "17.50"});
    c.push_back({"chiffres de la période", "TVQ payée", t.declaration.dep_tvq, "34.92"});
    c.push_back({"chiffres de la période", "dépenses avant taxes", t.dep_avant_taxes, "350.00"});

    // The accountant's CSV pack: what it says and what its files hold.
    const rapport::ResumePaquet pack = rapport::generer(conn(), DU, AU, chemin("pack"));
    c.push_back({"paquet CSV", "total facturé", pack.total_facture, "6384.18"});
    c.push_back({"paquet CSV", "dépenses", pack.total_depenses, "402.42"});
    const auto factures_csv = lire_csv(pack.dossier / "factures.csv");
    c.push_back({"factures.csv", "sous-total", somme_colonne(factures_csv, "Sous-total"), "5800.00"});
    c.push_back({"factures.csv", "taxes", somme_colonne(factures_csv, "Taxes"), "584.18"});
    c.push_back({"factures.csv", "total", somme_colonne(factures_csv, "Total"), "6384.18"});
    const auto depenses_csv = lire_csv(pack.dossier / "depenses.csv");
    c.push_back({"depenses.csv", "total", somme_colonne(depenses_csv, "Montant total"), "402.42"});
    c.push_back({"depenses.csv", "TPS", somme_colonne(depenses_csv, "TPS payée"), "17.50"});
    c.push_back({"depenses.csv", "TVQ", somme_colonne(depenses_csv, "TVQ payée"), "34.92"});
    const auto categories_csv = lire_csv(pack.dossier / "depenses_totaux_categories.csv");
    c.push_back({"depenses_totaux_categories.csv", "total", somme_colonne(categories_csv, "Montant"), "402.42"});
    const auto resume = lire_csv(pack.dossier / "resume.csv");
    c.push_back({"resume.csv", "total facturé", valeur_resume(resume, "Total facturé"), "6384.18"});
    c.push_back({"resume.csv", "TPS perçue", valeur_resume(resume, "TPS perçue"), "255.00"});
    c.push_back({"resume.csv", "TVQ perçue", valeur_resume(resume, "TVQ perçue"), "329.18"});
    c.push_back({"resume.csv", "dépenses", valeur_resume(resume, "Dépenses (total)"), "402.42"});
    c.push_back({"resume.csv", "TPS payée", valeur_resume(resume, "TPS payée (selon vos saisies)"), "17.50"});
    c.push_back({"resume.csv", "TVQ payée", valeur_resume(resume, "TVQ payée (selon vos saisies)"), "34.92"});
    c.push_back({"resume.csv", "TPS à remettre",
                 valeur_resume(resume, "TPS — à remettre (négatif = remboursement)"), "237.50"});
    c.push_back({"resume.csv", "TVQ à remettre",
                 valeur_resume(resume, "TVQ — à remettre (négatif = remboursement)"), "294.26"});
    c.push_back({"resume.csv", "total à payer", valeur_resume(resume, "TOTAL à payer (négatif = à recevoir)"),
                 "531.76"});

    // The documents' CSV export: the year's invoices and credit notes (the
    // quote and last year's invoice left aside) add up to the year's sales.
    const auto export_csv = lire_csv(echange::exporter(conn(), "factures", chemin("Mes factures.csv")));
    std::vector<csv::Enregistrement> de_l_annee{export_csv.front()};
    for (std::size_t i = 1; i < export_csv.size(); ++i) {
        if (export_csv[i][1].rfind("2026", 0) == 0 && export_csv[i][0].rfind("S-", 0) != 0)
            de_l_annee.push_back(export_csv[i]);
    }
    EXPECT_EQ(de_l_annee.size(), 11u);
    c.push_back({"Mes factures.csv", "sous-total", somme_colonne(de_l_annee, "Sous-total"), "5800.00"});
    c.push_back({"Mes factures.csv", "taxes", somme_colonne(de_l_annee, "Taxes"), "584.18"});
    c.push_back({"Mes factures.csv", "total", somme_colonne(de_l_annee, "Total"), "6384.18"});

    // The workbook, read back from the file.
    const fs::path chemin_classeur = rapport_xlsx::generer(conn(), DU, AU, chemin("classeur"));
    controler_classeur(c, "classeur", chemin_classeur);

    controler_fermeture(c, "fermeture d'année", conn());
    verifier(c);

    // The invoices sheet names a payment only where money came in: the
    // invoice credited in full and the credit notes show none.
    const test::ClasseurLu classeur(chemin_classeur);
    const test::FeuilleLue& feuille = classeur.feuille("Factures");
    const std::vector<std::tuple<std::int64_t, const char*, const char*>> paiements{
        {f1, "2026-02-05", "Chèque"}, {f2, "", "Virement"}, {f3, "2026-05-01", "Virement"}, {f4, "", ""},
        {f5, "", "Interac"},          {f6, "", ""},         {f7, "2026-11-20", "Comptant"}, {nc3, "", ""},
        {nc4, "", ""},                {nc5, "", ""}};
    for (const auto& [id, payee_le, methode] : paiements) {
        const std::string numero = conn().valeur("SELECT numero FROM facture WHERE id=?", {id}).texte();
        SCOPED_TRACE(numero);
        int ligne = 0;
        for (const std::string& ref : feuille.references()) {
            if (test::position_cellule(ref).second == 2 && feuille.texte(ref) == numero)
                ligne = test::position_cellule(ref).first;
        }
        ASSERT_NE(ligne, 0);
        EXPECT_EQ(feuille.texte(reference(ligne, 7)), payee_le);
        EXPECT_EQ(feuille.texte(reference(ligne, 8)), methode);
    }
}

// Closing the year, then its package for the accountant: the workbook in it,
// the copy of the base and each document's PDF say what the year said.
TEST_F(Rapprochement, LaFermetureEtLePaquetDeFinDAnneeDisentLaMemeChose) {
    fermeture::fermer(conn(), DU, AU, std::string("remis à ma comptable"));
    conn().commit();
    EXPECT_TRUE(fermeture::est_fermee(conn(), "2026-06-15"));

    const paquet_comptable::Paquet p = paquet_comptable::preparer(conn(), DU, AU, app::rapports::ecrire_pdf_document,
                                                                  {}, QDate(2026, 12, 31), 2);
    EXPECT_NE(test::lire_fichier(p.lisezmoi).find("L'année correspondante est FERMÉE dans Zelo"), std::string::npos);
    std::vector<Controle> c;
    controler_classeur(c, "paquet", p.classeur);

    // The base copy holds the same year.
    bd::Connexion copie = bd::connexion(p.copie, true);
    controler_tableau_bord(c, "copie du paquet, tableau de bord", copie);
    controler_fermeture(c, "copie du paquet, fermeture", copie);
    verifier(c);

    // One PDF per invoice and credit note of the year; the quote, the draft
    // and last year's invoice stay out.
    std::set<std::int64_t> ids;
    for (const auto& d : paquet_comptable::documents(conn(), DU, AU)) ids.insert(d.id);
    EXPECT_EQ(ids, (std::set<std::int64_t>{f1, f2, f3, f4, f5, f6, f7, nc3, nc4, nc5}));
    EXPECT_EQ(p.pdfs.size(), 10u);

    // On paper, a credited invoice ends on what is left or owed back, its
    // credit notes and payments apart; a credit note reads negative.
    const auto pdf_de = [&](std::int64_t id) {
        for (const auto& d : paquet_comptable::documents(conn(), DU, AU)) {
            if (d.id == id) return texte_pdf(p.dossier / paquet_comptable::SOUS_DOSSIER_PDF / d.fichier);
        }
        return std::string("<absent>");
    };
    const std::vector<std::pair<std::int64_t, std::vector<std::string>>> papiers{
        {f3, {"2100.00 $", "Paiements reçus", "-2100.00", "-210.00", "À rembourser au client", "210.00 $"}},
        {f5, {"919.80 $", "-114.98", "Paiements reçus", "-300.00", "Solde", "504.82 $"}},
        {nc4, {"-344.93 $"}},
    };
    for (const auto& [id, presents] : papiers) {
        const std::string texte = pdf_de(id);
        for (const std::string& present : presents) {
            EXPECT_NE(texte.find(present), std::string::npos) << present << "\n" << texte;
        }
    }
}

// What the main window shows of the year, on the same base: the dashboard's
// band and the invoices tab's footer, in the words the user reads.
TEST_F(Rapprochement, LaFenetrePrincipaleMontreLesMemesChiffres) {
    bd::ConnexionActive source(bd::connexion(chemin("donnees.db")));
    app::FenetrePrincipale fenetre(source);
    const QString bande = fenetre._texte_stats();
    for (const char* present : {"Facturé 2026 : <b>6384.18\u00a0$</b>", "À recevoir : <b>3379.20\u00a0$</b>",
                                "En retard : <b>2874.38\u00a0$</b> (3)", "Dépenses 2026 : <b>402.42\u00a0$</b>"}) {
        EXPECT_TRUE(bande.contains(QString::fromUtf8(present))) << present << "\n" << bande.toStdString();
    }

    auto* onglet = fenetre.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    onglet->f_du()->setDate(QDate(2026, 1, 1));
    onglet->f_au()->setDate(QDate(2026, 12, 31));
    onglet->recharger();
    EXPECT_EQ(onglet->lbl_tot_f()->text().toStdString(),
              "10 émises — Sous-total 5800.00\u00a0$ · TPS 255.00\u00a0$ · TVQ 329.18\u00a0$ · Total 6384.18\u00a0$");
}


// A small supplier's year: an invoice credited in full was no sale, for the
// threshold's twelve months as for every other sales figure.
class RapprochementPetitFournisseur : public Rapprochement {
protected:
    void batir() override {
        configurer("sans");
        alpha = client("Boulangerie Alpha");
        f1 = emettre(alpha, "2026-03-01", {ligne("Enseignes", "18000.00")});
        f2 = emettre(alpha, "2026-06-01", {ligne("Vitrines", "9000.00")});
        nc4 = crediter(f2, alpha, "2026-06-10");
        // A receipt split by its amounts taxes included: not registered,
        // nothing is recovered.
        depense("2026-04-10", "229.95", "10.00", "19.95", "Publicité",
                {{std::string("Affiches"), std::string("Publicité"), D("172.46")},
                 {std::string("Papier"), std::string("Fournitures de bureau"), D("57.49")}});
    }
};

TEST_F(RapprochementPetitFournisseur, LesVentesDuSeuilSontNettesDesNotesDeCredit) {
    std::vector<Controle> c;
    const vues_listes::PiedDocuments pied = vues_listes::pied_documents(conn(), {DU, AU}, std::string(JOUR));
    ASSERT_TRUE(pied.seuil);
    c.push_back({"liste des factures, pied", "total", pied.total, "18000.00"});
    c.push_back({"liste des factures, pied", "ventes des 12 mois", pied.seuil->douze_mois, "18000.00"});
    c.push_back({"seuil", "ventes des 12 mois", taxes::etat_seuil(conn(), std::string(JOUR)).douze_mois, "18000.00"});
    c.push_back({"tableau de bord", "facturé 2026", factures::tableau_bord(conn(), std::string(JOUR)).facture_annee,
                 "18000.00"});
    c.push_back({"chiffres de la période", "ventes", rapport::_totaux(conn(), DU, AU).ventes, "18000.00"});
    c.push_back({"fermeture d'année", "documents émis", fermeture::chiffres_periode(conn(), DU, AU).total_documents,
                 "18000.00"});
    verifier(c);
    // 60 % of the threshold, not the 90 % the credited invoice would make.
    EXPECT_EQ(taxes::etat_seuil(conn(), std::string(JOUR)).niveau, "ok");
}

// A credit note gives back what its invoice charged: crediting an invoice
// issued before the registration takes off no tax, whatever the credit
// note's date; the year's taxes collected stay what was collected, and its
// sales fall by the credit.
TEST_F(Rapprochement, UneNoteDeCreditRendLesTaxesDeSaFacture) {
    const std::int64_t note = notes_credit::creer(conn(), f1);
    conn().commit();
    // What the preview of the draft announces is what the issue freezes.
    const taxes::TaxesDocument annonce =
        moteur::decision::decider(conn(), moteur::decision::du_document(conn(), note, std::string("2026-12-01")));
    EXPECT_TRUE(annonce.taxes.empty());
    {
        // And the editor's live totals (negative, as it shows a credit
        // note), dated the credit's own day.
        app::editeur::EditeurFacture editeur(conn(), note);
        editeur.date_em->setDate(QDate(2026, 12, 1));
        EXPECT_TRUE(editeur.totaux().taxes.empty());
        EXPECT_TRUE(editeur.totaux().total == D("-500.00")) << editeur.totaux().total.texte_fixe();
    }
    factures::finaliser(conn(), note, std::string("2026-12-01"));

    const auto n = conn().premiere("SELECT total_taxes, total, regime_fige FROM facture WHERE id=?", {note});
    EXPECT_EQ((*n)["regime_fige"].texte(), "petit_fournisseur");
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {note}).entier(), 0);

    std::vector<Controle> c;
    c.push_back({"note de crédit", "total", (*n)["total"].decimal(), "500.00"});
    const rapport::Totaux t = rapport::_totaux(conn(), DU, AU);
    c.push_back({"chiffres de la période", "ventes", t.ventes, "5300.00"});
    c.push_back({"chiffres de la période", "TPS perçue", t.declaration.percue("TPS"), "255.00"});
    c.push_back({"chiffres de la période", "TVQ perçue", t.declaration.percue("TVQ"), "329.18"});
    c.push_back({"tableau de bord", "facturé 2026", factures::tableau_bord(conn(), std::string(JOUR)).facture_annee,
                 "5884.18"});
    // Paid in full, then credited in full: all of it owed back.
    c.push_back({"solde de la facture", "solde", factures::solde(conn(), f1), "-500.00"});
    verifier(c);
}

// A split expense is filed by its lines in every report that totals expenses
// by category: the income statement at its cost, the taxes recovered taken
// off, the CSV pack at what was paid. The receipt of 229.95 $ has its lines
// typed before taxes (posters 150.00, paper 50.00); its 29.95 $ of taxes,
// recovered, stay under its own category in what was paid.
TEST_F(Rapprochement, UneDepenseVentileeSeClasseParSesLignesPartout) {
    controler_categories({{"Fournitures de bureau", "150.00", "164.98"},
                          {"Publicité", "150.00", "179.95"},
                          {"Télécommunications", "50.00", "57.49"},
                          {"TOTAL DÉPENSES", "350.00", nullptr}});
}

// Not registered, nothing is recovered: the income statement and the CSV
// pack file the split receipt the same, line by line.
TEST_F(RapprochementPetitFournisseur, UneDepenseVentileeSeLitPareilDansLEtatDesResultatsEtLePaquet) {
    controler_categories({{"Publicité", "172.46", "172.46"},
                          {"Fournitures de bureau", "57.49", "57.49"},
                          {"TOTAL DÉPENSES", "229.95", nullptr}});
}
