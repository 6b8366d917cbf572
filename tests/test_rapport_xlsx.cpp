/*
 * Tests the Excel workbook that the report engine produces, from its small formatting helpers up
 * to complete files for an example company. A typical test fills a fresh database, generates the
 * workbook through the fixture's rapport helper, opens the file with the inspector from the
 * support headers, and compares rows, formulas, cached results and styles cell by cell. Expected
 * rows are lists of "cell=value" strings, so a second equals sign marks a formula. The fixture
 * fixes the clock, because some sheets print the current day. Later tests vary tax regimes, empty
 * periods, inventory, file naming, the locale and rounding to the cent.
 */
#include "support/classeur_lu.h"
#include "support/lecture_rapports.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/commun/horloge.h"
#include "moteur/echange/csv.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/rapports/xlsx_nombres.h"

#include <QRegularExpression>

#include <clocale>
#include <filesystem>

using namespace moteur;
using test::Depense;
using test::Document;
using test::verifier_feuille;
using Rangee = std::vector<std::string>;

namespace fs = std::filesystem;
namespace rx = moteur::rapport_xlsx;

namespace {

// Compared character for character with the format stored in the cells. The part after the
// semicolon applies to negative amounts: red, with an explicit minus sign. The doubled backslashes
// are C++ escapes; the format itself holds one before the space and one before the minus.
const std::string ARGENT = "#,##0.00\\ $;[RED]\\-#,##0.00\\ $";
// Two decimals are shown at all times and two more only when they are not zero: 10 appears as
// 10.00, 0.0125 keeps its four decimals.
const std::string PRIX = "#,##0.00##\\ $;[RED]\\-#,##0.00##\\ $";
const std::string INFO =
    "À titre informatif — préparé par Zelo à partir de vos données. Votre comptable (et vos reçus) demeurent la "
    "référence.";

// Expects the complete list of widths, first column first. The last check demands that the column
// right after the list has no width of its own, so a sheet that gains a column fails here until
// its list is extended.
void verifier_largeurs(const test::FeuilleLue& f, const std::vector<double>& largeurs) {
    // The list counts from 0 and the columns from 1, hence the shift in both the lookup and the
    // failure message.
    for (std::size_t i = 0; i < largeurs.size(); ++i)
        EXPECT_DOUBLE_EQ(f.largeur(static_cast<int>(i) + 1), largeurs[i]) << f.nom << ", colonne " << i + 1;
    EXPECT_EQ(f.largeur(static_cast<int>(largeurs.size()) + 1), 0) << f.nom;
}

// Compares all five properties exactly. Leaving out the format asserts that the cell has the
// default "General" one; it does not skip that check.
void verifier_style(const test::StyleLu& s, const std::string& police, bool gras, bool italique, double taille,
                    const std::string& format = "General") {
    EXPECT_EQ(s.police, police);
    EXPECT_EQ(s.gras, gras);
    EXPECT_EQ(s.italique, italique);
    EXPECT_EQ(s.taille, taille);
    EXPECT_EQ(s.format, format);
}

// The heading every sheet shares.
void verifier_entete(const test::FeuilleLue& f, const std::string& entreprise, const std::string& titre,
                     const std::string& cellule_periode) {
    EXPECT_EQ(f.texte("A1"), entreprise);
    verifier_style(f.style("A1"), "Arial", true, false, 14);
    EXPECT_EQ(f.texte("A2"), titre);
    verifier_style(f.style("A2"), "Arial", true, false, 11);
    // An empty cell name means a sheet that prints no period, such as the inventory; only the
    // company and the title are then checked.
    if (cellule_periode.empty()) return;
    // The period is written out here, so this helper only suits reports on the whole of 2025.
    // Tests on other dates check their cells directly.
    EXPECT_EQ(f.texte(cellule_periode), "du 2025-01-01 au 2025-12-31");
    verifier_style(f.style(cellule_periode), "Arial", false, true, 11);
    EXPECT_EQ(f.style(cellule_periode).alignement, "right");
}

// Every cell the inspector finds, read again by the program's own reader: the
// same texts, the same numbers, and for a formula its cached result.
void relire_avec_le_lecteur(const fs::path& p) {
    // Two independent readings of the same file: the inspector says which cells exist and what
    // they hold, the program's reader must agree. The loop follows the inspector's cells, so a
    // cell that only the reader reports would not be noticed.
    const test::ClasseurLu inspecte(p);
    const xlsx_lecture::Classeur classeur(p);
    // Must stop here on a difference, since the loop below looks each sheet up by name in the
    // inspector's workbook. An ASSERT only leaves this helper; the calling test goes on.
    ASSERT_EQ(classeur.feuilles(), inspecte.onglets());
    // The workbook must open on its first sheet.
    EXPECT_EQ(classeur.active(), 0u);
    for (std::size_t i = 0; i < classeur.feuilles().size(); ++i) {
        const xlsx_lecture::Feuille lue = classeur.lire(i);
        const test::FeuilleLue& attendue = inspecte.feuille(lue.nom);
        for (const std::string& ref : attendue.references()) {
            const auto [ligne, colonne] = test::position_cellule(ref);
            // Guards the unchecked row index on the next line. The column goes through at(), which
            // throws if the reader's row is too short, and that fails the test as well.
            ASSERT_LE(static_cast<std::size_t>(ligne), lue.lignes.size()) << lue.nom << " " << ref;
            const xlsx_lecture::Cellule& cellule = lue.lignes[ligne - 1].at(colonne - 1);
            const test::CelluleLue& c = attendue.cellule(ref);
            // A numeric cell must come back as a real, not as text that looks like a number. Cells
            // of other kinds are compared by their text.
            if (c.numerique) {
                ASSERT_TRUE(std::holds_alternative<double>(cellule)) << lue.nom << " " << ref;
                EXPECT_DOUBLE_EQ(std::get<double>(cellule), c.nombre) << lue.nom << " " << ref;
            } else {
                EXPECT_EQ(xlsx_lecture::texte(cellule), c.texte) << lue.nom << " " << ref;
            }
        }
    }
}

// Turns a reference such as "B4" into row 4, column 2, then into the indexes 3 and 1. Both lookups
// use at(), so a missing cell throws and fails the test instead of reading out of bounds.
std::string valeur_lue(const xlsx_lecture::Feuille& f, const std::string& ref) {
    const auto [ligne, colonne] = test::position_cellule(ref);
    return xlsx_lecture::texte(f.lignes.at(ligne - 1).at(colonne - 1));
}

// Gives the process, for its lifetime, a numeric locale whose decimal mark is
// a comma, as a Quebec desktop does; inactive when the computer has none.
class LocaleAVirgule {
public:
    // A null name only queries the current locale. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to, and the destructor needs the
    // name at the end.
    LocaleAVirgule() : precedente_(std::setlocale(LC_NUMERIC, nullptr)) {
        // Locale names differ between systems, so several spellings are tried in turn and the
        // first suitable one is kept.
        for (const char* nom : {"fr_CA.UTF-8", "fr_CA.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
            // Accepting the name is not enough: the locale must really use a comma, otherwise the
            // test would run under a point and prove nothing.
            if (std::setlocale(LC_NUMERIC, nom) != nullptr && std::localeconv()->decimal_point[0] == ',') {
                active_ = true;
                return;
            }
        }
        // Reached when no candidate suits. One of them may have been accepted and then turned down
        // for its decimal mark, so the earlier locale is put back.
        std::setlocale(LC_NUMERIC, precedente_.c_str());
    }
    // Runs on every way out of the scope, an early skip included, so the comma does not leak into
    // the tests that follow in the same process. When the object is inactive it only sets the same
    // locale again.
    ~LocaleAVirgule() { std::setlocale(LC_NUMERIC, precedente_.c_str()); }
    bool active() const { return active_; }

private:
    std::string precedente_;
    bool active_ = false;
};

}  // namespace

// Fixture for the workbook tests. It freezes the clock on top of the shared test environment and
// gives a shortcut that generates a report in the test's "rapports" folder.
class Classeur : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        // The frozen day reaches the sheets as "Généré le 2026-02-03" and "Inventaire au
        // 2026-02-03". It lies outside 2025, so a test that confused the current day with the
        // period would show it.
        horloge::fixer(QDateTime(QDate(2026, 2, 3), QTime(10, 0)));
    }

    // By default asks for all the sheets over the year 2025. No file name is passed, so the
    // generator builds one from the company and the dates; the returned path is the one to open.
    fs::path rapport(bd::Connexion& c, const std::vector<std::string>& inclure = {rx::TOUS.begin(), rx::TOUS.end()},
                     const std::string& debut = "2025-01-01", const std::string& fin = "2025-12-31") {
        return rx::generer(c, debut, fin, chemin("rapports"), inclure);
    }
};

// ---------------------------------------------------------------------------
// Conventions and the writer

TEST_F(Classeur, ConversionDesMontants) {
    // Null, empty text and zero all become 0. Surrounding blanks are ignored, so " 7.25 " gives
    // 7.25, and decimals, integers and reals are all accepted.
    const std::vector<std::pair<bd::Valeur, double>> cas{
        {bd::Valeur(), 0.0},          {bd::Valeur(""), 0.0},          {bd::Valeur(0), 0.0},
        {Decimal::depuis_texte("0.00"), 0.0}, {Decimal::depuis_texte("-0.00"), 0.0},
        {Decimal::depuis_texte("1234.56"), 1234.56}, {Decimal::depuis_texte("-12.30"), -12.3},
        {bd::Valeur(2.5), 2.5},        {bd::Valeur(" 7.25 "), 7.25},   {bd::Valeur(12), 12.0}};
    for (const auto& [v, attendu] : cas) {
        const double f = rx::_f(v);
        EXPECT_EQ(f, attendu) << v.texte();
        // A negative zero compares equal to zero, so the EXPECT_EQ above would let it through. The
        // sign bit is checked apart, because "-0.00" must not reach a cell as minus zero.
        if (attendu == 0) {
            EXPECT_FALSE(std::signbit(f)) << v.texte();
        }
    }
    // Text that is not a plain number must raise an error: "12,50" may not be cut to 12, nor "12
    // $" read by dropping its sign.
    EXPECT_ANY_THROW(rx::_f(bd::Valeur("12,50")));
    EXPECT_ANY_THROW(rx::_f(bd::Valeur("12 $")));
}

TEST_F(Classeur, NomDeLEntreprise) {
    struct Cas {
        std::optional<std::string> commercial, legal;
        bool emetteur;
        const char* attendu;
    };
    // The trade name comes first, then the legal name when the trade name is null or empty. The
    // default "Mon entreprise" is for a database with no company record at all; a record with both
    // names empty gives an empty name.
    const std::vector<Cas> cas{{std::nullopt, std::nullopt, false, "Mon entreprise"},
                               {"", "Lune inc.", true, "Lune inc."},
                               {std::nullopt, "Lune inc.", true, "Lune inc."},
                               {"Atelier Lune", "Lune inc.", true, "Atelier Lune"},
                               {"", "", true, ""}};
    int i = 0;
    for (const Cas& k : cas) {
        // A new database for each case, since the result depends on whether a company record
        // exists. The counter is raised here, so failure messages number the cases from 1.
        auto c = nouvelle_base("e" + std::to_string(++i) + ".db");
        if (k.emetteur)
            c.executer("INSERT INTO emetteur (nom_commercial, nom_legal) VALUES (?,?)", {k.commercial, k.legal});
        EXPECT_EQ(rx::_entreprise(c), k.attendu) << i;
    }
}

TEST_F(Classeur, LettresDeColonnes) {
    // The cases sit on both sides of each change of length. There is no letter for zero, so after
    // Z (26) comes AA (27), and after ZZ (26 + 26 × 26 = 702) comes AAA (703).
    const std::vector<std::pair<int, const char*>> cas{{1, "A"},   {11, "K"},   {26, "Z"},  {27, "AA"},
                                                       {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [n, lettres] : cas) EXPECT_EQ(rx::lettre_colonne(n), lettres) << n;
}

TEST_F(Classeur, EnteteTitresEtLargeurs) {
    {
        // The block ends the writer's life before the file is opened again for inspection below.
        rx::Classeur wb(chemin("conventions.xlsx"));
        rx::Feuille onze = wb.ajouter_feuille("Onze");
        // The last argument is the number of columns, and the period goes in the last of them: 11
        // columns put it in K2. The returned 4 is the row where the table's titles belong, row 3
        // being left for a warning.
        EXPECT_EQ(rx::_entete(onze, "Atelier Lune", "Titre", "2025-01-01", "2025-12-31", 11), 4);
        rx::_rangee_titres(onze, 4, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"});
        // Only four widths for eleven columns: the others must stay without a width, which the
        // check on the fifth column confirms later.
        rx::_largeurs(onze, {10, 44, 16, 4});
        rx::Feuille quatre = wb.ajouter_feuille("Quatre");
        EXPECT_EQ(rx::_entete(quatre, "Atelier Lune", "Titre", "2025-01-01", "2025-12-31", 4), 4);
        // An empty list of titles must leave row 4 without any cell, as the expected rows of this
        // sheet show further down.
        rx::_rangee_titres(quatre, 4, {});
        // Twenty-seven widths go past column Z. The last one differs from the rest, so a mistake
        // in passing from Z to AA cannot hide behind equal values.
        std::vector<double> vingt_sept(27, 9);
        vingt_sept.back() = 21;
        rx::_largeurs(quatre, vingt_sept);
        // Excel limits a sheet name to 31 characters. The name is cut after "beaucou", its 31st
        // character; the é takes two bytes in UTF-8, so a cut that counted bytes would come one
        // letter too soon.
        rx::Feuille sans = wb.ajouter_feuille("Sans période, et un nom beaucoup trop long pour un onglet");
        // Empty dates leave out the period text, but the titles row is still 4, so the sheets with
        // and without a period share one layout.
        EXPECT_EQ(rx::_entete(sans, "Atelier Lune", "Inventaire", "", "", 10), 4);
        wb.enregistrer();
    }
    const test::ClasseurLu lu(chemin("conventions.xlsx"));
    EXPECT_EQ(lu.onglets(), (std::vector<std::string>{"Onze", "Quatre", "Sans période, et un nom beaucou"}));

    const test::FeuilleLue& onze = lu.feuille("Onze");
    verifier_entete(onze, "Atelier Lune", "Titre", "K2");
    verifier_feuille(onze, {{1, {"A1=Atelier Lune"}},
                            {2, {"A2=Titre", "K2=du 2025-01-01 au 2025-12-31"}},
                            {4, {"A4=a", "B4=b", "C4=c", "D4=d", "E4=e", "F4=f", "G4=g", "H4=h", "I4=i", "J4=j", "K4=k"}}});
    // First, middle and last title: the grey band and its bottom border must run over the whole
    // row.
    for (const char* ref : {"A4", "F4", "K4"}) {
        const test::StyleLu& s = onze.style(ref);
        verifier_style(s, "Arial", true, false, 11);
        EXPECT_EQ(s.fond, "EDEDED");
        EXPECT_EQ(s.bordure_bas, "thin");
        EXPECT_EQ(s.couleur_bordure, "BBBBBB");
        EXPECT_EQ(s.alignement, "");
    }
    // The band stops at the last title; not even an empty styled cell may follow it.
    EXPECT_FALSE(onze.cellule("L4").presente);
    verifier_largeurs(onze, {10, 44, 16, 4});

    const test::FeuilleLue& quatre = lu.feuille("Quatre");
    verifier_entete(quatre, "Atelier Lune", "Titre", "D2");
    verifier_feuille(quatre, {{1, {"A1=Atelier Lune"}}, {2, {"A2=Titre", "D2=du 2025-01-01 au 2025-12-31"}}});
    EXPECT_DOUBLE_EQ(quatre.largeur(26), 9);
    EXPECT_DOUBLE_EQ(quatre.largeur(27), 21);  // column AA

    verifier_feuille(lu.feuille("Sans période, et un nom beaucou"), {{1, {"A1=Atelier Lune"}}, {2, {"A2=Inventaire"}}});
}

TEST_F(Classeur, EchecSansFichierPartielNiPerteDeLAncien) {
    // The file that the second half of the test must find untouched, under the same name that is
    // later asked of the generator.
    const fs::path cible = chemin("sortie/rapport.xlsx");
    test::ecrire_fichier(cible, "rapport précédent");
    // No temporary name can be made beside it (a name so long that the
    // system refuses anything longer): the workbook cannot be written.
    const fs::path long_nom = chemin("sortie/" + std::string(240, 'r') + ".xlsx");
    test::ecrire_fichier(long_nom, "rapport précédent");
    {
        rx::Classeur wb(long_nom);
        rx::Feuille f = wb.ajouter_feuille("Sommaire");
        f.texte(1, 1, "nouveau");
        // The save must report the failure as a file error, and the next check shows that the
        // earlier file still has its content.
        EXPECT_THROW(wb.enregistrer(), ErreurFichier);
    }
    EXPECT_EQ(test::lire_fichier(long_nom), "rapport précédent");

    // A failure while building never touches the earlier file either.
    fs::remove(long_nom);
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // Takes away a table that the summary reads, so that generation breaks on a database error
    // before there is a workbook to save.
    c.script("ALTER TABLE depense RENAME TO depense_ancienne");
    // The file name is given outright so that the target is the existing report. With the default
    // name a new file would be aimed at and nothing would be proved about the old one.
    EXPECT_THROW(rx::generer(c, "2025-01-01", "2025-12-31", chemin("sortie"), {"sommaire"}, "rapport.xlsx"), ErreurBD);
    EXPECT_EQ(test::lire_fichier(cible), "rapport précédent");
    // The whole folder is listed rather than one name tested, so a leftover of any name would
    // show.
    std::vector<std::string> restants;
    for (const auto& e : fs::directory_iterator(chemin("sortie"))) restants.push_back(e.path().filename().string());
    EXPECT_EQ(restants, std::vector<std::string>{"rapport.xlsx"});

    // Building the workbook without saving it writes nothing at all.
    { rx::Classeur abandonne(chemin("sortie/abandon.xlsx")); abandonne.ajouter_feuille("X"); }
    EXPECT_FALSE(fs::exists(chemin("sortie/abandon.xlsx")));
    EXPECT_FALSE(fs::exists(chemin("sortie/abandon.xlsx.en_cours")));
}

// ---------------------------------------------------------------------------
// The year of the example company, sheet by sheet

TEST_F(Classeur, AnneeComplete) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    const fs::path p = rapport(c);
    // The default name is made of the company's trade name and the two dates of the period.
    EXPECT_EQ(p, chemin("rapports/Rapport Atelier Lune — 2025-01-01 au 2025-12-31.xlsx"));
    const test::ClasseurLu lu(p);
    // The full set of tabs, in the order in which they must appear.
    EXPECT_EQ(lu.onglets(), (std::vector<std::string>{"Sommaire", "Factures", "Dépenses", "Taxes",
                                                      "État des résultats", "Inventaire"}));

    // Summary: values, not formulas. Registered from 2025-04-01: the taxes
    // paid on the expenses of January and March (15.00 and 29.93) stay in
    // their cost (640 + 44.93), the net taxes are the registered part's
    // (50 − 10 and 99.75 − 20).
    const test::FeuilleLue& s = lu.feuille("Sommaire");
    // The figures below come from the other sheets: sales are 500 + 1200 + 800 − 100 + 150 = 2550,
    // without the cancelled invoice of 300, and the profit is 2550 − 684.93 = 1865.07.
    verifier_entete(s, "Atelier Lune", "Sommaire", "C2");
    verifier_feuille(s, {{1, {"A1=Atelier Lune"}},
                         {2, {"A2=Sommaire", "C2=du 2025-01-01 au 2025-12-31"}},
                         {4, {"A4=Ventes (avant taxes)", "B4=2550"}},
                         {5, {"A5=Dépenses (sans les taxes récupérables)", "B5=684.93"}},
                         {6, {"A6=Bénéfice (avant autres revenus)", "B6=1865.07"}},
                         {7, {"A7=TPS nette (perçue − payée)", "B7=40"}},
                         {8, {"A8=TVQ nette (perçue − payée)", "B8=79.75"}},
                         {9, {"A9=TPS et TVQ : partie inscrite aux taxes seulement, du 2025-04-01 au 2025-12-31 — "
                              "voir l'onglet Taxes."}},
                         {11, {"A11=Généré le 2026-02-03 — chiffres calculés par Zelo à partir de vos données."}},
                         {12, {"A12=" + INFO}}});
    verifier_largeurs(s, {44, 16, 4});
    verifier_style(s.style("A4"), "Arial", false, false, 11);
    // The labels are in Arial, but amounts in the summary keep the workbook's default Calibri and
    // carry only the money format.
    verifier_style(s.style("B8"), "Calibri", false, false, 11, ARGENT);
    verifier_style(s.style("A9"), "Arial", false, true, 9);
    verifier_style(s.style("A11"), "Arial", false, true, 9);
    verifier_style(s.style("A12"), "Arial", false, true, 9);
}

TEST_F(Classeur, FeuilleDesFactures) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // Only one sheet is requested, so these checks do not depend on the others being built.
    const test::ClasseurLu lu(rapport(c, {"factures"}));
    const test::FeuilleLue& f = lu.feuille("Factures");

    // Tax columns: the configured ones, then a code frozen only on an older document.
    verifier_entete(f, "Atelier Lune", "Factures et notes de crédit émises", "O2");
    // The invoice was paid by two methods whose order in the cell is not fixed, so both orders are
    // accepted.
    const std::string methodes = f.texte("H6");
    EXPECT_TRUE(methodes == "Chèque,Interac" || methodes == "Interac,Chèque") << methodes;
    // Partly paid: its methods, but no "paid on" date, which only a
    // document paid in full carries.
    Rangee rangee6 = f.rangee(6);
    std::erase(rangee6, "H6=" + methodes);
    EXPECT_EQ(rangee6, (Rangee{"A6=Facture", "B6=2025-002", "C6=2025-04-15", "D6=Boulangerie Soleil", "E6=Émise",
                               "F6=Inscrit", "I6=1200", "J6=200", "K6=Lignes détaxées", "L6=50",
                               "M6=99.75", "N6=0", "O6=1349.75"}));
    // Middle of the conditional sums. With the ranges around it the formula reads
    // SUMIF(E5:E10,"<>Annulée",I5:I10): it tests the status column and adds the amounts of the
    // rows that are not cancelled.
    const std::string somme_si = ",\"<>Annulée\",";
    verifier_feuille(
        f,
        {{1, {"A1=Atelier Lune"}},
         {2, {"A2=Factures et notes de crédit émises", "O2=du 2025-01-01 au 2025-12-31"}},
         {3, {"A3=⚠ Changement de régime durant la période — inscrit (TPS/TVQ) à partir du 2025-04-01"}},
         {4, {"A4=Type", "B4=Numéro", "C4=Date", "D4=Client", "E4=Statut", "F4=Régime", "G4=Payée le", "H4=Méthode",
              "I4=Sous-total", "J4=Non taxable", "K4=Pourquoi", "L4=TPS", "M4=TVQ", "N4=ECO", "O4=Total"}},
         {5, {"A5=Facture", "B5=2025-001", "C5=2025-02-10", "D5=Boulangerie Soleil", "E5=Payée", "F5=Petit fournisseur",
              "G5=2025-03-01", "H5=Interac", "I5=500", "J5=500", "K5=Petit fournisseur (sans taxes)", "L5=0", "M5=0",
              "N5=0", "O5=500"}},
         {6, f.rangee(6)},
         {7, {"A7=Facture", "B7=2025-003", "C7=2025-05-02", "D7=Musée du Fjord", "E7=Émise", "F7=Inscrit", "I7=800",
              "J7=800", "K7=Client exonéré — Organisme public", "L7=0", "M7=0", "N7=0", "O7=800"}},
         {8, {"A8=Note de crédit", "B8=NC-2025-001", "C8=2025-06-01", "D8=Boulangerie Soleil", "E8=Émise",
              "F8=Inscrit", "I8=-100", "L8=-5", "M8=-9.98", "N8=0", "O8=-114.98"}},
         {9, {"A9=Facture", "B9=2025-004", "C9=2025-06-15", "D9=Jean Passant", "E9=Payée", "F9=Inscrit",
              "G9=2025-06-15", "H9=Comptant", "I9=150", "J9=50", "K9=Lignes exonérées", "L9=5", "M9=9.98", "N9=0",
              "O9=164.98"}},
         {10, {"A10=Facture", "B10=2025-005", "C10=2025-07-01", "D10=Boulangerie Soleil", "E10=Annulée", "F10=Inscrit",
               "I10=300", "L10=15", "M10=29.93", "N10=0", "O10=344.93"}},
         // The cancelled invoice stays listed but out of every sum.
         {11, {"H11=TOTAL", "I11==SUMIF(E5:E10" + somme_si + "I5:I10)", "J11==SUMIF(E5:E10" + somme_si + "J5:J10)",
               "L11==SUMIF(E5:E10" + somme_si + "L5:L10)", "M11==SUMIF(E5:E10" + somme_si + "M5:M10)",
               "N11==SUMIF(E5:E10" + somme_si + "N5:N10)", "O11==SUMIF(E5:E10" + somme_si + "O5:O10)"}},
         {12, {"H12=dont Petit fournisseur (1) :", "I12=500", "J12=500", "L12=0", "M12=0", "N12=0", "O12=500"}},
         {13, {"H13=dont Inscrit (4) :", "I13=2050", "J13=1050", "L13=50", "M13=99.75", "N13=0", "O13=2199.75"}}});

    // Cached results, so a viewer that does not recalculate agrees with the taxes sheet.
    const std::vector<std::pair<const char*, double>> totaux{{"I11", 2550}, {"J11", 1550}, {"L11", 50},
                                                             {"M11", 99.75}, {"N11", 0},   {"O11", 2699.75}};
    // The untaxed total, for instance, is 500 + 200 + 800 + 50 = 1550. The total column gives 500
    // + 1349.75 + 800 − 114.98 + 164.98 = 2699.75, the cancelled 344.93 left out.
    for (const auto& [ref, v] : totaux) EXPECT_DOUBLE_EQ(f.nombre(ref), v) << ref;

    verifier_largeurs(f, {14, 14, 12, 30, 11, 15, 12, 16, 13, 13, 26, 13, 13, 13, 13});
    const test::StyleLu& avertissement = f.style("A3");
    verifier_style(avertissement, "Arial", false, true, 11);
    EXPECT_EQ(avertissement.couleur, "B45309");
    EXPECT_EQ(f.style("O4").fond, "EDEDED");
    // Document rows keep the default font; money columns carry the money format, Pourquoi does not.
    verifier_style(f.style("A5"), "Calibri", false, false, 11);
    // J8 is in the list although the credit note has no untaxed amount: the column's format must
    // be there even on a cell without a value.
    for (const char* ref : {"I5", "J5", "L8", "O8", "J8"}) EXPECT_EQ(f.style(ref).format, ARGENT) << ref;
    // Confirms that J8 exists as a cell, so the format read above is its own.
    EXPECT_TRUE(f.cellule("J8").presente);
    EXPECT_EQ(f.style("K5").format, "General");
    verifier_style(f.style("H11"), "Arial", true, false, 11);
    for (const char* ref : {"I11", "O11"}) verifier_style(f.style(ref), "Arial", true, false, 11, ARGENT);
    // The reason column is text and has no total; the totals row must skip it rather than leave an
    // empty bold cell.
    EXPECT_FALSE(f.cellule("K11").presente);
    // The breakdown rows under the total are in italics, which sets them apart from the bold row
    // they explain.
    verifier_style(f.style("H13"), "Arial", false, true, 11);
    verifier_style(f.style("O13"), "Arial", false, true, 11, ARGENT);
}

TEST_F(Classeur, FeuilleDesDepenses) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // The cost has two formulas, chosen by the regime on the date of the expense. Before
    // registration it is the total paid (=J5, 114.98); afterwards the taxes come off (=J8-H8-I8,
    // that is 300 − 10 − 20 = 270).
    const test::ClasseurLu lu(rapport(c, {"depenses"}));
    const test::FeuilleLue& f = lu.feuille("Dépenses");
    verifier_entete(f, "Atelier Lune", "Dépenses", "L2");
    // Registered from 2025-04-01: the expenses of January and March cost
    // what was paid, their taxes included, and say why in their own column;
    // the totals split by regime below.
    verifier_feuille(
        f, {{1, {"A1=Atelier Lune"}},
            {2, {"A2=Dépenses", "L2=du 2025-01-01 au 2025-12-31"}},
            {4, {"A4=Date", "B4=Fournisseur", "C4=No facture", "D4=Description", "E4=Catégorie", "F4=No compte",
                 "G4=Coût", "H4=TPS payée", "I4=TVQ payée", "J4=Total payé", "K4=Méthode", "L4=Régime"}},
            // The supplier record's name wins over the text typed on the expense.
            {5, {"A5=2025-01-15", "B5=Bureau en Gros", "C5=A-1", "D5=Papier", "E5=Frais de bureau", "F5=5400",
                 "G5==J5", "H5=5", "I5=9.98", "J5=114.98", "K5=Visa", "L5=Petit fournisseur"}},
            {6, {"A6=2025-03-10", "B6=Quincaillerie Lapointe", "E6=Achats de marchandises", "F6=5000", "G6==J6",
                 "H6=10", "I6=19.95", "J6=229.95", "L6=Petit fournisseur"}},
            {7, {"A7=2025-05-05", "E7=(Sans catégorie)", "G7==J7-H7-I7", "H7=0", "I7=0", "J7=50", "L7=Inscrit"}},
            {8, {"A8=2025-06-20", "B8=Costco", "D8=Achats; divers", "E8=(Sans catégorie)", "G8==J8-H8-I8", "H8=10",
                 "I8=20", "J8=300", "L8=Inscrit"}},
            {9, {"A9=2025-12-31", "B9=Kiosque", "E9=Catégorie inconnue", "G9==J9-H9-I9", "H9=0", "I9=0", "J9=20",
                 "L9=Inscrit"}},
            {10, {"F10=TOTAL", "G10==SUM(G5:G9)", "H10==SUM(H5:H9)", "I10==SUM(I5:I9)", "J10==SUM(J5:J9)"}},
            {11, {"F11=dont Inscrit (3) :", "G11=340", "H11=10", "I11=20", "J11=370"}},
            {12, {"F12=dont Petit fournisseur (2) — taxes non récupérables :", "G12=344.93", "H12=15", "I12=29.93",
                  "J12=344.93"}},
            {14, {"A14=Coût : le total payé moins les taxes récupérables."}},
            {15, {"A15=Les taxes payées quand l'entreprise n'était pas inscrite"}},
            {16, {"A16=ne se récupèrent pas : elles font partie du coût."}}});
    // The cost total is 114.98 + 229.95 + 50 + 270 + 20 = 684.93. The two breakdown rows share it
    // out as 340 + 344.93, and the summary and the income statement must show the same figure.
    const std::vector<std::pair<const char*, double>> caches{{"G5", 114.98}, {"G6", 229.95}, {"G7", 50},
                                                             {"G8", 270},    {"G10", 684.93}, {"H10", 25},
                                                             {"I10", 49.93}, {"J10", 714.93}};
    for (const auto& [ref, v] : caches) EXPECT_DOUBLE_EQ(f.nombre(ref), v) << ref;
    verifier_largeurs(f, {12, 24, 13, 30, 24, 10, 13, 12, 12, 13, 14, 16});
    verifier_style(f.style("B5"), "Calibri", false, false, 11);
    // Both the amounts typed as values and the cost formula carry the money format in the default
    // font.
    for (const char* ref : {"G5", "H5", "I5", "J5"}) verifier_style(f.style(ref), "Calibri", false, false, 11, ARGENT);
    EXPECT_EQ(f.style("K5").format, "General");
    verifier_style(f.style("F10"), "Arial", true, false, 11);
    verifier_style(f.style("J10"), "Arial", true, false, 11, ARGENT);
    verifier_style(f.style("F12"), "Arial", false, true, 11);
    // The breakdown labels are longer than the narrow account column; they are right-aligned so
    // that they end next to their amounts.
    EXPECT_EQ(f.style("F12").alignement, "right");
    verifier_style(f.style("J12"), "Arial", false, true, 11, ARGENT);
    verifier_style(f.style("A14"), "Arial", false, true, 9);
    verifier_style(f.style("A16"), "Arial", false, true, 9);
}

TEST_F(Classeur, FeuilleDesTaxes) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    const test::ClasseurLu lu(rapport(c, {"taxes"}));
    const test::FeuilleLue& f = lu.feuille("Taxes");
    // Four columns, so the period is in D2. The warning of row 3 is expected here because the
    // company registered during the year.
    verifier_entete(f, "Atelier Lune", "Taxes — TPS et TVQ, toujours détaillées", "D2");
    // Registered from 2025-04-01: the return counts the documents and the
    // expenses dated from then on (sales 2550 − 500; taxes paid 10 and 20 of
    // 25 and 49.93); the small supplier's months are shown apart, below.
    verifier_feuille(f, {{1, {"A1=Atelier Lune"}},
                         {2, {"A2=Taxes — TPS et TVQ, toujours détaillées", "D2=du 2025-01-01 au 2025-12-31"}},
                         {3, {"A3=⚠ Déclaration de la partie inscrite seulement : du 2025-04-01 au 2025-12-31"}},
                         {4, {"B4=TPS perçue sur vos ventes", "C4=50"}},
                         {5, {"B5=TPS payée sur vos achats (dépenses)", "C5=10"}},
                         {6, {"B6=TPS — à remettre (négatif = remboursement)", "C6==C4-C5"}},
                         {8, {"B8=TVQ perçue sur vos ventes", "C8=99.75"}},
                         {9, {"B9=TVQ payée sur vos achats (dépenses)", "C9=20"}},
                         {10, {"B10=TVQ — à remettre (négatif = remboursement)", "C10==C8-C9"}},
                         {11, {"B11=TOTAL à payer (négatif = à recevoir)", "C11==C6+C10"}},
                         {13, {"B13=Ventes qui n'ont pas porté de taxes"}},
                         {14, {"B14=   Client exonéré", "C14=800"}},
                         {15, {"B15=   Lignes détaxées", "C15=200"}},
                         {16, {"B16=   Lignes exonérées", "C16=50"}},
                         {17, {"B17=   Total non taxé", "C17=1050"}},
                         {18, {"B18=C'est l'écart entre votre chiffre d'affaires et la base sur laquelle les taxes ont "
                               "été calculées."}},
                         {20, {"B20=Chiffres pour votre déclaration TPS-TVQ, case par case"}},
                         {21, {"A21=101", "B21=Chiffre d'affaires (fournitures)", "C21=2050"}},
                         {22, {"A22=105", "B22=TPS perçue", "C22=50"}},
                         {23, {"A23=108", "B23=TPS payée (CTI)", "C23=10"}},
                         {24, {"A24=113", "B24=TPS nette", "C24==C6"}},
                         {25, {"A25=205", "B25=TVQ perçue", "C25=99.75"}},
                         {26, {"A26=208", "B26=TVQ payée (RTI)", "C26=20"}},
                         {27, {"A27=213", "B27=TVQ nette", "C27==C10"}},
                         {29, {"B29=Partie non inscrite — hors déclaration"}},
                         {30, {"B30=   du 2025-01-01 au 2025-03-31"}},
                         {31, {"B31=   Ventes (sans taxes)", "C31=500"}},
                         {32, {"B32=   Dépenses (total payé)", "C32=344.93"}},
                         {33, {"B33=   TPS payée — non récupérable", "C33=15"}},
                         {34, {"B34=   TVQ payée — non récupérable", "C34=29.93"}},
                         {35, {"B35=L'entreprise n'était pas inscrite aux taxes à ces dates : ces ventes n'entrent pas "
                               "à la case 101,"}},
                         {36, {"B36=et les taxes payées sur ces dépenses ne se réclament pas — elles font partie de leur "
                               "coût."}},
                         {38, {"B38=Numéros de cases usuels de la déclaration combinée — vérifiez sur votre "
                               "formulaire, ils peuvent changer."}},
                         {39, {"B39=" + INFO}}});
    // The two nets are 50 − 10 = 40 and 99.75 − 20 = 79.75, together 119.75. Boxes 113 and 213
    // refer to the cells C6 and C10 instead of computing again, so they must hold the same
    // results.
    const std::vector<std::pair<const char*, double>> caches{{"C6", 40}, {"C10", 79.75}, {"C11", 119.75},
                                                             {"C24", 40}, {"C27", 79.75}};
    for (const auto& [ref, v] : caches) EXPECT_DOUBLE_EQ(f.nombre(ref), v) << ref;
    verifier_largeurs(f, {8, 44, 16, 16});
    // The partial declaration warning has the same look as the regime warning of the invoices
    // sheet, colour included.
    verifier_style(f.style("A3"), "Arial", false, true, 11);
    EXPECT_EQ(f.style("A3").couleur, "B45309");
    verifier_style(f.style("B4"), "Arial", false, false, 11);
    verifier_style(f.style("C4"), "Arial", false, false, 11, ARGENT);
    verifier_style(f.style("B6"), "Arial", true, false, 11);
    verifier_style(f.style("C11"), "Arial", true, false, 11, ARGENT);
    // The headings of the secondary blocks are bold and one point larger than the rows they
    // introduce.
    verifier_style(f.style("B13"), "Arial", true, false, 12);
    verifier_style(f.style("C14"), "Arial", false, false, 11, ARGENT);
    verifier_style(f.style("C17"), "Arial", true, false, 11, ARGENT);
    verifier_style(f.style("B18"), "Arial", false, true, 9);
    verifier_style(f.style("A21"), "Arial", true, false, 11);
    verifier_style(f.style("C24"), "Arial", false, false, 11, ARGENT);
    verifier_style(f.style("B29"), "Arial", true, false, 12);
    verifier_style(f.style("B30"), "Arial", false, false, 11);
    verifier_style(f.style("B31"), "Arial", false, false, 11);
    verifier_style(f.style("C34"), "Arial", false, false, 11, ARGENT);
    verifier_style(f.style("B35"), "Arial", false, true, 9);
    verifier_style(f.style("B36"), "Arial", false, true, 9);
    verifier_style(f.style("B38"), "Arial", false, true, 9);
}

TEST_F(Classeur, EtatDesResultats) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    const test::ClasseurLu lu(rapport(c, {"etat_resultats"}));
    const test::FeuilleLue& f = lu.feuille("État des résultats");
    verifier_entete(f, "Atelier Lune", "État des résultats", "D2");
    // Row numbers are part of the expectation, because the formulas point to them. Each section is
    // summed over its own rows, even when there is only one (C11:C11), and the total expenses add
    // the section totals, not the rows.
    verifier_feuille(f, {{1, {"A1=Atelier Lune"}},
                         {2, {"A2=État des résultats", "D2=du 2025-01-01 au 2025-12-31"}},
                         {4, {"B4=REVENUS"}},
                         {5, {"B5=Ventes (factures moins notes de crédit)", "C5=2550"}},
                         {6, {"B6=Autres revenus (pourboires, etc.) — à compléter au besoin", "C6=0"}},
                         {7, {"B7=VENTES NETTES", "C7==C5+C6"}},
                         // Bought before the registration of 2025-04-01: the goods
                         // and the office supplies cost what was paid, taxes included.
                         {9, {"B9=DÉPENSES (sans les taxes récupérables — le reçu fait foi)"}},
                         {10, {"B10=Coût des marchandises vendues"}},
                         {11, {"A11=5000", "B11=Achats de marchandises", "C11=229.95"}},
                         {12, {"B12=Total — Coût des marchandises vendues", "C12==SUM(C11:C11)"}},
                         {14, {"B14=Frais généraux"}},
                         // The split purchase at Costco by its lines.
                         {15, {"B15=(Sans catégorie)", "C15=50"}},
                         {16, {"B16=Catégorie inconnue", "C16=20"}},
                         {17, {"A17=5400", "B17=Frais de bureau", "C17=114.98"}},
                         {18, {"A18=5410", "B18=Fournitures", "C18=150"}},
                         {19, {"A19=5710", "B19=Repas et représentation", "C19=120"}},
                         {20, {"B20=Total — Frais généraux", "C20==SUM(C15:C19)"}},
                         {22, {"B22=TOTAL DÉPENSES", "C22==C12+C20"}},
                         {24, {"B24=BÉNÉFICE NET", "C24==C7-C22"}},
                         {26, {"B26=Les taxes payées quand l'entreprise n'était pas inscrite aux taxes (du 2025-01-01 au "
                               "2025-03-31)"}},
                         {27, {"B27=ne se récupèrent pas : elles font partie du coût des dépenses."}},
                         {28, {"B28=" + INFO}}});
    // General expenses are 50 + 20 + 114.98 + 150 + 120 = 454.98, where 150 and 120 are the two
    // lines of the 270 Costco purchase. With 229.95 of goods that makes 684.93, and the profit is
    // 2550 − 684.93 = 1865.07.
    const std::vector<std::pair<const char*, double>> caches{{"C7", 2550},    {"C12", 229.95}, {"C20", 454.98},
                                                             {"C22", 684.93}, {"C24", 1865.07}};
    for (const auto& [ref, v] : caches) EXPECT_DOUBLE_EQ(f.nombre(ref), v) << ref;
    verifier_largeurs(f, {10, 44, 16, 4});
    verifier_style(f.style("A11"), "Calibri", false, false, 11);  // the account number keeps the default font
    verifier_style(f.style("B11"), "Arial", false, false, 11);
    verifier_style(f.style("C11"), "Arial", false, false, 11, ARGENT);
    verifier_style(f.style("B24"), "Arial", true, false, 11);
    verifier_style(f.style("C24"), "Arial", true, false, 11, ARGENT);
    verifier_style(f.style("B26"), "Arial", false, true, 9);
    verifier_style(f.style("B28"), "Arial", false, true, 9);
}

TEST_F(Classeur, PeriodeVide) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // A year with no documents and no expenses. All the sheets must still be produced, with their
    // titles and with zeros.
    const test::ClasseurLu lu(rapport(c, {rx::TOUS.begin(), rx::TOUS.end()}, "2030-01-01", "2030-12-31"));
    for (const char* ref : {"B4", "B5", "B6", "B7", "B8"}) {
        // Zeros are written as values in the money format; the cells are not left blank.
        EXPECT_EQ(lu.feuille("Sommaire").texte(ref), "0") << ref;
        EXPECT_EQ(lu.feuille("Sommaire").style(ref).format, ARGENT) << ref;
    }
    const test::FeuilleLue& f = lu.feuille("Factures");
    // The registration of 2025 is not a change within 2030, so no warning is printed.
    EXPECT_EQ(f.rangee(3), Rangee{});
    // With no rows between the titles and the total, the totals are plain zeros and not sums over
    // an empty range. The ECO column remains: the tax codes are not taken from the period's
    // documents alone.
    EXPECT_EQ(f.rangee(5), (Rangee{"H5=TOTAL", "I5=0", "J5=0", "L5=0", "M5=0", "N5=0", "O5=0"}));
    EXPECT_EQ(f.derniere_ligne(), 5);
    EXPECT_EQ(f.style("I5").format, ARGENT);
    // Same rule as for the invoices: the total sits right under the titles and the breakdown by
    // regime disappears.
    EXPECT_EQ(lu.feuille("Dépenses").rangee(5), (Rangee{"F5=TOTAL", "G5=0", "H5=0", "I5=0", "J5=0"}));
    EXPECT_EQ(lu.feuille("Dépenses").derniere_ligne(), 5);

    const test::FeuilleLue& t = lu.feuille("Taxes");
    // Without untaxed sales their block is left out and the return figures move up from row 20 to
    // row 13. Seven boxes fill rows 14 to 20, and the closing notes end at row 23.
    EXPECT_EQ(t.rangee(13), Rangee{"B13=Chiffres pour votre déclaration TPS-TVQ, case par case"});
    EXPECT_EQ(t.derniere_ligne(), 23);
    const test::FeuilleLue& e = lu.feuille("État des résultats");
    // With no section to add, the total is the formula "=0". It stays a formula, and the profit
    // below refers to it by its row, C10 here instead of C22.
    EXPECT_EQ(e.rangee(10), (Rangee{"B10=TOTAL DÉPENSES", "C10==0"}));
    EXPECT_EQ(e.rangee(12), (Rangee{"B12=BÉNÉFICE NET", "C12==C7-C10"}));
    EXPECT_EQ(e.rangee(14), Rangee{"B14=" + INFO});
    EXPECT_EQ(e.derniere_ligne(), 14);
}

TEST_F(Classeur, RelectureParLeLecteurDuProgramme) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // The example company is given one stocked article so that the inventory also has a computed
    // value: 1234.5 × 0.10 = 123.45, the same on the row and on the total.
    c.executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, prix_coutant, quantite_stock) "
               "VALUES ('A-1', 'Vis', 'bien', '0.25', '0.10', '1234.5')");
    c.commit();
    const fs::path p = rapport(c);
    relire_avec_le_lecteur(p);

    // The figures an accountant looks for first, formulas included, as a
    // viewer that does not recalculate shows them.
    const xlsx_lecture::Classeur classeur(p);
    // Each entry is a sheet index in tab order, a cell and the text expected from the reader.
    // Amounts come back with a decimal point and without padding, so 40 is "40".
    const std::vector<std::tuple<std::size_t, const char*, const char*>> attendus{
        {0, "B4", "2550"},       {0, "B8", "79.75"},     {1, "I11", "2550"},   {1, "O11", "2699.75"},
        {1, "O8", "-114.98"},    {1, "O13", "2199.75"},  {2, "G8", "270"},     {2, "J10", "714.93"},
        {2, "G10", "684.93"},    {3, "C6", "40"},        {3, "C11", "119.75"}, {3, "C17", "1050"},
        {3, "C27", "79.75"},     {4, "C7", "2550"},      {4, "C22", "684.93"}, {4, "C24", "1865.07"},
        {5, "H5", "123.45"},
        {5, "H6", "123.45"},     {5, "A2", "Inventaire au 2026-02-03"}};
    // Each sheet is read once and kept, since several expected cells share a sheet.
    std::vector<xlsx_lecture::Feuille> feuilles;
    for (std::size_t i = 0; i < classeur.feuilles().size(); ++i) feuilles.push_back(classeur.lire(i));
    for (const auto& [feuille, ref, texte] : attendus)
        EXPECT_EQ(valeur_lue(feuilles[feuille], ref), texte) << feuilles[feuille].nom << " " << ref;

    // The other dates give another file name, so this report does not replace the first. Its plain
    // zeros and its "=0" formula go through the same comparison.
    const fs::path vide = rapport(c, {rx::TOUS.begin(), rx::TOUS.end()}, "2030-01-01", "2030-12-31");
    relire_avec_le_lecteur(vide);
}

TEST_F(Classeur, LocaleAVirguleSansEffetSurLesNombres) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    // Placed after the data is filled, so the comma applies only to the conversions and the
    // writing under test. It stays in force until the end of the test.
    const LocaleAVirgule locale;
    // Without such a locale there is nothing to prove, so the test is reported as skipped, not as
    // passed.
    if (!locale.active()) GTEST_SKIP() << "aucune locale à virgule décimale sur ce poste";

    // The conversions are checked one by one before the workbook, so a failure shows which step
    // takes its decimal mark from the locale.
    EXPECT_EQ(Decimal::depuis_texte("12.50").en_double(), 12.5);
    EXPECT_EQ(bd::Valeur(2.5).texte(), "2.5");
    EXPECT_EQ(rx::_f(bd::Valeur(2.5)), 2.5);
    const fs::path p = rapport(c, {"sommaire", "factures"});
    // Numbers in the file must use a point whatever the locale. A "79,75" in a cell would not be
    // read back as a real.
    relire_avec_le_lecteur(p);
    const test::ClasseurLu lu(p);
    EXPECT_EQ(lu.feuille("Sommaire").texte("B8"), "79.75");
    EXPECT_DOUBLE_EQ(lu.feuille("Factures").nombre("O11"), 2699.75);
    // Column widths are also numbers written in the file, so they are exposed to the same comma.
    EXPECT_DOUBLE_EQ(lu.feuille("Sommaire").largeur(1), 44);
}

// ---------------------------------------------------------------------------
// Variations of the invoices sheet

class FeuilleFactures : public Classeur {
protected:
    // Generates the invoices sheet and returns a reference into lu_. The next call replaces the
    // inspected workbook, so a reference from an earlier call must no longer be used.
    const test::FeuilleLue& feuille(bd::Connexion& c) {
        lu_ = std::make_unique<test::ClasseurLu>(rapport(c, {"factures"}));
        return lu_->feuille("Factures");
    }
    // Keeps the inspected workbook alive for as long as the test uses the sheet taken from it.
    std::unique_ptr<test::ClasseurLu> lu_;
};

TEST_F(FeuilleFactures, ChangementsDeRegime) {
    struct Cas {
        // Recorded in this order, which need not be that of the dates. In one case September 2025
        // is entered before March, yet the warning must list March first and compare September
        // with March, which makes September a change too.
        std::vector<std::pair<const char*, const char*>> changements;
        const char* avertissement;  // empty: none
    };
    // The company's first record is its start, not a change; a record that
    // keeps the regime (new numbers) is no change either.
    const std::vector<Cas> cas{
        {{{"2025-01-01", "inscrit"}}, ""},
        {{{"2024-06-01", "inscrit"}}, ""},
        {{{"2025-12-31", "petit_fournisseur"}}, ""},
        {{{"2025-03-01", "inscrit"}}, ""},
        {{{"2020-01-01", "inscrit"}, {"2025-12-31", "petit_fournisseur"}},
         "⚠ Changement de régime durant la période — petit fournisseur (sans taxes) à partir du 2025-12-31"},
        {{{"2020-01-01", "inscrit"}, {"2025-09-01", "inscrit"}, {"2025-03-01", "petit_fournisseur"}},
         "⚠ Changement de régime durant la période — petit fournisseur (sans taxes) à partir du 2025-03-01 · "
         "inscrit (TPS/TVQ) à partir du 2025-09-01"},
        {{{"2025-03-01", "petit_fournisseur"}, {"2025-09-01", "inscrit"}},
         "⚠ Changement de régime durant la période — inscrit (TPS/TVQ) à partir du 2025-09-01"},
        {{{"2020-01-01", "inscrit"}, {"2025-04-01", "inscrit"}}, ""},
        {{{"2020-01-01", "inscrit"}, {"2025-05-01", "autre"}},
         "⚠ Changement de régime durant la période — autre à partir du 2025-05-01"},
    };
    int i = 0;
    for (const Cas& k : cas) {
        // Each case has its own database, as records left by the previous case would count as
        // changes of regime.
        auto c = nouvelle_base("r" + std::to_string(++i) + ".db");
        test::Societe s(c);
        for (const auto& [date, regime] : k.changements) s.regime(date, regime);
        const test::FeuilleLue& f = feuille(c);
        EXPECT_EQ(f.texte("A3"), k.avertissement) << i;
        // An empty period still carries its warning above an empty table.
        EXPECT_EQ(f.rangee(5), (Rangee{"H5=TOTAL", "I5=0", "J5=0", "L5=0"})) << i;
    }
}

TEST_F(FeuilleFactures, ColonnesDeTaxes) {
    auto c = nouvelle_base();
    test::Societe s(c);
    // TVQ is recorded first but ranked second. The columns must come out TPS then TVQ, so the
    // order of entry does not decide.
    s.taxe("TVQ", 2);
    s.taxe("TPS", 1);
    // Codes frozen on older documents only, and no longer configured.
    s.document(Document("facture", "F-1", 1, "2019-01-10").montants("10", "12").taxe("ZZZ", "1").taxe("AAA", "1"));
    s.document(Document("facture", "F-2", 2, "2025-01-10").montants("10", "10.50").taxe("TPS", "0.50"));
    EXPECT_EQ(rx::_codes_taxes(c), (std::vector<std::string>{"TPS", "TVQ", "AAA", "ZZZ"}));
    const test::FeuilleLue& f = feuille(c);
    // Four tax codes take L to O and push the total to P. The period in P2 must follow, since it
    // is placed in the last column.
    EXPECT_EQ(f.rangee(4).back(), "P4=Total");
    // A tax that the document does not carry is written as 0, so the tax columns have no holes.
    EXPECT_EQ(f.rangee(5), (Rangee{"A5=Facture", "B5=F-2", "C5=2025-01-10", "D5=Client occasionnel", "E5=Émise",
                                   "F5=Inscrit", "I5=10", "L5=0.5", "M5=0", "N5=0", "O5=0", "P5=10.5"}));
    EXPECT_EQ(f.texte("P2"), "du 2025-01-01 au 2025-12-31");
}

TEST_F(FeuilleFactures, SousTotauxParRegime) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.taxe("TPS", 1);
    s.document(Document("facture", "F-1", 1, "2025-01-10").montants("100", "105").ligne("taxable", "100").taxe("TPS", "5"));
    // This document and the next have no frozen regime. This one also has a taxable line and no
    // tax row, the case that the reason column must point out.
    s.document(Document("facture", "F-2", 2, "2025-01-11").sous(std::nullopt).montants("40", "40").ligne("taxable", "40"));
    s.document(Document("facture", "F-3", 3, "2025-01-12").sous(std::nullopt).montants("60", "63").ligne("taxable", "60").taxe("TPS", "3"));
    const test::FeuilleLue& f = feuille(c);
    // Regime keys: "Inscrit", then "—" for documents without a frozen regime. No cancelled
    // document: plain sums.
    EXPECT_EQ(f.rangee(8), (Rangee{"H8=TOTAL", "I8==SUM(I5:I7)", "J8==SUM(J5:J7)", "L8==SUM(L5:L7)", "M8==SUM(M5:M7)"}));
    EXPECT_EQ(f.rangee(9), (Rangee{"H9=dont Inscrit (1) :", "I9=100", "J9=0", "L9=5", "M9=105"}));
    // Both documents without a regime are grouped: 40 + 60 = 100 before taxes, 3 of tax and 40 +
    // 63 = 103 in total. The dash is only the group's label; the document's own regime cell stays
    // empty.
    EXPECT_EQ(f.rangee(10), (Rangee{"H10=dont — (2) :", "I10=100", "J10=40", "L10=3", "M10=103"}));
    EXPECT_EQ(f.texte("F6"), "");
    // Taxable lines without tax rows, for a client exempt of nothing: a gap
    // to look at, never passed off as an exempt client.
    EXPECT_EQ(f.texte("K6"), "Aucune taxe perçue — à vérifier");
    // The whole 40 counts as untaxed, since no tax was charged on it.
    EXPECT_EQ(f.texte("J6"), "40");
}

TEST_F(FeuilleFactures, UnSeulRegimeEtAnnuleeHorsSousTotaux) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.regime("2020-01-01", "inscrit");
    s.regime("2025-06-01", "petit_fournisseur");
    // A tax row of 0 is still a tax row: the line is not counted as untaxed, as the total of 0 in
    // J7 shows. In the previous test the same kind of line without any tax row was.
    s.document(Document("facture", "F-1", 1, "2025-01-10").montants("100", "100").ligne("taxable", "100").taxe("TPS", "0"));
    // A cancelled document of another regime is no reason for subtotals.
    s.document(Document("facture", "F-2", 2, "2025-07-10").en("annulee").sous("petit_fournisseur").montants("40", "40"));
    const test::FeuilleLue& f = feuille(c);
    // The warning depends on the recorded regimes, not on the documents: it appears even though
    // only one regime has valid documents.
    EXPECT_NE(f.texte("A3"), "");
    EXPECT_EQ(f.texte("H7"), "TOTAL");
    // 100 and not 140: the cancelled invoice is listed above but not added.
    EXPECT_DOUBLE_EQ(f.nombre("I7"), 100);
    EXPECT_DOUBLE_EQ(f.nombre("J7"), 0);  // the cancelled one's untaxed part is out too
    // The total is the last row: with a single regime left once the cancelled document is set
    // aside, no breakdown is written.
    EXPECT_EQ(f.derniere_ligne(), 7);
    // The cancelled invoice still shows its own untaxed 40 on its row; only the total ignores it.
    EXPECT_EQ(f.texte("J6"), "40");
}

// ---------------------------------------------------------------------------
// Variations of the taxes sheet and the income statement

// A small supplier the whole year: nothing to declare, no tax to claim; its
// sales, a tax frozen on one of them and its expenses are shown apart.
TEST_F(Classeur, TaxesDUnPetitFournisseurEtAutreCode) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.", "petit_fournisseur");
    s.document(Document("facture", "F-1", 1, "2025-02-01").sous("petit_fournisseur").montants("1000", "1000")
                   .ligne("taxable", "1000"));
    s.document(Document("facture", "F-2", 2, "2025-02-02").sous("petit_fournisseur").montants("10", "10.50")
                   .ligne("taxable", "10").taxe("ECO", "0.50"));
    s.depense(Depense("2025-03-01", "115").taxes("5", "10"));
    // The tabs are requested in the wrong order and with an unknown name. They must come out in
    // the workbook's fixed order and the unknown one is ignored, as long as at least one is known.
    const test::ClasseurLu lu(rapport(c, {"taxes", "sommaire", "inconnu"}));
    EXPECT_EQ(lu.onglets(), (std::vector<std::string>{"Sommaire", "Taxes"}));
    const test::FeuilleLue& f = lu.feuille("Taxes");
    // This warning replaces the one for a partial declaration, because no part of the year is
    // registered.
    EXPECT_EQ(f.rangee(3), Rangee{"A3=⚠ Pas inscrite aux taxes durant la période : rien à déclarer (voir plus bas)."});
    EXPECT_EQ(f.rangee(4), (Rangee{"B4=TPS perçue sur vos ventes", "C4=0"}));
    EXPECT_EQ(f.rangee(5), (Rangee{"B5=TPS payée sur vos achats (dépenses)", "C5=0"}));
    for (const char* ref : {"C6", "C10", "C11"}) EXPECT_DOUBLE_EQ(f.nombre(ref), 0) << ref;
    // The untaxed sales of a company that is not registered do not open the untaxed block; they go
    // to the separate part below.
    EXPECT_EQ(f.rangee(13), Rangee{"B13=Chiffres pour votre déclaration TPS-TVQ, case par case"});
    EXPECT_EQ(f.rangee(14), (Rangee{"A14=101", "B14=Chiffre d'affaires (fournitures)", "C14=0"}));
    EXPECT_EQ(f.rangee(16), (Rangee{"A16=108", "B16=TPS payée (CTI)", "C16=0"}));
    EXPECT_EQ(f.rangee(22), Rangee{"B22=Partie non inscrite — hors déclaration"});
    EXPECT_EQ(f.rangee(23), Rangee{"B23=   du 2025-01-01 au 2025-12-31"});
    // Both sales count without their taxes: 1000 + 10 = 1010. The 0.50 charged on the second has
    // its own line just after.
    EXPECT_EQ(f.rangee(24), (Rangee{"B24=   Ventes (sans taxes)", "C24=1010"}));
    // A tax frozen on a document of a day not registered: to look at.
    EXPECT_EQ(f.rangee(25), (Rangee{"B25=   ECO facturée sans inscription — à vérifier", "C25=0.5"}));
    EXPECT_EQ(f.rangee(26), (Rangee{"B26=   Dépenses (total payé)", "C26=115"}));
    EXPECT_EQ(f.rangee(27), (Rangee{"B27=   TPS payée — non récupérable", "C27=5"}));
    EXPECT_EQ(f.rangee(28), (Rangee{"B28=   TVQ payée — non récupérable", "C28=10"}));
    // Two lines of explanation, an empty row and two closing notes follow the amounts, which
    // brings the sheet to row 33.
    EXPECT_EQ(f.derniere_ligne(), 33);
    const test::FeuilleLue& sommaire = lu.feuille("Sommaire");
    // The 5 and 10 of taxes paid cannot be recovered, so the whole 115 is the cost.
    EXPECT_EQ(sommaire.rangee(5), (Rangee{"A5=Dépenses (sans les taxes récupérables)", "B5=115"}));
    EXPECT_EQ(sommaire.texte("B8"), "0");
    EXPECT_EQ(sommaire.texte("A9"),
              "TPS et TVQ : aucune partie de la période n'est inscrite aux taxes — voir l'onglet Taxes.");
}

TEST_F(Classeur, TaxesDeNotesDeCreditSeulementSansEcart) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.");
    // Credit notes are entered with positive amounts. The sign comes from the document type when
    // the sheet adds them up.
    s.document(Document("note_credit", "NC-1", 1, "2025-02-01").montants("100", "114.98").ligne("taxable", "100")
                   .taxe("TPS", "5").taxe("TVQ", "9.98"));
    s.document(Document("facture", "F-1", 1, "2025-02-02").montants("30", "30").ligne("detaxee", "30").taxe("TPS", "0"));
    s.document(Document("note_credit", "NC-2", 2, "2025-02-03").montants("30", "30").ligne("detaxee", "30").taxe("TPS", "0"));
    const test::ClasseurLu lu(rapport(c, {"taxes"}));
    const test::FeuilleLue& f = lu.feuille("Taxes");
    // The only taxes are those of the first credit note, hence −5, and −5 − 9.98 = −14.98 for the
    // total, a refund.
    EXPECT_DOUBLE_EQ(f.nombre("C4"), -5);
    EXPECT_DOUBLE_EQ(f.nombre("C11"), -14.98);
    // The untaxed sales cancel out: no block, the return figures follow the empty row.
    EXPECT_EQ(f.rangee(13), Rangee{"B13=Chiffres pour votre déclaration TPS-TVQ, case par case"});
    // The turnover is −100 + 30 − 30 = −100: the zero-rated invoice and its credit note cancel out
    // here as well.
    EXPECT_EQ(f.rangee(14), (Rangee{"A14=101", "B14=Chiffre d'affaires (fournitures)", "C14=-100"}));
}

TEST_F(Classeur, EtatDeFraisGenerauxSeulement) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("Atelier", "Atelier inc.");
    s.depense(Depense("2025-03-01", "100").dans("Loyer"));
    // A missing TPS counts as zero, so the cost is 50 − 2 = 48.
    s.depense(Depense("2025-03-02", "50").dans("Assurances").taxes(std::nullopt, "2"));
    const test::ClasseurLu lu(rapport(c, {"etat_resultats"}));
    const test::FeuilleLue& f = lu.feuille("État des résultats");
    // With no goods bought, the cost of goods section disappears altogether and the general
    // expenses take its place at row 10.
    EXPECT_EQ(f.rangee(10), Rangee{"B10=Frais généraux"});
    // The rent was entered first, but the account 5300 comes before 5600.
    EXPECT_EQ(f.rangee(11), (Rangee{"A11=5300", "B11=Assurances", "C11=48"}));
    EXPECT_EQ(f.rangee(12), (Rangee{"A12=5600", "B12=Loyer", "C12=100"}));
    EXPECT_EQ(f.rangee(13), (Rangee{"B13=Total — Frais généraux", "C13==SUM(C11:C12)"}));
    // A single section is referred to directly, without an addition.
    EXPECT_EQ(f.rangee(15), (Rangee{"B15=TOTAL DÉPENSES", "C15==C13"}));
    EXPECT_EQ(f.rangee(17), (Rangee{"B17=BÉNÉFICE NET", "C17==C7-C15"}));
    // No sales, so the result is the loss of 48 + 100.
    EXPECT_DOUBLE_EQ(f.nombre("C17"), -148);
    // The note on taxes that cannot be recovered is absent, because the company is registered for
    // the whole period; the closing note follows directly.
    EXPECT_EQ(f.rangee(19), Rangee{"B19=" + INFO});
}

// ---------------------------------------------------------------------------
// Inventory

TEST_F(Classeur, Inventaire) {
    auto c = nouvelle_base();
    test::Societe s(c);
    // Without a trade name the heading must fall back on the legal name.
    s.emetteur("", "Lune inc.");
    const std::int64_t f = s.fournisseur("Grossiste");
    // Takes the selling price before the cost, the order of the columns in the INSERT, which is
    // the reverse of their order on the sheet. Only codes beginning with B get the supplier, so
    // the other rows show the column left empty.
    const auto article = [&](const char* code, const bd::Valeur& vendant, const bd::Valeur& coutant,
                             const bd::Valeur& quantite, const bd::Valeur& seuil, int rupture, int actif,
                             const char* type = "bien") {
        c.executer("INSERT INTO article (code, libelle_court, description, type_art, unite, prix_unitaire, "
                   "prix_coutant, quantite_stock, seuil_reappro, en_rupture, actif, fournisseur_id) "
                   "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                   {code, std::string("Court ") + code, "Longue", type, "unité", vendant, coutant, quantite, seuil,
                    rupture, actif, code[0] == 'B' ? bd::Valeur(f) : bd::Valeur()});
    };
    // Expected on the sheet: a margin of 10 − 4 = 6 and a value of 3 × 4 = 12. The articles are
    // entered out of order on purpose; the rows must come out sorted by code.
    article("B-2", "10", "4", "3", "5", 0, 1);                 // under its threshold
    article("A-1", "25", bd::Valeur(), "7", bd::Valeur(), 0, 1);  // no cost: no margin, no value
    // The two gaps are treated differently. A missing price is written as 0 and gives a margin of
    // −6, while a missing quantity leaves both quantity and value empty. An unknown quantity does
    // not ask for a reorder either, despite the threshold of 1.
    article("C-3", bd::Valeur(), "6", bd::Valeur(), "1", 0, 1);   // no price, no quantity
    // Gathers the three states in one cell, which fixes their order and their separator. An
    // archived article is still listed.
    article("Z-9", "8", "0", "0", "0", 1, 0);                  // archived, out of stock, at its threshold
    // Four in stock for a threshold of 4: reaching the threshold is enough to be marked for
    // reorder.
    article("D-4", "9", "2", "4", "4", 0, 1);
    article("T-0", "1", "1", "1", bd::Valeur(), 0, 1, "texte");  // a comment line is no stock
    c.commit();

    const test::ClasseurLu lu(rapport(c, {"inventaire"}));
    EXPECT_EQ(lu.onglets(), std::vector<std::string>{"Inventaire"});
    const test::FeuilleLue& i = lu.feuille("Inventaire");
    // The sheet shows the stock of the current day, so its title carries the frozen date and no
    // period cell is expected.
    verifier_entete(i, "Lune inc.", "Inventaire au 2026-02-03", "");
    verifier_feuille(
        i, {{1, {"A1=Lune inc."}},
            {2, {"A2=Inventaire au 2026-02-03"}},
            {4, {"A4=Code", "B4=Description", "C4=Unité", "D4=Qté en stock", "E4=Prix coûtant", "F4=Prix vendant",
                 "G4=Marge $", "H4=Valeur au coûtant", "I4=Fournisseur", "J4=État"}},
            {5, {"A5=A-1", "B5=Court A-1", "C5=unité", "D5=7", "F5=25"}},
            {6, {"A6=B-2", "B6=Court B-2", "C6=unité", "D6=3", "E6=4", "F6=10", "G6=6", "H6=12", "I6=Grossiste",
                 "J6=à recommander"}},
            {7, {"A7=C-3", "B7=Court C-3", "C7=unité", "E7=6", "F7=0", "G7=-6"}},
            {8, {"A8=D-4", "B8=Court D-4", "C8=unité", "D8=4", "E8=2", "F8=9", "G8=7", "H8=8", "J8=à recommander"}},
            {9, {"A9=Z-9", "B9=Court Z-9", "C9=unité", "D9=0", "E9=0", "F9=8", "G9=8", "H9=0",
                 "J9=archivé, RUPTURE, à recommander"}},
            {10, {"C10=TOTAL", "H10==SUM(H5:H9)"}},
            {12, {"A12=Photo du moment présent — un inventaire ne dépend pas de la période du rapport."}},
            {13, {"A13=Le prix coûtant ne s'imprime jamais sur une facture : il est ici pour vous et votre "
                  "comptable."}},
            {14, {"A14=" + INFO}}});
    // 12 for B-2, 8 for D-4 and 0 for Z-9; the rows without a value add nothing.
    EXPECT_DOUBLE_EQ(i.nombre("H10"), 20);
    verifier_largeurs(i, {14, 30, 10, 12, 14, 14, 14, 16, 22, 18});
    verifier_style(i.style("A4"), "Arial", true, false, 11);
    // The titles of this sheet are bold only, without the grey band and border of the others.
    EXPECT_EQ(i.style("A4").fond, "");
    EXPECT_EQ(i.style("A4").bordure_bas, "");
    verifier_style(i.style("A5"), "Arial", false, false, 11);
    verifier_style(i.style("B5"), "Calibri", false, false, 11);
    // A quantity is not an amount, so it has no money format.
    EXPECT_EQ(i.style("D5").format, "General");
    // Prices and margins keep their digits beyond the cent; a stock's value is money.
    for (const char* ref : {"E6", "F6", "G6"}) EXPECT_EQ(i.style(ref).format, PRIX) << ref;
    EXPECT_EQ(i.style("H6").format, ARGENT);
    verifier_style(i.style("H10"), "Arial", true, false, 11, ARGENT);
    verifier_style(i.style("A14"), "Arial", false, true, 9);
}

TEST_F(Classeur, InventaireVideOuIllisible) {
    auto c = nouvelle_base();
    // The only article is a line of text, which is not stock: the table must be as empty as with
    // no article at all.
    c.executer("INSERT INTO article (code, type_art) VALUES ('NOTE', 'texte')");
    c.commit();
    const test::ClasseurLu lu(rapport(c, {"inventaire"}));
    const test::FeuilleLue& i = lu.feuille("Inventaire");
    // No article means no totals row either. The notes begin at row 6, one empty row below.
    EXPECT_EQ(i.rangee(5), Rangee{});
    EXPECT_EQ(i.texte("A6"), "Photo du moment présent — un inventaire ne dépend pas de la période du rapport.");
    EXPECT_EQ(i.texte("A8"), INFO);
    EXPECT_EQ(i.derniere_ligne(), 8);

    // An older catalogue without these columns: the workbook goes without the tab.
    c.script("ALTER TABLE article RENAME TO article_neuf; CREATE TABLE article (id INTEGER PRIMARY KEY, code TEXT)");
    EXPECT_EQ(test::ClasseurLu(rapport(c, {"sommaire", "inventaire"})).onglets(), std::vector<std::string>{"Sommaire"});
}

// ---------------------------------------------------------------------------
// The file

TEST_F(Classeur, NomDuFichierEtRemplacement) {
    auto c = nouvelle_base();
    // The name contains the characters that Windows refuses in file names. They are dropped one by
    // one, not replaced, which turns "A/B:" into "AB".
    test::Societe(c).emetteur("Plomberie A/B: \"Pro\" <Nord>|*?\\", "");
    c.commit();
    // The folders a/b/c are not there beforehand, so the generator must create them. An empty file
    // name counts as none given, and the default name is used.
    const fs::path p = rx::generer(c, "2025-01-01", "2025-12-31", chemin("a/b/c"), {"sommaire"}, std::string());
    EXPECT_EQ(p, chemin("a/b/c/Rapport Plomberie AB Pro Nord — 2025-01-01 au 2025-12-31.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(p));
    // The company name inside the workbook keeps its characters.
    EXPECT_EQ(test::ClasseurLu(p).feuille("Sommaire").texte("A1"), "Plomberie A/B: \"Pro\" <Nord>|*?\\");

    // Puts plain text where the report was, so that the next generation has to replace an existing
    // file under the same name. The new file must open as a workbook.
    test::ecrire_fichier(p, "ancien");
    EXPECT_EQ(rx::generer(c, "2025-01-01", "2025-12-31", chemin("a/b/c"), {"sommaire"}), p);
    EXPECT_EQ(test::ClasseurLu(p).onglets(), std::vector<std::string>{"Sommaire"});

    // A name that is given is used as it stands, without the company or the dates.
    const fs::path nomme = rx::generer(c, "2025-01-01", "2025-12-31", chemin("a"), {"taxes"}, "Paquet.xlsx");
    EXPECT_EQ(nomme, chemin("a/Paquet.xlsx"));
    // None of the requested tabs is known, so there would be nothing to write: the request is
    // refused instead of giving an empty workbook.
    EXPECT_THROW(rx::generer(c, "2025-01-01", "2025-12-31", chemin("a"), {"autre"}), ErreurValidation);
}

// Prices finer than a cent are written whole, under a format that shows
// them; the value of a stock is money, to the cent, and so is its total.
TEST_F(Classeur, InventaireDePrixPlusFinsQueLeCent) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("", "Lune inc.");
    c.executer("INSERT INTO article (code, libelle_court, type_art, unite, prix_unitaire, prix_coutant, quantite_stock) "
               "VALUES ('VIS', 'Vis inox', 'bien', 'unité', '0.0125', '0.0073', '1001'), "
               "('ECROU', 'Écrou', 'bien', 'unité', '0.05', '0.0333', '3')");
    c.commit();
    const test::ClasseurLu lu(rapport(c, {"inventaire"}));
    const test::FeuilleLue& i = lu.feuille("Inventaire");
    // The margin is 0.0125 − 0.0073 = 0.0052, kept whole. The value is 1001 × 0.0073 = 7.3073,
    // rounded to 7.31.
    EXPECT_EQ(i.rangee(6), (Rangee{"A6=VIS", "B6=Vis inox", "C6=unité", "D6=1001", "E6=0.0073", "F6=0.0125",
                                   "G6=0.0052", "H6=7.31"}));
    // 3 × 0.0333 = 0.0999 is rounded to 0.10, which the inspector gives as "0.1". This article was
    // entered second and comes first by its code.
    EXPECT_EQ(i.rangee(5), (Rangee{"A5=ECROU", "B5=Écrou", "C5=unité", "D5=3", "E5=0.0333", "F5=0.05", "G5=0.0167",
                                   "H5=0.1"}));
    EXPECT_EQ(i.style("F6").format, PRIX);
    EXPECT_EQ(i.style("H6").format, ARGENT);
    EXPECT_EQ(i.texte("H7"), "7.41");  // the sum of the rounded values
}

// Every money cell of the workbook, values and formulas' results alike,
// holds its figure to the cent, and so does every amount of the CSV pack:
// no sum of reals leaves 8.130000000000001 behind.
TEST_F(Classeur, LArgentDuClasseurEtDesCsvEstAuCent) {
    auto c = nouvelle_base();
    test::Societe s(c);
    s.emetteur("", "Lune inc.");
    // Amounts chosen so that adding them as binary reals leaves stray digits, with a credit note
    // in the middle so that a subtraction takes part too.
    const struct {
        const char* type;
        const char* numero;
        const char* sous_total;
        const char* tps;
        const char* tvq;
        const char* total;
    } documents[] = {
        {"facture", "F-1", "208.60", "10.43", "20.81", "239.84"},
        {"facture", "F-2", "2.00", "0.10", "0.20", "2.30"},
        {"facture", "F-3", "4.00", "0.20", "0.40", "4.60"},
        {"note_credit", "NC-1", "46.00", "2.30", "4.59", "52.89"},
        {"facture", "F-4", "0.60", "0.03", "0.06", "0.69"},
    };
    int rang = 0;
    for (const auto& d : documents) {
        ++rang;
        // The rank also serves as the day of the month behind a fixed zero, so this list can hold
        // at most nine documents.
        s.document(Document(d.type, d.numero, rang, "2025-03-0" + std::to_string(rang))
                       .montants(d.sous_total, d.total)
                       .ligne("taxable", d.sous_total)
                       .taxe("TPS", d.tps)
                       .taxe("TVQ", d.tvq));
    }
    // Small amounts whose sums are not exact in binary: 0.10 + 0.20 gives 0.30000000000000004 as
    // reals. The taxes add 0.01 and 0.07 four times over.
    for (const char* montant : {"33.33", "0.10", "0.20", "11.11"})
        s.depense(Depense("2025-04-01", montant).taxes("0.01", "0.07"));
    c.commit();

    const test::ClasseurLu lu(rapport(c));
    int vus = 0;
    // The list returned must be empty, and comparing it whole names the offending cells in the
    // failure message. The money format tells which cells to look at.
    EXPECT_EQ(test::argent_hors_du_cent(lu, ARGENT, vus), std::vector<std::string>{});
    // Keeps the check above from passing for lack of cells, for example if the format changed and
    // none was recognised any more.
    EXPECT_GT(vus, 40);
    EXPECT_EQ(lu.feuille("Taxes").texte("C4"), "8.46");  // 10.43 + 0.10 + 0.20 + 0.03 - 2.30

    // The CSV pack is made from the same data, so both exports are held to the same rule.
    const rapport::ResumePaquet paquet = rapport::generer(c, "2025-01-01", "2025-12-31", chemin("paquet"));
    // Deliberately loose: any number with a decimal comma is taken for an amount. The second
    // pattern then demands exactly two decimals, so 8,46 passes while 8,460000000000001 is caught
    // here and refused there.
    const QRegularExpression montant_csv(QStringLiteral("^-?[0-9]+,[0-9]+$"));
    const QRegularExpression au_cent_csv(QStringLiteral("^-?[0-9]+,[0-9]{2}$"));
    int montants = 0;
    for (const fs::path& fichier : paquet.fichiers) {
        // The first three bytes, the length of a UTF-8 byte order mark, are cut off so that they
        // do not stick to the first field.
        for (const auto& enregistrement : csv::lire(test::lire_fichier(fichier).substr(3), ';')) {
            for (const std::string& texte : enregistrement) {
                const QString champ = QString::fromStdString(texte);
                // Dates, names and whole numbers do not have this form and are passed over.
                if (!montant_csv.match(champ).hasMatch()) continue;
                ++montants;
                EXPECT_TRUE(au_cent_csv.match(champ).hasMatch()) << fichier << " : " << texte;
            }
        }
    }
    // As for the cells, a minimum count proves that amounts were really found in the files.
    EXPECT_GT(montants, 20);
}

// The writer's sixteen digits rewritten: each number cell holds the shortest
// text of its real; every other cell is left exactly as it was.
TEST(NombresDuClasseur, LePlusCourtTexteDuMemeReel) {
    // Pairs of XML before and after. Cells without a type or of type "n" are rewritten, a
    // formula's cached value included, and an exponent becomes plain digits. Types "s", "str" and
    // "e" stay: the 12 is an index into the shared strings, and "007.50" is text whose zeros
    // matter. The column width shows that numbers outside cells are not touched either.
    const struct {
        const char* avant;
        const char* apres;
    } cas[] = {
        {"<c r=\"C4\" s=\"3\"><v>0.07000000000000001</v></c>", "<c r=\"C4\" s=\"3\"><v>0.07</v></c>"},
        {"<c r=\"C6\" s=\"4\"><f>C4-C5</f><v>8.460000000000001</v></c>",
         "<c r=\"C6\" s=\"4\"><f>C4-C5</f><v>8.46</v></c>"},
        {"<c r=\"A1\" t=\"n\"><v>-2.3</v></c>", "<c r=\"A1\" t=\"n\"><v>-2.3</v></c>"},
        {"<c r=\"D5\"><v>1.234567890123457E+15</v></c>", "<c r=\"D5\"><v>1234567890123457</v></c>"},
        {"<c r=\"B2\" t=\"s\"><v>12</v></c>", "<c r=\"B2\" t=\"s\"><v>12</v></c>"},
        {"<c r=\"B3\" t=\"str\"><f>A1</f><v>007.50</v></c>", "<c r=\"B3\" t=\"str\"><f>A1</f><v>007.50</v></c>"},
        {"<c r=\"B4\" t=\"e\"><v>#N/A</v></c>", "<c r=\"B4\" t=\"e\"><v>#N/A</v></c>"},
        {"<c r=\"B5\" s=\"2\"/><c r=\"B6\"><v>0.1000000000000000</v></c>", "<c r=\"B5\" s=\"2\"/><c r=\"B6\"><v>0.1</v></c>"},
        {"<cols><col min=\"1\" max=\"1\" width=\"8.7109375\"/></cols>", "<cols><col min=\"1\" max=\"1\" width=\"8.7109375\"/></cols>"},
    };
    // Each fragment goes straight through the function, with no file or database, which is why
    // this test does not use the fixture.
    for (const auto& k : cas) EXPECT_EQ(xlsx_nombres::nombres_exacts(k.avant), k.apres) << k.avant;
}
