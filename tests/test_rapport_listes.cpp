#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QRegularExpression>

#include <filesystem>

using namespace moteur;
using test::Depense;
using test::Document;
using Rangee = std::vector<std::string>;

namespace fs = std::filesystem;
namespace rl = moteur::rapport_listes;

namespace {

// The lists take the workbook's money format.
const std::string ARGENT = moteur::rapport_xlsx::ARGENT;
const std::string NNBSP = "\u202F";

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
    // still lowers the balance, and so does the issued credit note.
    EXPECT_EQ(champ(vivants, "nb_factures"), (Rangee{"#0", "#3", "#1"}));
    EXPECT_EQ(champ(vivants, "total_facture"), (Rangee{"$0", "$114.99", "$20"}));
    EXPECT_EQ(champ(vivants, "solde"), (Rangee{"$0.00", "$-21.49", "$-5.00"}));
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
                      "solde", "etat"}));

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
                                   "F4=Adresse", "G4=Nb factures", "H4=Total facturé", "I4=Solde à recevoir", "J4=État"}));
    EXPECT_EQ(f.rangee(6), (Rangee{"A6=Boulangerie Beta", "B6=Marie Tremblay", "C6=418-555-0101", "E6=a@b.ca",
                                   "F6=12 rue Principale Québec QC", "G6=3", "H6=114.99", "I6=-21.49", "J6=Actif"}));
    EXPECT_EQ(f.rangee(10), (Rangee{"H10==SUM(H5:H9)", "I10==SUM(I5:I9)"}));
    EXPECT_DOUBLE_EQ(f.nombre("H10"), 134.99);
    EXPECT_DOUBLE_EQ(f.nombre("I10"), -26.49);
    EXPECT_EQ(f.derniere_ligne(), 10);

    const test::StyleLu& titre = f.style("A4");
    EXPECT_EQ(titre.police, "Arial");
    EXPECT_TRUE(titre.gras);
    EXPECT_EQ(titre.fond, "");  // the list's title row is not grey
    EXPECT_EQ(titre.bordure_bas, "");
    EXPECT_EQ(f.style("A6").police, "Calibri");
    EXPECT_EQ(f.style("G6").format, "#,##0.##");
    EXPECT_EQ(f.style("H6").format, ARGENT);
    EXPECT_EQ(f.style("J6").format, "General");
    EXPECT_TRUE(f.style("H10").gras);
    EXPECT_EQ(f.style("H10").format, ARGENT);
    const std::vector<double> largeurs{28, 22, 16, 16, 26, 34, 12, 15, 16, 12};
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
                               "12 rue Principale Québec QC", "3", "114.99", "-21.49", "Actif"}));
    EXPECT_EQ(rangee10, (Rangee{"", "", "", "", "", "", "", "134.99", "-26.49", ""}));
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
    const std::vector<std::pair<const char*, std::string>> argent{
        {"1234567.891", "1" + NNBSP + "234" + NNBSP + "567.89"},
        {"-1234.5", "-1" + NNBSP + "234.50"},
        {"0", "0.00"},
        {"999.995", "1" + NNBSP + "000.00"},
        {"0.125", "0.12"},
        {"-0.5", "-0.50"},
        {"123456", "123" + NNBSP + "456.00"}};
    for (const auto& [v, attendu] : argent) EXPECT_EQ(rl::texte_argent(D(v)), attendu) << v;

    const std::vector<std::pair<double, const char*>> nombres{
        {12, "12"}, {2.5, "2.5"}, {10.0, "10"}, {123456, "123456"}, {1234567, "1.23457e+06"}, {1e6, "1e+06"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-3.25, "-3.25"}};
    for (const auto& [v, attendu] : nombres) EXPECT_EQ(rl::texte_nombre(v), attendu) << v;
}

TEST_F(Listes, DocumentHtml) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Nom & <titre>", 20, "texte"}, {"q", "Qté", 8, "nombre"},
                                            {"m", "Montant", 12, "argent"}};
    const std::vector<rl::LigneListe> lignes{
        {{"nom", std::string("A&B <c> \"d\" 'e'")}, {"q", std::int64_t(1234567)}, {"m", D("1234.5")}},
        {{"nom", rl::Champ()}, {"q", rl::Champ()}, {"m", rl::Champ()}},
        {{"q", D("2.50")}, {"m", D("-0.5")}}};
    const std::string attendu =
        "\n    <h2 style='font-family:Arial'>L&amp;L &lt;Lune&gt;</h2>\n"
        "    <h3 style='font-family:Arial'>Liste d'inventaire au\n        2026-02-03</h3>\n"
        "    <table width='100%' cellspacing='0' cellpadding='4' border='0.5'\n"
        "           style='font-family:Arial; font-size:9pt'>\n"
        "      <tr bgcolor='#ECF2F8'><th align='left' width='50%'>Nom &amp; &lt;titre&gt;</th>"
        "<th align='left' width='20%'>Qté</th><th align='left' width='30%'>Montant</th></tr>\n"
        "      <tr><td>A&amp;B &lt;c&gt; \"d\" 'e'</td><td align='right'>1.23457e+06</td>"
        "<td align='right'>1" + NNBSP + "234.50&nbsp;$</td></tr>"
        "<tr><td></td><td></td><td></td></tr>"
        "<tr><td></td><td align='right'>2.5</td><td align='right'>-0.50&nbsp;$</td></tr>\n"
        "      <tr><td></td><td></td><td align='right'><b>1" + NNBSP + "234.00&nbsp;$</b></td></tr>\n"
        "    </table>\n"
        "    <p style='font-family:Arial; font-size:8pt; color:#555'>\n"
        "      Généré par Zelo le 2026-02-03 — chiffres\n"
        "      calculés à partir de vos données.</p>";
    EXPECT_EQ(rl::_html_pdf("L&L <Lune>", "Liste d'inventaire", colonnes, lignes), attendu);

    // No row: a totals row all the same, at 0.00 $ under the money columns.
    const std::string vide = rl::_html_pdf("Lune", "Liste", colonnes, {});
    EXPECT_NE(vide.find("</tr>\n      \n      <tr><td></td><td></td><td align='right'><b>0.00&nbsp;$</b></td></tr>"),
              std::string::npos);
    const std::string sans_argent = rl::_html_pdf("Lune", "Liste", {colonnes[0]}, {});
    EXPECT_NE(sans_argent.find("<tr><td></td></tr>\n    </table>"), std::string::npos);
}

// A text no column can hold in one word is cut over several lines, a huge
// one is cut short, and a long list is laid out in tables of a few rows: the
// page layout stays quick for any stored text.
TEST_F(Listes, MotSansFinCoupeDansLePdf) {
    const std::vector<rl::Colonne> colonnes{{"nom", "Nom", 20, "texte"}};
    const std::string mot(100000, 'W');
    const std::string html = rl::_html_pdf("Lune", "Liste", colonnes, {{{"nom", mot}}, {{"nom", std::string("Court")}}});
    const std::string debut = "<tr><td>";
    const auto i = html.find(debut + "W");
    ASSERT_NE(i, std::string::npos);
    const std::string cellule = html.substr(i + debut.size(), html.find("</td>", i) - i - debut.size());
    const QString q = QString::fromStdString(cellule);
    EXPECT_LE(q.size(), 1100);
    EXPECT_TRUE(q.endsWith(QStringLiteral("…")));
    qsizetype suite = 0, plus_longue = 0;
    for (const QChar c : q) {
        suite = c == QChar(0x200B) ? 0 : suite + 1;
        plus_longue = std::max(plus_longue, suite);
    }
    EXPECT_LE(plus_longue, 30);
    EXPECT_NE(html.find("<td>Court</td>"), std::string::npos);
    // A long list is laid out as tables of 20 rows, each with its headings.
    const std::string liste = rl::_html_pdf("Lune", "Liste", colonnes, std::vector<rl::LigneListe>(45, {{"nom", std::string("Roy")}}));
    std::size_t tableaux = 0, tetes = 0;
    for (auto p = liste.find("<table"); p != std::string::npos; p = liste.find("<table", p + 1)) ++tableaux;
    for (auto p = liste.find("<th "); p != std::string::npos; p = liste.find("<th ", p + 1)) ++tetes;
    EXPECT_EQ(tableaux, 3U);
    EXPECT_EQ(tetes, 3U);
    // And the PDF is written.
    const fs::path pdf = racine() / "long.pdf";
    rl::_ecrire_pdf(pdf, "Lune", "Liste", colonnes, {{{"nom", mot}}});
    EXPECT_TRUE(fs::file_size(pdf) > 0);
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
    test::ecrire_fichier(chemin("liste.pdf"), "ancien");
    fs::create_directories(chemin("liste.pdf.en_cours"));
    EXPECT_THROW(rl::_ecrire_pdf(chemin("liste.pdf"), "Lune", "Liste", rl::COLONNES.at("clients"), {}),
                 ErreurFichier);
    EXPECT_EQ(test::lire_fichier(chemin("liste.pdf")), "ancien");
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

    const std::string html = rl::_html_pdf("Lune", "Liste", colonnes, lignes);
    EXPECT_NE(html.find("<td align='right'>0.0125&nbsp;$</td>"), std::string::npos);
    EXPECT_NE(html.find("<td align='right'>1" + NNBSP + "234.50&nbsp;$</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td></td><td></td><td align='right'><b>15.50&nbsp;$</b></td></tr>"), std::string::npos);
    EXPECT_EQ(rl::texte_prix(D("-0.0333")), "-0.0333");
}
