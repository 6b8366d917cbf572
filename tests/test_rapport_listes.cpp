#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

using namespace moteur;
using test::Depense;
using test::Document;
using Rangee = std::vector<std::string>;

namespace fs = std::filesystem;
namespace rl = moteur::rapport_listes;

namespace {

// The lists take the workbook's money format.
const std::string ARGENT = moteur::rapport_xlsx::ARGENT;

Decimal D(const char* t) { return Decimal::depuis_texte(t); }

std::vector<std::string> cles(const std::vector<rl::Colonne>& colonnes) {
    std::vector<std::string> r;
    for (const auto& c : colonnes) r.push_back(c.cle);
    return r;
}

// The values of one field over every row, as texts, for compact checks.
std::vector<std::string> champ(const std::vector<rl::LigneListe>& lignes, const std::string& cle) {
    std::vector<std::string> r;
    for (const auto& l : lignes) {
        const rl::Champ& v = l.at(cle);
        if (const auto* t = std::get_if<std::string>(&v)) r.push_back(*t);
        else if (const auto* i = std::get_if<std::int64_t>(&v)) r.push_back("#" + std::to_string(*i));
        else if (const auto* d = std::get_if<Decimal>(&v)) r.push_back("$" + d->texte());
        else r.push_back("∅");
    }
    return r;
}

// Page size of the first page: width and height in points.
std::pair<double, double> taille_page(const fs::path& pdf) {
    const QString contenu = QString::fromLatin1(QByteArray::fromStdString(test::lire_fichier(pdf)));
    const auto m = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(contenu);
    if (!m.hasMatch()) return {0, 0};
    return {m.captured(1).toDouble(), m.captured(2).toDouble()};
}

}  // namespace

class Listes : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        horloge::fixer(QDateTime(QDate(2026, 2, 3), QTime(10, 0)));
    }

    // Clients, articles and suppliers of every kind the lists tell apart.
    void remplir(bd::Connexion& c) {
        test::Societe s(c);
        s.emetteur("Atelier Lune", "Atelier Lune inc.");
        const auto client = [&](const char* nom, const bd::Valeur& compagnie, const bd::Valeur& prenom,
                                const bd::Valeur& famille, const bd::Valeur& adresse, int actif,
                                const bd::Valeur& archive) {
            return c
                .executer("INSERT INTO client (nom, compagnie, prenom, nom_famille, telephone, courriel_affiche, "
                          "adresse, actif, archive_le) VALUES (?,?,?,?,'418-555-0101','a@b.ca',?,?,?)",
                          {nom, compagnie, prenom, famille, adresse, actif, archive})
                .dernier_id;
        };
        const std::int64_t beta = client("Beta", "Boulangerie Beta", "Marie", "Tremblay",
                                         "12 rue Principale\n  Québec\tQC\n", 1, bd::Valeur());
        client("alpha", bd::Valeur(), bd::Valeur(), "Alpha", bd::Valeur(), 1, bd::Valeur());
        const std::int64_t zeta = client("Zeta", "", "Luc", "", "", 1, bd::Valeur());
        client("Archivé", bd::Valeur(), bd::Valeur(), bd::Valeur(), bd::Valeur(), 1, "2024-05-01");
        client("Inactif", bd::Valeur(), bd::Valeur(), bd::Valeur(), bd::Valeur(), 0, bd::Valeur());

        // Beta: two invoices, one paid, one cancelled with a payment on it, a
        // credit note that lowers the balance, a draft and a quote that do not count.
        const std::int64_t f1 = s.document(Document("facture", "1", 1, "2025-01-01").de(beta).montants("100", "114.98"));
        s.paiement(f1, "2025-01-05", "114.98", "Interac");
        s.document(Document("facture", "2", 2, "2025-01-02").de(beta).en("payee").montants("0.01", "0.01"));
        const std::int64_t annulee = s.document(Document("facture", "3", 3, "2025-01-03").de(beta).en("annulee").montants("50", "57.49"));
        s.paiement(annulee, "2025-01-04", "10", "Comptant");
        s.document(Document("facture", "", 0, "2025-01-04").de(beta).en("brouillon").montants("999", "999"));
        s.document(Document("note_credit", "NC-1", 1, "2025-01-05").de(beta).montants("10", "11.50"));
        s.document(Document("soumission", "S-1", 1, "2025-01-06").de(beta).montants("70", "70"));
        // Zeta paid more than it owes.
        const std::int64_t f4 = s.document(Document("facture", "4", 4, "2025-01-07").de(zeta).montants("20", "20"));
        s.paiement(f4, "2025-01-08", "25.005", "Chèque");

        const std::int64_t grossiste = s.fournisseur("grossiste Nord");
        c.executer("UPDATE fournisseur SET telephone='555', adresse='1 rue A\nLévis', ville='Lévis', "
                   "categorie='Matériaux' WHERE id=?",
                   {grossiste});
        const std::int64_t ancien = s.fournisseur("Ancien fournisseur");
        c.executer("UPDATE fournisseur SET archive_le='2023-01-01' WHERE id=?", {ancien});
        s.fournisseur("Atelier Bois");
        s.depense(Depense("2025-02-01", "100.10").chez(grossiste));
        s.depense(Depense("2025-02-02", "0.20").chez(grossiste));
        s.depense(Depense("2025-02-03", "50").chez("grossiste Nord"));  // free text only: not counted

        const auto article = [&](const char* code, const char* type, const bd::Valeur& qte, const bd::Valeur& cout,
                                 const bd::Valeur& prix, int actif, int rupture, const bd::Valeur& fournisseur) {
            c.executer("INSERT INTO article (code, libelle_court, description, type_art, unite, quantite_stock, "
                       "seuil_reappro, prix_coutant, prix_unitaire, actif, en_rupture, fournisseur_id) "
                       "VALUES (?,?,'Description longue',?,'unité',?,2,?,?,?,?,?)",
                       {code, std::string(code) == "b-1" ? bd::Valeur("") : bd::Valeur("Court " + std::string(code)),
                        type, qte, cout, prix, actif, rupture, fournisseur});
        };
        article("B-2", "bien", "0.5", "0.25", "3", 1, 0, grossiste);   // value 0.125 -> 0.12
        article("A-1", "service", bd::Valeur(), "4", bd::Valeur(), 1, 0, bd::Valeur());
        article("b-1", "bien", "10", bd::Valeur(), "2.5", 1, 1, grossiste);
        article("C-3", "bien", "1", "1", "1", 0, 1, grossiste);        // inactive and out of stock
        article("D-4", "bien", "1", "1", "1", 0, 0, bd::Valeur());     // inactive
        article("NOTE", "texte", bd::Valeur(), bd::Valeur(), bd::Valeur(), 1, 0, grossiste);
        c.commit();
    }
};

// ---------------------------------------------------------------------------
// Row sources

TEST_F(Listes, Clients) {
    auto c = nouvelle_base();
    remplir(c);
    const auto vivants = rl::_lignes_clients(c, false);
    // The walk-in client never appears; names sort without regard to ASCII case.
    EXPECT_EQ(champ(vivants, "nom"), (Rangee{"alpha", "Boulangerie Beta", "Zeta"}));
    EXPECT_EQ(champ(vivants, "contact"), (Rangee{"Alpha", "Marie Tremblay", "Luc"}));
    EXPECT_EQ(champ(vivants, "adresse"), (Rangee{"", "12 rue Principale Québec QC", ""}));
    EXPECT_EQ(champ(vivants, "telephone"), (Rangee{"418-555-0101", "418-555-0101", "418-555-0101"}));
    EXPECT_EQ(champ(vivants, "cellulaire"), (Rangee{"", "", ""}));
    EXPECT_EQ(champ(vivants, "courriel"), (Rangee{"a@b.ca", "a@b.ca", "a@b.ca"}));
    // A cancelled invoice counts in the number, not in the total; its payment
    // is owed back. The issued credit note lowers the total invoiced (114.99 −
    // 11.50), as the dashboard counts sales; crediting no invoice, it is owed
    // back whole. What is owed back never nets what another invoice still
    // owes (0.01): 10 + 11.50 for Beta, Zeta's 5.005 paid beyond its 20.
    EXPECT_EQ(champ(vivants, "nb_factures"), (Rangee{"#0", "#3", "#1"}));
    EXPECT_EQ(champ(vivants, "total_facture"), (Rangee{"$0", "$103.49", "$20"}));
    EXPECT_EQ(champ(vivants, "solde"), (Rangee{"$0.00", "$0.01", "$0.00"}));
    EXPECT_EQ(champ(vivants, "a_rembourser"), (Rangee{"$0.00", "$21.50", "$5.00"}));
    EXPECT_EQ(champ(vivants, "etat"), (Rangee{"Actif", "Actif", "Actif"}));

    const auto tous = rl::_lignes_clients(c, true);
    EXPECT_EQ(champ(tous, "nom"), (Rangee{"alpha", "Boulangerie Beta", "Inactif", "Zeta", "Archivé"}));
    EXPECT_EQ(champ(tous, "etat"), (Rangee{"Actif", "Actif", "Inactif", "Actif", "Archivé"}));
}

TEST_F(Listes, InventaireEtFournisseurs) {
    auto c = nouvelle_base();
    remplir(c);
    const auto actifs = rl::_lignes_inventaire(c, false);
    // French order, case folded; comment entries never appear.
    EXPECT_EQ(champ(actifs, "code"), (Rangee{"A-1", "b-1", "B-2"}));
    EXPECT_EQ(champ(actifs, "description"), (Rangee{"Court A-1", "Description longue", "Court B-2"}));
    EXPECT_EQ(champ(actifs, "quantite"), (Rangee{"∅", "$10", "$0.5"}));
    EXPECT_EQ(champ(actifs, "seuil"), (Rangee{"$2", "$2", "$2"}));
    EXPECT_EQ(champ(actifs, "coutant"), (Rangee{"$4", "∅", "$0.25"}));
    EXPECT_EQ(champ(actifs, "vendant"), (Rangee{"$0", "$2.5", "$3"}));
    EXPECT_EQ(champ(actifs, "valeur"), (Rangee{"∅", "∅", "$0.12"}));
    EXPECT_EQ(champ(actifs, "fournisseur"), (Rangee{"", "grossiste Nord", "grossiste Nord"}));
    EXPECT_EQ(champ(actifs, "etat"), (Rangee{"Actif", "En rupture", "Actif"}));
    const auto tous = rl::_lignes_inventaire(c, true);
    EXPECT_EQ(champ(tous, "code"), (Rangee{"A-1", "b-1", "B-2", "C-3", "D-4"}));
    EXPECT_EQ(champ(tous, "etat"), (Rangee{"Actif", "En rupture", "Actif", "En rupture", "Inactif"}));

    const auto fournisseurs = rl::_lignes_fournisseurs(c, false);
    EXPECT_EQ(champ(fournisseurs, "nom"), (Rangee{"Atelier Bois", "grossiste Nord"}));
    EXPECT_EQ(champ(fournisseurs, "adresse"), (Rangee{"", "1 rue A\nLévis"}));  // lines kept
    EXPECT_EQ(champ(fournisseurs, "ville"), (Rangee{"", "Lévis"}));
    EXPECT_EQ(champ(fournisseurs, "categorie"), (Rangee{"", "Matériaux"}));
    EXPECT_EQ(champ(fournisseurs, "nb_depenses"), (Rangee{"#0", "#2"}));
    EXPECT_EQ(champ(fournisseurs, "total_depense"), (Rangee{"$0", "$100.3"}));
    EXPECT_EQ(champ(fournisseurs, "nb_articles"), (Rangee{"#0", "#4"}));
    const auto avec = rl::_lignes_fournisseurs(c, true);
    EXPECT_EQ(champ(avec, "nom"), (Rangee{"Atelier Bois", "grossiste Nord", "Ancien fournisseur"}));
    EXPECT_EQ(champ(avec, "etat"), (Rangee{"Actif", "Actif", "Archivé"}));
}

// ---------------------------------------------------------------------------
// Entry

TEST_F(Listes, ChoixDesColonnes) {
    auto c = nouvelle_base();
    remplir(c);
    EXPECT_EQ(cles(rl::COLONNES.at("clients")),
              (Rangee{"nom", "contact", "telephone", "cellulaire", "courriel", "adresse", "nb_factures", "total_facture",
                      "solde", "a_rembourser", "etat"}));

    struct Cas {
        std::optional<std::vector<std::string>> colonnes;
        Rangee titres;  // the title row of the written sheet
    };
    const std::vector<Cas> cas{
        {std::nullopt,
         {"A4=Fournisseur", "B4=Téléphone", "C4=Courriel", "D4=Adresse", "E4=Ville", "F4=Catégorie", "G4=Nb dépenses",
          "H4=Total dépensé", "I4=Articles au catalogue", "J4=État"}},
        {std::vector<std::string>{"etat", "nom", "inconnue", "nom", "total_depense"},
         {"A4=Fournisseur", "B4=Total dépensé", "C4=État"}},
    };
    int i = 0;
    for (const Cas& k : cas) {
        const fs::path p = rl::generer(c, "fournisseurs", racine(), k.colonnes, false, "xlsx",
                                       "f" + std::to_string(++i) + ".xlsx");
        EXPECT_EQ(test::ClasseurLu(p).feuille("Liste des fournisseurs").rangee(4), k.titres) << i;
    }

    // Refusals come before anything is read or created.
    const std::vector<std::pair<std::string, std::optional<std::vector<std::string>>>> refus{
        {"Clients", std::nullopt}, {"clients", std::vector<std::string>{}},
        {"inventaire", std::vector<std::string>{"nom", "solde"}}};
    const std::vector<std::string> messages{"Clients", "aucune colonne choisie", "aucune colonne choisie"};
    for (std::size_t k = 0; k < refus.size(); ++k) {
        try {
            rl::generer(c, refus[k].first, chemin("jamais/cree"), refus[k].second);
            ADD_FAILURE() << refus[k].first;
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), messages[k]);
        }
    }
    EXPECT_FALSE(fs::exists(chemin("jamais")));
}

TEST_F(Listes, NomsDeFichiers) {
    auto c = nouvelle_base();
    remplir(c);
    c.executer("UPDATE emetteur SET nom_commercial='Plomberie A/B: Pro'");
    c.commit();
    const fs::path xlsx = rl::generer(c, "clients", chemin("a/b/c"));
    EXPECT_EQ(xlsx, chemin("a/b/c/Liste des clients — Plomberie AB Pro — 2026-02-03.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(xlsx));
    EXPECT_EQ(rl::generer(c, "clients", chemin("a/b/c")), xlsx);  // same day, same name, replaced

    const fs::path pdf = rl::generer(c, "inventaire", chemin("a"), std::nullopt, false, "pdf");
    EXPECT_EQ(pdf, chemin("a/Liste d'inventaire — Plomberie AB Pro — 2026-02-03.pdf"));
    EXPECT_EQ(test::lire_fichier(pdf).substr(0, 5), "%PDF-");

    // Any other format gets the spreadsheet writer; a given name is the whole name.
    const fs::path autre = rl::generer(c, "fournisseurs", chemin("a"), std::nullopt, false, "csv");
    EXPECT_EQ(autre.filename().string(), "Liste des fournisseurs — Plomberie AB Pro — 2026-02-03.csv");
    EXPECT_EQ(test::ClasseurLu(autre).onglets(), Rangee{"Liste des fournisseurs"});
    const fs::path nomme = rl::generer(c, "clients", chemin("a"), std::nullopt, false, "pdf", "clients.xlsx");
    EXPECT_EQ(nomme, chemin("a/clients.xlsx"));
    EXPECT_EQ(test::lire_fichier(nomme).substr(0, 5), "%PDF-");
}

// ---------------------------------------------------------------------------
// Spreadsheet writer

TEST_F(Listes, ClasseurDesClients) {
    auto c = nouvelle_base();
    remplir(c);
    const fs::path p = rl::generer(c, "clients", racine(), std::nullopt, true);
    const test::ClasseurLu lu(p);
    const test::FeuilleLue& f = lu.feuille("Liste des clients");
    EXPECT_EQ(f.rangee(1), Rangee{"A1=Atelier Lune"});
    EXPECT_EQ(f.rangee(2), Rangee{"A2=Liste des clients au 2026-02-03"});
    EXPECT_EQ(f.rangee(3), Rangee{});
    EXPECT_EQ(f.rangee(4), (Rangee{"A4=Client", "B4=Personne-contact", "C4=Téléphone", "D4=Cellulaire", "E4=Courriel",
                                   "F4=Adresse", "G4=Nb factures", "H4=Total facturé", "I4=Solde à recevoir",
                                   "J4=À rembourser", "K4=État"}));
    EXPECT_EQ(f.rangee(6), (Rangee{"A6=Boulangerie Beta", "B6=Marie Tremblay", "C6=418-555-0101", "E6=a@b.ca",
                                   "F6=12 rue Principale Québec QC", "G6=3", "H6=103.49", "I6=0.01", "J6=21.5",
                                   "K6=Actif"}));
    EXPECT_EQ(f.rangee(10), (Rangee{"H10==SUM(H5:H9)", "I10==SUM(I5:I9)", "J10==SUM(J5:J9)"}));
    EXPECT_DOUBLE_EQ(f.nombre("H10"), 123.49);
    EXPECT_DOUBLE_EQ(f.nombre("I10"), 0.01);
    EXPECT_DOUBLE_EQ(f.nombre("J10"), 26.5);
    EXPECT_EQ(f.derniere_ligne(), 10);

    const test::StyleLu& titre = f.style("A4");
    EXPECT_EQ(titre.police, "Arial");
    EXPECT_TRUE(titre.gras);
    EXPECT_EQ(titre.fond, "");  // the list's title row is not grey
    EXPECT_EQ(titre.bordure_bas, "");
    EXPECT_EQ(f.style("A6").police, "Calibri");
    EXPECT_EQ(f.style("G6").format, "#,##0.##");
    EXPECT_EQ(f.style("H6").format, ARGENT);
    EXPECT_EQ(f.style("J6").format, ARGENT);
    EXPECT_EQ(f.style("K6").format, "General");
    EXPECT_TRUE(f.style("H10").gras);
    EXPECT_EQ(f.style("H10").format, ARGENT);
    const std::vector<double> largeurs{26, 20, 16, 16, 22, 26, 12, 15, 16, 17, 10};
    for (std::size_t i = 0; i < largeurs.size(); ++i) EXPECT_DOUBLE_EQ(f.largeur(static_cast<int>(i) + 1), largeurs[i]);

    // The program's own reader, the one the import uses, finds the same rows:
    // counts and amounts as numbers, the totals as their cached results.
    const xlsx_lecture::Feuille lue = xlsx_lecture::Classeur(p).lire_active();
    EXPECT_EQ(lue.nom, "Liste des clients");
    ASSERT_EQ(lue.lignes.size(), 10u);
    std::vector<std::string> rangee6, rangee10;
    for (const auto& c : lue.lignes[5]) rangee6.push_back(xlsx_lecture::texte(c));
    for (const auto& c : lue.lignes[9]) rangee10.push_back(xlsx_lecture::texte(c));
    EXPECT_EQ(rangee6, (Rangee{"Boulangerie Beta", "Marie Tremblay", "418-555-0101", "", "a@b.ca",
                               "12 rue Principale Québec QC", "3", "103.49", "0.01", "21.5", "Actif"}));
    EXPECT_EQ(rangee10, (Rangee{"", "", "", "", "", "", "", "123.49", "0.01", "26.5", ""}));
    EXPECT_TRUE(std::holds_alternative<double>(lue.lignes[5][6]));
}

TEST_F(Listes, ClasseurSansLignesSansArgentOuSansValeur) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Nom", 20, "texte"}, {"q", "Qté", 8, "nombre"},
                                            {"m", "Montant", 12, "argent"}};
    // No row: heading and titles, no totals row.
    rl::_ecrire_xlsx(chemin("vide.xlsx"), "Lune", "Un titre bien plus long que trente et un caractères", colonnes, {});
    const test::ClasseurLu vide(chemin("vide.xlsx"));
    ASSERT_EQ(vide.onglets(), Rangee{"Un titre bien plus long que tre"});
    const test::FeuilleLue& v = vide.feuille("Un titre bien plus long que tre");
    EXPECT_EQ(v.texte("A2"), "Un titre bien plus long que trente et un caractères au 2026-02-03");
    EXPECT_EQ(v.derniere_ligne(), 4);

    // A field without value is a blank without format that the sum skips.
    const std::vector<rl::LigneListe> lignes{{{"nom", std::string("a")}, {"q", std::int64_t(3)}, {"m", D("1.10")}},
                                             {{"nom", std::string("b")}, {"q", rl::Champ()}},
                                             {{"nom", std::string("c\nd")}, {"q", D("2.5")}, {"m", D("-3")}}};
    rl::_ecrire_xlsx(chemin("lignes.xlsx"), "Lune", "Titre", colonnes, lignes);
    const test::ClasseurLu lu(chemin("lignes.xlsx"));
    const test::FeuilleLue& f = lu.feuille("Titre");
    EXPECT_EQ(f.rangee(6), Rangee{"A6=b"});
    EXPECT_NE(f.style("C6").format, ARGENT);
    EXPECT_EQ(f.texte("A7"), "c\nd");
    EXPECT_EQ(f.rangee(8), Rangee{"C8==SUM(C5:C7)"});
    EXPECT_DOUBLE_EQ(f.nombre("C8"), -1.9);

    // One column, no money: the width of that column and no totals cell at all.
    rl::_ecrire_xlsx(chemin("une.xlsx"), "Lune", "Titre", {colonnes[1]}, lignes);
    const test::ClasseurLu lu_une(chemin("une.xlsx"));
    const test::FeuilleLue& u = lu_une.feuille("Titre");
    EXPECT_EQ(u.texte("A2"), "Titre au 2026-02-03");
    EXPECT_DOUBLE_EQ(u.largeur(1), 8);
    EXPECT_EQ(u.derniere_ligne(), 7);
}

// ---------------------------------------------------------------------------
// PDF writer

TEST_F(Listes, TextesDesCellulesPdf) {
    // Money and prices as every screen writes them: a point, no thousands
    // separator, to the cent half away from zero.
    const std::vector<rl::Colonne> colonnes{{"m", "Montant", 12, "argent"}, {"p", "Prix", 12, "prix"}};
    const std::vector<std::tuple<const char*, const char*, const char*>> cas{
        {"1234567.891", "1234567.89", "1234567.891"},
        {"-1234.5", "-1234.50", "-1234.50"},
        {"0", "0.00", "0.00"},
        {"999.995", "1000.00", "999.995"},
        {"0.125", "0.13", "0.125"},
        {"-0.5", "-0.50", "-0.50"},
        {"123456", "123456.00", "123456.00"},
        {"0.01255", "0.01", "0.0126"}};
    const QString dollar = QStringLiteral("\u00A0$");
    for (const auto& [v, argent, prix] : cas) {
        const auto t = rl::_tableau_pdf("Lune", "Liste", colonnes, {{{"m", D(v)}, {"p", D(v)}}});
        EXPECT_EQ(t.lignes.at(0), (std::vector<QString>{argent + dollar, prix + dollar})) << v;
        EXPECT_EQ(t.totaux, (std::vector<QString>{argent + dollar, {}})) << v;
    }

    const std::vector<std::pair<double, const char*>> nombres{
        {12, "12"}, {2.5, "2.5"}, {10.0, "10"}, {123456, "123456"}, {1234567, "1.23457e+06"}, {1e6, "1e+06"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-3.25, "-3.25"}};
    for (const auto& [v, attendu] : nombres) EXPECT_EQ(rl::texte_nombre(v), attendu) << v;
}

TEST_F(Listes, TableauDuPdf) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Nom & <titre>", 20, "texte"}, {"q", "Qté", 8, "nombre"},
                                            {"m", "Montant", 12, "argent"}};
    const std::vector<rl::LigneListe> lignes{
        {{"nom", std::string("A&B <c> \"d\" 'e'")}, {"q", std::int64_t(1234567)}, {"m", D("1234.5")}},
        {{"nom", rl::Champ()}, {"q", rl::Champ()}, {"m", rl::Champ()}},
        {{"q", D("2.50")}, {"m", D("-0.5")}},
        {{"nom", std::string("  12 rue Principale\n  Québec\tQC\r\n")}},
        {{"nom", std::string("Café\u00A0Lune")}}};
    const auto t = rl::_tableau_pdf("L&L <Lune>", "Liste d'inventaire", colonnes, lignes);
    EXPECT_EQ(t.titre, QStringLiteral("L&L <Lune>"));
    EXPECT_EQ(t.sous_titre, QStringLiteral("Liste d'inventaire au 2026-02-03"));
    ASSERT_EQ(t.colonnes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.colonnes[i].titre.toStdString(), colonnes[i].titre);
        EXPECT_EQ(t.colonnes[i].part, colonnes[i].largeur);
        EXPECT_EQ(t.colonnes[i].a_droite, i > 0) << i;
    }
    const auto Q = [](const std::string& s) { return QString::fromStdString(s); };
    const QString dollar = QStringLiteral("\u00A0$");
    // Texts as they are (nothing escaped), blanks gathered as a page shows them.
    const std::vector<std::vector<QString>> attendues{
        {Q("A&B <c> \"d\" 'e'"), Q("1.23457e+06"), Q("1234.50") + dollar},
        {{}, {}, {}},
        {{}, Q("2.5"), Q("-0.50") + dollar},
        {Q("12 rue Principale Québec QC"), {}, {}},
        {Q("Café\u00A0Lune"), {}, {}}};
    EXPECT_EQ(t.lignes, attendues);
    EXPECT_EQ(t.totaux, (std::vector<QString>{{}, {}, Q("1234.00") + dollar}));
    EXPECT_EQ(t.note, QStringLiteral("Généré par Zelo le 2026-02-03 — chiffres calculés à partir de vos données."));

    // No row: a totals row all the same, at 0.00 $ under the money columns;
    // none of them: no totals row at all.
    const auto vide = rl::_tableau_pdf("Lune", "Liste", colonnes, {});
    EXPECT_TRUE(vide.lignes.empty());
    EXPECT_EQ(vide.totaux, (std::vector<QString>{{}, {}, QStringLiteral("0.00") + dollar}));
    EXPECT_TRUE(rl::_tableau_pdf("Lune", "Liste", {colonnes[0]}, {}).totaux.empty());

    // A pasted novel is cut short with a mark.
    const auto long_ = rl::_tableau_pdf("Lune", "Liste", {colonnes[0]}, {{{"nom", std::string(100000, 'W')}}});
    EXPECT_EQ(long_.lignes.at(0).at(0), QString(1000, u'W') + QStringLiteral("…"));
}

// A column that no row fills is left out of the page, its totals cell with
// it, in every list; a phone number is kept on one line. With no row, or no
// column filled, every chosen column stays.
TEST_F(Listes, TableauDuPdfSansColonnesVides) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Nom", 20, "texte"}, {"tel", "Téléphone", 16, "telephone"},
                                            {"cell", "Cellulaire", 16, "telephone"}, {"m", "Montant", 12, "argent"},
                                            {"q", "Qté", 8, "nombre"}};
    const std::vector<rl::LigneListe> lignes{{{"nom", std::string("a")}, {"tel", std::string("418 555-0101")},
                                              {"cell", std::string()}, {"m", rl::Champ()}, {"q", std::int64_t(2)}},
                                             {{"nom", std::string("b")}, {"cell", std::string()}}};
    const auto t = rl::_tableau_pdf("Lune", "Liste", colonnes, lignes);
    std::vector<QString> titres;
    for (const auto& c : t.colonnes) titres.push_back(c.titre);
    EXPECT_EQ(titres, (std::vector<QString>{"Nom", "Téléphone", "Qté"}));
    EXPECT_FALSE(t.colonnes[1].a_droite);
    EXPECT_TRUE(t.colonnes[1].insecable);
    EXPECT_FALSE(t.colonnes[0].insecable);
    EXPECT_TRUE(t.colonnes[2].a_droite);
    EXPECT_EQ(t.lignes, (std::vector<std::vector<QString>>{{"a", "418 555-0101", "2"}, {"b", {}, {}}}));
    // Its money column gone, the totals row has nothing left to say.
    EXPECT_TRUE(t.totaux.empty());

    EXPECT_EQ(rl::_tableau_pdf("Lune", "Liste", colonnes, {}).colonnes.size(), 5u);
    const std::vector<rl::LigneListe> vides{{{"cell", std::string()}}};
    const auto rien = rl::_tableau_pdf("Lune", "Liste", {colonnes[2], colonnes[3]}, vides);
    EXPECT_EQ(rien.colonnes.size(), 2u);
    EXPECT_EQ(rien.lignes, (std::vector<std::vector<QString>>{{{}, {}}}));

    // The three lists declare their phone numbers so.
    for (const auto& [liste, cles] : std::map<std::string, std::set<std::string>>{
             {"clients", {"telephone", "cellulaire"}}, {"inventaire", {}}, {"fournisseurs", {"telephone"}}}) {
        std::set<std::string> telephones;
        for (const rl::Colonne& c : rl::COLONNES.at(liste))
            if (c.type == "telephone") telephones.insert(c.cle);
        EXPECT_EQ(telephones, cles) << liste;
    }
}

namespace {

// The words of a PDF page by page, with their boxes, as poppler reads them
// (a ligature as its letters).
struct Mot {
    int page;
    double x0, y0, x1, y1;
    std::string texte;
};

std::vector<Mot> mots_du_pdf(const fs::path& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QString::fromStdString(pdf.string()), QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression element(QStringLiteral(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    std::vector<Mot> mots;
    int page = 0;
    for (auto it = element.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++page;
            continue;
        }
        mots.push_back({page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                        m.captured(4).toDouble(), m.captured(5)
                                          .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                                          .normalized(QString::NormalizationForm_KC)
                                          .toStdString()});
    }
    return mots;
}

// The lines of one page from top to bottom, each its words from left to
// right joined by a space.
std::vector<std::string> lignes_de_page(const std::vector<Mot>& mots, int page) {
    std::vector<Mot> ici;
    for (const Mot& m : mots)
        if (m.page == page) ici.push_back(m);
    std::sort(ici.begin(), ici.end(), [](const Mot& a, const Mot& b) { return a.y1 < b.y1; });
    std::vector<std::vector<Mot>> rangs;
    for (const Mot& m : ici) {
        if (rangs.empty() || m.y1 - rangs.back().front().y1 > 2) rangs.emplace_back();
        rangs.back().push_back(m);
    }
    std::vector<std::string> lignes;
    for (std::vector<Mot>& rang : rangs) {
        std::sort(rang.begin(), rang.end(), [](const Mot& a, const Mot& b) { return a.x0 < b.x0; });
        std::string texte;
        for (const Mot& m : rang) texte += (texte.empty() ? "" : " ") + m.texte;
        lignes.push_back(texte);
    }
    return lignes;
}

}  // namespace

// A list of several pages: its headings at the top of each, "page x / n" at
// the foot, every row once, the totals and the note at the end, a word no
// column can hold broken within its own column, over two pages when it must,
// and the work told as it goes.
TEST_F(Listes, PdfDePlusieursPages) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Client", 5, "texte"}, {"note", "Remarque", 35, "texte"},
                                            {"solde", "Solde dû", 10, "argent"}};
    std::vector<rl::LigneListe> lignes;
    for (int i = 1; i <= 150; ++i)
        lignes.push_back({{"nom", "Client" + std::to_string(i)}, {"note", std::string("Fidèle depuis longtemps")},
                          {"solde", D("1.25")}});
    const std::string mot(1000, 'W');
    lignes.insert(lignes.begin() + 40, {{"nom", mot}, {"solde", D("2")}});
    std::vector<std::pair<std::size_t, std::size_t>> avances;
    const fs::path pdf = chemin("longue.pdf");
    rl::_ecrire_pdf(pdf, "Atelier Lune", "Liste des clients", colonnes, lignes,
                    [&](std::uint64_t fait, std::uint64_t total) {
                        avances.emplace_back(fait, total);
                        return true;
                    });

    const std::vector<Mot> mots = mots_du_pdf(pdf);
    ASSERT_FALSE(mots.empty());
    const int pages = mots.back().page;
    ASSERT_GE(pages, 4);
    std::map<std::string, int> vus;
    std::string coupe;
    std::set<int> pages_du_mot;
    std::vector<std::string> fin;
    for (int page = 1; page <= pages; ++page) {
        const std::vector<std::string> rangs = lignes_de_page(mots, page);
        ASSERT_GE(rangs.size(), 3u) << page;
        // The headings first (under the title on the first page only), the
        // page's number last.
        const std::size_t titres = page == 1 ? 2 : 0;
        if (page == 1) {
            EXPECT_EQ(std::vector<std::string>(rangs.begin(), rangs.begin() + 2),
                      (std::vector<std::string>{"Atelier Lune", "Liste des clients au 2026-02-03"}));
        }
        EXPECT_EQ(rangs[titres], "Client Remarque Solde dû") << page;
        EXPECT_EQ(rangs.back(), "page " + std::to_string(page) + " / " + std::to_string(pages));
        for (std::size_t i = titres + 1; i < rangs.size(); ++i) {
            const std::string& r = rangs[i];
            if (r.starts_with("Client")) ++vus[r.substr(0, r.find(' '))];
            if (r.starts_with("W")) {
                coupe += r.substr(0, r.find(' '));
                pages_du_mot.insert(page);
            }
        }
        if (page == pages) fin = rangs;
    }
    // A broken word stays in its column: 5/50 of the width within margins of 12 mm.
    for (const Mot& m : mots) {
        if (m.texte.starts_with("W")) {
            EXPECT_LT(m.x1, 34.0 + (612 - 2 * 34.0) * 5 / 50) << m.page;
        }
    }
    EXPECT_EQ(vus.size(), 150u);
    for (const auto& [nom, fois] : vus) EXPECT_EQ(fois, 1) << nom;
    EXPECT_EQ(coupe, mot);
    EXPECT_GE(pages_du_mot.size(), 2u) << "a row taller than a page goes on over the next";
    // The totals and the note close the last page.
    ASSERT_GE(fin.size(), 3u);
    EXPECT_EQ(fin[fin.size() - 3], "189.50 $");
    EXPECT_EQ(fin[fin.size() - 2], "Généré par Zelo le 2026-02-03 — chiffres calculés à partir de vos données.");

    ASSERT_GE(avances.size(), 2u);
    for (std::size_t i = 0; i < avances.size(); ++i) {
        // Told in the table's rows, the totals row with them.
        EXPECT_EQ(avances[i].second, lignes.size() + 1);
        if (i > 0) {
            EXPECT_GT(avances[i].first, avances[i - 1].first);
        }
    }
    EXPECT_EQ(avances.back().first, avances.back().second);
}

// The written page shows amounts as the screens do, cells and totals alike
// ("3268.45 $", never "3 268.45 $"); a list without a money column left on
// the page ends on its last record, with no empty totals row under it.
TEST_F(Listes, PdfMontantsEcritsCommeALEcranSansRangeeVide) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Client", 20, "texte"}, {"solde", "Solde dû", 10, "argent"}};
    const std::vector<rl::LigneListe> lignes{{{"nom", std::string("Beta")}, {"solde", D("1234.56")}},
                                             {{"nom", std::string("Zeta")}, {"solde", D("2033.89")}}};
    const fs::path pdf = chemin("montants.pdf");
    rl::_ecrire_pdf(pdf, "Atelier Lune", "Liste des clients", colonnes, lignes);
    const std::vector<std::string> rangs = lignes_de_page(mots_du_pdf(pdf), 1);
    EXPECT_EQ(std::vector<std::string>(rangs.begin() + 3, rangs.end()),
              (std::vector<std::string>{"Beta 1234.56 $", "Zeta 2033.89 $", "3268.45 $",
                                        "Généré par Zelo le 2026-02-03 — chiffres calculés à partir de vos données."}));

    // The company's inventory, its value column filled by no article: one
    // row per article, the totals row gone.
    auto c = nouvelle_base();
    remplir(c);
    c.executer("UPDATE article SET prix_coutant = NULL");
    c.commit();
    std::uint64_t rangees = 0;
    rl::generer(c, "inventaire", racine(), std::nullopt, false, "pdf", "inventaire.pdf",
                [&](std::uint64_t, std::uint64_t total) {
                    rangees = total;
                    return true;
                });
    EXPECT_EQ(rangees, rl::_lignes_inventaire(c, false).size());
}

// A phone number stays on one line, its column taking the width it needs
// from the others, where the same number in a text column as narrow wraps;
// a sentence typed in a phone field wraps like any text.
TEST_F(Listes, PdfGardeLesTelephonesSurUneLigne) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Client", 5, "texte"}, {"tel", "Téléphone", 5, "telephone"},
                                            {"note", "Note", 5, "texte"}, {"remarque", "Remarque", 35, "texte"}};
    const std::string numero = "418 555-0101";
    const std::string phrase = "Demander Paul au comptoir, après 17 h seulement";
    const std::vector<rl::LigneListe> lignes{
        {{"nom", std::string("a")}, {"tel", numero}, {"note", numero}, {"remarque", std::string("x")}},
        {{"nom", std::string("b")}, {"tel", phrase}, {"remarque", std::string("y")}}};
    const fs::path pdf = chemin("telephones.pdf");
    rl::_ecrire_pdf(pdf, "Atelier Lune", "Liste des clients", colonnes, lignes);
    const std::vector<Mot> mots = mots_du_pdf(pdf);
    const auto trouve = [&](const std::string& texte) {
        std::vector<Mot> r;
        std::copy_if(mots.begin(), mots.end(), std::back_inserter(r), [&](const Mot& m) { return m.texte == texte; });
        return r;
    };
    // The two numbers: one whole on its line, one broken at its blank.
    const std::vector<Mot> debuts = trouve("418");
    const std::vector<Mot> fins = trouve("555-0101");
    ASSERT_EQ(debuts.size(), 2u);
    ASSERT_EQ(fins.size(), 2u);
    int entiers = 0;
    for (const Mot& d : debuts)
        for (const Mot& f : fins)
            if (std::abs(d.y1 - f.y1) < 1 && d.x1 < f.x0 && f.x0 - d.x1 < 6) ++entiers;
    EXPECT_EQ(entiers, 1);
    const std::vector<Mot> premier = trouve("Demander");
    const std::vector<Mot> dernier = trouve("seulement");
    ASSERT_EQ(premier.size(), 1u);
    ASSERT_EQ(dernier.size(), 1u);
    EXPECT_GT(dernier[0].y1, premier[0].y1 + 1);
}

// The clients' list as the window asks for it (every column, the archived
// clients too) on a company of many clients: the headings on every page,
// every client on exactly one row with its figures and " $", each phone
// number on one line, no column that no client fills, the totals and the
// page numbers.
TEST_F(Listes, PdfDesClientsDeLaCompagnie) {
    auto c = nouvelle_base();
    remplir(c);
    for (int i = 1; i <= 120; ++i) {
        char nom[16];
        std::snprintf(nom, sizeof nom, "Client %03d", i);
        c.executer("INSERT INTO client (nom, telephone, adresse) VALUES (?, '581 555-0199', '5 rue du Port, Gaspé (Québec)')",
                   {std::string(nom)});
    }
    c.commit();
    const fs::path pdf = rl::generer(c, "clients", racine(), std::nullopt, true, "pdf", "clients.pdf");
    EXPECT_GT(taille_page(pdf).first, taille_page(pdf).second) << "paysage";

    const std::vector<Mot> mots = mots_du_pdf(pdf);
    ASSERT_FALSE(mots.empty());
    const int pages = mots.back().page;
    ASSERT_GE(pages, 3);
    const std::vector<std::string> premiere = lignes_de_page(mots, 1);
    ASSERT_GE(premiere.size(), 4u);
    EXPECT_EQ(premiere[0], "Atelier Lune");
    EXPECT_EQ(premiere[1], "Liste des clients au 2026-02-03");
    // The headings, each within its column, some over two lines.
    const std::vector<std::string> titres{premiere[2], premiere[3]};
    std::string mots_des_titres;
    for (const std::string& t : titres) mots_des_titres += t + " ";
    for (const char* t : {"Client", "Personne-", "contact", "Téléphone", "Courriel", "Adresse", "Nb", "factures",
                          "Total", "facturé", "Solde à", "recevoir", "À", "rembourser", "État"})
        EXPECT_NE(mots_des_titres.find(t), std::string::npos) << t;
    // No client has a cell phone: that column is left out.
    EXPECT_EQ(mots_des_titres.find("Cellulaire"), std::string::npos) << mots_des_titres;

    std::map<std::string, int> clients;
    std::vector<std::string> suite;  // every line but the page numbers
    for (int page = 1; page <= pages; ++page) {
        const std::vector<std::string> rangs = lignes_de_page(mots, page);
        ASSERT_GE(rangs.size(), 2u) << page;
        EXPECT_EQ(rangs.back(), "page " + std::to_string(page) + " / " + std::to_string(pages));
        suite.insert(suite.end(), rangs.begin(), rangs.end() - 1);
        // The closing note may have a page of its own; every other page
        // begins with the headings.
        if (page == pages && rangs.size() == 2) continue;
        const std::size_t haut = page == 1 ? 2 : 0;
        ASSERT_GE(rangs.size(), haut + 4) << page;
        EXPECT_EQ(std::vector<std::string>(rangs.begin() + haut, rangs.begin() + haut + 2), titres) << page;
        for (std::size_t i = haut + 2; i + 1 < rangs.size(); ++i) {
            const std::string& r = rangs[i];
            if (r.starts_with("Client ")) {
                ++clients[r.substr(0, 10)];
                EXPECT_TRUE(r.ends_with(" 0 0.00 $ 0.00 $ 0.00 $ Actif")) << r;
            }
        }
    }
    EXPECT_EQ(clients.size(), 120u);
    for (const auto& [nom, fois] : clients) EXPECT_EQ(fois, 1) << nom;
    // A phone number stays on one line: each "555-0199" just after its "581".
    std::size_t sur_une_ligne = 0;
    for (const Mot& fin : mots) {
        if (fin.texte != "555-0199") continue;
        sur_une_ligne += std::count_if(mots.begin(), mots.end(), [&](const Mot& debut) {
            return debut.texte == "581" && debut.page == fin.page && std::abs(debut.y1 - fin.y1) < 1 &&
                   debut.x1 < fin.x0 && fin.x0 - debut.x1 < 6;
        });
    }
    EXPECT_EQ(sur_une_ligne, 120u);
    EXPECT_EQ(std::count_if(mots.begin(), mots.end(), [](const Mot& m) { return m.texte == "418-555-0101"; }), 5);
    // Boulangerie Beta's row, whatever lines its cells take: its words up to
    // the next client's row.
    const auto beta = std::find_if(suite.begin(), suite.end(), [](const std::string& l) { return l.starts_with("Boulangerie"); });
    const auto apres = std::find_if(beta, suite.end(), [](const std::string& l) { return l.starts_with("Client 001"); });
    ASSERT_NE(apres, suite.end());
    std::multiset<std::string> mots_de_beta;
    for (auto l = beta; l != apres; ++l)
        for (const QString& m : QString::fromStdString(*l).split(u' ')) mots_de_beta.insert(m.toStdString());
    std::multiset<std::string> attendus;
    for (const QString& m : QStringLiteral("Boulangerie Beta Marie Tremblay 418-555-0101 a@b.ca 12 rue Principale "
                                           "Québec QC 3 103.49 $ 0.01 $ 21.50 $ Actif")
                                .split(u' '))
        attendus.insert(m.toStdString());
    EXPECT_EQ(mots_de_beta, attendus);
    // The totals of the money columns, then the note, close the list.
    ASSERT_GE(suite.size(), 2u);
    EXPECT_EQ(suite[suite.size() - 2], "123.49 $ 0.01 $ 26.50 $");
    EXPECT_TRUE(suite.back().starts_with("Généré par Zelo le 2026-02-03")) << suite.back();
}

TEST_F(Listes, PdfOrientationEtEchecs) {
    auto c = nouvelle_base();
    remplir(c);
    const std::vector<std::string> six{"nom", "contact", "telephone", "cellulaire", "courriel", "adresse"};
    std::vector<std::string> sept = six;
    sept.push_back("solde");
    const auto [l6, h6] = taille_page(rl::generer(c, "clients", racine(), six, false, "pdf", "six.pdf"));
    const auto [l7, h7] = taille_page(rl::generer(c, "clients", racine(), sept, false, "pdf", "sept.pdf"));
    EXPECT_GT(h6, l6) << "portrait";
    EXPECT_GT(l7, h7) << "paysage";
    EXPECT_DOUBLE_EQ(l6, h7);

    // A PDF that cannot be written is a failure, never a path to nothing, and
    // an earlier file of that name stays as it was.
    const std::string long_nom = std::string(240, 'l') + ".pdf";
    test::ecrire_fichier(chemin(long_nom), "ancien");
    EXPECT_THROW(rl::_ecrire_pdf(chemin(long_nom), "Lune", "Liste", rl::COLONNES.at("clients"), {}), ErreurFichier);
    EXPECT_EQ(test::lire_fichier(chemin(long_nom)), "ancien");
    EXPECT_THROW(rl::_ecrire_pdf(chemin("absent/liste.pdf"), "Lune", "Liste", rl::COLONNES.at("clients"), {}),
                 ErreurFichier);
    EXPECT_FALSE(fs::exists(chemin("absent")));
}

// A unit price keeps its digits beyond the cent in both writers and is
// never summed: a total of prices means nothing.
TEST_F(Listes, PrixUnitairesPlusFinsQueLeCent) {
    const std::vector<rl::Colonne> colonnes{{"code", "Code", 10, "texte"}, {"p", "Prix vendant", 12, "prix"},
                                            {"v", "Valeur", 12, "argent"}};
    const std::vector<rl::LigneListe> lignes{{{"code", std::string("VIS")}, {"p", D("0.0125")}, {"v", D("12.50")}},
                                             {{"code", std::string("TUYAU")}, {"p", D("1234.5")}, {"v", D("3")}}};
    rl::_ecrire_xlsx(chemin("prix.xlsx"), "Lune", "Titre", colonnes, lignes);
    const test::ClasseurLu lu(chemin("prix.xlsx"));
    const test::FeuilleLue& f = lu.feuille("Titre");
    EXPECT_EQ(f.rangee(5), (Rangee{"A5=VIS", "B5=0.0125", "C5=12.5"}));
    EXPECT_EQ(f.style("B5").format, "#,##0.00##\\ $;[RED]\\-#,##0.00##\\ $");
    EXPECT_EQ(f.rangee(7), (Rangee{"C7==SUM(C5:C6)"}));  // no total under the prices

    const auto t = rl::_tableau_pdf("Lune", "Liste", colonnes, lignes);
    const QString dollar = QStringLiteral("\u00A0$");
    EXPECT_TRUE(t.colonnes.at(1).a_droite);
    EXPECT_EQ(t.lignes.at(0).at(1), QStringLiteral("0.0125") + dollar);
    EXPECT_EQ(t.lignes.at(1).at(1), QStringLiteral("1234.50") + dollar);
    EXPECT_EQ(t.totaux, (std::vector<QString>{{}, {}, QStringLiteral("15.50") + dollar}));
    EXPECT_EQ(rl::_tableau_pdf("Lune", "Liste", colonnes, {{{"code", std::string("X")}, {"p", D("-0.0333")}}}).lignes.at(0).at(1),
              QStringLiteral("-0.0333") + dollar);
}
