// A credit note adjusts the sale it corrects: it is reported in the period
// of its own date, but on its invoice's side of the return (registered or
// small supplier); one that names no invoice sits by its own date. Two
// fiscal years from April to March are lived on the user's path, one that
// registers in its middle and one that leaves registration, with credit
// notes on both sides of the change. Every line of the Taxes sheet of each
// quarter and of the year, the CSV pack's summary and the income statement
// are checked against the figures computed by hand in the tables below, and
// the other reports of each period (Factures sheet, Sommaire, factures.csv,
// the invoices list's footer, the closing's figures, the year-end package)
// are seen to tell the same period.

#include "support/annee_vecue.h"
#include "support/classeur_lu.h"
#include "support/lecture_rapports.h"
#include "support/liste_documents.h"

#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_factures.h"
#include "app/rapports/document_pdf.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QMessageBox>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;
using Rangees = std::map<int, std::vector<std::string>>;

namespace {

Decimal D(const char* texte) { return Decimal::depuis_texte(texte); }

constexpr char INFO[] =
    "À titre informatif — préparé par Zelo à partir de vos données. Votre comptable (et vos reçus) demeurent la "
    "référence.";
constexpr char AUCUNE_A_DECLARER[] = "⚠ Pas inscrite aux taxes durant la période : rien à déclarer (voir plus bas).";
// No day registered, and credit notes of invoices dated while registered.
constexpr char SEULES_NOTES_A_DECLARER[] =
    "⚠ Pas inscrite aux taxes durant la période : la déclaration ne porte que sur les notes de crédit de factures "
    "datées d'une partie inscrite.";
constexpr char NOTES_INSCRITES[] = "notes de crédit de factures datées d'une partie inscrite";

// The return of a period, by hand.
struct Retour {
    const char* l101;
    const char* tps;  // line 105
    const char* cti;  // line 108
    const char* tvq;  // line 205
    const char* rti;  // line 208
    const char* tps_nette;
    const char* tvq_nette;
    const char* total;
};

// What the period holds outside the return; `dates` null when nothing does.
struct HorsRetour {
    const char* dates = nullptr;
    const char* ventes = "0.00";
    const char* depenses = "0.00";
    const char* tps = "0.00";
    const char* tvq = "0.00";
};

// The income statement: sales, each category's cost, their total, profit.
struct Etat {
    const char* ventes;
    std::vector<std::pair<const char*, const char*>> categories;
    const char* depenses;
    const char* benefice;
};

struct Periode {
    const char* du;
    const char* au;
    const char* avertissement;     // row 3 of the Taxes sheet; empty when none
    const char* partie_inscrite;   // the summary's row, null when it has none
    Retour retour;
    HorsRetour hors;
    const char* factures;          // invoices issued
    const char* total_facture;     // invoices less credit notes, taxes included
    const char* total_depenses;    // expenses paid
    Etat etat;
    const char* redige_le = "2026-04-15";  // the day the reports are written
};

// A money figure as the workbook stores its number: "2177.3", "-50", "0".
std::string nombre(const char* montant) {
    std::string t = montant;
    if (t.find('.') == std::string::npos) return t;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

// The same figure as the CSV pack writes it: "2177,30".
std::string en_csv(const char* montant) {
    std::string t = montant;
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
}

// The Taxes sheet of the period, row by row.
Rangees feuille_taxes(const Periode& p) {
    const Retour& r = p.retour;
    const auto c = [](int ligne, const char* montant) { return "C" + std::to_string(ligne) + "=" + nombre(montant); };
    Rangees f{
        {1, {"A1=Atelier"}},
        {2, {"A2=Taxes — TPS et TVQ, toujours détaillées", std::string("D2=du ") + p.du + " au " + p.au}},
        {4, {"B4=TPS perçue sur vos ventes", c(4, r.tps)}},
        {5, {"B5=TPS payée sur vos achats (dépenses)", c(5, r.cti)}},
        {6, {"B6=TPS — à remettre (négatif = remboursement)", "C6==C4-C5"}},
        {8, {"B8=TVQ perçue sur vos ventes", c(8, r.tvq)}},
        {9, {"B9=TVQ payée sur vos achats (dépenses)", c(9, r.rti)}},
        {10, {"B10=TVQ — à remettre (négatif = remboursement)", "C10==C8-C9"}},
        {11, {"B11=TOTAL à payer (négatif = à recevoir)", "C11==C6+C10"}},
        {13, {"B13=Chiffres pour votre déclaration TPS-TVQ, case par case"}},
        {14, {"A14=101", "B14=Chiffre d'affaires (fournitures)", c(14, r.l101)}},
        {15, {"A15=105", "B15=TPS perçue", c(15, r.tps)}},
        {16, {"A16=108", "B16=TPS payée (CTI)", c(16, r.cti)}},
        {17, {"A17=113", "B17=TPS nette", "C17==C6"}},
        {18, {"A18=205", "B18=TVQ perçue", c(18, r.tvq)}},
        {19, {"A19=208", "B19=TVQ payée (RTI)", c(19, r.rti)}},
        {20, {"A20=213", "B20=TVQ nette", "C20==C10"}}};
    if (*p.avertissement) f[3] = {std::string("A3=") + p.avertissement};
    int ligne = 22;
    if (const HorsRetour& h = p.hors; h.dates) {
        f[22] = {"B22=Partie non inscrite — hors déclaration"};
        f[23] = {std::string("B23=   ") + h.dates};
        f[24] = {"B24=   Ventes (sans taxes)", c(24, h.ventes)};
        f[25] = {"B25=   Dépenses (total payé)", c(25, h.depenses)};
        f[26] = {"B26=   TPS payée — non récupérable", c(26, h.tps)};
        f[27] = {"B27=   TVQ payée — non récupérable", c(27, h.tvq)};
        f[28] = {"B28=L'entreprise n'était pas inscrite aux taxes à ces dates : ces ventes n'entrent pas à la case "
                 "101,"};
        f[29] = {"B29=et les taxes payées sur ces dépenses ne se réclament pas — elles font partie de leur coût."};
        ligne = 31;
    }
    f[ligne] = {"B" + std::to_string(ligne) +
                "=Numéros de cases usuels de la déclaration combinée — vérifiez sur votre formulaire, ils peuvent "
                "changer."};
    f[ligne + 1] = {"B" + std::to_string(ligne + 1) + "=" + INFO};
    return f;
}

// The CSV pack's summary of the period, row by row. Only a tax a document
// of the return bore has its "perçue" row.
std::vector<std::vector<std::string>> resume_attendu(const Periode& p) {
    const Retour& r = p.retour;
    std::vector<std::vector<std::string>> t{{"Élément", "Valeur"},
                                            {"Période", std::string(p.du) + " au " + p.au},
                                            {"Factures émises", p.factures},
                                            {"Total facturé", en_csv(p.total_facture)},
                                            {"Dépenses (total)", en_csv(p.total_depenses)}};
    if (p.partie_inscrite) t.push_back({"Partie inscrite aux taxes (déclaration)", p.partie_inscrite});
    t.push_back({"Chiffre d'affaires (fournitures)", en_csv(r.l101)});
    if (D(r.tps) != Decimal()) {
        t.push_back({"TPS perçue", en_csv(r.tps)});
        t.push_back({"TVQ perçue", en_csv(r.tvq)});
    }
    t.push_back({"TPS payée (selon vos saisies)", en_csv(r.cti)});
    t.push_back({"TVQ payée (selon vos saisies)", en_csv(r.rti)});
    t.push_back({"TPS — à remettre (négatif = remboursement)", en_csv(r.tps_nette)});
    t.push_back({"TVQ — à remettre (négatif = remboursement)", en_csv(r.tvq_nette)});
    t.push_back({"TOTAL à payer (négatif = à recevoir)", en_csv(r.total)});
    if (const HorsRetour& h = p.hors; h.dates) {
        t.push_back({"Partie non inscrite (hors déclaration)", h.dates});
        t.push_back({"Ventes de la partie non inscrite (sans taxes)", en_csv(h.ventes)});
        t.push_back({"Dépenses de la partie non inscrite (total)", en_csv(h.depenses)});
        t.push_back({"TPS payée non récupérable (partie non inscrite)", en_csv(h.tps)});
        t.push_back({"TVQ payée non récupérable (partie non inscrite)", en_csv(h.tvq)});
    }
    t.push_back({"Note", "Quoi réclamer reste la décision du client et de son comptable."});
    return t;
}

// The Factures sheet's documents: number -> regime and signed subtotal.
std::map<std::string, std::pair<std::string, Decimal>> documents_classeur(const test::FeuilleLue& f) {
    std::map<std::string, std::pair<std::string, Decimal>> docs;
    for (int r = 1; r <= f.derniere_ligne(); ++r) {
        const std::string type = f.texte("A" + std::to_string(r));
        if (type != "Facture" && type != "Note de crédit") continue;
        docs[f.texte("B" + std::to_string(r))] = {f.texte("F" + std::to_string(r)),
                                                  test::cellule_argent(f, "I" + std::to_string(r)).value_or(Decimal())};
    }
    return docs;
}

class NotesCreditDeclaration : public test::AnneeVecue {
protected:
    // Set up on 2025-03-20, its fiscal year ending on March 31.
    void configurer_avril(const char* regime, const char* inscrit_depuis = "") {
        premier_demarrage::ReglagesDepart reglages;
        reglages.mois_fin = 3;
        reglages.jour_fin = 31;
        configurer("2025-03-20", regime, inscrit_depuis, reglages);
        alpha_ = client("Boulangerie Alpha");
    }

    // Every report of the period, written on its day, checked against its
    // table; the year-end package's read-me, when asked, must hold
    // `lisezmoi`.
    void verifier_periode(const Periode& p, const char* lisezmoi = nullptr) {
        SCOPED_TRACE(std::string(p.du) + " au " + p.au);
        le(p.redige_le);
        const std::string nom = std::string(p.du) + "_" + p.au;
        const fs::path classeur = rapport_xlsx::generer(conn(), p.du, p.au, chemin("rapports " + nom));
        verifier_classeur(classeur, p);
        if (lisezmoi) {
            const paquet_comptable::Paquet paquet = paquet_comptable::preparer(
                conn(), p.du, p.au, app::rapports::ecrire_pdf_document, {}, QDate::fromString(p.redige_le, Qt::ISODate),
                2);
            SCOPED_TRACE("paquet de fin d'année");
            verifier_classeur(paquet.classeur, p);
            const std::string texte = test::lire_fichier(paquet.lisezmoi);
            EXPECT_NE(texte.find(lisezmoi), std::string::npos) << texte;
        }

        const rapport::ResumePaquet pack = rapport::generer(conn(), p.du, p.au, chemin("comptable " + nom));
        EXPECT_EQ(test::lire_csv(pack.dossier / "resume.csv"), resume_attendu(p));
        // factures.csv: each document on its side, labelled as the workbook
        // labels it, and each side adds up to its part of the period.
        const auto factures = test::lire_csv(pack.dossier / "factures.csv");
        const test::ClasseurLu lu(classeur);
        const auto docs = documents_classeur(lu.feuille("Factures"));
        EXPECT_EQ(docs.size() + 1, factures.size());
        for (std::size_t i = 1; i < factures.size(); ++i) {
            const auto it = docs.find(factures[i].at(0));
            ASSERT_TRUE(it != docs.end()) << factures[i].at(0);
            EXPECT_EQ(factures[i].at(7), it->second.first) << factures[i].at(0);
        }
        const HorsRetour& h = p.hors;
        test::verifier({{"factures.csv", "Inscrit",
                         test::somme_colonne(factures, "Sous-total", "Régime à la date", "Inscrit"), p.retour.l101},
                        {"factures.csv", "Petit fournisseur",
                         test::somme_colonne(factures, "Sous-total", "Régime à la date", "Petit fournisseur"),
                         h.ventes}});

        // The invoices list's footer and the closing's figures.
        const vues_listes::PiedDocuments pied = vues_listes::pied_documents(conn(), {p.du, p.au});
        std::map<std::string, Decimal> taxes;
        for (const vues_listes::TaxePeriode& t : pied.taxes) taxes[t.code] = t.montant;
        const fermeture::ChiffresPeriode cloture = fermeture::chiffres_periode(conn(), p.du, p.au);
        test::verifier({{"pied de la liste", "sous-total", pied.sous_total, p.etat.ventes},
                        {"pied de la liste", "TPS", taxes["TPS"], p.retour.tps},
                        {"pied de la liste", "TVQ", taxes["TVQ"], p.retour.tvq},
                        {"pied de la liste", "total", pied.total, p.total_facture},
                        {"fermeture", "documents", cloture.total_documents, p.total_facture},
                        {"fermeture", "dépenses", cloture.total_depenses, p.total_depenses}});
    }

    // The workbook's Taxes sheet whole, its income statement's figures,
    // its Sommaire and its Factures sheet.
    static void verifier_classeur(const fs::path& chemin, const Periode& p) {
        const test::ClasseurLu classeur(chemin);
        const test::FeuilleLue& t = classeur.feuille("Taxes");
        test::verifier_feuille(t, feuille_taxes(p));
        const Retour& r = p.retour;
        const test::FeuilleLue& e = classeur.feuille("État des résultats");
        const test::FeuilleLue& s = classeur.feuille("Sommaire");
        const test::FeuilleLue& f = classeur.feuille("Factures");
        std::vector<test::Controle> c{
            {"Taxes", "TPS à remettre", test::cellule_argent(t, "C6"), r.tps_nette},
            {"Taxes", "TVQ à remettre", test::cellule_argent(t, "C10"), r.tvq_nette},
            {"Taxes", "TOTAL à payer", test::cellule_argent(t, "C11"), r.total},
            {"État des résultats", "ventes", test::a_cote(e, "Ventes (factures moins notes de crédit)"), p.etat.ventes},
            {"État des résultats", "ventes nettes", test::a_cote(e, "VENTES NETTES"), p.etat.ventes},
            {"État des résultats", "total des dépenses", test::a_cote(e, "TOTAL DÉPENSES"), p.etat.depenses},
            {"État des résultats", "bénéfice net", test::a_cote(e, "BÉNÉFICE NET"), p.etat.benefice},
            {"Sommaire", "ventes", test::cellule_argent(s, "B4"), p.etat.ventes},
            {"Sommaire", "dépenses", test::cellule_argent(s, "B5"), p.etat.depenses},
            {"Sommaire", "bénéfice", test::cellule_argent(s, "B6"), p.etat.benefice},
            {"Sommaire", "TPS nette", test::cellule_argent(s, "B7"), r.tps_nette},
            {"Sommaire", "TVQ nette", test::cellule_argent(s, "B8"), r.tvq_nette},
            {"Factures", "TOTAL Sous-total", test::total_colonne(f, "Sous-total"), p.etat.ventes},
            {"Factures", "TOTAL TPS", test::total_colonne(f, "TPS"), r.tps},
            {"Factures", "TOTAL TVQ", test::total_colonne(f, "TVQ"), r.tvq},
            {"Factures", "TOTAL Total", test::total_colonne(f, "Total"), p.total_facture}};
        for (const auto& [categorie, cout] : p.etat.categories)
            c.push_back({"État des résultats", categorie, test::a_cote(e, categorie), cout});
        test::verifier(c);
        // Each side of the Factures sheet adds up to its part of the period.
        std::map<std::string, Decimal> par_regime;
        for (const auto& [numero, doc] : documents_classeur(f)) par_regime[doc.first] += doc.second;
        EXPECT_TRUE(par_regime["Inscrit"] == D(r.l101)) << par_regime["Inscrit"].texte_fixe();
        EXPECT_TRUE(par_regime["Petit fournisseur"] == D(p.hors.ventes))
            << par_regime["Petit fournisseur"].texte_fixe();
    }

    std::int64_t alpha_ = 0;
};

}  // namespace

// A small supplier from its set-up that registers from 2025-09-15. The
// credit note of 2025-10-10 takes 400 off an invoice of 2025-09-01 issued
// untaxed: reported in October–December, all of it registered, it lowers
// the unregistered part's sales and leaves line 101 alone.
TEST_F(NotesCreditDeclaration, UneInscriptionEnCoursDExercice) {
    configurer_avril("sans");
    emettre(alpha_, "2025-04-10", {ligne("Enseigne", "11000.00")});
    depense("2025-05-05", "229.95", "10.00", "19.95", "Frais de bureau");
    emettre(alpha_, "2025-05-20", {ligne("Vitrine", "8500.00")});
    const std::int64_t juin = emettre(alpha_, "2025-06-15", {ligne("Signalétique", "6000.00")});
    crediter(juin, alpha_, "2025-06-30", std::vector{ligne("Rabais", "1000.00")});
    emettre(alpha_, "2025-07-08", {ligne("Décor", "5000.00")});
    const std::int64_t septembre = emettre(alpha_, "2025-09-01", {ligne("Panneaux", "3000.00")});

    changer_de_regime("2025-09-15", true, "2025-09-15");
    const std::int64_t inscrite = emettre(alpha_, "2025-09-20", {ligne("Lettrage", "2000.00")});  // 100.00, 199.50
    depense("2025-10-05", "1149.75", "50.00", "99.75", "Publicité et promotion");
    crediter(septembre, alpha_, "2025-10-10", std::vector{ligne("Panneaux retournés", "400.00")});  // untaxed
    emettre(alpha_, "2025-10-20", {ligne("Vitrine", "9000.00")});                                 // 450.00, 897.75
    crediter(inscrite, alpha_, "2025-11-15", std::vector{ligne("Lettrage retourné", "500.00")});   // −25.00, −49.88
    emettre(alpha_, "2025-12-05", {ligne("Menu", "6060.10")});                                    // 303.01, 604.49
    emettre(alpha_, "2026-01-15", {ligne("Affiches", "4000.00")});                                // 200.00, 399.00
    depense("2026-02-01", "574.88", "25.00", "49.88", "Frais de bureau");
    crediter_sans_facture(alpha_, "2026-02-10", {ligne("Geste commercial", "300.00")});            // −15.00, −29.93

    // By hand, quarter by quarter:
    //   Apr–Jun, not registered: sales 11 000 + 8 500 + 6 000 − 1 000 = 24 500; expense 229.95.
    //   Jul–Sep: apart until 09-14, 5 000 + 3 000 = 8 000; in the return 2 000, TPS 100.00, TVQ 199.50.
    //   Oct–Dec, registered: line 101 9 000 − 500 + 6 060.10 = 14 560.10; TPS 450 − 25 + 303.01 = 728.01;
    //     TVQ 897.75 − 49.88 + 604.49 = 1 452.36; claimed 50.00 and 99.75; the credit note of the
    //     untaxed invoice, −400, apart.
    //   Jan–Mar: line 101 4 000 − 300 = 3 700; TPS 185.00; TVQ 369.07; claimed 25.00 and 49.88.
    //   The year: line 101 2 000 + 14 560.10 + 3 700 = 20 260.10; TPS 1 013.01, TVQ 2 020.93;
    //     claimed 75.00 and 149.63; apart 24 500 + 8 000 − 400 = 32 100.
    const Periode periodes[] = {
        {.du = "2025-04-01",
         .au = "2025-06-30",
         .avertissement = AUCUNE_A_DECLARER,
         .partie_inscrite = "aucune",
         .retour = {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
         .hors = {"du 2025-04-01 au 2025-06-30", "24500.00", "229.95", "10.00", "19.95"},
         .factures = "3",
         .total_facture = "24500.00",
         .total_depenses = "229.95",
         .etat = {"24500.00", {{"Frais de bureau", "229.95"}}, "229.95", "24270.05"}},
        {.du = "2025-07-01",
         .au = "2025-09-30",
         .avertissement = "⚠ Déclaration de la partie inscrite seulement : du 2025-09-15 au 2025-09-30",
         .partie_inscrite = "du 2025-09-15 au 2025-09-30",
         .retour = {"2000.00", "100.00", "0.00", "199.50", "0.00", "100.00", "199.50", "299.50"},
         .hors = {"du 2025-07-01 au 2025-09-14", "8000.00"},
         .factures = "3",
         .total_facture = "10299.50",
         .total_depenses = "0.00",
         .etat = {"10000.00", {}, "0.00", "10000.00"}},
        {.du = "2025-10-01",
         .au = "2025-12-31",
         .avertissement = "",
         .partie_inscrite = "du 2025-10-01 au 2025-12-31",
         .retour = {"14560.10", "728.01", "50.00", "1452.36", "99.75", "678.01", "1352.61", "2030.62"},
         .hors = {"notes de crédit de factures datées d'une partie non inscrite", "-400.00"},
         .factures = "2",
         .total_facture = "16340.47",
         .total_depenses = "1149.75",
         .etat = {"14160.10", {{"Publicité et promotion", "1000.00"}}, "1000.00", "13160.10"}},
        {.du = "2026-01-01",
         .au = "2026-03-31",
         .avertissement = "",
         .partie_inscrite = nullptr,
         .retour = {"3700.00", "185.00", "25.00", "369.07", "49.88", "160.00", "319.19", "479.19"},
         .hors = {},
         .factures = "1",
         .total_facture = "4254.07",
         .total_depenses = "574.88",
         .etat = {"3700.00", {{"Frais de bureau", "500.00"}}, "500.00", "3200.00"}},
        {.du = "2025-04-01",
         .au = "2026-03-31",
         .avertissement = "⚠ Déclaration de la partie inscrite seulement : du 2025-09-15 au 2026-03-31",
         .partie_inscrite = "du 2025-09-15 au 2026-03-31",
         .retour = {"20260.10", "1013.01", "75.00", "2020.93", "149.63", "938.01", "1871.30", "2809.31"},
         .hors = {"du 2025-04-01 au 2025-09-14", "32100.00", "229.95", "10.00", "19.95"},
         .factures = "9",
         .total_facture = "55394.04",
         .total_depenses = "1954.58",
         .etat = {"52360.10",
                  {{"Publicité et promotion", "1000.00"}, {"Frais de bureau", "729.95"}},
                  "1729.95",
                  "50630.15"}},
    };
    for (const Periode& p : periodes) {
        verifier_periode(p, &p != &periodes[4] ? nullptr
                            : "Taxes : l'entreprise était inscrite aux taxes du 2025-09-15 au 2026-03-31 seulement.");
    }
}

// A company registered since 2024 whose registration ends on 2025-10-01.
// The credit note of 2025-10-15 gives back half of an invoice of 2025-09-10
// (TPS 50.00, TVQ 99.75): October–December lies wholly outside
// registration, yet its return adjusts by them, and the year's return reads
// line 101 6 000, 105 300.00, 205 598.50, TOTAL à payer 748.75.
TEST_F(NotesCreditDeclaration, UneSortieDInscriptionEnCoursDExercice) {
    configurer_avril("tps_tvq", "2024-01-01");
    const std::int64_t avril = emettre(alpha_, "2025-04-15", {ligne("Enseigne", "4000.00")});  // 200.00, 399.00
    const std::int64_t mai = emettre(alpha_, "2025-05-10", {ligne("Vitrine", "1000.00")});  // 50.00, 99.75
    crediter(mai, alpha_, "2025-06-01");                                                    // −50.00, −99.75
    depense("2025-07-02", "1149.75", "50.00", "99.75", "Publicité et promotion");
    emettre(alpha_, "2025-08-20", {ligne("Affiches", "1000.00")});                          // 50.00, 99.75
    const std::int64_t septembre = emettre(alpha_, "2025-09-10", {ligne("Lettrage", "2000.00")});  // 100.00, 199.50

    changer_de_regime("2025-10-01", false, "2025-10-01");
    crediter(septembre, alpha_, "2025-10-15", std::vector{ligne("Lettrage retourné", "1000.00")});  // −50.00, −99.75
    const std::int64_t novembre = emettre(alpha_, "2025-11-05", {ligne("Décor", "2500.00")});
    depense("2025-11-20", "229.95", "10.00", "19.95", "Frais de bureau");
    crediter(novembre, alpha_, "2025-12-01", std::vector{ligne("Décor retourné", "500.00")});
    emettre(alpha_, "2026-02-10", {ligne("Menu", "1500.00")});
    crediter_sans_facture(alpha_, "2026-03-10", {ligne("Geste commercial", "200.00")});

    // By hand, quarter by quarter:
    //   Apr–Jun: line 101 4 000 + 1 000 − 1 000 = 4 000; TPS 200.00; TVQ 399.00.
    //   Jul–Sep: line 101 3 000; TPS 150.00; TVQ 299.25; claimed 50.00 and 99.75.
    //   Oct–Dec, not registered: the credit note of the invoice of 2025-09-10 adjusts the return:
    //     line 101 −1 000, TPS −50.00, TVQ −99.75, to receive 149.75; apart 2 500 − 500 = 2 000 and
    //     the expense 229.95.
    //   Jan–Mar: nothing to declare; apart 1 500 − 200 = 1 300.
    //   The year: line 101 4 000 + 3 000 − 1 000 = 6 000; TPS 300.00, TVQ 598.50; claimed 50.00 and
    //     99.75: 250.00 + 498.75 = 748.75; apart 2 000 + 1 300 = 3 300.
    const Periode periodes[] = {
        {.du = "2025-04-01",
         .au = "2025-06-30",
         .avertissement = "",
         .partie_inscrite = nullptr,
         .retour = {"4000.00", "200.00", "0.00", "399.00", "0.00", "200.00", "399.00", "599.00"},
         .hors = {},
         .factures = "2",
         .total_facture = "4599.00",
         .total_depenses = "0.00",
         .etat = {"4000.00", {}, "0.00", "4000.00"}},
        {.du = "2025-07-01",
         .au = "2025-09-30",
         .avertissement = "",
         .partie_inscrite = nullptr,
         .retour = {"3000.00", "150.00", "50.00", "299.25", "99.75", "100.00", "199.50", "299.50"},
         .hors = {},
         .factures = "2",
         .total_facture = "3449.25",
         .total_depenses = "1149.75",
         .etat = {"3000.00", {{"Publicité et promotion", "1000.00"}}, "1000.00", "2000.00"}},
        {.du = "2025-10-01",
         .au = "2025-12-31",
         .avertissement = SEULES_NOTES_A_DECLARER,
         .partie_inscrite = NOTES_INSCRITES,
         .retour = {"-1000.00", "-50.00", "0.00", "-99.75", "0.00", "-50.00", "-99.75", "-149.75"},
         .hors = {"du 2025-10-01 au 2025-12-31", "2000.00", "229.95", "10.00", "19.95"},
         .factures = "1",
         .total_facture = "850.25",
         .total_depenses = "229.95",
         .etat = {"1000.00", {{"Frais de bureau", "229.95"}}, "229.95", "770.05"}},
        {.du = "2026-01-01",
         .au = "2026-03-31",
         .avertissement = AUCUNE_A_DECLARER,
         .partie_inscrite = "aucune",
         .retour = {"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"},
         .hors = {"du 2026-01-01 au 2026-03-31", "1300.00"},
         .factures = "1",
         .total_facture = "1300.00",
         .total_depenses = "0.00",
         .etat = {"1300.00", {}, "0.00", "1300.00"}},
        {.du = "2025-04-01",
         .au = "2026-03-31",
         .avertissement = "⚠ Déclaration de la partie inscrite seulement : du 2025-04-01 au 2025-09-30",
         .partie_inscrite = "du 2025-04-01 au 2025-09-30",
         .retour = {"6000.00", "300.00", "50.00", "598.50", "99.75", "250.00", "498.75", "748.75"},
         .hors = {"du 2025-10-01 au 2026-03-31", "3300.00", "229.95", "10.00", "19.95"},
         .factures = "6",
         .total_facture = "10198.50",
         .total_depenses = "1379.70",
         .etat = {"9300.00",
                  {{"Publicité et promotion", "1000.00"}, {"Frais de bureau", "229.95"}},
                  "1229.95",
                  "8070.05"}},
    };
    for (const Periode& p : periodes) {
        verifier_periode(p, &p != &periodes[4] ? nullptr
                            : "Taxes : l'entreprise était inscrite aux taxes du 2025-04-01 au 2025-09-30 seulement.");
    }

    // The next year, wholly outside registration: a credit note of the
    // invoice of 2025-04-15 still adjusts its return, by 400 − 20.00 − 39.90.
    crediter(avril, alpha_, "2026-05-04", std::vector{ligne("Enseigne retournée", "400.00")});
    verifier_periode(
        {.du = "2026-04-01",
         .au = "2027-03-31",
         .avertissement = SEULES_NOTES_A_DECLARER,
         .partie_inscrite = NOTES_INSCRITES,
         .retour = {"-400.00", "-20.00", "0.00", "-39.90", "0.00", "-20.00", "-39.90", "-59.90"},
         .hors = {"du 2026-04-01 au 2027-03-31"},
         .factures = "0",
         .total_facture = "-459.90",
         .total_depenses = "0.00",
         .etat = {"-400.00", {}, "0.00", "-400.00"},
         .redige_le = "2027-04-15"},
        "Taxes : l'entreprise n'était pas inscrite aux taxes durant cette période (petit fournisseur) — sa "
        "déclaration TPS-TVQ ne porte que sur les notes de crédit de factures datées d'une partie inscrite (voir "
        "l'onglet Taxes).");
}

// A credit note dated before the invoice it credits would adjust a return
// the sale is not in: its editor says so live, and its issue is refused in
// the same words, nothing issued. Dated on the invoice's day, it issues.
TEST_F(NotesCreditDeclaration, UneNoteDeCreditNePrecedeJamaisSaFacture) {
    configurer_avril("tps_tvq", "2024-01-01");
    const std::int64_t facture = emettre(alpha_, "2025-10-01", {ligne("Vitrine", "1000.00")});
    const std::string numero = lu("SELECT numero FROM facture WHERE id=?", {facture}).texte();
    le("2025-10-05");
    app::onglets::OngletFactures onglet(conn());
    const std::int64_t note = test::brouillon_par_la_liste(onglet, facture, &app::onglets::OngletFactures::note_credit_sel);
    ASSERT_NE(note, 0);

    const std::string phrase = "Cette note de crédit est datée du 2025-09-30, avant la facture " + numero +
                               " qu'elle crédite, émise le 2025-10-01 : une note de crédit ne précède jamais sa "
                               "facture. Datez-la du 2025-10-01 ou d'après.";
    app::editeur::EditeurFacture e(conn(), note);
    e.date_em->setDate(QDate(2025, 9, 30));
    EXPECT_EQ(e.totaux().refus, phrase);
    EXPECT_TRUE(e.lbl_totaux->text().contains(QString::fromStdString(phrase))) << e.lbl_totaux->text().toStdString();
    {
        test::DemandesScriptees q;
        q.cliquer(QMessageBox::Ok);
        e._finaliser();
        ASSERT_EQ(q.boites().size(), 1u);
        EXPECT_EQ(q.boites()[0].titre, QStringLiteral("Finaliser"));
        EXPECT_EQ(q.boites()[0].texte.toStdString(), phrase);
    }
    EXPECT_EQ(lu("SELECT statut || '|' || COALESCE(numero, '') FROM facture WHERE id=?", {note}).texte(), "brouillon|");
    EXPECT_EQ(lu("SELECT COUNT(*) FROM facture_taxe WHERE facture_id=?", {note}).entier(), 0);
    // The engine refuses it whatever the window: the same sentence.
    try {
        factures::finaliser(conn(), note, std::string("2025-09-30"));
        ADD_FAILURE() << "émise";
    } catch (const ErreurValidation& err) {
        EXPECT_EQ(err.what(), phrase);
    }

    e.date_em->setDate(QDate(2025, 10, 1));
    EXPECT_EQ(e.totaux().refus, std::nullopt);
    factures::finaliser(conn(), note, std::string("2025-10-01"));
    EXPECT_EQ(lu("SELECT statut || ' ' || date_emission || ' ' || total FROM facture WHERE id=?", {note}).texte(),
              "emise 2025-10-01 1149.75");
}
