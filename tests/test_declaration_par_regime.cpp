// A year that changes regime, lived the way the user lives it: set up by the
// assistant, documents written and issued through the editor's engine path,
// credit notes through the list's action, expenses through the expense
// card's, the regime changed in Paramètres → Taxes → « Changer de régime… ».
// Every report of the year is then read back from its file and checked
// against the figures computed by hand below: the return (line 101, taxes
// collected, input tax credits and refunds) counts only what is dated while
// registered; the taxes paid while not registered stay in the expenses'
// cost; the unregistered part is shown apart, labelled.

#include "support/ajout_tvh.h"
#include "support/annee_vecue.h"
#include "support/classeur_lu.h"
#include "support/lecture_rapports.h"

#include "app/rapports/document_pdf.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/fiches/clients.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;
using Rangees = std::map<int, std::vector<std::string>>;

namespace {

constexpr char DU[] = "2025-01-01";
constexpr char AU[] = "2025-12-31";
constexpr char INFO[] =
    "À titre informatif — préparé par Zelo à partir de vos données. Votre comptable (et vos reçus) demeurent la "
    "référence.";

// The figures every report of the period shows, read back from its file,
// by a name that says where: what each test's table of hand-computed
// figures must cover, no more, no less.
using Lus = std::map<std::string, std::optional<Decimal>>;

// A row of figures under a label of column F (the expenses sheet's TOTAL
// and its regime rows): cost, TPS, TVQ and total paid, columns G to J.
void lire_rangee_depenses(Lus& lus, const std::string& ou, const test::FeuilleLue& f, const std::string& debut) {
    for (const std::string& ref : f.references()) {
        const auto [ligne, colonne] = test::position_cellule(ref);
        if (colonne != 6 || f.texte(ref).rfind(debut, 0) != 0) continue;
        const char* noms[] = {"coût", "TPS", "TVQ", "total payé"};
        for (int i = 0; i < 4; ++i) lus[ou + " " + noms[i]] = test::cellule_argent(f, test::reference(ligne, 7 + i));
        return;
    }
    lus[ou] = std::nullopt;
}

// The workbook's figures outside the Taxes and income statement sheets,
// which are checked whole.
void lire_classeur(Lus& lus, const std::string& ou, const fs::path& chemin) {
    const test::ClasseurLu classeur(chemin);
    const test::FeuilleLue& s = classeur.feuille("Sommaire");
    const char* sommaire[] = {"ventes", "dépenses", "bénéfice", "TPS nette", "TVQ nette"};
    for (int i = 0; i < 5; ++i) lus[ou + " Sommaire " + sommaire[i]] = test::cellule_argent(s, "B" + std::to_string(4 + i));
    const test::FeuilleLue& f = classeur.feuille("Factures");
    for (const char* titre : {"Sous-total", "TPS", "TVQ", "Total"})
        lus[ou + " Factures TOTAL " + titre] = test::total_colonne(f, titre);
    const test::FeuilleLue& d = classeur.feuille("Dépenses");
    lire_rangee_depenses(lus, ou + " Dépenses TOTAL", d, "TOTAL");
    lire_rangee_depenses(lus, ou + " Dépenses dont inscrit", d, "dont Inscrit");
    lire_rangee_depenses(lus, ou + " Dépenses dont petit fournisseur", d, "dont Petit fournisseur");
}

// The CSV pack: its summary, and its invoices and expenses added up by the
// regime of their date.
void lire_paquet_csv(Lus& lus, const rapport::ResumePaquet& pack) {
    const auto resume = test::lire_csv(pack.dossier / "resume.csv");
    for (const char* element :
         {"Total facturé", "Dépenses (total)", "Chiffre d'affaires (fournitures)", "TPS perçue", "TVQ perçue",
          "TPS payée (selon vos saisies)", "TVQ payée (selon vos saisies)",
          "TPS — à remettre (négatif = remboursement)", "TVQ — à remettre (négatif = remboursement)",
          "TOTAL à payer (négatif = à recevoir)", "Ventes de la partie non inscrite (sans taxes)",
          "Dépenses de la partie non inscrite (total)", "TPS payée non récupérable (partie non inscrite)",
          "TVQ payée non récupérable (partie non inscrite)"})
        lus[std::string("resume.csv ") + element] = test::valeur_resume(resume, element);
    const auto factures = test::lire_csv(pack.dossier / "factures.csv");
    const auto depenses = test::lire_csv(pack.dossier / "depenses.csv");
    for (const char* regime : {"Inscrit", "Petit fournisseur"}) {
        const std::string r = regime;
        lus["factures.csv " + r + " sous-total"] = test::somme_colonne(factures, "Sous-total", "Régime à la date", r);
        lus["factures.csv " + r + " taxes"] = test::somme_colonne(factures, "Taxes", "Régime à la date", r);
        lus["depenses.csv " + r + " TPS"] = test::somme_colonne(depenses, "TPS payée", "Régime à la date", r);
        lus["depenses.csv " + r + " TVQ"] = test::somme_colonne(depenses, "TVQ payée", "Régime à la date", r);
        lus["depenses.csv " + r + " total"] = test::somme_colonne(depenses, "Montant total", "Régime à la date", r);
    }
}

// Every report of the period that shows taxes or the expenses' cost, and
// the totals the closing and the dashboard show beside them.
struct Rapports {
    fs::path classeur;
    paquet_comptable::Paquet paquet;
    rapport::ResumePaquet pack;
    Lus lus;
};

// A year's figures, computed by hand.
struct Annee {
    const char* ventes;             // invoices less credit notes, before taxes
    const char* facture;            // the same, taxes included
    const char* declarees;          // sales dated while registered: line 101
    const char* taxes_declarees;    // their taxes
    const char* tps_percue;
    const char* tvq_percue;
    const char* tps_cti;            // TPS paid on the expenses dated while registered
    const char* tvq_rti;
    const char* tps_nette;
    const char* tvq_nette;
    const char* a_payer;
    const char* hors_ventes;        // sales dated while not registered
    const char* depenses;           // expenses paid, taxes included
    const char* depenses_tps;       // TPS and TVQ entered on them all
    const char* depenses_tvq;
    const char* inscrit_depenses;   // the expenses dated while registered: paid,
    const char* inscrit_cout;       // and their cost
    const char* hors_depenses;      // those dated while not: paid, their cost too
    const char* hors_tps;           // taxes that stay in their cost
    const char* hors_tvq;
    const char* cout;               // every expense's cost
    const char* benefice;
};

// Where each figure of the year is read, report by report: one table, so
// that every report of the period is seen to tell the same year.
std::map<std::string, const char*> ou_se_lit(const Annee& a) {
    std::map<std::string, const char*> t{
        {"resume.csv Total facturé", a.facture},
        {"resume.csv Dépenses (total)", a.depenses},
        {"resume.csv Chiffre d'affaires (fournitures)", a.declarees},
        {"resume.csv TPS perçue", a.tps_percue},
        {"resume.csv TVQ perçue", a.tvq_percue},
        {"resume.csv TPS payée (selon vos saisies)", a.tps_cti},
        {"resume.csv TVQ payée (selon vos saisies)", a.tvq_rti},
        {"resume.csv TPS — à remettre (négatif = remboursement)", a.tps_nette},
        {"resume.csv TVQ — à remettre (négatif = remboursement)", a.tvq_nette},
        {"resume.csv TOTAL à payer (négatif = à recevoir)", a.a_payer},
        {"resume.csv Ventes de la partie non inscrite (sans taxes)", a.hors_ventes},
        {"resume.csv Dépenses de la partie non inscrite (total)", a.hors_depenses},
        {"resume.csv TPS payée non récupérable (partie non inscrite)", a.hors_tps},
        {"resume.csv TVQ payée non récupérable (partie non inscrite)", a.hors_tvq},
        {"factures.csv Inscrit sous-total", a.declarees},
        {"factures.csv Inscrit taxes", a.taxes_declarees},
        {"factures.csv Petit fournisseur sous-total", a.hors_ventes},
        {"factures.csv Petit fournisseur taxes", "0.00"},
        {"depenses.csv Inscrit TPS", a.tps_cti},
        {"depenses.csv Inscrit TVQ", a.tvq_rti},
        {"depenses.csv Inscrit total", a.inscrit_depenses},
        {"depenses.csv Petit fournisseur TPS", a.hors_tps},
        {"depenses.csv Petit fournisseur TVQ", a.hors_tvq},
        {"depenses.csv Petit fournisseur total", a.hors_depenses},
        {"fermeture documents", a.facture},
        {"fermeture dépenses", a.depenses},
        {"tableau de bord dépenses", a.depenses}};
    for (const std::string ou : {"classeur", "paquet"}) {
        const std::map<std::string, const char*> classeur{
            {" Sommaire ventes", a.ventes},
            {" Sommaire dépenses", a.cout},
            {" Sommaire bénéfice", a.benefice},
            {" Sommaire TPS nette", a.tps_nette},
            {" Sommaire TVQ nette", a.tvq_nette},
            {" Factures TOTAL Sous-total", a.ventes},
            {" Factures TOTAL TPS", a.tps_percue},
            {" Factures TOTAL TVQ", a.tvq_percue},
            {" Factures TOTAL Total", a.facture},
            {" Dépenses TOTAL coût", a.cout},
            {" Dépenses TOTAL TPS", a.depenses_tps},
            {" Dépenses TOTAL TVQ", a.depenses_tvq},
            {" Dépenses TOTAL total payé", a.depenses},
            {" Dépenses dont inscrit coût", a.inscrit_cout},
            {" Dépenses dont inscrit TPS", a.tps_cti},
            {" Dépenses dont inscrit TVQ", a.tvq_rti},
            {" Dépenses dont inscrit total payé", a.inscrit_depenses},
            {" Dépenses dont petit fournisseur coût", a.hors_depenses},
            {" Dépenses dont petit fournisseur TPS", a.hors_tps},
            {" Dépenses dont petit fournisseur TVQ", a.hors_tvq},
            {" Dépenses dont petit fournisseur total payé", a.hors_depenses}};
        for (const auto& [chiffre, valeur] : classeur) t[ou + chiffre] = valeur;
    }
    return t;
}

class DeclarationParRegime : public test::AnneeVecue {
protected:
    // Every report of the year, written on 2026-01-15 as the user would.
    Rapports lire_rapports() {
        le("2026-01-15");
        Rapports r;
        r.classeur = rapport_xlsx::generer(conn(), DU, AU, chemin("rapports"));
        r.pack = rapport::generer(conn(), DU, AU, chemin("comptable"));
        r.paquet = paquet_comptable::preparer(conn(), DU, AU, app::rapports::ecrire_pdf_document, {},
                                              QDate(2026, 1, 15), 2);
        lire_classeur(r.lus, "classeur", r.classeur);
        lire_classeur(r.lus, "paquet", r.paquet.classeur);
        lire_paquet_csv(r.lus, r.pack);
        const fermeture::ChiffresPeriode chiffres = fermeture::chiffres_periode(conn(), DU, AU);
        r.lus["fermeture documents"] = chiffres.total_documents;
        r.lus["fermeture dépenses"] = chiffres.total_depenses;
        r.lus["tableau de bord dépenses"] = factures::tableau_bord(conn(), std::string(AU)).depenses_annee;
        return r;
    }

    // The hand-computed table, figure by figure: each read must be there,
    // and nothing read may be left unchecked.
    static void comparer(const Lus& lus, const Annee& annee) {
        const std::map<std::string, const char*> attendus = ou_se_lit(annee);
        std::vector<test::Controle> c;
        for (const auto& [ou, attendu] : attendus) {
            const auto it = lus.find(ou);
            c.push_back({ou, "", it == lus.end() ? std::nullopt : it->second, attendu});
        }
        test::verifier(c);
        for (const auto& [ou, lu] : lus) EXPECT_TRUE(attendus.count(ou)) << "chiffre non vérifié : " << ou;
    }

    // The Taxes and income statement sheets, row by row, in the workbook
    // and in the year-end package's.
    static void verifier_feuilles(const Rapports& r, const Rangees& taxes, const Rangees& etat, const Rangees& sommaire) {
        for (const fs::path& chemin : {r.classeur, r.paquet.classeur}) {
            SCOPED_TRACE(chemin.filename().string());
            const test::ClasseurLu classeur(chemin);
            test::verifier_feuille(classeur.feuille("Taxes"), taxes);
            test::verifier_feuille(classeur.feuille("État des résultats"), etat);
            test::verifier_feuille(classeur.feuille("Sommaire"), sommaire);
        }
    }
};

}  // namespace

// A small supplier from January who crosses the threshold and registers
// from 2025-10-14, recorded on 2025-10-20: an invoice of 2025-10-16 went out
// untaxed before the registration was recorded.
TEST_F(DeclarationParRegime, UneInscriptionEnCoursDAnnee) {
    configurer("2025-01-02", "sans");
    const std::int64_t alpha = client("Boulangerie Alpha");
    const std::int64_t beta = client("Coop Beta", {"TVQ"});
    const std::int64_t gamma = client("Musée Gamma", {"TPS", "TVQ"});

    // Small supplier: no taxes. 29 500.00 invoiced, 500.00 credited.
    emettre(alpha, "2025-01-15", {ligne("Enseigne", "2500.00")});
    emettre(alpha, "2025-02-10", {ligne("Vitrine", "3000.00")});
    emettre(beta, "2025-03-05", {ligne("Signalétique", "4000.00")});
    emettre(gamma, "2025-04-20", {ligne("Panneaux", "2500.00")});
    emettre(alpha, "2025-05-15", {ligne("Rénovation", "5000.00")});
    emettre(beta, "2025-06-10", {ligne("Affiches", "3500.00")});
    emettre(alpha, "2025-07-08", {ligne("Décor", "4000.00")});
    const std::int64_t aout = emettre(alpha, "2025-08-12", {ligne("Lettrage", "2000.00")});
    emettre(gamma, "2025-09-09", {ligne("Exposition", "3000.00")});
    crediter(aout, alpha, "2025-09-20", std::vector{ligne("Lettrage retourné", "500.00")});
    // Before the registration was recorded: untaxed, although dated after
    // its effect.
    emettre(alpha, "2025-10-16", {ligne("Menu", "1000.00")});

    changer_de_regime("2025-10-20", true, "2025-10-14");
    EXPECT_EQ(lu("SELECT group_concat(date_effet || ' ' || regime, ', ') FROM "
                 "(SELECT * FROM regime_historique ORDER BY id)")
                  .texte(),
              "2025-01-02 petit_fournisseur, 2025-10-14 inscrit");

    // Registered: TPS 5 %, TVQ 9.975 %, to the cent, document by document.
    const std::int64_t octobre = emettre(alpha, "2025-10-21", {ligne("Vitrine", "2000.00")});  // 100.00, 199.50
    emettre(beta, "2025-11-05", {ligne("Affiches", "1500.00")});                                 // 75.00, exempt of TVQ
    emettre(gamma, "2025-11-18", {ligne("Panneaux", "1200.00")});                                // exempt of both
    emettre(alpha, "2025-11-25", {ligne("Pose", "800.00"), ligne("Pains", "300.00", "detaxee")});  // 40.00, 79.80
    emettre(alpha, "2025-12-10", {ligne("Décor", "1500.00")});                                   // 75.00, 149.63
    crediter(octobre, alpha, "2025-12-15");                                                      // −100.00, −199.50
    emettre(alpha, "2025-12-20", {ligne("Lettrage", "900.00")});                                 // 45.00, 89.78

    // Expenses, taxes as the receipts print them. Not registered:
    // 2 177.30 paid, TPS 42.50, TVQ 84.80, none of them recoverable.
    depense("2025-01-20", "229.95", "10.00", "19.95", "Frais de bureau");
    depense("2025-03-15", "574.88", "25.00", "49.88", "Publicité et promotion");
    depense("2025-06-30", "114.98", "5.00", "9.98", "Téléphone et Internet");
    depense("2025-09-10", "1200.00", "0", "0", "Loyer");
    depense("2025-10-13", "57.49", "2.50", "4.99", "Téléphone et Internet");
    // Registered (from the day of effect on): 2 694.68 paid, TPS 65.00 and
    // TVQ 129.68 claimed.
    depense("2025-10-14", "344.93", "15.00", "29.93", "Frais de bureau");
    depense("2025-11-20", "1149.75", "50.00", "99.75", "Publicité et promotion");
    depense("2025-12-31", "1200.00", "0", "0", "Loyer");

    const Rapports r = lire_rapports();

    // The return, by hand:
    //   line 101: 1000 + 2000 + 1500 + 1200 + 1100 + 1500 − 2000 + 900 = 7 200.00
    //   TPS collected: 100 + 75 + 40 + 75 − 100 + 45 = 235.00; paid 15 + 50 = 65.00; net 170.00
    //   TVQ collected: 199.50 + 79.80 + 149.63 − 199.50 + 89.78 = 319.21; paid 29.93 + 99.75 = 129.68;
    //   net 189.53; total 359.53
    //   untaxed in the registered part: exempt client 1 200, invoice issued untaxed 1 000, zero-rated
    //   line 300 = 2 500; taxed with the TPS only (Beta) 1 500: TPS base 7 200 − 2 500 = 4 700
    //   (5 % = 235.00), TVQ base 4 700 − 1 500 = 3 200 (9.975 % = 319.20, 319.21 by document).
    //   Apart: sales 29 500 − 500 = 29 000.00; expenses 2 177.30, TPS 42.50, TVQ 84.80.
    const Rangees taxes{
        {1, {"A1=Atelier"}},
        {2, {"A2=Taxes — TPS et TVQ, toujours détaillées", "D2=du 2025-01-01 au 2025-12-31"}},
        {3, {"A3=⚠ Déclaration de la partie inscrite seulement : du 2025-10-14 au 2025-12-31"}},
        {4, {"B4=TPS perçue sur vos ventes", "C4=235"}},
        {5, {"B5=TPS payée sur vos achats (dépenses)", "C5=65"}},
        {6, {"B6=TPS — à remettre (négatif = remboursement)", "C6==C4-C5"}},
        {8, {"B8=TVQ perçue sur vos ventes", "C8=319.21"}},
        {9, {"B9=TVQ payée sur vos achats (dépenses)", "C9=129.68"}},
        {10, {"B10=TVQ — à remettre (négatif = remboursement)", "C10==C8-C9"}},
        {11, {"B11=TOTAL à payer (négatif = à recevoir)", "C11==C6+C10"}},
        {13, {"B13=Ventes qui n'ont pas porté de taxes"}},
        {14, {"B14=   Client exonéré", "C14=1200"}},
        {15, {"B15=   Petit fournisseur (sans taxes)", "C15=1000"}},
        {16, {"B16=   Lignes détaxées", "C16=300"}},
        {17, {"B17=   Total non taxé", "C17=2500"}},
        {18, {"B18=   Client exonéré de la TVQ seulement", "C18=1500"}},
        {19, {"B19=C'est l'écart entre votre chiffre d'affaires et la base sur laquelle les taxes ont été calculées."}},
        {21, {"B21=Chiffres pour votre déclaration TPS-TVQ, case par case"}},
        {22, {"A22=101", "B22=Chiffre d'affaires (fournitures)", "C22=7200"}},
        {23, {"A23=105", "B23=TPS perçue", "C23=235"}},
        {24, {"A24=108", "B24=TPS payée (CTI)", "C24=65"}},
        {25, {"A25=113", "B25=TPS nette", "C25==C6"}},
        {26, {"A26=205", "B26=TVQ perçue", "C26=319.21"}},
        {27, {"A27=208", "B27=TVQ payée (RTI)", "C27=129.68"}},
        {28, {"A28=213", "B28=TVQ nette", "C28==C10"}},
        {30, {"B30=Partie non inscrite — hors déclaration"}},
        {31, {"B31=   du 2025-01-01 au 2025-10-13"}},
        {32, {"B32=   Ventes (sans taxes)", "C32=29000"}},
        {33, {"B33=   Dépenses (total payé)", "C33=2177.3"}},
        {34, {"B34=   TPS payée — non récupérable", "C34=42.5"}},
        {35, {"B35=   TVQ payée — non récupérable", "C35=84.8"}},
        {36, {"B36=L'entreprise n'était pas inscrite aux taxes à ces dates : ces ventes n'entrent pas à la case 101,"}},
        {37, {"B37=et les taxes payées sur ces dépenses ne se réclament pas — elles font partie de leur coût."}},
        {39, {"B39=Numéros de cases usuels de la déclaration combinée — vérifiez sur votre formulaire, ils peuvent "
              "changer."}},
        {40, {"B40=" + std::string(INFO)}}};
    // The income statement, by hand: sales 29 000 + 7 200 = 36 200.00;
    // each expense at its cost, taxes included before 2025-10-14 and
    // without them after:
    //   Publicité 574.88 + 1 000.00 = 1 574.88; Frais de bureau 229.95 + 300.00 = 529.95;
    //   Loyer 1 200 + 1 200 = 2 400.00; Téléphone 114.98 + 57.49 = 172.47;
    //   total 4 677.30 (paid 4 871.98 less the 194.68 claimed); profit 31 522.70.
    const Rangees etat{
        {1, {"A1=Atelier"}},
        {2, {"A2=État des résultats", "D2=du 2025-01-01 au 2025-12-31"}},
        {4, {"B4=REVENUS"}},
        {5, {"B5=Ventes (factures moins notes de crédit)", "C5=36200"}},
        {6, {"B6=Autres revenus (pourboires, etc.) — à compléter au besoin", "C6=0"}},
        {7, {"B7=VENTES NETTES", "C7==C5+C6"}},
        {9, {"B9=DÉPENSES (sans les taxes récupérables — le reçu fait foi)"}},
        {10, {"B10=Frais généraux"}},
        {11, {"A11=5200", "B11=Publicité et promotion", "C11=1574.88"}},
        {12, {"A12=5400", "B12=Frais de bureau", "C12=529.95"}},
        {13, {"A13=5600", "B13=Loyer", "C13=2400"}},
        {14, {"A14=5660", "B14=Téléphone et Internet", "C14=172.47"}},
        {15, {"B15=Total — Frais généraux", "C15==SUM(C11:C14)"}},
        {17, {"B17=TOTAL DÉPENSES", "C17==C15"}},
        {19, {"B19=BÉNÉFICE NET", "C19==C7-C17"}},
        {21, {"B21=Les taxes payées quand l'entreprise n'était pas inscrite aux taxes (du 2025-01-01 au 2025-10-13)"}},
        {22, {"B22=ne se récupèrent pas : elles font partie du coût des dépenses."}},
        {23, {"B23=" + std::string(INFO)}}};
    const Rangees sommaire{
        {1, {"A1=Atelier"}},
        {2, {"A2=Sommaire", "C2=du 2025-01-01 au 2025-12-31"}},
        {4, {"A4=Ventes (avant taxes)", "B4=36200"}},
        {5, {"A5=Dépenses (sans les taxes récupérables)", "B5=4677.3"}},
        {6, {"A6=Bénéfice (avant autres revenus)", "B6=31522.7"}},
        {7, {"A7=TPS nette (perçue − payée)", "B7=170"}},
        {8, {"A8=TVQ nette (perçue − payée)", "B8=189.53"}},
        {9, {"A9=TPS et TVQ : partie inscrite aux taxes seulement, du 2025-10-14 au 2025-12-31 — voir l'onglet "
             "Taxes."}},
        {11, {"A11=Généré le 2026-01-15 — chiffres calculés par Zelo à partir de vos données."}},
        {12, {"A12=" + std::string(INFO)}}};
    verifier_feuilles(r, taxes, etat, sommaire);
    {
        const test::ClasseurLu classeur(r.classeur);
        const test::FeuilleLue& t = classeur.feuille("Taxes");
        for (const auto& [ref, v] : std::vector<std::pair<const char*, double>>{
                 {"C6", 170}, {"C10", 189.53}, {"C11", 359.53}, {"C25", 170}, {"C28", 189.53}})
            EXPECT_DOUBLE_EQ(t.nombre(ref), v) << ref;
        const test::FeuilleLue& e = classeur.feuille("État des résultats");
        for (const auto& [ref, v] : std::vector<std::pair<const char*, double>>{
                 {"C7", 36200}, {"C15", 4677.30}, {"C17", 4677.30}, {"C19", 31522.70}})
            EXPECT_DOUBLE_EQ(e.nombre(ref), v) << ref;
    }

    // The same year wherever else it is read. Invoiced with taxes:
    // 36 200 + 235 + 319.21 = 36 754.21; expenses paid 4 871.98 (TPS 107.50,
    // TVQ 214.48 as entered). The expenses sheet's regime rows follow each
    // expense's date; the CSV pack's files say the regime of each date, the
    // invoice of 2025-10-16 with the registered part.
    comparer(r.lus, {.ventes = "36200.00",
                     .facture = "36754.21",
                     .declarees = "7200.00",
                     .taxes_declarees = "554.21",
                     .tps_percue = "235.00",
                     .tvq_percue = "319.21",
                     .tps_cti = "65.00",
                     .tvq_rti = "129.68",
                     .tps_nette = "170.00",
                     .tvq_nette = "189.53",
                     .a_payer = "359.53",
                     .hors_ventes = "29000.00",
                     .depenses = "4871.98",
                     .depenses_tps = "107.50",
                     .depenses_tvq = "214.48",
                     .inscrit_depenses = "2694.68",
                     .inscrit_cout = "2500.00",
                     .hors_depenses = "2177.30",
                     .hors_tps = "42.50",
                     .hors_tvq = "84.80",
                     .cout = "4677.30",
                     .benefice = "31522.70"});

    const auto resume = test::lire_csv(r.pack.dossier / "resume.csv");
    EXPECT_EQ(test::texte_resume(resume, "Partie inscrite aux taxes (déclaration)"), "du 2025-10-14 au 2025-12-31");
    EXPECT_EQ(test::texte_resume(resume, "Partie non inscrite (hors déclaration)"), "du 2025-01-01 au 2025-10-13");
    EXPECT_NE(test::lire_fichier(r.paquet.lisezmoi)
                  .find("Taxes : l'entreprise était inscrite aux taxes du 2025-10-14 au 2025-12-31 seulement. "
                        "L'onglet Taxes donne la déclaration TPS-TVQ de cette partie; les ventes et les dépenses de "
                        "la partie non inscrite (du 2025-01-01 au 2025-10-13) y sont montrées à part, hors "
                        "déclaration, et les taxes payées sur ces dépenses font partie de leur coût.\n"),
              std::string::npos)
        << test::lire_fichier(r.paquet.lisezmoi);
}

// A company registered since 2024 that leaves registration from
// 2025-07-01: its return covers January to June.
TEST_F(DeclarationParRegime, UneSortieDInscriptionEnCoursDAnnee) {
    configurer("2024-12-15", "tps_tvq", "2024-01-01");
    const std::int64_t alpha = client("Boulangerie Alpha");

    // Registered: taxed.
    emettre(alpha, "2025-02-03", {ligne("Enseigne", "4000.00")});                       // 200.00, 399.00
    const std::int64_t avril = emettre(alpha, "2025-04-14", {ligne("Vitrine", "1000.00")});  // 50.00, 99.75
    crediter(avril, alpha, "2025-05-01");                                                // −50.00, −99.75
    emettre(alpha, "2025-06-30", {ligne("Affiches", "600.00")});                        // 30.00, 59.85
    depense("2025-03-01", "574.88", "25.00", "49.88", "Publicité et promotion");
    depense("2025-06-30", "114.98", "5.00", "9.98", "Frais de bureau");

    changer_de_regime("2025-07-01", false, "2025-07-01");
    EXPECT_EQ(lu("SELECT group_concat(date_effet || ' ' || regime, ', ') FROM "
                 "(SELECT * FROM regime_historique ORDER BY id)")
                  .texte(),
              "2024-01-01 inscrit, 2025-07-01 petit_fournisseur");

    // No longer registered: no taxes, none recovered.
    emettre(alpha, "2025-07-01", {ligne("Décor", "800.00")});
    emettre(alpha, "2025-09-15", {ligne("Rénovation", "1700.00")});
    emettre(alpha, "2025-12-01", {ligne("Lettrage", "500.00")});
    depense("2025-07-01", "229.95", "10.00", "19.95", "Frais de bureau");
    depense("2025-10-10", "57.49", "2.50", "4.99", "Téléphone et Internet");

    const Rapports r = lire_rapports();

    // The return, by hand:
    //   line 101: 4 000 + 1 000 − 1 000 + 600 = 4 600.00
    //   TPS collected 200 + 50 − 50 + 30 = 230.00; paid 25 + 5 = 30.00; net 200.00
    //   TVQ collected 399.00 + 99.75 − 99.75 + 59.85 = 458.85; paid 49.88 + 9.98 = 59.86; net 398.99
    //   total 598.99; nothing untaxed in the registered part.
    //   Apart: sales 800 + 1 700 + 500 = 3 000.00; expenses 229.95 + 57.49 = 287.44, TPS 12.50, TVQ 24.94.
    const Rangees taxes{
        {1, {"A1=Atelier"}},
        {2, {"A2=Taxes — TPS et TVQ, toujours détaillées", "D2=du 2025-01-01 au 2025-12-31"}},
        {3, {"A3=⚠ Déclaration de la partie inscrite seulement : du 2025-01-01 au 2025-06-30"}},
        {4, {"B4=TPS perçue sur vos ventes", "C4=230"}},
        {5, {"B5=TPS payée sur vos achats (dépenses)", "C5=30"}},
        {6, {"B6=TPS — à remettre (négatif = remboursement)", "C6==C4-C5"}},
        {8, {"B8=TVQ perçue sur vos ventes", "C8=458.85"}},
        {9, {"B9=TVQ payée sur vos achats (dépenses)", "C9=59.86"}},
        {10, {"B10=TVQ — à remettre (négatif = remboursement)", "C10==C8-C9"}},
        {11, {"B11=TOTAL à payer (négatif = à recevoir)", "C11==C6+C10"}},
        {13, {"B13=Chiffres pour votre déclaration TPS-TVQ, case par case"}},
        {14, {"A14=101", "B14=Chiffre d'affaires (fournitures)", "C14=4600"}},
        {15, {"A15=105", "B15=TPS perçue", "C15=230"}},
        {16, {"A16=108", "B16=TPS payée (CTI)", "C16=30"}},
        {17, {"A17=113", "B17=TPS nette", "C17==C6"}},
        {18, {"A18=205", "B18=TVQ perçue", "C18=458.85"}},
        {19, {"A19=208", "B19=TVQ payée (RTI)", "C19=59.86"}},
        {20, {"A20=213", "B20=TVQ nette", "C20==C10"}},
        {22, {"B22=Partie non inscrite — hors déclaration"}},
        {23, {"B23=   du 2025-07-01 au 2025-12-31"}},
        {24, {"B24=   Ventes (sans taxes)", "C24=3000"}},
        {25, {"B25=   Dépenses (total payé)", "C25=287.44"}},
        {26, {"B26=   TPS payée — non récupérable", "C26=12.5"}},
        {27, {"B27=   TVQ payée — non récupérable", "C27=24.94"}},
        {28, {"B28=L'entreprise n'était pas inscrite aux taxes à ces dates : ces ventes n'entrent pas à la case 101,"}},
        {29, {"B29=et les taxes payées sur ces dépenses ne se réclament pas — elles font partie de leur coût."}},
        {31, {"B31=Numéros de cases usuels de la déclaration combinée — vérifiez sur votre formulaire, ils peuvent "
              "changer."}},
        {32, {"B32=" + std::string(INFO)}}};
    // The income statement, by hand: sales 4 600 + 3 000 = 7 600.00;
    //   Publicité 574.88 − 74.88 = 500.00; Frais de bureau 114.98 − 14.98 + 229.95 = 329.95;
    //   Téléphone 57.49; total 887.44 (paid 977.30 less the 89.86 claimed); profit 6 712.56.
    const Rangees etat{
        {1, {"A1=Atelier"}},
        {2, {"A2=État des résultats", "D2=du 2025-01-01 au 2025-12-31"}},
        {4, {"B4=REVENUS"}},
        {5, {"B5=Ventes (factures moins notes de crédit)", "C5=7600"}},
        {6, {"B6=Autres revenus (pourboires, etc.) — à compléter au besoin", "C6=0"}},
        {7, {"B7=VENTES NETTES", "C7==C5+C6"}},
        {9, {"B9=DÉPENSES (sans les taxes récupérables — le reçu fait foi)"}},
        {10, {"B10=Frais généraux"}},
        {11, {"A11=5200", "B11=Publicité et promotion", "C11=500"}},
        {12, {"A12=5400", "B12=Frais de bureau", "C12=329.95"}},
        {13, {"A13=5660", "B13=Téléphone et Internet", "C13=57.49"}},
        {14, {"B14=Total — Frais généraux", "C14==SUM(C11:C13)"}},
        {16, {"B16=TOTAL DÉPENSES", "C16==C14"}},
        {18, {"B18=BÉNÉFICE NET", "C18==C7-C16"}},
        {20, {"B20=Les taxes payées quand l'entreprise n'était pas inscrite aux taxes (du 2025-07-01 au 2025-12-31)"}},
        {21, {"B21=ne se récupèrent pas : elles font partie du coût des dépenses."}},
        {22, {"B22=" + std::string(INFO)}}};
    const Rangees sommaire{
        {1, {"A1=Atelier"}},
        {2, {"A2=Sommaire", "C2=du 2025-01-01 au 2025-12-31"}},
        {4, {"A4=Ventes (avant taxes)", "B4=7600"}},
        {5, {"A5=Dépenses (sans les taxes récupérables)", "B5=887.44"}},
        {6, {"A6=Bénéfice (avant autres revenus)", "B6=6712.56"}},
        {7, {"A7=TPS nette (perçue − payée)", "B7=200"}},
        {8, {"A8=TVQ nette (perçue − payée)", "B8=398.99"}},
        {9, {"A9=TPS et TVQ : partie inscrite aux taxes seulement, du 2025-01-01 au 2025-06-30 — voir l'onglet "
             "Taxes."}},
        {11, {"A11=Généré le 2026-01-15 — chiffres calculés par Zelo à partir de vos données."}},
        {12, {"A12=" + std::string(INFO)}}};
    verifier_feuilles(r, taxes, etat, sommaire);
    {
        const test::ClasseurLu classeur(r.classeur);
        const test::FeuilleLue& t = classeur.feuille("Taxes");
        for (const auto& [ref, v] : std::vector<std::pair<const char*, double>>{
                 {"C6", 200}, {"C10", 398.99}, {"C11", 598.99}, {"C17", 200}, {"C20", 398.99}})
            EXPECT_DOUBLE_EQ(t.nombre(ref), v) << ref;
        const test::FeuilleLue& e = classeur.feuille("État des résultats");
        for (const auto& [ref, v] :
             std::vector<std::pair<const char*, double>>{{"C7", 7600}, {"C16", 887.44}, {"C18", 6712.56}})
            EXPECT_DOUBLE_EQ(e.nombre(ref), v) << ref;
    }

    // Invoiced with taxes: 7 600 + 230 + 458.85 = 8 288.85; expenses paid
    // 977.30 (TPS 42.50, TVQ 84.80 as entered).
    comparer(r.lus, {.ventes = "7600.00",
                     .facture = "8288.85",
                     .declarees = "4600.00",
                     .taxes_declarees = "688.85",
                     .tps_percue = "230.00",
                     .tvq_percue = "458.85",
                     .tps_cti = "30.00",
                     .tvq_rti = "59.86",
                     .tps_nette = "200.00",
                     .tvq_nette = "398.99",
                     .a_payer = "598.99",
                     .hors_ventes = "3000.00",
                     .depenses = "977.30",
                     .depenses_tps = "42.50",
                     .depenses_tvq = "84.80",
                     .inscrit_depenses = "689.86",
                     .inscrit_cout = "600.00",
                     .hors_depenses = "287.44",
                     .hors_tps = "12.50",
                     .hors_tvq = "24.94",
                     .cout = "887.44",
                     .benefice = "6712.56"});

    EXPECT_NE(test::lire_fichier(r.paquet.lisezmoi)
                  .find("Taxes : l'entreprise était inscrite aux taxes du 2025-01-01 au 2025-06-30 seulement."),
              std::string::npos);
}

// The untaxed sales of the return, each under the one heading that
// describes it. The TVH is added through Paramètres → Taxes with "Exempter
// les N clients…": it does not apply to the clients of Quebec, which is no
// exemption; a client of Ontario, whose card says the TPS and the TVQ do not
// apply, is charged the TVH and exempt of nothing. Only the client taxed
// with the TPS alone, and the credit note of its invoice, are shown as
// exempt of the TVQ; the body exempt of both taxes is among the untaxed
// sales, under one heading.
TEST_F(DeclarationParRegime, ChaqueVenteNonTaxeeSousUnSeulTitre) {
    configurer("2024-12-15", "tps_tvq", "2024-01-01");
    const std::int64_t luc = client("Luc");
    const std::int64_t beta = client("Coop Beta", {"TVQ"}, "Coopérative");
    const std::int64_t musee = client("Musée Gamma", {"TPS", "TVQ"});
    // The walk-in client and the three clients of Quebec.
    test::ajouter_tvh(*source_, "Exempter les 4 clients…", QDate(2024, 1, 1));
    const std::int64_t ontario = [&] {
        clients::Fiche fiche;
        fiche.type_cli = "entreprise";
        fiche.compagnie = "Constructions Ltd";
        fiche.adresse = "88 King Street, Cornwall ON";
        fiche.taxes_non_applicables = {"TPS", "TVQ"};
        const std::int64_t id = clients::enregistrer(conn(), fiche);
        conn().commit();
        return id;
    }();

    const std::int64_t f1 = emettre(luc, "2025-02-01", {ligne("Enseigne", "1000.00")});  // TPS 50.00, TVQ 99.75
    emettre(ontario, "2025-02-02", {ligne("Vitrine", "2000.00")});                        // TVH 260.00
    const std::int64_t f3 = emettre(beta, "2025-02-03", {ligne("Affiches", "500.00")});   // TPS 25.00
    crediter(f1, luc, "2025-03-01");                                                      // −50.00, −99.75
    crediter(f3, beta, "2025-03-02", std::vector{ligne("Affiches retournées", "100.00")});  // TPS −5.00
    emettre(musee, "2025-03-10", {ligne("Panneaux", "1200.00")});                         // none
    emettre(luc, "2025-04-01", {ligne("Lettrage", "300.00")});                            // TPS 15.00, TVQ 29.93

    le("2026-01-15");
    // By hand: line 101 = 1 000 + 2 000 + 500 − 1 000 − 100 + 1 200 + 300 = 3 900.00;
    // TPS 50 + 25 − 50 − 5 + 15 = 35.00 and TVH 260.00 on the federal line;
    // TVQ 99.75 − 99.75 + 29.93 = 29.93; untaxed: the exempt body 1 200;
    // taxed with the TPS only: 500 − 100 = 400 (TVQ base 3 900 − 1 200 −
    // 2 000 − 400 = 300, 9.975 % = 29.93).
    const Rangees attendu{
        {1, {"A1=Atelier"}},
        {2, {"A2=Taxes — TPS et TVQ, toujours détaillées", "D2=du 2025-01-01 au 2025-12-31"}},
        {4, {"B4=TPS perçue sur vos ventes", "C4=35"}},
        {5, {"B5=TVH perçue sur vos ventes", "C5=260"}},
        {6, {"B6=TPS payée sur vos achats (dépenses)", "C6=0"}},
        {7, {"B7=TPS et TVH — à remettre (négatif = remboursement)", "C7==C4+C5-C6"}},
        {9, {"B9=TVQ perçue sur vos ventes", "C9=29.93"}},
        {10, {"B10=TVQ payée sur vos achats (dépenses)", "C10=0"}},
        {11, {"B11=TVQ — à remettre (négatif = remboursement)", "C11==C9-C10"}},
        {12, {"B12=TOTAL à payer (négatif = à recevoir)", "C12==C7+C11"}},
        {14, {"B14=Ventes qui n'ont pas porté de taxes"}},
        {15, {"B15=   Client exonéré", "C15=1200"}},
        {16, {"B16=   Total non taxé", "C16=1200"}},
        {17, {"B17=   Client exonéré de la TVQ seulement", "C17=400"}},
        {18, {"B18=C'est l'écart entre votre chiffre d'affaires et la base sur laquelle les taxes ont été calculées."}},
        {20, {"B20=Chiffres pour votre déclaration TPS-TVQ, case par case"}},
        {21, {"A21=101", "B21=Chiffre d'affaires (fournitures)", "C21=3900"}},
        {22, {"A22=105", "B22=TPS et TVH perçues", "C22=295"}},
        {23, {"A23=108", "B23=TPS payée (CTI)", "C23=0"}},
        {24, {"A24=113", "B24=TPS nette", "C24==C7"}},
        {25, {"A25=205", "B25=TVQ perçue", "C25=29.93"}},
        {26, {"A26=208", "B26=TVQ payée (RTI)", "C26=0"}},
        {27, {"A27=213", "B27=TVQ nette", "C27==C11"}},
        {29, {"B29=Numéros de cases usuels de la déclaration combinée — vérifiez sur votre formulaire, ils peuvent "
              "changer."}},
        {30, {"B30=" + std::string(INFO)}}};
    const test::ClasseurLu classeur(rapport_xlsx::generer(conn(), DU, AU, chemin("rapports"), {"taxes"}));
    const test::FeuilleLue& t = classeur.feuille("Taxes");
    test::verifier_feuille(t, attendu);
    for (const auto& [ref, v] : std::vector<std::pair<const char*, double>>{{"C7", 295}, {"C11", 29.93}, {"C12", 324.93}})
        EXPECT_DOUBLE_EQ(t.nombre(ref), v) << ref;
}
