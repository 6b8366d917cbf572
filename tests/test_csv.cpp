#include "moteur/echange/csv.h"

#include <gtest/gtest.h>

using namespace moteur;
using Lignes = std::vector<csv::Enregistrement>;

TEST(CsvSeparateur, PremiereLigneSeulement) {
    struct Cas {
        std::string texte;
        char attendu;
    };
    const std::vector<Cas> cas = {
        {"a;b,c\n", ';'},                       // tie: semicolon first
        {"a,b,c;d\n", ','},
        {"a\tb\tc;d,e\n", '\t'},
        {"a\tb;c\n", ';'},                      // tab ties: semicolon wins
        {"a\tb,c\n", ','},                      // tab ties with comma: comma wins
        {"abc\n1,2,3,4,5\n", ';'},              // nothing on the first line
        {"\na,b,c\n", ';'},                     // a blank first line counts nothing
        {"\"Nom;complet\",Tel\n", ';'},         // quotes are not looked at
        {"x,y", ','},                           // no line feed: the whole text
        {"", ';'},
        {"a;b\r\nc,d,e,f\r\n", ';'},
    };
    for (const auto& c : cas) EXPECT_EQ(csv::deviner_separateur(c.texte), c.attendu) << c.texte;
}

TEST(CsvLecture, Rfc4180) {
    struct Cas {
        std::string texte;
        char sep;
        Lignes attendu;
    };
    const std::vector<Cas> cas = {
        {"a;b\nc;d\n", ';', {{"a", "b"}, {"c", "d"}}},
        {"a;b\r\nc;d", ';', {{"a", "b"}, {"c", "d"}}},
        {"\"a;1\";\"say \"\"hi\"\"\"\n", ';', {{"a;1", "say \"hi\""}}},
        {"\"deux\nlignes\";x\r\ny;z\n", ';', {{"deux\nlignes", "x"}, {"y", "z"}}},
        {"ab\"c;d\n", ';', {{"ab\"c", "d"}}},  // a quote inside an unquoted field is ordinary
        {" a ; b \n", ';', {{" a ", " b "}}},
        {"a;;\n", ';', {{"a", "", ""}}},
        {"a\n\nb\n", ';', {{"a"}, {"b"}}},
        {"a,b\tc\n", '\t', {{"a,b", "c"}}},
        {"a;b\rc;d\r", ';', {{"a", "b"}, {"c", "d"}}},  // old line ends
        {"\"ouvert;jusqu'au bout", ';', {{"ouvert;jusqu'au bout"}}},
        {"\"a\"b;c\n", ';', {{"ab", "c"}}},
        {"a;b\nc", ';', {{"a", "b"}, {"c"}}},
        {"\"\"\n", ';', {{""}}},
        {"", ';', {}},
    };
    for (const auto& c : cas) EXPECT_EQ(csv::lire(c.texte, c.sep), c.attendu) << c.texte;
}

// Every field kept costs memory, even an empty one: the bound counts them
// all, within a line as across lines; blank lines are no fields.
TEST(CsvLecture, NombreDeChampsBorne) {
    EXPECT_EQ(csv::lire("a;b\n\n\nc;d\n", ';', 4), (Lignes{{"a", "b"}, {"c", "d"}}));
    EXPECT_THROW(csv::lire("a;b\nc;d;e\n", ';', 4), csv::TropDeChamps);
    EXPECT_THROW(csv::lire(std::string(1000, ';'), ';', 10), csv::TropDeChamps);
    EXPECT_EQ(csv::lire(std::string(9, ';'), ';', 10).front().size(), 10u);
}

// Files from anywhere keep their accents: UTF-8 with or without its mark,
// UTF-16 with its mark, else Windows-1252 when the whole file is that.
TEST(CsvLecture, CodagesDesTableurs) {
    struct Cas {
        const char* nom;
        std::string octets;
        const char* texte;
    };
    const Cas cas[] = {
        {"UTF-8 avec marque", "\xEF\xBB\xBFPr\xC3\xA9nom;\xC3\x89mile", "Prénom;Émile"},
        {"UTF-8 sans marque", "Pr\xC3\xA9nom;\xC3\x89mile", "Prénom;Émile"},
        {"marque ailleurs qu'au début", "a\xEF\xBB\xBF", "a\uFEFF"},
        {"Windows-1252", "Pr\xE9nom;\xC9mile;\x80 \x92 \x9C \xA0", "Prénom;Émile;€ ’ œ \u00A0"},
        {"Windows-1252 sans accent", "Nom;Ville", "Nom;Ville"},
        {"UTF-16 petit-boutien", std::string("\xFF\xFEP\0r\0\xE9\0;\0\xAC\x20", 12), "Pré;€"},
        {"UTF-16 gros-boutien", std::string("\xFE\xFF\0P\0r\0\xE9\0;\x20\xAC", 12), "Pré;€"},
        {"UTF-8 tronqué à la fin", "Caf\xC3", "CafÃ"},
        {"vide", "", ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(csv::decoder_texte(c.octets), c.texte) << c.nom;
}

// A file that is UTF-8 in part only, or that holds bytes no encoding of
// ours reads, is refused at its first line at fault: never guessed.
TEST(CsvLecture, EncodagesMelangesOuIllisiblesRefuses) {
    struct Cas {
        const char* nom;
        std::string octets;
        std::size_t ligne;
        bool melange;
    };
    const Cas cas[] = {
        {"ligne Windows-1252 après de l'UTF-8", "Nom\nB\xC3\xA9land\nC\xF4t\xE9\n", 3, true},
        {"ligne UTF-8 après du Windows-1252", "Nom\r\nC\xF4t\xE9\r\nB\xC3\xA9land\r\n", 2, true},
        {"marque UTF-8 puis Windows-1252", "\xEF\xBB\xBFNom\rRoy\rC\xF4t\xE9", 3, true},
        {"surrogate encodé", "Nom\n\xC3\xA9\n\xED\xA0\x80\n", 3, true},
        {"octet que Windows-1252 ne définit pas", "Nom\nRoy\nA\x81" "B\n", 3, false},
        {"octet nul", std::string("Nom\nR\xE9my\0\n", 11), 2, false},
        {"vieux classeur binaire", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), 1, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            csv::decoder_texte(c.octets);
            ADD_FAILURE() << "accepté";
        } catch (const csv::EncodageIllisible& e) {
            EXPECT_EQ(e.ligne(), c.ligne);
            EXPECT_EQ(e.melange(), c.melange);
        }
    }
}

TEST(CsvEcriture, GuillemetsSeulementAuBesoin) {
    struct Cas {
        csv::Enregistrement champs;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {{"a", "b c", ""}, "a;b c;\r\n"},
        {{"x;y"}, "\"x;y\"\r\n"},
        {{"dit \"oui\""}, "\"dit \"\"oui\"\"\"\r\n"},
        {{"l1\nl2", "r\r"}, "\"l1\nl2\";\"r\r\"\r\n"},
        {{"a,b", "1250.5"}, "\"a,b\";1250.5\r\n"},
        {{"a\tb"}, "\"a\tb\"\r\n"},
        {{"Émile"}, "Émile\r\n"},
    };
    for (const auto& c : cas) EXPECT_EQ(csv::enregistrement(c.champs), c.attendu);
    // What is written reads back the same.
    const csv::Enregistrement dur = {"a;b", "\"q\"", "l1\r\nl2", " ", ""};
    EXPECT_EQ(csv::lire(csv::enregistrement(dur), ';'), Lignes{dur});
}

// A text a spreadsheet would run as a formula gets a leading apostrophe;
// numbers stay numbers, and the import takes the apostrophe off again.
TEST(CsvEcriture, FormulesNeutralisees) {
    const struct {
        std::string champ;
        std::string ecrit;
    } cas[] = {
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1 514 555-1234", "'+1 514 555-1234"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\r=1", "'\r=1"},
        {"'=1", "''=1"},
        {"'normal", "'normal"},
        {"-12,50", "-12,50"},
        {"-1250.5", "-1250.5"},
        {"+3", "+3"},
        {"1e-05", "1e-05"},
        {"-", "'-"},
        {"a=b", "a=b"},
        {"", ""},
        // What follows a comma or a tab is a cell's start for a reader that splits there.
        {"x,=1+1", "x,'=1+1"},
        {"Rabais,-10 %", "Rabais,'-10 %"},
        {"a\t@SUM(A1)", "a\t'@SUM(A1)"},
        {"=1,+A2", "'=1,'+A2"},
        {"x,'=1", "x,''=1"},
        {"x, =1", "x, =1"},
        {"-12,50", "-12,50"},
        {"1,-5", "1,-5"},
        {"Dupont, Marie", "Dupont, Marie"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(csv::proteger_formule(c.champ), c.ecrit) << c.champ;
        EXPECT_EQ(csv::retirer_protection(c.ecrit), c.champ) << c.champ;
    }
    EXPECT_EQ(csv::enregistrement({"=1+1", "-5", "\r"}), "'=1+1;-5;\"'\r\"\r\n");
}
