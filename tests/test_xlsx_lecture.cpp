/*
 * Checks that .xlsx workbooks are read into typed cells and texts, and that unreadable ones are
 * refused with a clear message. Packages are produced either by libxlsxwriter or from XML
 * fragments zipped by the fixture, then opened with Classeur, whose sheets are compared cell by
 * cell or flattened through textes(). Refusals go through message_de(), which turns an
 * ErreurClasseur into its message. The later tests damage archives byte by byte or lower the
 * reader's limits, so they depend on the order of the parts in classeur_minimal() and on the
 * layout of ZIP headers.
 */
#include "support/environnement.h"
#include "support/paquet_zip.h"

#include "moteur/echange/xlsx_lecture.h"

#include <xlsxwriter.h>

#include <random>

using namespace moteur;
using xlsx_lecture::Cellule;
using xlsx_lecture::Classeur;
using xlsx_lecture::ErreurClasseur;
namespace fs = std::filesystem;

namespace {

// Built in UTC, so that the expected moments do not depend on the time zone of the machine running
// the tests.
QDateTime moment(int a, int m, int j, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(a, m, j), QTime(h, mi, s), Qt::UTC);
}

// The sheet as texts, for compact comparisons.
std::vector<std::vector<std::string>> textes(const xlsx_lecture::Feuille& f) {
    // Blank rows and cells are kept as empty texts, so a comparison also checks the shape of the
    // grid.
    std::vector<std::vector<std::string>> t;
    for (const auto& ligne : f.lignes) {
        t.emplace_back();
        for (const auto& c : ligne) t.back().push_back(xlsx_lecture::texte(c));
    }
    return t;
}

// Only ErreurClasseur is caught; an exception of another type escapes and fails the test. The
// fixed text returned when nothing is thrown lets a test demand a refusal without spelling out its
// message.
std::string message_de(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErreurClasseur& e) {
        return e.what();
    }
    return "(aucune erreur)";
}

class Xlsx : public test::EnvironnementTest {
protected:
    // The default name is reused by successive calls in one test, each taking the place of the
    // previous file. It also matters to the expected messages, which quote « c.xlsx ».
    fs::path paquet(const test::EntreesZip& entrees, const std::string& nom = "c.xlsx") {
        const fs::path p = chemin(nom);
        test::ecrire_zip(p, entrees);
        return p;
    }
    // The arguments are raw XML fragments: rows, shared strings, styles and workbook properties.
    // The sheet is returned by value and outlives the temporary reader.
    xlsx_lecture::Feuille feuille(const std::string& lignes, const std::string& chaines = "",
                                  const std::string& styles = "", const std::string& classeur_pr = "") {
        return Classeur(paquet(test::classeur_minimal(lignes, chaines, styles, classeur_pr))).lire_active();
    }
};

}  // namespace

TEST_F(Xlsx, ClasseurEcritParLibxlsxwriter) {
    const fs::path p = chemin("ecrit.xlsx");
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Clients");
    lxw_format* date = workbook_add_format(wb);
    // A built-in format is stored as a number alone, without a format code, so the reader has to
    // know by itself that this one is a date.
    format_set_num_format_index(date, 14);
    lxw_format* date_heure = workbook_add_format(wb);
    // The locale prefix in brackets and the escaped hyphens must not keep the code from being seen
    // as a date.
    format_set_num_format(date_heure, "[$-fr-CA]yyyy\\-mm\\-dd hh:mm");
    lxw_format* heure = workbook_add_format(wb);
    format_set_num_format(heure, "hh:mm:ss");
    lxw_format* argent = workbook_add_format(wb);
    // The d of [Red] is part of a colour name, not a day: a reader looking for letters alone would
    // turn the price 12.5 into a date.
    format_set_num_format(argent, "#,##0.00 \"$\";[Red]-#,##0.00 \"$\"");
    lxw_format* gras = workbook_add_format(wb);
    format_set_bold(gras);

    worksheet_write_string(ws, 1, 1, "Nom", nullptr);            // B2: data away from A1
    worksheet_write_number(ws, 1, 2, 42, nullptr);
    worksheet_write_number(ws, 1, 3, 12.5, argent);
    worksheet_write_boolean(ws, 1, 4, 1, nullptr);
    worksheet_write_boolean(ws, 1, 5, 0, nullptr);
    lxw_datetime mai = {2024, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 3, 1, &mai, date);               // row 3 left blank
    lxw_datetime apres_midi = {2024, 12, 31, 13, 45, 30};
    worksheet_write_datetime(ws, 3, 2, &apres_midi, date_heure);
    // 0.5625 of a day is 13.5 hours. A value below 1 has no date part, so it is read as the plain
    // time 13:30.
    worksheet_write_number(ws, 3, 3, 0.5625, heure);
    // The reader takes the result saved with the formula, here 3; it does not compute the formula.
    worksheet_write_formula_num(ws, 3, 4, "=1+2", nullptr, 3);
    worksheet_write_string(ws, 3, 5, "Émile « Roy » ; \"cité\"", gras);
    worksheet_write_number(ws, 4, 1, -0.001, nullptr);
    worksheet_write_number(ws, 4, 2, 1e20, nullptr);
    worksheet_write_string(ws, 4, 3, "", nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats, so none of those
    // pointers may be used afterwards.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const Classeur c(p);
    EXPECT_EQ(c.feuilles(), (std::vector<std::string>{"Clients"}));
    EXPECT_FALSE(c.dates_1904());
    const auto f = c.lire_active();
    EXPECT_EQ(f.nom, "Clients");
    // The grid runs from A1 to the last used row and column: row index 4 gives 5 rows, column
    // index 5 gives 6 cells, and shorter rows are padded to that width.
    ASSERT_EQ(f.lignes.size(), 5u);
    for (const auto& l : f.lignes) EXPECT_EQ(l.size(), 6u);
    EXPECT_EQ(f.lignes[1][2], Cellule(42.0));
    EXPECT_EQ(f.lignes[1][4], Cellule(true));
    EXPECT_EQ(f.lignes[3][1], Cellule(moment(2024, 5, 1)));
    EXPECT_EQ(f.lignes[3][2], Cellule(moment(2024, 12, 31, 13, 45, 30)));
    EXPECT_EQ(f.lignes[3][3], Cellule(QTime(13, 30)));
    EXPECT_EQ(textes(f), (std::vector<std::vector<std::string>>{
                             {"", "", "", "", "", ""},
                             {"", "Nom", "42", "12.5", "VRAI", "FAUX"},
                             {"", "", "", "", "", ""},
                             {"", "2024-05-01 00:00:00", "2024-12-31 13:45:30", "13:30:00", "3",
                              "Émile « Roy » ; \"cité\""},
                             {"", "-0.001", "100000000000000000000", "", "", ""},
                         }));
}

TEST(XlsxTexte, NombresEntiersGardentTousLeursChiffres) {
    struct Cas {
        double valeur;
        const char* texte;
    };
    // Whole numbers keep every digit, even past fifteen: 4503599627370497 has sixteen and loses
    // none. Negative zero loses its sign, and 1e20 is written out without an exponent.
    const Cas cas[] = {
        {42, "42"},
        {-0.0, "0"},
        {999999999999999, "999999999999999"},
        {1e15, "1000000000000000"},
        {-1e15, "-1000000000000000"},
        {4503599627370497, "4503599627370497"},
        {1e20, "100000000000000000000"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {-0.001, "-0.001"},
    };
    for (const Cas& c : cas) EXPECT_EQ(xlsx_lecture::texte(Cellule(c.valeur)), c.texte) << c.texte;
}

// A number other than a whole one reads as a spreadsheet shows it, to 15
// significant digits: what a formula computed, saved with the double's
// seventeen, reads as the price it shows.
TEST(XlsxTexte, NombresCalculesLusAQuinzeChiffres) {
    struct Cas {
        double valeur;
        const char* texte;
    };
    // 1.1 * 3 is held as 3.3000000000000003 and 3 - 4.4e-16 falls just under 3; fifteen digits
    // bring back 3.3 and 3. The last case is not whole, so its sixteen integer digits are rounded
    // to fifteen and the final 6 becomes 0, unlike the whole numbers of the previous test.
    const Cas cas[] = {
        {1.1 * 3, "3.3"},
        {0.1 + 0.2, "0.3"},
        {19.99 * 3, "59.97"},
        {2.675, "2.675"},
        {0.7 * 10, "7"},
        {3 - 4.4e-16, "3"},
        {-1.1 * 3, "-3.3"},
        {1234567.8899999999, "1234567.89"},
        {123456789012.34567, "123456789012.346"},
        {1.0 / 3, "0.333333333333333"},
        {1e-5 * 1.0000000000000001, "1e-05"},
        {1234567890123456.7, "1234567890123460"},
    };
    for (const Cas& c : cas) EXPECT_EQ(xlsx_lecture::texte(Cellule(c.valeur)), c.texte) << c.texte;
}

TEST_F(Xlsx, FeuilleActiveTexteRicheEtChainesEnLigne) {
    const fs::path p = chemin("actif.xlsx");
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;  // strings written inline, row by row
    lxw_workbook* wb = workbook_new_opt(p.c_str(), &options);
    lxw_worksheet* premiere = workbook_add_worksheet(wb, "Première");
    lxw_worksheet* seconde = workbook_add_worksheet(wb, "Seconde");
    worksheet_write_string(premiere, 0, 0, "pas celle-ci", nullptr);
    worksheet_write_string(seconde, 0, 0, "Code", nullptr);
    worksheet_write_string(seconde, 1, 0, "ab-12", nullptr);
    // The second sheet is made active so that a reader that simply takes the first one fails.
    // Indexes start at 0, hence the 1 expected from active().
    worksheet_activate(seconde);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const Classeur c(p);
    EXPECT_EQ(c.feuilles(), (std::vector<std::string>{"Première", "Seconde"}));
    EXPECT_EQ(c.active(), 1u);
    EXPECT_EQ(textes(c.lire_active()), (std::vector<std::vector<std::string>>{{"Code"}, {"ab-12"}}));
    EXPECT_EQ(textes(c.lire(0)), (std::vector<std::vector<std::string>>{{"pas celle-ci"}}));

    const fs::path riche = chemin("riche.xlsx");
    lxw_workbook* wb2 = workbook_new(riche.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb2, nullptr);
    lxw_format* gras = workbook_add_format(wb2);
    format_set_bold(gras);
    lxw_rich_string_tuple morceau1 = {nullptr, const_cast<char*>("Boulangerie ")};
    lxw_rich_string_tuple morceau2 = {gras, const_cast<char*>("Marie")};
    // The library walks this array until it meets a null pointer, so the terminator is required.
    // The two runs must come back joined, with the trailing space of the first one kept.
    lxw_rich_string_tuple* morceaux[] = {&morceau1, &morceau2, nullptr};
    worksheet_write_rich_string(ws, 0, 0, morceaux, nullptr);
    ASSERT_EQ(workbook_close(wb2), LXW_NO_ERROR);
    EXPECT_EQ(textes(Classeur(riche).lire_active()), (std::vector<std::vector<std::string>>{{"Boulangerie Marie"}}));
}

// Positions may be left out: the cell after A1 without a reference is B1, and the row after row 1
// without a number is row 2. Row 3 is missing and must come back blank.
TEST_F(Xlsx, PaquetMinimalFaitALaMain) {
    // A cell's s attribute counts within cellXfs only; the lone entry of cellStyleXfs would shift
    // the indexes if it were counted too. Format 164 is a date because its d stands outside the
    // quotes, while the h of 165 is quoted text, so 7 stays a number.
    const auto f = feuille(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>en ligne</t></is></c>"
        "<c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>Nomx</v></c></row>"
        "<row><c><f>1+2</f></c><c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c><c r=\"C2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"B4\" t=\"d\"><v>2024-02-29T08:15:00</v></c>"
        "<c r=\"C4\" s=\"1\"><v>45413</v></c><c r=\"D4\" s=\"2\"><v>45413.5</v></c><c r=\"E4\" s=\"3\"><v>7</v></c></row>",
        "<si><t>Nom</t></si>"
        "<si><r><t xml:space=\"preserve\">Ca</t></r><r><rPr><b/></rPr><t>f\u00e9_x000D_</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>PHONETIQUE</t></rPh></si>",
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"d&quot; jours&quot;\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;h&quot;\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs>");
    // A2 has a formula without a saved result and reads as empty. « Café » is joined from two
    // runs, its _x000D_ escape becomes a carriage return, and the phonetic text is left out.
    EXPECT_EQ(textes(f), (std::vector<std::vector<std::string>>{
                             {"Nom", "en ligne", "", "Nomx", ""},
                             {"", "#DIV/0!", "VRAI", "", ""},
                             {"", "", "", "", ""},
                             {"Café\r", "2024-02-29 08:15:00", "2024-05-01 00:00:00", "2024-05-01 12:00:00", "7"},
                         }));
    // An error has a type of its own: as text it could not be told apart from a string « #DIV/0!
    // ».
    EXPECT_EQ(f.lignes[1][1], Cellule(xlsx_lecture::ErreurCellule{"#DIV/0!"}));
}

// A sheet is read as a stream: the progress moves forward from the shared
// strings to the end of the sheet, an answer of false stops the reading at
// once, and the texts read are those of the cells.
TEST_F(Xlsx, LectureSuivieEtArretable) {
    std::string lignes, chaines;
    // Row i names shared string i - 1 and skips column B, so the last row must read « Client 2000
    // », an empty text, then 2000.5.
    for (int i = 1; i <= 2000; ++i) {
        const std::string r = std::to_string(i);
        lignes += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(i - 1) + "</v></c><c r=\"C" + r +
                  "\"><v>" + r + ".5</v></c></row>";
        chaines += "<si><t>Client " + r + "</t></si>";
    }
    const fs::path p = paquet(test::classeur_minimal(lignes, chaines));
    const Classeur c(p);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> appels;
    const auto textes_lus = c.lire_textes(0, [&](std::uint64_t fait, std::uint64_t total) {
        appels.emplace_back(fait, total);
        return true;
    });
    ASSERT_EQ(textes_lus.size(), 2000u);
    EXPECT_EQ(textes_lus[1999], (std::vector<std::string>{"Client 2000", "", "2000.5"}));
    // The streamed texts and the full reading must agree on every cell, padding included.
    EXPECT_EQ(textes_lus, textes(c.lire(0)));
    ASSERT_GT(appels.size(), 4u);
    // Progress may stand still between two calls but never goes back, and the total stays the
    // same, so a progress bar can rely on it.
    for (std::size_t i = 1; i < appels.size(); ++i) {
        EXPECT_LE(appels[i - 1].first, appels[i].first);
        EXPECT_EQ(appels[i].second, appels.front().second);
    }
    EXPECT_EQ(appels.back().first, appels.back().second);

    // Stopped half way: TravailAnnule, while the shared strings are read or
    // once they are.
    for (const bool chaines_lues : {false, true}) {
        std::uint64_t dernier = 0;
        // A new reader for each pass: one that had already read the sheet would hold its shared
        // strings, and the first case would no longer stop while they are being read.
        const Classeur lu(p);
        if (chaines_lues) (void)lu.lire(0);
        EXPECT_THROW(lu.lire_textes(0,
                                    [&](std::uint64_t fait, std::uint64_t total) {
                                        dernier = fait;
                                        // Answers false as soon as half the total is reached. The
                                        // last amount reported must then stay short of what the
                                        // complete reading counted.
                                        return fait < total / 2;
                                    }),
                     TravailAnnule);
        EXPECT_LT(dernier, appels.back().second);
    }
}

TEST_F(Xlsx, SystemesDeDates) {
    const std::string styles = "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    struct Cas {
        const char* serie;
        bool s1904;
        std::string attendu;
    };
    // The 1900 system counts a 29 February 1900 that never existed, as serial 60: 59 is 28
    // February and 61 is 1 March. The 1904 system starts at 0 and lags by 1462 days, so 45413 and
    // 43951 are the same day. Negative serials stay numbers.
    const std::vector<Cas> cas = {
        {"1", false, "1900-01-01 00:00:00"},
        {"59", false, "1900-02-28 00:00:00"},
        {"61", false, "1900-03-01 00:00:00"},
        {"45413", false, "2024-05-01 00:00:00"},
        {"0.25", false, "06:00:00"},
        {"0", true, "1904-01-01 00:00:00"},
        {"43951", true, "2024-05-01 00:00:00"},
        {"2958465", false, "9999-12-31 00:00:00"},
        {"2958466", false, "2958466"},  // past the last date: stays a number
        {"-1", false, "-1"},
    };
    for (const auto& c : cas) {
        const auto f = feuille(std::string("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>") + c.serie + "</v></c></row>", "",
                               styles, c.s1904 ? "<workbookPr date1904=\"1\"/>" : "");
        // The checked at() makes an empty grid fail as an exception instead of reading out of
        // bounds.
        EXPECT_EQ(xlsx_lecture::texte(f.lignes.at(0).at(0)), c.attendu) << c.serie << (c.s1904 ? " 1904" : "");
    }
}

TEST_F(Xlsx, FormatsPersonnalisesDeDate) {
    struct Cas {
        const char* code;
        bool date;
    };
    // Letters count as date parts only outside quotes, escapes, colours and locale tags. Brackets
    // alone do not rule a code out, though: [h] is an elapsed time and must be recognised.
    const std::vector<Cas> cas = {
        {"yyyy-mm-dd", true},        {"d/m/yy", true},           {"[h]:mm", true},
        {"mmm yyyy", true},          {"hh:mm AM/PM", true},      {"General", false},
        {"0.00", false},             {"#,##0 \"$\"", false},     {"0.00E+00", false},
        {"\"dans\" 0 \"jours\"", false}, {"[Red]0.00", false},   {"[$-fr-CA]0", false},
        {"0\\h", false},             {"@", false},
    };
    for (const auto& c : cas) {
        // The code ends up in an XML attribute delimited by double quotes, so its own quotes have
        // to be escaped or the styles part would be malformed.
        QString code = QString::fromUtf8(c.code).toHtmlEscaped();
        const auto f = feuille("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45413</v></c></row>", "",
                               "<numFmts><numFmt numFmtId=\"170\" formatCode=\"" + code.toStdString() +
                                   "\"/></numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/></cellXfs>");
        EXPECT_EQ(std::holds_alternative<QDateTime>(f.lignes[0][0]), c.date) << c.code;
    }
}

TEST_F(Xlsx, ZoneUtiliseeDepuisA1) {
    // Cells without a value do not widen the area; everything starts at A1.
    const auto f = feuille("<row r=\"3\"><c r=\"C3\"><v>5</v></c><c r=\"F9\" s=\"0\"/></row>");
    // C3 holds the only value, so the grid is 3 by 3; the empty cell that points to F9 adds
    // neither rows nor columns.
    EXPECT_EQ(f.lignes.size(), 3u);
    EXPECT_EQ(f.lignes[0].size(), 3u);
    EXPECT_EQ(textes(f)[2], (std::vector<std::string>{"", "", "5"}));
    EXPECT_TRUE(feuille("").lignes.empty());
}

TEST_F(Xlsx, FautesClaires) {
    const std::string classeur = "Le classeur « c.xlsx » ";
    test::ecrire_fichier(chemin("vide.xlsx"), "");
    test::ecrire_fichier(chemin("texte.xlsx"), "Nom;Prénom\n");
    // Messages name the file alone, without its folder. An absent file, one that is not an archive
    // and an archive without a workbook part each get their own wording.
    EXPECT_EQ(message_de([&] { Classeur(chemin("absent.xlsx")); }), "Impossible de lire le fichier « absent.xlsx ».");
    EXPECT_EQ(message_de([&] { Classeur(chemin("vide.xlsx")); }),
              "Le fichier « vide.xlsx » n'est pas un classeur Excel (.xlsx) valide.");
    EXPECT_EQ(message_de([&] { Classeur(chemin("texte.xlsx")); }),
              "Le fichier « texte.xlsx » n'est pas un classeur Excel (.xlsx) valide.");
    EXPECT_EQ(message_de([&] { Classeur(paquet({{"autre.txt", "x"}})); }),
              classeur + "est incomplet : la partie « xl/workbook.xml » est absente.");

    auto sans_feuille = test::classeur_minimal("");
    // Index 2 is the workbook part in the order used by classeur_minimal(); a change of that order
    // would break this test.
    sans_feuille[2].second = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    EXPECT_EQ(message_de([&] { Classeur(paquet(sans_feuille)); }), classeur + "ne contient aucune feuille.");

    // Each fragment breaks one rule: string 3 of an empty table, a reference with the digit first,
    // a column just past the last one (XFD), a row numbered 0 although rows start at 1, and an
    // unclosed element.
    const std::vector<std::pair<std::string, std::string>> feuilles_abimees = {
        {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>3</v></c></row>", "texte partagé inexistant"},
        {"<row r=\"1\"><c r=\"1A\"><v>3</v></c></row>", "référence de cellule invalide « 1A »"},
        {"<row r=\"1\"><c r=\"XFE1\"><v>3</v></c></row>", "référence de cellule invalide « XFE1 »"},
        {"<row r=\"0\"/>", "numéro de ligne invalide"},
        {"<row r=\"1\"><c r=\"A1\"><v>3</c></row>", "XML invalide"},
    };
    for (const auto& [lignes, detail] : feuilles_abimees) {
        const std::string m = message_de([&] { feuille(lignes); });
        // Searching backwards from position 0 and expecting 0 means « starts with »; the detail is
        // then looked for anywhere in the message.
        EXPECT_EQ(m.rfind(classeur + "est abîmé : la partie « xl/worksheets/sheet1.xml » est illisible (", 0), 0u) << m;
        EXPECT_NE(m.find(detail), std::string::npos) << m;
    }

    // A part whose checksum does not match is refused, even when its XML
    // ends before the bytes that differ.
    const fs::path p = paquet(test::classeur_minimal("<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>"));
    std::string octets = test::lire_fichier(p);
    // The checksum of the part in both of the archive's headers (local: at
    // 14, name at 30; central: at 16, name at 46).
    for (const auto& [signature, crc, nom] : {std::tuple{std::string("PK\x03\x04", 4), 14, 30},
                                              std::tuple{std::string("PK\x01\x02", 4), 16, 46}}) {
        for (std::size_t i = octets.find(signature); i != std::string::npos; i = octets.find(signature, i + 1)) {
            // The 24 characters compared are the length of the part's name, which also rules out a
            // signature met by chance in compressed data. One checksum byte is altered the same
            // way in both headers, so they still agree with each other and only the content
            // contradicts them.
            if (octets.compare(i + nom, 24, "xl/worksheets/sheet1.xml") == 0) octets[i + crc] ^= '\x5A';
        }
    }
    test::ecrire_fichier(chemin("somme.xlsx"), octets);
    const std::string m = message_de([&] { Classeur(chemin("somme.xlsx")).lire_active(); });
    EXPECT_NE(m.find("« somme.xlsx » est abîmé : la partie « xl/worksheets/sheet1.xml » est illisible (somme de contrôle "
                     "incorrecte)"),
              std::string::npos)
        << m;
}

TEST_F(Xlsx, EntitesEtDtdRefusees) {
    // Fully expanded, lol3 would give only 25 times « lol », that is 75 characters, far too little
    // to reach a size limit. The refusal must therefore come from the document type declaration
    // itself.
    const std::string rires =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lol3;</t></is></c></row></sheetData></worksheet>";
    auto entrees = test::classeur_minimal("");
    // Index 3 is the sheet part in the order used by classeur_minimal().
    entrees[3].second = rires;
    const std::string m = message_de([&] { Classeur(paquet(entrees)).lire_active(); });
    EXPECT_NE(m.find("déclaration de type de document refusée"), std::string::npos) << m;
}

TEST_F(Xlsx, MemoireBorneeBombesEtDimensionsEnormes) {
    // A part that inflates past the limit is refused while it is read.
    auto bombe = test::classeur_minimal("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                        std::string(3 * 1024 * 1024, 'a') + "</t></is></c></row>");
    const fs::path p = paquet(bombe);
    // Three megabytes of one repeated letter compress to almost nothing, so the size of the file
    // gives no hint of what it inflates to.
    EXPECT_LT(fs::file_size(p), 64u * 1024u);
    EXPECT_EQ(message_de([&] { Classeur(p, {.octets_par_partie = 1024 * 1024}).lire_active(); }),
              "Le classeur « c.xlsx » est trop volumineux : la partie « xl/worksheets/sheet1.xml » dépasse 1 Mo une "
              "fois décompressée.");

    // The declared size is not trusted: forge a tiny one in the archive's headers.
    std::string octets = test::lire_fichier(p);
    for (const std::string& signature : {std::string("PK\x01\x02", 4), std::string("PK\x03\x04", 4)}) {
        // The uncompressed size sits 24 bytes into a central header but 22 into a local one, which
        // is why the offset depends on the signature being searched.
        const std::size_t taille_declaree = signature[2] == '\x01' ? 24 : 22;
        for (std::size_t i = octets.find(signature); i != std::string::npos; i = octets.find(signature, i + 1)) {
            const std::string nom = octets.substr(i + (signature[2] == '\x01' ? 46 : 30), 24);
            // Four little-endian bytes that declare 16 bytes in place of some three million.
            if (nom == "xl/worksheets/sheet1.xml") octets.replace(i + taille_declaree, 4, std::string("\x10\0\0\0", 4));
        }
    }
    test::ecrire_fichier(chemin("forge.xlsx"), octets);
    // Only a refusal is required here: the forged size may be noticed as a mismatch before the
    // limit is reached, and the wording would differ.
    EXPECT_NE(message_de([&] { Classeur(chemin("forge.xlsx"), {.octets_par_partie = 1024 * 1024}).lire_active(); }),
              "(aucune erreur)");

    // One shared string named by many cells is copied into each: the copies are bounded too.
    std::string nombreuses;
    // Fifty cells in column A naming one string of 100,000 characters: the string fits under the
    // 1,048,576 limit, but its copies add up to 5,000,000. The references place them on fifty rows
    // although a single row element holds them.
    for (int i = 1; i <= 50; ++i) nombreuses += "<c r=\"A" + std::to_string(i) + "\" t=\"s\"><v>0</v></c>";
    const fs::path repetee =
        paquet(test::classeur_minimal("<row>" + nombreuses + "</row>", "<si><t>" + std::string(100000, 'z') + "</t></si>"));
    EXPECT_EQ(message_de([&] { Classeur(repetee, {.octets_par_partie = 1024 * 1024}).lire_active(); }),
              "La feuille « Feuil1 » du classeur « c.xlsx » contient trop de texte pour être lue.");
    // Under the default limits the same file is read whole, so it was the lowered limit that
    // refused it.
    EXPECT_EQ(Classeur(repetee).lire_active().lignes.size(), 50u);

    // One cell far away would make a grid of billions of cells.
    EXPECT_EQ(message_de([&] { feuille("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"); }),
              "La feuille « Feuil1 » du classeur « c.xlsx » est trop grande pour être lue (1048576 lignes sur 16384 "
              "colonnes).");
    // E4 makes a grid of 4 rows by 5 columns, exactly the 20 cells allowed: the limit itself is
    // accepted. E5 below needs 25 and is refused.
    const auto petite = Classeur(paquet(test::classeur_minimal("<row r=\"4\"><c r=\"E4\"><v>1</v></c></row>")),
                                 {.cellules = 20})
                            .lire_active();
    EXPECT_EQ(petite.lignes.size(), 4u);
    EXPECT_NE(message_de([&] {
                  Classeur(paquet(test::classeur_minimal("<row r=\"5\"><c r=\"E5\"><v>1</v></c></row>")),
                           {.cellules = 20})
                      .lire_active();
              }),
              "(aucune erreur)");
}

// Random, truncated and mutated inputs: every one is read or refused with a
// clear error, never a crash, a hang or another kind of failure.
TEST_F(Xlsx, EntreesAleatoiresTronqueesOuMutees) {
    // A fixed seed replays the same damage on every run, so a failure can be reproduced and the
    // counts checked at the end stay stable.
    std::mt19937 alea(20250314);
    // The model holds shared, inline and rich strings, a styled date, a boolean and an error, so
    // that mutations can strike each of those reading paths.
    const auto modele = test::classeur_minimal(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>45413.25</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><r><t>x</t></r></is></c><c r=\"D1\" t=\"b\"><v>0</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>12.5</v></c><c r=\"B2\" t=\"e\"><v>#N/A</v></c></row>",
        "<si><t>Nom</t></si><si><r><t>a</t></r><rPh><t>b</t></rPh></si>",
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>",
        "<workbookPr date1904=\"0\"/><bookViews><workbookView activeTab=\"0\"/></bookViews>");
    int lus = 0, refuses = 0;
    // Opens the file and reads all its sheets, then counts it as read or refused. Another type of
    // exception is not caught and fails the test; the low limits keep each attempt short even when
    // damage enlarges a sheet.
    auto essayer = [&](const fs::path& p) {
        try {
            const Classeur c(p, {.octets_par_partie = 256 * 1024, .cellules = 10000});
            for (std::size_t i = 0; i < c.feuilles().size(); ++i) (void)textes(c.lire(i));
            ++lus;
        } catch (const ErreurClasseur& e) {
            EXPECT_GT(std::string(e.what()).size(), 20u);
            ++refuses;
        }
    };

    const fs::path p = paquet(modele, "modele.xlsx");
    const std::string octets = test::lire_fichier(p);
    // The step is a little over one ninety-seventh of the file, which gives at most 97 cuts, from
    // the empty file upwards. The complete file is never among them.
    for (std::size_t n = 0; n < octets.size(); n += 1 + octets.size() / 97) {
        test::ecrire_fichier(chemin("tronque.xlsx"), octets.substr(0, n));
        essayer(chemin("tronque.xlsx"));
    }
    for (int i = 0; i < 60; ++i) {
        std::string bruit(alea() % 4096, '\0');
        for (auto& c : bruit) c = static_cast<char>(alea());
        // Every other sample starts with the signature of a local ZIP header, to get past a check
        // of the first bytes. The min() covers samples shorter than four bytes, which may even be
        // empty.
        if (i % 2 == 0) bruit.replace(0, std::min<std::size_t>(4, bruit.size()), "PK\x03\x04");
        test::ecrire_fichier(chemin("bruit.xlsx"), bruit);
        essayer(chemin("bruit.xlsx"));
    }
    // Characters that matter to XML, to references and to escapes, the two bytes of an é that may
    // land apart, and 0xFF, which is never valid in UTF-8.
    const std::string piquant = "<>\"&;/=_x0: 9AZ\xC3\xA9\xFF";
    for (int i = 0; i < 250; ++i) {
        // Mutations start from a fresh copy each time, so damage does not pile up from one attempt
        // to the next. The first entry is left intact, as the index drawn starts at 1.
        auto entrees = modele;
        auto& cible = entrees[1 + alea() % (entrees.size() - 1)].second;
        // One to six edits per part. The loop stops once erasures have emptied the part, because a
        // position modulo a size of zero would be undefined.
        for (int k = 0, n = 1 + static_cast<int>(alea() % 6); k < n && !cible.empty(); ++k) {
            const std::size_t pos = alea() % cible.size();
            switch (alea() % 3) {
            case 0: cible.erase(pos, 1 + alea() % 8); break;
            case 1: cible.insert(pos, 1, piquant[alea() % piquant.size()]); break;
            default: cible[pos] = piquant[alea() % piquant.size()]; break;
            }
        }
        // The altered parts are zipped anew, so the archive around them is well formed and the
        // damage lies in the XML.
        essayer(paquet(entrees, "mute.xlsx"));
    }
    // Both paths were taken: the damage reached the parsers, not only the archive.
    EXPECT_GT(lus, 20);
    EXPECT_GT(refuses, 100);
}
