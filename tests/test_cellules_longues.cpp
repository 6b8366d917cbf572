// A text longer than a spreadsheet cell holds never makes a workbook fail:
// it is cut, with a mark, in the accountant's workbook and in list exports.

#include "support/classeur_lu.h"
#include "support/environnement.h"
#include "support/societe_exemple.h"

#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

using namespace moteur;
using test::Depense;
namespace fs = std::filesystem;
namespace rx = moteur::rapport_xlsx;
namespace rl = moteur::rapport_listes;

// Checks the cut at three levels: the text function alone, a workbook written and read back, then
// the accountant's report and the client list generated from a database holding one oversized
// value. The first test establishes what a cut text looks like; the later ones compare cells with
// that function's result or with a form built by hand.
class CelluleLongue : public test::EnvironnementTest {};

TEST_F(CelluleLongue, CoupeeAvecUneMarque) {
    const int max = rx::CARACTERES_CELLULE_MAX;
    // Lengths are counted in UTF-16 units, not bytes: 40000 "é" take 80000 bytes but 40000 units.
    const auto unites = [](const std::string& s) { return QString::fromStdString(s).size(); };
    std::string emojis;
    for (int i = 0; i < max; ++i) emojis += "\xF0\x9F\x94\xA7";  // two UTF-16 units each
    struct Cas {
        std::string texte;
        bool coupe;
    };
    const std::vector<Cas> cas{
        {std::string(max, 'a'), false},
        {std::string(max + 1, 'a'), true},
        {[&] { std::string s; for (int i = 0; i < 40000; ++i) s += "é"; return s; }(), true},
        {emojis, true},
    };
    for (const Cas& k : cas) {
        const std::string r = rx::texte_cellule(k.texte);
        if (!k.coupe) {
            EXPECT_EQ(r, k.texte);
            continue;
        }
        EXPECT_LE(unites(r), max);
        // One unit of slack, because a two-unit character that no longer fits whole is dropped
        // whole.
        EXPECT_GE(unites(r), max - 1);
        EXPECT_TRUE(r.ends_with(rx::MARQUE_COUPE));
        // The mark is removed by its byte size, since both strings are UTF-8; what remains must be
        // an untouched beginning of the source.
        EXPECT_TRUE(k.texte.starts_with(r.substr(0, r.size() - std::string(rx::MARQUE_COUPE).size())));
        // A character split by the cut would decode to the replacement character.
        EXPECT_FALSE(QString::fromStdString(r).contains(QChar::ReplacementCharacter));
    }

    // The workbook takes such a text and shows its cut form.
    const std::string longue = std::string(50000, 'x');
    {
        rx::Classeur wb(chemin("long.xlsx"));
        rx::Feuille f = wb.ajouter_feuille("Long");
        f.texte(1, 1, longue);
        f.texte(2, 1, emojis);
        wb.enregistrer();
    }
    const test::ClasseurLu lu(chemin("long.xlsx"));
    EXPECT_EQ(lu.feuille("Long").texte("A1"), rx::texte_cellule(longue));
    EXPECT_EQ(lu.feuille("Long").texte("A2"), rx::texte_cellule(emojis));
}

TEST_F(CelluleLongue, ClasseurDuComptable) {
    auto c = nouvelle_base();
    test::remplir_atelier_lune(c);
    test::Societe(c).depense(Depense("2025-07-01", "10").pour(std::string(40000, 'd')));
    const test::ClasseurLu lu(rx::generer(c, "2025-01-01", "2025-12-31", chemin("rapports"), {"depenses"}));
    const std::string d = lu.feuille("Dépenses").texte("D9");
    // The mark counts within the limit, so one letter fewer than the maximum is kept.
    EXPECT_EQ(d, std::string(rx::CARACTERES_CELLULE_MAX - 1, 'd') + rx::MARQUE_COUPE);
}

TEST_F(CelluleLongue, ListeExportee) {
    auto c = nouvelle_base();
    c.executer("INSERT INTO client (nom, compagnie, adresse) VALUES ('Long', 'Longue adresse', ?)",
               {std::string(40000, 'a')});
    const fs::path p = rl::generer(c, "clients", racine());
    const test::ClasseurLu lu(p);
    const test::FeuilleLue& f = lu.feuille("Liste des clients");
    // Confirms that row 5 is the inserted client before its address is read in F5.
    EXPECT_EQ(f.texte("A5"), "Longue adresse");
    EXPECT_EQ(f.texte("F5"), std::string(rx::CARACTERES_CELLULE_MAX - 1, 'a') + rx::MARQUE_COUPE);
}
