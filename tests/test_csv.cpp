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

TEST(CsvLecture, Utf8AvecOuSansBom) {
    EXPECT_EQ(csv::decoder_utf8(QByteArray("\xEF\xBB\xBF" "Pr\xC3\xA9nom")), "Prénom");
    EXPECT_EQ(csv::decoder_utf8(QByteArray("Pr\xC3\xA9nom")), "Prénom");
    // A Windows code page byte is replaced, never fatal.
    EXPECT_EQ(csv::decoder_utf8(QByteArray("Pr\xE9nom")), "Pr\uFFFDnom");
    // Only a mark at the very start is dropped.
    EXPECT_EQ(csv::decoder_utf8(QByteArray("a\xEF\xBB\xBF")), "a\uFEFF");
}

// Files from anywhere keep their accents: UTF-8 with or without its mark,
// UTF-16 with its mark, else Windows-1252.
TEST(CsvLecture, CodagesDesTableurs) {
    struct Cas {
        const char* nom;
        QByteArray octets;
        const char* texte;
    };
    const Cas cas[] = {
        {"UTF-8 avec marque", QByteArray("\xEF\xBB\xBFPr\xC3\xA9nom;\xC3\x89mile"), "Prénom;Émile"},
        {"UTF-8 sans marque", QByteArray("Pr\xC3\xA9nom;\xC3\x89mile"), "Prénom;Émile"},
        {"Windows-1252", QByteArray("Pr\xE9nom;\xC9mile;\x80 \x92 \x9C \xA0"), "Prénom;Émile;€ ’ œ \u00A0"},
        {"Windows-1252 sans accent", QByteArray("Nom;Ville"), "Nom;Ville"},
        {"UTF-16 petit-boutien", QByteArray("\xFF\xFEP\0r\0\xE9\0;\0\xAC\x20", 12), "Pré;€"},
        {"UTF-16 gros-boutien", QByteArray("\xFE\xFF\0P\0r\0\xE9\0;\x20\xAC", 12), "Pré;€"},
        {"UTF-8 tronqué à la fin", QByteArray("Caf\xC3"), "CafÃ"},
        {"vide", QByteArray(), ""},
    };
    for (const Cas& c : cas) EXPECT_EQ(csv::decoder_texte(c.octets), c.texte) << c.nom;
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
        {{"a,b", "1250.5"}, "a,b;1250.5\r\n"},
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
    };
    for (const auto& c : cas) {
        EXPECT_EQ(csv::proteger_formule(c.champ), c.ecrit) << c.champ;
        EXPECT_EQ(csv::retirer_protection(c.ecrit), c.champ) << c.champ;
    }
    EXPECT_EQ(csv::enregistrement({"=1+1", "-5", "\r"}), "'=1+1;-5;\"'\r\"\r\n");
}
