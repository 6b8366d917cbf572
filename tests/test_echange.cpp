#include "support/environnement.h"
#include "support/paquet_zip.h"
#include "support/tableur_virgules.h"

#include "moteur/commun/erreurs.h"
#include "moteur/echange/echange.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/fiches/archivage.h"
#include "moteur/stockage/sqlite.h"

#include <xlsxwriter.h>

using namespace moteur;
using echange::Mappage;
namespace fs = std::filesystem;
using Lignes = std::vector<std::vector<std::string>>;

namespace {

// The helpers and the tests share one connection, so what a test inserts or imports is at once
// visible to the lookups and the exports.
class Echange : public test::EnvironnementTest {
protected:
    // Goes through a real file because the reader takes a path. The name counts: its extension
    // decides between text and workbook, and error messages quote it. With the default name, a
    // later call in the same test replaces the earlier contents.
    echange::Tableau texte(const std::string& contenu, const std::string& nom = "f.csv") {
        test::ecrire_fichier(chemin(nom), contenu);
        return echange::lire_tableau(chemin(nom));
    }
    // A column name cannot be bound as an SQL parameter, so it is pasted into the query: pass
    // literals only. The client is found by its display name, so a company's row is looked up as
    // "Acme inc.", not by a family name.
    std::string colonne_client(const std::string& nom, const char* colonne) {
        return conn.valeur(std::string("SELECT ") + colonne + " FROM client WHERE nom=?", {nom}).texte();
    }
    // The comparison is exact, and the import stores codes in capitals: a row imported as "cd-3"
    // is found under "CD-3". The result is empty when no article has the code, which the refusal
    // tests rely on.
    std::optional<bd::Ligne> article(const std::string& code) {
        return conn.premiere("SELECT * FROM article WHERE code=?", {code});
    }
    // The file stays in the scratch folder under the name of the kind, so a test can call this for
    // "clients" and then read clients.csv back. The returned bytes are raw, with the leading byte
    // order mark and the line endings, which lets tests compare them octet for octet.
    std::string exporte(std::string_view quoi) {
        const fs::path p = chemin(std::string(quoi) + ".csv");
        EXPECT_EQ(echange::exporter(conn, quoi, p), p);
        return test::lire_fichier(p);
    }

    // Googletest builds a new fixture object for each test, so this initialiser gives each one its
    // own base. That base is not empty: it already holds a built-in client, marked systeme=1,
    // which counts in totals and serves as the walk-in client in the invoice tests.
    bd::Connexion conn = nouvelle_base();
};

// A cell of a row, trimmed, empty past the row's end.
std::string texte_rogne(const std::vector<std::string>& ligne, std::size_t i) {
    // Rows may be shorter than the headings, so the bound is checked before the cell is read.
    // QString's trimming also removes Unicode spaces, not just ASCII ones.
    return i < ligne.size() ? QString::fromStdString(ligne[i]).trimmed().toStdString() : std::string();
}

// Only a validation error is turned into its sentence; any other exception passes through and
// fails the test.
std::string message_de(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErreurValidation& e) {
        return e.what();
    }
    // Returned when the action throws nothing: it equals no expected sentence, so the comparison
    // fails and shows why.
    return "(aucune erreur)";
}

}  // namespace

// ---------------------------------------------------------------- reading

TEST_F(Echange, TexteDelimite) {
    // The leading byte order mark must go, or the first heading would not equal "Nom". Lines made
    // only of spaces or separators give no row, and the short last row is not padded. Cells keep
    // their outer spaces, as " Émile " shows: trimming is left to the import.
    auto t = texte("\xEF\xBB\xBFNom;Prénom;Téléphone\r\nRoy; Émile ;450 555-1234\r\n;;\r\n   \r\nGagnon;Luc\r\n");
    EXPECT_EQ(t.entetes, (std::vector<std::string>{"Nom", "Prénom", "Téléphone"}));
    EXPECT_EQ(t.lignes, (Lignes{{"Roy", " Émile ", "450 555-1234"}, {"Gagnon", "Luc"}}));

    // No semicolon here, so the comma separates. Quotes protect a separator and a line break
    // inside a cell, and a row longer than the headings keeps its extra cells: Tremblay has four
    // for two headings.
    t = texte("Nom,Tel\n\"Roy, Émile\",\"450\n555\"\nTremblay,1,2,3\n");
    EXPECT_EQ(t.lignes, (Lignes{{"Roy, Émile", "450\n555"}, {"Tremblay", "1", "2", "3"}}));

    t = texte("Nom\tTel\tCourriel\nRoy\t1\tr@x.ca\n");
    EXPECT_EQ(t.lignes, (Lignes{{"Roy", "1", "r@x.ca"}}));

    // A blank first line: the semicolon is chosen, every line is one cell.
    t = texte("\n\nNom,Tel\nRoy,1\n");
    // Since the separator comes from the blank first line, the comma stays inside the one heading
    // "Nom,Tel". That text equals no known title, so no column is guessed and an import would stop
    // rather than misplace data.
    EXPECT_EQ(t.entetes, (std::vector<std::string>{"Nom,Tel"}));
    EXPECT_TRUE(echange::deviner_colonnes(t.entetes, echange::CHAMPS_CLIENT).empty());

    // What spreadsheets on Windows write keeps its accents: Windows-1252,
    // and UTF-16 with its mark.
    t = texte("Nom;Pr\xE9nom\nRoy;\xC9mile\n");
    // The lone byte E9 followed by "n" is not valid UTF-8, which is what sends the reader to
    // Windows-1252, where it is "é".
    EXPECT_EQ(t.entetes[1], "Prénom");
    EXPECT_EQ(t.lignes, (Lignes{{"Roy", "Émile"}}));
    // The length must be given, because a string built from the bare literal would stop at its
    // first zero byte. It is 2 bytes of mark plus 9 characters of 2 bytes: 20.
    t = texte(std::string("\xFF\xFEN\0o\0m\0\n\0\xC9\0m\0i\0l\0e\0", 20));
    EXPECT_EQ(t.entetes, (std::vector<std::string>{"Nom"}));
    EXPECT_EQ(t.lignes, (Lignes{{"Émile"}}));

    // Three degrees of emptiness, none of them an error: an empty file has no headings, a file of
    // blank lines has no rows, and a lone heading line keeps its headings with zero rows.
    EXPECT_TRUE(texte("").entetes.empty());
    EXPECT_TRUE(texte("\n \n;;;\n").lignes.empty());
    t = texte("Nom;Tel\n");
    EXPECT_EQ(t.entetes.size(), 2u);
    EXPECT_TRUE(t.lignes.empty());
    // An old binary workbook is no text: refused in words, never imported as garbage.
    EXPECT_EQ(message_de([&] { texte(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), "vieux.xls"); }),
              "Le fichier « vieux.xls » n'est pas un texte lisible : sa ligne 1 contient des octets qui ne sont ni de "
              "l'UTF-8 ni du Windows-1252. Enregistrez-le depuis votre tableur en classeur (.xlsx) ou en « CSV UTF-8 », "
              "puis importez-le.");
    // A missing file is a file system error, not a validation sentence, so callers have to handle
    // the two separately.
    EXPECT_THROW(echange::lire_tableau(chemin("absent.csv")), fs::filesystem_error);
}

// Builds a real workbook with libxlsxwriter, whose rows and columns count from 0: row 1 in these
// calls is the sheet's second row. The capital extension in the file name also checks that the
// choice of reader ignores case.
TEST_F(Echange, ClasseurEnTableau) {
    const fs::path p = chemin("CLIENTS.XLSX");
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* date = workbook_add_format(wb);
    // A workbook stores a date as a plain number of days, 45413 for 1 May 2024; only the cell's
    // number format marks it as a date. Without this format the reader could not return
    // "2024-05-01 00:00:00".
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(ws, 1, 0, "Code", nullptr);  // header in row 2: row 1 is the (blank) header row
    worksheet_write_string(ws, 1, 1, "Prix", nullptr);
    worksheet_write_string(ws, 2, 0, " ab-1 ", nullptr);
    worksheet_write_number(ws, 2, 1, 12.5, nullptr);
    worksheet_write_number(ws, 4, 1, 42, nullptr);
    lxw_datetime mai = {2024, 5, 1, 0, 0, 0};
    worksheet_write_datetime(ws, 4, 2, &mai, date);
    // Closing is what writes the file to disk, so it has to succeed before the table is read.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    const auto t = echange::lire_tableau(p);
    // The headings are blank but three in number: the width is that of the widest row, here the
    // one with the date in the third column. The rows are padded to that width, and the sheet's
    // untouched fourth row stays as a blank row, where delimited text would have dropped it.
    EXPECT_EQ(t.entetes, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(t.lignes, (Lignes{{"Code", "Prix", ""}, {" ab-1 ", "12.5", ""}, {"", "", ""},
                                {"", "42", "2024-05-01 00:00:00"}}));
    EXPECT_TRUE(echange::deviner_colonnes(t.entetes, echange::CHAMPS_ARTICLE).empty());

    // A workbook extension commits the reader to the workbook format: plain text under that name
    // is refused, not read as text instead.
    test::ecrire_fichier(chemin("faux.xlsm"), "Code;Prix\n");
    EXPECT_THROW(echange::lire_tableau(chemin("faux.xlsm")), xlsx_lecture::ErreurClasseur);
}

// ---------------------------------------------------------------- guessing

TEST(EchangePlat, Tableau) {
    // Flattening lowers case, removes accents, trims, and reduces runs of white space to one
    // space, but changes nothing else. The full stop, the curly apostrophe, the underscore and "œ"
    // survive, which explains why some headings below match no field. A null cell flattens to an
    // empty text.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cas = {
        {std::nullopt, ""},
        {"  Téléphone ", "telephone"},
        {"Tel  maison", "tel maison"},
        {"Tél.", "tel."},
        {"Prix d’achat", "prix d’achat"},
        {"ŒUVRE\tçà", "œuvre ca"},
        {"prix_unitaire", "prix_unitaire"},
        // Marks written apart and characters beyond the first plane.
        {"E\u0301te\u0301 \U0001D11E 😀 Noe\u0308l", "ete \U0001D11E 😀 noel"},
    };
    for (const auto& [entree, attendu] : cas) EXPECT_EQ(echange::_plat(entree), attendu);
}

// A heading must equal a known title or synonym once flattened; sharing a word is not enough. The
// same heading can mean different fields depending on the list given: "Nom" is the family name of
// a client but the short label of an article.
TEST(EchangeColonnes, SynonymesEtEgaliteStricte) {
    struct Cas {
        std::vector<std::string> entetes;
        const echange::Champs* champs;
        Mappage attendu;
    };
    // "Tel  maison" matches since its double space is reduced, but "Tél." keeps its full stop and
    // the curly apostrophe differs from the straight one, so both give nothing. When two headings
    // fit one field, the leftmost is kept here: "Nom de famille" in column 1 beats "Nom" in column
    // 2. The result follows the order of the fields, not of the columns, so "Courriel", column 0,
    // comes last.
    const std::vector<Cas> cas = {
        {{"Téléphone"}, &echange::CHAMPS_CLIENT, {{"telephone", 0}}},
        {{"TEL"}, &echange::CHAMPS_CLIENT, {{"telephone", 0}}},
        {{"Tel  maison"}, &echange::CHAMPS_CLIENT, {{"telephone", 0}}},
        {{"Tél."}, &echange::CHAMPS_CLIENT, {}},
        {{"Prix d’achat"}, &echange::CHAMPS_ARTICLE, {}},
        {{"Prix d'achat"}, &echange::CHAMPS_ARTICLE, {{"prix_coutant", 0}}},
        {{"prix_unitaire", ""}, &echange::CHAMPS_ARTICLE, {{"prix_unitaire", 0}}},
        {{"Nom"}, &echange::CHAMPS_CLIENT, {{"nom_famille", 0}}},
        {{"Nom"}, &echange::CHAMPS_ARTICLE, {{"libelle_court", 0}}},
        {{"Courriel", "Nom de famille", "Nom", "Société"},
         &echange::CHAMPS_CLIENT,
         {{"nom_famille", 1}, {"compagnie", 3}, {"courriel_affiche", 0}}},
        {{"", " ", "Prénom"}, &echange::CHAMPS_CLIENT, {{"prenom", 2}}},
        {{"téléphone", "Téléphone"}, &echange::CHAMPS_CLIENT, {{"telephone", 0}}},
    };
    for (const auto& c : cas) EXPECT_EQ(echange::deviner_colonnes(c.entetes, *c.champs), c.attendu) << c.entetes[0];

    // The program's own headings are all recognised, in field order.
    for (const auto* champs : {&echange::CHAMPS_CLIENT, &echange::CHAMPS_ARTICLE}) {
        std::vector<std::string> titres;
        Mappage attendu;
        for (const auto& [cle, titre] : *champs) {
            // The size is read before the title is pushed, so it is the column the title is about
            // to take: 0 for the first field, 1 for the next. Swapping these two lines would shift
            // the expected columns by one.
            attendu.emplace_back(cle, titres.size());
            titres.push_back(titre);
        }
        EXPECT_EQ(echange::deviner_colonnes(titres, *champs), attendu);
    }
}

// The comma is the decimal mark, and spaces and a trailing "$" are dropped. A text with both comma
// and point, such as "1,234.56", is refused because it could be read two ways. An unreadable text
// gives no value at all, which callers must tell apart from a real zero.
TEST(EchangeDecimal, FormesAcceptees) {
    struct Cas {
        std::optional<std::string> texte;
        std::optional<std::string> attendu;
    };
    // "1_000" and the Arabic-Indic digits are refused even though some number parsers accept them.
    // The last two entries are well-formed numbers, one with a huge exponent and one of 29 digits,
    // and are refused too rather than rounded.
    const std::vector<Cas> cas = {
        {"12,50 $", "12.50"},
        {" 1 234,56 ", "1234.56"},
        {"1\u00A0234,56", "1234.56"},
        {"\u00A012,5\u00A0", "12.5"},
        {"0,125", "0.125"},
        {"-3", "-3"},
        {"1e3", "1E+3"},
        {"0", "0"},
        {"$", std::nullopt},
        {"1,234.56", std::nullopt},
        // Every Unicode space between digit groups: narrow no-break, thin,
        // figure, em and ideographic.
        {"1\u202F234,56", "1234.56"},
        {"1\u2009234\u2007567,5", "1234567.5"},
        {"\u20031\u3000000 $", "1000"},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        // Nothing that is not a finite plain number.
        {"NaN", std::nullopt},
        {"nan", std::nullopt},
        {"sNaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"-inf", std::nullopt},
        {"1_000", std::nullopt},
        {"\u0661\u0662", std::nullopt},
        {"1e999999", std::nullopt},
        {"12345678901234567890123456789", std::nullopt},
    };
    for (const auto& c : cas) {
        const auto d = echange::_decimal(c.texte);
        // Compared as text, not as numbers, so the written form counts as well: "12,50 $" must
        // keep its final zero, and "1e3" comes out as "1E+3". Both sides are optional, so "no
        // value" is compared like any other result.
        EXPECT_EQ(d ? std::optional<std::string>(d->texte()) : std::nullopt, c.attendu) << c.texte.value_or("(nul)");
    }
}

// ---------------------------------------------------------------- client import

TEST_F(Echange, ImportDeClients) {
    // Inserted, then archived through the program's own routine, so that the row for "Vieux" below
    // meets an archived client: archiving does not stop a client from counting as a duplicate.
    archivage::archiver(conn, "client",
                        conn.executer("INSERT INTO client (nom, nom_famille, telephone) VALUES ('Vieux', 'Vieux', "
                                      "'819 555-0000')")
                            .dernier_id);
    const std::vector<std::string> entetes = {"Nom", "Prénom", "Compagnie", "Tél", "Courriel", "Langue", "Remarque"};
    const Lignes lignes = {
        {" Roy ", "Émile", "", "450 555-1234", "emile@roy.ca", "Anglais", "Payer comptant"},
        {"", "Marie", "", "", "marie@x.ca"},                       // no name, no company
        {"Roy", "", "", "(450) 555 1234"},                         // the first row's person and telephone
        {"", "", " Acme inc. ", "", "", " english "},              // company alone
        {"Tremblay", "", "Tremblay inc."},
        {"Vieux", "", "", "8195550000"},                           // an archived client
        {"Court"},
    };
    const auto r = echange::importer_clients(conn, entetes, lignes);
    EXPECT_EQ(r.importes, 4);
    EXPECT_EQ(r.doublons, (std::vector<echange::LigneSautee>{{4, "Roy"}, {7, "Vieux"}}));
    EXPECT_EQ(r.lignes_vides, 1);

    // Named as the card names a client: the company, else first and family name.
    const auto roy = conn.premiere("SELECT * FROM client WHERE nom='Émile Roy'");
    ASSERT_TRUE(roy);
    EXPECT_EQ((*roy)["nom_famille"].texte(), "Roy");
    EXPECT_EQ((*roy)["prenom"].texte(), "Émile");
    EXPECT_TRUE((*roy)["compagnie"].est_nul());
    EXPECT_EQ((*roy)["langue"].texte(), "en");
    EXPECT_EQ((*roy)["note_facture"].texte(), "Payer comptant");
    EXPECT_EQ((*roy)["actif"].entier(), 1);
    EXPECT_TRUE((*roy)["systeme"].est_nul());
    EXPECT_EQ(colonne_client("Acme inc.", "langue"), "en");
    EXPECT_EQ(colonne_client("Tremblay inc.", "nom_famille"), "Tremblay");
    // The row for "Court" stops after its first cell; the missing language falls back to French.
    EXPECT_EQ(colonne_client("Court", "langue"), "fr");
    // The address is the client's principal e-mail, the one documents go to,
    // as the client card records it.
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client_courriel").entier(), 1);
    EXPECT_EQ(conn.valeur("SELECT courriel FROM client_courriel WHERE client_id=? AND principal=1 AND actif=1",
                          {(*roy)["id"]})
                  .texte(),
              "emile@roy.ca");
    EXPECT_EQ((*roy)["courriel_affiche"].texte(), "emile@roy.ca");
}

// A cell far past what a card takes, or one holding a control character,
// refuses its row with a sentence; the other rows go in.
TEST_F(Echange, CellulesTropLonguesOuInvisiblesRefusees) {
    bd::Connexion conn = nouvelle_base();
    // 60 million characters, so the refusal also has to stay readable: the message quotes the
    // first 60 characters and an ellipsis instead of the whole cell.
    const std::string geant(60 * 1000 * 1000, 'N');
    const Lignes clients = {{geant}, {"Roy", "Bonjour\x07"}, {"Tremblay", "Note"}};
    const auto r = echange::importer_clients(conn, {"Nom", "Remarque"}, clients);
    EXPECT_EQ(r.importes, 1);
    ASSERT_EQ(r.refusees.size(), 2U);
    EXPECT_EQ(r.refusees[0],
              "Client « " + std::string(60, 'N') + "… » (ligne 2) non importé — Nom : 200 caractères au plus.");
    // The message names the field by the program's own title, "Note sur ses factures", although
    // the file's column was headed "Remarque".
    EXPECT_EQ(r.refusees[1], "Client « Roy » (ligne 3) non importé — Note sur ses factures contient un caractère "
                             "invisible (caractère de contrôle) : retirez-le.");
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client WHERE nom='Tremblay'").entier(), 1);
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client WHERE LENGTH(nom) > 200").entier(), 0);

    // One character over the limit of 200, to pin the boundary. The second article proves that the
    // refusal costs only its own row.
    const auto a = echange::importer_articles(conn, {"Code", "Libellé"}, {{"A1", std::string(201, 'x')}, {"A2", "Vis"}});
    EXPECT_EQ(a.importes, 1);
    ASSERT_EQ(a.refusees.size(), 1U);
    EXPECT_EQ(a.refusees[0], "Article « A1 » (ligne 2) non importé — Libellé : 200 caractères au plus.");
}

// Only recognised words choose English. An unknown one such as "eng", an empty cell or a missing
// column all give French, and none of them refuses the row.
TEST_F(Echange, LanguesDesClients) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"Anglais", "en"}, {"EN", "en"}, {" english ", "en"}, {"Français", "fr"}, {"fr", "fr"},
        {"eng", "fr"},     {"", "fr"},
    };
    Lignes lignes;
    // The names are numbered to be distinct, since a repeated one would be skipped as a duplicate
    // and its language would go unchecked.
    for (std::size_t i = 0; i < cas.size(); ++i) lignes.push_back({"Client" + std::to_string(i), cas[i].first});
    echange::importer_clients(conn, {"Nom", "Langue"}, lignes);
    for (std::size_t i = 0; i < cas.size(); ++i)
        EXPECT_EQ(colonne_client("Client" + std::to_string(i), "langue"), cas[i].second) << cas[i].first;
    echange::importer_clients(conn, {"Nom"}, {{"Sans langue"}});
    EXPECT_EQ(colonne_client("Sans langue", "langue"), "fr");
}

// A person of a company and the company alone are two clients; the same
// person written again without the company is one.
TEST_F(Echange, DoublonsDansLeFichierEtSansRecherche) {
    const Lignes lignes = {{"Roy", "Roy inc."}, {"", "ROY INC"}, {"Roy", ""}};
    auto r = echange::importer_clients(conn, {"Nom", "Compagnie"}, lignes);
    EXPECT_EQ(r.importes, 2);
    EXPECT_EQ(r.doublons, (std::vector<echange::LigneSautee>{{4, "Roy"}}));
    // The final argument turns the duplicate search off. The same three rows then go in whole,
    // although the first call has just stored two of them.
    r = echange::importer_clients(conn, {"Nom", "Compagnie"}, lignes, {}, false);
    EXPECT_EQ(r.importes, 3);
    EXPECT_TRUE(r.doublons.empty());
}

TEST_F(Echange, ColonneDesNomsIntrouvable) {
    // Taken before the two refused imports and compared after them: the missing column must be
    // noticed before anything is written.
    const auto avant = conn.compteur_changements();
    EXPECT_EQ(message_de([&] { echange::importer_clients(conn, {"Prénom", "Courriel"}, {{"Émile", "e@x.ca"}}); }),
              "Impossible de trouver la colonne des noms. Votre fichier doit avoir au moins une colonne « Nom » ou "
              "« Compagnie », dont le titre est sur l'une de ses 10 premières lignes.");
    EXPECT_EQ(message_de([&] { echange::importer_articles(conn, {"Libellé", "Prix"}, {{"Vis", "1"}}); }),
              "Impossible de trouver la colonne des codes. Votre fichier doit avoir une colonne « Code », dont le "
              "titre est sur l'une de ses 10 premières lignes.");
    EXPECT_EQ(conn.compteur_changements(), avant);
}

TEST_F(Echange, MappageDonneParLAppelant) {
    // Used as given: a real column outside the field list is written, an unknown
    // key is ignored, and the program's own columns are never written.
    const Mappage carte = {{"nom_famille", 1}, {"nom", 0}, {"inconnu", 0}, {"systeme", 2}, {"id", 2}, {"actif", 2}};
    // The headings "a", "b" and "c" match no field, so whatever is stored comes from the map. The
    // third cell holds "0" so that a leak would show: a written systeme would no longer be null,
    // actif would be 0 and so would id.
    const auto r = echange::importer_clients(conn, {"a", "b", "c"}, {{"Affiché", "Roy", "0"}}, carte);
    EXPECT_EQ(r.importes, 1);
    const auto roy = conn.premiere("SELECT * FROM client WHERE nom_famille='Roy'");
    ASSERT_TRUE(roy);
    EXPECT_EQ((*roy)["nom"].texte(), "Roy");  // the display name is the card's, never the mapped one
    EXPECT_TRUE((*roy)["systeme"].est_nul());
    EXPECT_EQ((*roy)["actif"].entier(), 1);
    EXPECT_NE((*roy)["id"].entier(), 0);
}

TEST_F(Echange, TableClientDUneVersionPlusAncienne) {
    // Rebuilds the client table without some of today's columns, langue among them, while the file
    // below still has a language column. The import must drop the fields the table lacks instead
    // of failing on the insert.
    conn.script("CREATE TABLE client_neuf AS SELECT id, nom, nom_famille, prenom, compagnie, telephone, cellulaire, "
                "courriel_affiche, systeme, actif, archive_le FROM client; DROP TABLE client; "
                "ALTER TABLE client_neuf RENAME TO client;");
    const auto r = echange::importer_clients(conn, {"Nom", "Langue", "Note"}, {{"Roy", "en", "note"}});
    EXPECT_EQ(r.importes, 1);
    EXPECT_EQ(conn.valeur("SELECT nom FROM client WHERE nom_famille='Roy'").texte(), "Roy");
}

// A failure in the middle of the rows must undo the ones already inserted. SQLite's RAISE(ABORT)
// cancels only the statement that fired it, so "Avant" would remain pending unless the import
// rolls back by itself.
TEST_F(Echange, UnImportQuiEchoueNeLaisseRienEnSuspens) {
    conn.executer("CREATE TEMP TRIGGER refus BEFORE INSERT ON client WHEN NEW.nom = 'Bloque' "
                  "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(echange::importer_clients(conn, {"Nom"}, {{"Avant"}, {"Bloque"}, {"Apres"}}), ErreurBD);
    // The trigger waits for "B2" although the row says "b2": codes are put in capitals before they
    // are inserted.
    conn.executer("CREATE TEMP TRIGGER refus_article BEFORE INSERT ON article WHEN NEW.code = 'B2' "
                  "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    EXPECT_THROW(echange::importer_articles(conn, {"Code"}, {{"A1"}, {"b2"}}), ErreurBD);
    // Plays the part of the caller's next commit, which would make permanent anything the failed
    // imports had left pending.
    conn.commit();
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client WHERE nom IN ('Avant', 'Apres')").entier(), 0);
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM article WHERE code='A1'").entier(), 0);
}

// An import stopped part way (its Suivi answering false) leaves nothing
// pending, as a failure does; a reading stopped part way gives no table.
TEST_F(Echange, UnImportArreteNeLaisseRienEnSuspens) {
    // Makes a progress callback that answers false, meaning stop, once the work done reaches the
    // threshold. A threshold of 0 stops at the first call and 6 stops midway through ten rows. The
    // threshold is copied into the inner function, which outlives the call that created it.
    const auto arret_a = [](std::uint64_t seuil) {
        return [seuil](std::uint64_t fait, std::uint64_t) { return fait < seuil; };
    };
    Lignes clients, articles;
    for (int i = 0; i < 10; ++i) {
        clients.push_back({"Importé " + std::to_string(i)});
        articles.push_back({"A" + std::to_string(i)});
    }
    // Stopped before any row, midway, or with every row done but not kept:
    // no transaction, even an empty one, stays open on the connection.
    for (const std::uint64_t seuil : {std::uint64_t{0}, std::uint64_t{6}, std::uint64_t{10}}) {
        SCOPED_TRACE(seuil);
        EXPECT_THROW(echange::importer_clients(conn, {"Nom"}, clients, {}, true, arret_a(seuil)), TravailAnnule);
        EXPECT_FALSE(conn.transaction_ouverte());
        EXPECT_THROW(echange::importer_articles(conn, {"Code"}, articles, {}, arret_a(seuil)), TravailAnnule);
        EXPECT_FALSE(conn.transaction_ouverte());
    }
    // A stop inside work the caller already began undoes only the import.
    conn.executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('essai', '\"gardé\"')");
    EXPECT_THROW(echange::importer_clients(conn, {"Nom"}, clients, {}, true, arret_a(6)), TravailAnnule);
    // The setting written above opened this transaction, and it belongs to the caller: the import
    // may undo its own rows but neither commit nor roll back the rest. The commit that follows
    // must keep the setting and bring in no client.
    EXPECT_TRUE(conn.transaction_ouverte());
    conn.commit();
    EXPECT_EQ(conn.valeur("SELECT valeur FROM config WHERE cle='essai'").texte(), "\"gardé\"");
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Importé %'").entier(), 0);
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM article").entier(), 0);

    std::string csv = "Nom\n";
    for (int i = 0; i < 1000; ++i) csv += "Importé " + std::to_string(i) + "\n";
    test::ecrire_fichier(chemin("long.csv"), csv);
    // Reading measures its progress against the size of the file, so half the size stops it
    // midway. One more than the size is a threshold it never reaches, and the whole thousand rows
    // come back.
    EXPECT_THROW(echange::lire_tableau(chemin("long.csv"), arret_a(csv.size() / 2)), TravailAnnule);
    EXPECT_EQ(echange::lire_tableau(chemin("long.csv"), arret_a(csv.size() + 1)).lignes.size(), 1000u);
}

// ---------------------------------------------------------------- article import

// The import skips a row only when it is the same person as a client there
// or a row before it: the same name, or an e-mail or telephone of one whose
// name differs in nothing. The card's look-alike search, where the user
// answers, still asks of every row that shares a family name, a telephone,
// an e-mail or a company.
TEST_F(Echange, SauteSeulementLaMemePersonne) {
    // Roy has a telephone, a mobile and an e-mail but no first name or company, and Acme is a
    // company with no person, so that each criterion can be tried separately against them.
    conn.executer("INSERT INTO client (nom, nom_famille, compagnie, telephone, cellulaire, courriel_affiche) VALUES "
                  "('Roy', 'Roy', NULL, '450 555-1234', '514-555-9999', 'Emile@Roy.ca'), "
                  "('Acme', NULL, 'Acmé Inc.', NULL, NULL, NULL)");
    archivage::archiver(
        conn, "client", conn.executer("INSERT INTO client (nom, nom_famille) VALUES ('Vieux', 'Vieux-Bois')").dernier_id);
    // A built-in client never counts.
    conn.executer("INSERT INTO client (nom, nom_famille, systeme) VALUES ('Comptoir', 'Comptoir', 1)");
    const std::vector<std::string> entetes = {"Nom", "Prénom", "Compagnie", "Tél", "Cellulaire", "Courriel"};
    // Each case gives a row, whether the import skips it, and whether the card's search would ask
    // about it. The two answers differ often: sharing one detail is enough to ask a user, but not
    // enough to drop a row silently.
    const struct {
        std::vector<std::string> ligne;
        bool sautee;
        bool la_fiche_demande;  // the card's search finds a look-alike among the clients there before
    } cas[] = {
        {{"roy", "Luc"}, false, true},                              // a family name, another first name
        {{"Gagnon", "", "", "4505551234"}, false, true},            // Roy's telephone, another family
        {{"Côté", "", "", "(514) 555 9999"}, false, true},          // Roy's mobile, another family
        {{"Lévesque", "", "", "", "450 555 1234"}, false, false},   // the card compares no row's mobile
        {{"Bouchard", "", "", "", "", " EMILE@roy.CA "}, false, true},
        {{"ROY", "Émile", "", "", "450-555-1234"}, true, true},     // Roy's telephone, as his mobile, his name
        {{"Roy", "", "", "", "", "emile@ROY.ca"}, true, true},      // Roy's e-mail, his name
        {{"", "", "ACME INC"}, true, true},                         // the company, accents and case aside
        {{"Dubé", "", "ACME INC"}, false, true},                    // a person of that company
        {{"Vieux Bois"}, true, true},                               // an archived client
        {{"Comptoir"}, false, false},
        {{"Neuf", "", "Neuf inc.", "819 555 0000"}, false, false},
        {{"Autre", "", "", "8195550000"}, false, false},            // a row's telephone, another family
        {{"", "", "neuf inc"}, false, false},                       // the company alone, not its person
        {{"neuf", "", "", "", "", ""}, true, false},                // that person, without the company
        {{"Neuf", "", "Autre inc.", "819 555 0000"}, false, false}, // the same name at another company
        {{"Pelletier", "", "", "", "", "---"}, false, false},
        {{"Pépin", "", "", "", "", "---"}, false, false},           // an e-mail that flattens to nothing
        {{"Sans", "", "", "abc"}, false, false},                    // a telephone without digits
        {{"Sans2", "", "", "-"}, false, false},
    };
    Lignes lignes;
    std::vector<echange::LigneSautee> attendues;
    for (const auto& k : cas) {
        const auto& l = k.ligne;
        const archivage::Sonde sonde{.nom_famille = texte_rogne(l, 0), .prenom = texte_rogne(l, 1),
                                     .compagnie = texte_rogne(l, 2), .telephone = texte_rogne(l, 3),
                                     .courriel = texte_rogne(l, 5)};
        // The card's search has to run before the import, since it is expected to see only the
        // clients inserted above; afterwards it would also find the rows themselves. The probe has
        // no mobile field, so column 4 is left out.
        EXPECT_EQ(!archivage::doublons_client(conn, sonde).empty(), k.la_fiche_demande) << l[0];
        lignes.push_back(l);
        if (k.sautee) {
            // Rebuilds the name the report gives a skipped row: the company, else first and family
            // name. With no first name the join starts with a space, which the trimming removes: "
            // Roy" becomes "Roy".
            const std::string nom = sonde.compagnie.empty() ? texte_rogne({sonde.prenom + " " + sonde.nom_famille}, 0)
                                                            : sonde.compagnie;
            attendues.push_back({lignes.size() + 1, nom});
        }
    }
    const auto r = echange::importer_clients(conn, entetes, lignes);
    EXPECT_EQ(r.doublons, attendues);
    // The same list written out by hand, so that a slip in the computed one cannot hide. Five of
    // the twenty rows are skipped and fifteen go in.
    EXPECT_EQ(r.doublons, (std::vector<echange::LigneSautee>{
                              {7, "Émile ROY"}, {8, "Roy"}, {9, "ACME INC"}, {11, "Vieux Bois"}, {16, "neuf"}}));
    EXPECT_EQ(r.importes, static_cast<std::int64_t>(lignes.size() - attendues.size()));
}

// Each row is checked against an index of the clients, not by reading every
// client again: the rows read from the client table grow with the clients,
// not with clients × rows.
TEST_F(Echange, ImportLitLesClientsUneSeuleFois) {
    for (int i = 0; i < 300; ++i) {
        conn.executer("INSERT INTO client (nom, nom_famille, telephone) VALUES (?, ?, ?)",
                      {"Existant" + std::to_string(i), "Existant" + std::to_string(i), std::to_string(1000000 + i)});
    }
    Lignes lignes;
    for (int i = 0; i < 300; ++i) lignes.push_back({"Nouveau" + std::to_string(i), std::to_string(2000000 + i)});
    lignes.push_back({"Existant7", ""});

    // SQLite takes a plain function pointer for its trace, so the callback cannot capture a local
    // variable and counts in a static one. It is reset on the next line because a static keeps its
    // value if the test runs again in the same process.
    static std::int64_t lues = 0;
    lues = 0;
    // SQLite calls this for each row a statement produces and passes the statement itself, whose
    // text tells whether it reads from a client table.
    sqlite3_trace_v2(
        conn.brut(), SQLITE_TRACE_ROW,
        [](unsigned, void*, void* p, void*) {
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
            if (sql != nullptr && std::string_view(sql).find("FROM client") != std::string_view::npos) ++lues;
            return 0;
        },
        nullptr);
    const auto r = echange::importer_clients(conn, {"Nom", "Tél"}, lignes);
    // An empty mask removes the trace, so the queries that follow are not counted.
    sqlite3_trace_v2(conn.brut(), 0, nullptr, nullptr);
    EXPECT_EQ(r.importes, 300);
    EXPECT_EQ(r.doublons, (std::vector<echange::LigneSautee>{{302, "Existant7"}}));
    // There are 301 clients, the 300 inserted and the built-in one. The bound allows two full
    // readings, 602 rows; reading them all again for each imported row would give 301 × 301 =
    // 90,601.
    EXPECT_LE(lues, 2 * 301);
}

TEST_F(Echange, ImportDArticles) {
    conn.executer("INSERT INTO article (code) VALUES ('AB-12'), ('cd-3')");
    const std::vector<std::string> entetes = {"Code", "Libellé", "Description", "Unité", "Prix",
                                              "Coût", "Qté",     "Taxes",       "Catégorie"};
    const Lignes lignes = {
        {" ab-12 ", "déjà là"},
        {"cd-3", "Vis", "", "", "12,50 $", "0", "0", "Détaxée", "Quincaillerie"},
        {"", "sans code"},
        {"ef-1", "", "", "", "", "", "abc", "Exonéré"},
        {"ef-1"},
        {"gh-2", "Clou", "Clou galvanisé", "boîte", "0,00", "1,1", "", "TPS et TVQ", ""},
        {"straße"},
    };
    const auto r = echange::importer_articles(conn, entetes, lignes);
    // Imported are CD-3, EF-1, GH-2 and STRASSE. Codes are trimmed and put in capitals, then
    // compared exactly: " ab-12 " meets the stored "AB-12", while "cd-3" becomes "CD-3" and does
    // not meet the stored lower-case one. The second "ef-1" is refused because of the first,
    // earlier in the same file.
    EXPECT_EQ(r.importes, 4);
    EXPECT_EQ(r.existants, (std::vector<std::string>{"AB-12", "EF-1"}));
    EXPECT_EQ(r.lignes_vides, 1);
    EXPECT_TRUE(r.refusees.empty());

    const auto cd = article("CD-3");
    ASSERT_TRUE(cd);
    EXPECT_EQ((*cd)["libelle_court"].texte(), "Vis");
    // An empty description takes the label, and an empty label takes the code, as EF-1 shows
    // further down. An empty unit becomes "unité".
    EXPECT_EQ((*cd)["description"].texte(), "Vis");
    EXPECT_EQ((*cd)["unite"].texte(), "unité");
    EXPECT_EQ((*cd)["prix_unitaire"].decimal(), Decimal::depuis_texte("12.50"));
    EXPECT_EQ((*cd)["prix_coutant"].decimal(), Decimal(0));
    // A cost of 0 that was written in the file is kept as zero, while an empty cell stays null, as
    // for EF-1: "costs nothing" and "cost unknown" are not the same.
    EXPECT_FALSE((*cd)["prix_coutant"].est_nul());
    EXPECT_EQ((*cd)["quantite_stock"].decimal(), Decimal(0));
    EXPECT_EQ((*cd)["type_art"].texte(), "bien");
    EXPECT_EQ((*cd)["nature"].texte(), "detaxee");
    EXPECT_EQ((*cd)["categorie"].texte(), "Quincaillerie");

    const auto ef = article("EF-1");
    EXPECT_EQ((*ef)["libelle_court"].texte(), "EF-1");
    EXPECT_EQ((*ef)["description"].texte(), "EF-1");
    EXPECT_EQ((*ef)["prix_unitaire"].decimal(), Decimal(0));
    EXPECT_TRUE((*ef)["prix_coutant"].est_nul());
    // "abc" in the quantity is dropped without refusing the row, unlike an unreadable price.
    EXPECT_TRUE((*ef)["quantite_stock"].est_nul());
    EXPECT_EQ((*ef)["type_art"].texte(), "bien");
    EXPECT_EQ((*ef)["nature"].texte(), "exoneree");

    const auto gh = article("GH-2");
    EXPECT_EQ((*gh)["description"].texte(), "Clou galvanisé");
    EXPECT_EQ((*gh)["unite"].texte(), "boîte");
    EXPECT_EQ((*gh)["prix_unitaire"].decimal(), Decimal(0));
    EXPECT_EQ((*gh)["prix_coutant"].decimal(), Decimal::depuis_texte("1.1"));
    // GH-2 has an empty quantity and becomes a service, while CD-3 with "0" and EF-1 with "abc"
    // become goods: in these rows what counts is that the quantity cell holds something, not that
    // it can be read.
    EXPECT_EQ((*gh)["type_art"].texte(), "service");
    EXPECT_EQ((*gh)["nature"].texte(), "taxable");
    EXPECT_TRUE((*gh)["categorie"].est_nul());
    EXPECT_EQ((*gh)["actif"].entier(), 1);

    // The capital form of "ß" is "SS", so putting a code in capitals can make it longer.
    EXPECT_TRUE(article("STRASSE"));
    EXPECT_EQ(conn.valeur("SELECT COUNT(*) FROM article WHERE code='cd-3'").entier(), 1);  // untouched
}

// A catalogue's « Nature fiscale » is read in the words people write there,
// accents and case aside; a cell it cannot read whole refuses its row,
// named by its line, never imported as taxable.
TEST_F(Echange, NaturesFiscales) {
    // "Non" means exempt but "Non exonéré" means taxable, and "0 %" is read as zero-rated while a
    // bare "0" below is refused. The cell therefore has to be understood as a whole; looking for a
    // known word inside it would misread these.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"Détaxée", "detaxee"},       {"detaxe", "detaxee"},         {"DÉTAXÉ (0 %)", "detaxee"},
        {"Zéro", "detaxee"},          {"Taux zéro", "detaxee"},      {"0 %", "detaxee"},
        {"zero-rated", "detaxee"},    {"Exonéré", "exoneree"},       {"exonérée", "exoneree"},
        {"Exempt", "exoneree"},       {"Exempté", "exoneree"},       {"EXEMPTÉE", "exoneree"},
        {"Non taxable", "exoneree"},  {"non-taxable", "exoneree"},   {"Aucune taxe", "exoneree"},
        {"Sans taxes", "exoneree"},   {"Pas de taxe", "exoneree"},   {"Non", "exoneree"},
        {"Tax exempt", "exoneree"},   {"TPS et TVQ", "taxable"},     {"", "taxable"},
        {"taxable", "taxable"},       {"Taxable", "taxable"},        {"Taxes", "taxable"},
        {"Oui", "taxable"},           {"Non exonéré", "taxable"},    {"TPS + TVQ", "taxable"},
        {"exoneree", "exoneree"},     {"detaxee", "detaxee"},
    };
    // Several of these contain a word that is valid alone, such as "Taxable sauf TVQ" or "Détaxé
    // ou exonéré", yet what surrounds it changes the meaning.
    const std::vector<std::string> illisibles = {"Bof", "15 %", "0", "Taxable sauf TVQ", "Détaxé ou exonéré", "?",
                                                 "HT", "Non applicable ici"};
    Lignes lignes;
    for (std::size_t i = 0; i < cas.size(); ++i) lignes.push_back({"N" + std::to_string(i), cas[i].first});
    for (std::size_t i = 0; i < illisibles.size(); ++i) lignes.push_back({"X" + std::to_string(i), illisibles[i]});
    const auto r = echange::importer_articles(conn, {"Code", "Nature fiscale"}, lignes);
    EXPECT_EQ(r.importes, static_cast<std::int64_t>(cas.size()));
    for (std::size_t i = 0; i < cas.size(); ++i)
        EXPECT_EQ(article("N" + std::to_string(i)).value()["nature"].texte(), cas[i].second) << cas[i].first;
    ASSERT_EQ(r.refusees.size(), illisibles.size());
    for (std::size_t i = 0; i < illisibles.size(); ++i) {
        EXPECT_EQ(r.refusees[i], "Article « X" + std::to_string(i) + " » (ligne " +
                                     std::to_string(cas.size() + i + 2) + ") non importé — Nature fiscale illisible : « " +
                                     illisibles[i] +
                                     " ». Écrivez « Taxable », « Détaxée » (taux zéro) ou « Exonérée » (aucune taxe).");
        EXPECT_FALSE(article("X" + std::to_string(i)));
    }
    echange::importer_articles(conn, {"Code"}, {{"sans-nature"}});
    EXPECT_EQ(article("SANS-NATURE").value()["nature"].texte(), "taxable");
    EXPECT_EQ(article("SANS-NATURE").value()["type_art"].texte(), "service");
}

TEST_F(Echange, RienDeNonFiniNEstStocke) {
    // Non-finite prices refuse their rows; a non-finite quantity is left out.
    const Lignes lignes = {{"a", "NaN", "Infinity", "1_000"}, {"b", "-inf", "nan", "sNaN"}, {"c", "", "", "nan"}};
    const auto r = echange::importer_articles(conn, {"Code", "Prix", "Coûtant", "Quantité"}, lignes);
    EXPECT_EQ(r.refusees.size(), 2u);
    std::vector<std::string> vus;
    // SQLite's typeof reports how the value is really stored, so a null cannot be confused with a
    // text such as "nan".
    conn.pour_chaque("SELECT code, prix_unitaire, typeof(prix_coutant), typeof(quantite_stock) FROM article "
                     "ORDER BY code",
                     {}, [&](const bd::Ligne& l) {
                         vus.push_back(l[0].texte() + "/" + l[1].decimal().texte() + "/" + l[2].texte() + "/" +
                                       l[3].texte());
                     });
    // Only the third row goes in: its empty price becomes 0, its empty cost stays null, and its
    // "nan" quantity is stored as null.
    EXPECT_EQ(vus, (std::vector<std::string>{"C/0/null/null"}));
}

// A price that cannot be read or stored refuses its row with a sentence,
// never becomes 0; the other rows are imported.
TEST_F(Echange, PrixIllisibleRefuseSaLigne) {
    struct Cas {
        const char* code;
        const char* prix;
        const char* coutant;
        const char* message;  // nullptr when imported
    };
    // The line numbers are part of the expected sentences, so inserting or moving a case means
    // renumbering those after it. An amount that parses but cannot be stored is shown in its plain
    // form, not as typed: "0,00001" becomes "0.00001" and "1E+25" is written out in full.
    const Cas cas[] = {
        {"A1", "abc", "", "Article « A1 » (ligne 2) non importé — Prix vendant illisible : « abc »."},
        {"A2", "NaN", "", "Article « A2 » (ligne 3) non importé — Prix vendant illisible : « NaN »."},
        {"A3", "", "-inf", "Article « A3 » (ligne 4) non importé — Prix coûtant illisible : « -inf »."},
        {"A4", "0,00001", "", "Article « A4 » (ligne 5) non importé — Prix vendant invalide : « 0.00001 » (au plus quatre "
                              "décimales)."},
        {"A5", "1E+25", "", "Article « A5 » (ligne 6) non importé — Prix vendant hors limites : « 10000000000000000000000000 » "
                            "(au plus 999 999 999 999,99 en valeur absolue)."},
        {"A6", "12,50 $", "7", nullptr},
        {"A7", "", "", nullptr},
        {"A8", "0,335", "0,0325", nullptr},  // finer than a cent: screws, fuel
    };
    Lignes lignes;
    std::vector<std::string> attendus;
    for (const Cas& c : cas) {
        lignes.push_back({c.code, c.prix, c.coutant});
        if (c.message) attendus.push_back(c.message);
    }
    const auto r = echange::importer_articles(conn, {"Code", "Prix", "Coûtant"}, lignes);
    EXPECT_EQ(r.refusees, attendus);
    EXPECT_EQ(r.importes, 3);
    // An article exists exactly when its case has no message, so a refused row that still got
    // stored would be caught.
    for (const Cas& c : cas) EXPECT_EQ(article(c.code).has_value(), c.message == nullptr) << c.code;
    EXPECT_EQ((*article("A8"))["prix_unitaire"].decimal(), Decimal::depuis_texte("0.335"));
    EXPECT_EQ((*article("A8"))["prix_coutant"].decimal(), Decimal::depuis_texte("0.0325"));
    EXPECT_EQ((*article("A6"))["prix_unitaire"].decimal(), Decimal::depuis_texte("12.50"));
    EXPECT_EQ((*article("A7"))["prix_unitaire"].decimal(), Decimal(0));
}

// ---------------------------------------------------------------- export

TEST_F(Echange, ExportDesClientsOctetPourOctet) {
    // The built-in client is already in the base, so an export with headings alone shows that it
    // is left out.
    EXPECT_EQ(exporte("clients"), "\xEF\xBB\xBFNom;Prénom;Compagnie;Adresse;Province;Téléphone;Cellulaire;Courriel;"
                                  "Langue;Note sur ses factures\r\n");
    conn.executer("INSERT INTO client (nom, nom_famille, prenom, adresse, langue, note_facture, telephone, province) "
                  "VALUES ('Roy', 'Roy', 'Émile', '12 rue A\nMontréal', 'fr', 'Net 30; merci', 4505551234, 'QC')");
    conn.executer("INSERT INTO client (nom, compagnie, langue, province) VALUES ('Acme', 'Acme \"la vraie\"', 'en', "
                  "'HC')");
    conn.executer("INSERT INTO client (nom, nom_famille, actif, archive_le) VALUES ('Zèbre', 'Zèbre', 0, '2024-01-01')");
    conn.executer("INSERT INTO client (nom) VALUES ('Sans nom')");
    // The client with only a display name has nothing to fill these columns, since that name is
    // not exported; its row is empty and comes first. Province codes become words, the archived
    // Zèbre is exported like the others, and cells with a line break, a semicolon or a quote are
    // quoted, with inner quotes doubled.
    EXPECT_EQ(exporte("clients"),
              "\xEF\xBB\xBFNom;Prénom;Compagnie;Adresse;Province;Téléphone;Cellulaire;Courriel;Langue;Note sur ses "
              "factures\r\n"
              ";;;;;;;;;\r\n"
              ";;\"Acme \"\"la vraie\"\"\";;Hors du Canada;;;;en;\r\n"
              "Roy;Émile;;\"12 rue A\nMontréal\";Québec;4505551234;;;fr;\"Net 30; merci\"\r\n"
              "Zèbre;;;;;;;;;\r\n");
}

TEST_F(Echange, ExportDesArticles) {
    conn.executer("INSERT INTO article (code, libelle_court, prix_unitaire, prix_coutant, quantite_stock, nature, "
                  "actif, type_art) VALUES ('B-2', 'Boulon', '1250.50', 0.1, '3', 'detaxee', 0, 'bien'), ('A-1', 'Vis', "
                  "'1E+3', NULL, NULL, 'taxable', 1, NULL)");
    // The literal is cut after the mark because "C" is a hexadecimal digit: joined, it would be
    // read as part of the last escape. The rows show that amounts lose their exponent and final
    // zeros ("1E+3" gives 1000, "1250.50" gives 1250.5), that a null cost is left empty, and that
    // the inactive B-2 is included.
    EXPECT_EQ(exporte("articles"),
              "\xEF\xBB\xBF" "Code;Libellé;Description;Type;Unité;Prix vendant;Prix coûtant;Quantité en stock;"
              "Nature fiscale;Catégorie\r\n"
              "A-1;Vis;;;;1000;;;taxable;\r\n"
              "B-2;Boulon;;bien;;1250.5;0.1;3;detaxee;\r\n");
}

TEST_F(Echange, ExportDesDocuments) {
    const auto roy = conn.executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
    const auto comptoir = conn.valeur("SELECT id FROM client WHERE systeme=1").entier();
    // Inserts a document with fixed amounts, so that only type, status, number and client vary. A
    // null pointer becomes an SQL null: a draft has no number, and an ordinary client has no
    // occasional name.
    auto document = [&](std::int64_t client, const char* type, const char* statut, const char* numero,
                        const char* occasionnel) {
        conn.executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, nom_occasionnel, "
                      "sous_total, total_taxes, total) VALUES (?,?,?,?, '2025-01-15', ?, '1087.61', '162.89', "
                      "'1250.50')",
                      {client, type, statut, numero ? bd::Valeur(numero) : bd::Valeur(),
                       occasionnel ? bd::Valeur(occasionnel) : bd::Valeur()});
    };
    document(roy, "facture", "emise", "F-1", nullptr);
    document(roy, "facture", "brouillon", nullptr, nullptr);
    document(comptoir, "facture", "payee", "F-2", "Passant; pressé");
    document(roy, "soumission", "annulee", "S-1", nullptr);
    document(roy, "note_credit", "emise", "NC-1", nullptr);
    // The draft is left out while the cancelled quotation stays. A walk-in sale shows the
    // occasional name instead of the built-in client's. The credit note is stored with positive
    // amounts and exported with negative ones, so that a column can be summed.
    EXPECT_EQ(exporte("factures"),
              "\xEF\xBB\xBFNuméro;Date;Client;Statut;Sous-total;Taxes;Total\r\n"
              "F-1;2025-01-15;Roy;emise;1087.61;162.89;1250.5\r\n"
              "F-2;2025-01-15;\"Passant; pressé\";payee;1087.61;162.89;1250.5\r\n"
              "S-1;2025-01-15;Roy;annulee;1087.61;162.89;1250.5\r\n"
              "NC-1;2025-01-15;Roy;emise;-1087.61;-162.89;-1250.5\r\n");
}

TEST_F(Echange, ExportRelitCeQuIlEcrit) {
    conn.executer("INSERT INTO client (nom, nom_famille, note_facture) VALUES ('Roy', 'Roy', 'a;b\r\nc \"d\"')");
    exporte("clients");
    const auto t = echange::lire_tableau(chemin("clients.csv"));
    EXPECT_EQ(t.entetes.front(), "Nom");
    ASSERT_EQ(t.lignes.size(), 1u);
    EXPECT_EQ(t.lignes[0][9], "a;b\r\nc \"d\"");
    // Roy is still in the base, so the duplicate search is turned off; with it on, his own
    // exported row would be skipped.
    const auto r = echange::importer_clients(conn, t.entetes, t.lignes, {}, false);
    EXPECT_EQ(r.importes, 1);
}

// An export guards formula-like texts for the spreadsheet, and re-imports
// them unchanged.
TEST_F(Echange, ExportNeutraliseLesFormules) {
    conn.executer("INSERT INTO client (nom, nom_famille, telephone, note_facture) "
                  "VALUES ('=cmd|calc', '=cmd|calc', '+1 514 555 1234', '@SUM(1)')");
    exporte("clients");
    // The raw file is checked first, because the reader removes the protecting apostrophe and
    // would hide its absence. A telephone starting with "+" is protected as well, since a
    // spreadsheet takes it for a formula.
    const std::string ecrit = test::lire_fichier(chemin("clients.csv"));
    EXPECT_NE(ecrit.find("'=cmd|calc"), std::string::npos);
    EXPECT_NE(ecrit.find("'+1 514 555 1234"), std::string::npos);
    EXPECT_NE(ecrit.find("'@SUM(1)"), std::string::npos);
    const auto t = echange::lire_tableau(chemin("clients.csv"));
    ASSERT_EQ(t.lignes.size(), 1u);
    for (const char* attendu : {"=cmd|calc", "+1 514 555 1234", "@SUM(1)"}) {
        EXPECT_NE(std::find(t.lignes[0].begin(), t.lignes[0].end(), attendu), t.lignes[0].end()) << attendu;
    }
}

// Opened by a spreadsheet that reads commas, an export still holds no
// formula and keeps a name with a comma in one piece; read back by the
// import, every text is what was exported.
TEST_F(Echange, ExportLuParUnTableurAVirgules) {
    conn.executer("INSERT INTO client (nom, nom_famille, note_facture) VALUES ('x,=1+1', 'x,=1+1', 'Payé,@SUM(A1),')");
    conn.executer("INSERT INTO client (nom, nom_famille, prenom, compagnie) "
                  "VALUES ('Dupont, Marie', 'Dupont, Marie', 'a,-b', 'Roy\t=2+2')");
    conn.executer("INSERT INTO article (code, libelle_court, description, prix_unitaire) "
                  "VALUES ('V-1', 'Vis,-10 %', 'a,\"=1+1', '0')");
    const auto comptoir = conn.valeur("SELECT id FROM client WHERE systeme=1").entier();
    conn.executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_emission, nom_occasionnel, "
                  "sous_total, total_taxes, total) VALUES (?, 'facture', 'emise', 'F-1', '2025-01-15', "
                  "'Passant,=1+1', '10', '0', '10')",
                  {comptoir});
    // Besides checking each kind, this loop writes the three files that the rest of the test
    // reads, so it has to come first.
    for (const char* quoi : {"clients", "articles", "factures"}) {
        EXPECT_EQ(test::formules_a_la_virgule(exporte(quoi)), std::vector<std::string>{}) << quoi;
    }
    const auto a_la_virgule = test::lu_a_la_virgule(test::lire_fichier(chemin("clients.csv")));
    ASSERT_EQ(a_la_virgule.size(), 3u);
    // Searching backwards from position 0 only tests the beginning of the cell. The comma reader
    // does not split on semicolons, so the name sits at the head of a longer cell and must not be
    // cut at its own comma.
    EXPECT_EQ(a_la_virgule[1][0].rfind("Dupont, Marie;", 0), 0u) << a_la_virgule[1][0];

    // Read with the program's own separator, the texts come back exactly as inserted, with no
    // trace of the protection: the inner commas, the tab and the quote are all there.
    const auto clients = echange::lire_tableau(chemin("clients.csv"));
    EXPECT_EQ(clients.lignes, (Lignes{{"Dupont, Marie", "a,-b", "Roy\t=2+2", "", "", "", "", "", "", ""},
                                      {"x,=1+1", "", "", "", "", "", "", "", "", "Payé,@SUM(A1),"}}));
    const auto articles = echange::lire_tableau(chemin("articles.csv"));
    EXPECT_EQ(articles.lignes, (Lignes{{"V-1", "Vis,-10 %", "a,\"=1+1", "", "", "0", "", "", "", ""}}));
    EXPECT_EQ(echange::lire_tableau(chemin("factures.csv")).lignes.at(0).at(2), "Passant,=1+1");
}

// Delimited text has the workbook's bounds: an oversized file or one of
// millions of (even empty) cells is refused before it fills the memory.
TEST_F(Echange, TexteDelimiteBorne) {
    test::ecrire_fichier(chemin("enorme.csv"), "Nom;Code\r\n");
    // Extends the file to one byte over 64 × 1024 × 1024 without writing that much text from
    // memory. Cut back to exactly that size it is read, so the limit itself is allowed.
    fs::resize_file(chemin("enorme.csv"), 64u * 1024 * 1024 + 1);
    EXPECT_EQ(message_de([&] { echange::lire_tableau(chemin("enorme.csv")); }),
              "Le fichier « enorme.csv » est trop volumineux pour être lu (plus de 64 Mo).");
    fs::resize_file(chemin("enorme.csv"), 64u * 1024 * 1024);
    EXPECT_EQ(echange::lire_tableau(chemin("enorme.csv")).entetes.size(), 2u);

    // N separators make N + 1 cells: two million semicolons give 2,000,001 and are refused, while
    // 1,999,999 on the next check give exactly two million and pass.
    EXPECT_EQ(message_de([&] { texte("x" + std::string(2'000'000, ';'), "separateurs.csv"); }),
              "Le fichier « separateurs.csv » contient trop de cellules pour être lu (plus de 2000000).");
    EXPECT_EQ(texte("x" + std::string(1'999'999, ';')).entetes.size(), 2'000'000u);
}

// The kind is checked before the file is opened, so a refused export leaves no empty file behind.
// A missing destination folder is not created: it raises a file system error.
TEST_F(Echange, GenreInconnuSansFichier) {
    const fs::path p = chemin("fournisseurs.csv");
    EXPECT_EQ(message_de([&] { echange::exporter(conn, "fournisseurs", p); }), "Rien à exporter pour « fournisseurs »");
    EXPECT_FALSE(fs::exists(p));
    EXPECT_THROW(echange::exporter(conn, "clients", chemin("dossier/absent/x.csv")), fs::filesystem_error);
}
