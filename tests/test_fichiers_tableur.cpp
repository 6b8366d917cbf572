// Client and article files as spreadsheets really write them, each embedded
// here byte for byte and imported as the user imports it, from the Fichier
// menu: Windows-1252 with CR LF, UTF-8 with its mark, UTF-16 with tabs,
// quoted cells holding line breaks and ';', workbooks with inline or shared
// strings and a merged title above the headings. Two people of one family
// are two clients; a catalogue's tax column is read or its row refused; digit
// groups are split by any space; a formula's price reads as it shows.

#include "support/fenetre_test.h"
#include "support/paquet_zip.h"

#include "moteur/echange/echange.h"
#include "moteur/stockage/chemins.h"

#include <QStringList>

using namespace moteur;
namespace fs = std::filesystem;

namespace {

// UTF-8 text as a spreadsheet on Windows saves it in its own code page:
// every character here is one byte of Windows-1252.
std::string en_cp1252(const std::string& utf8) {
    std::string octets;
    for (const char32_t c : QString::fromStdString(utf8).toUcs4()) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            octets += static_cast<char>(c);
        } else if (c == 0x2019) {
            octets += '\x92';
        } else if (c == 0x2014) {
            octets += '\x97';
        } else {
            ADD_FAILURE() << "pas en Windows-1252 : U+" << std::hex << static_cast<unsigned>(c);
        }
    }
    return octets;
}

// UTF-8 text as "Unicode text" is saved: UTF-16, little end first, with its mark.
std::string en_utf16(const std::string& utf8) {
    std::string octets = "\xFF\xFE";
    for (const QChar c : QString::fromStdString(utf8)) {
        const char16_t u = c.unicode();
        octets += static_cast<char>(u & 0xFF);
        octets += static_cast<char>(u >> 8);
    }
    return octets;
}

// A cell of a hand-made sheet: its text inline, or a number (a formula's
// result as the file saves it, with the formula when given).
std::string en_ligne(const std::string& ref, const std::string& texte) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + texte + "</t></is></c>";
}
std::string nombre(const std::string& ref, const std::string& valeur, const std::string& formule = {}) {
    return "<c r=\"" + ref + "\">" + (formule.empty() ? "" : "<f>" + formule + "</f>") + "<v>" + valeur + "</v></c>";
}
std::string partagee(const std::string& ref, int index) {
    return "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}
std::string rangee(int r, const std::string& cellules) {
    return "<row r=\"" + std::to_string(r) + "\">" + cellules + "</row>";
}

class FichiersTableur : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        base().executer("INSERT INTO emetteur (nom_commercial, nom_legal, adresse) VALUES ('Plomberie A/B', "
                        "'Plomberie inc.', '12 rue Saint-Jean, Québec QC G1R 1N4')");
        base().commit();
    }

    fs::path fichier(const std::string& nom, const std::string& octets) {
        const fs::path p = racine() / nom;
        test::ecrire_fichier(p, octets);
        return p;
    }
    fs::path classeur(const std::string& nom, const test::EntreesZip& entrees) {
        const fs::path p = racine() / nom;
        test::ecrire_zip(p, entrees);
        return p;
    }

    // The boxes of an import of `chemin` as `quoi`, its confirmation answered « Importer ».
    std::vector<app::Boite> importer(const fs::path& chemin, const char* quoi) {
        if (!fen) ouvrir();
        test::DemandesScriptees d;
        d.choisir(QString::fromStdString(chemin.string())).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        fen->_importer(QString::fromLatin1(quoi));
        return d.boites();
    }

    // What the company has committed, seen from another connection.
    std::vector<std::string> engages(const std::string& sql) {
        std::vector<std::string> r;
        bd::Connexion c = bd::connexion(chemins::chemin_bd());
        c.pour_chaque(sql, {}, [&](const bd::Ligne& l) {
            std::string t;
            for (std::size_t i = 0; i < l.taille(); ++i) t += (i ? "|" : "") + l[i].texte();
            r.push_back(t);
        });
        return r;
    }
};

}  // namespace

// Élise and Marc Tremblay, other first names, e-mails and phones: two
// clients, in a file saved in Windows-1252 with CR LF and quoted addresses
// holding a line break and ';'. Only the same person again is skipped, and
// the report names it by its line and whole name.
TEST_F(FichiersTableur, DeuxPersonnesDUneFamilleSontDeuxClients) {
    base().executer("INSERT INTO client (nom, prenom, nom_famille, courriel_affiche) VALUES ('Élise Tremblay', "
                    "'Élise', 'Tremblay', 'elise@tremblay.example')");
    base().commit();
    const fs::path csv = fichier(
        "clients.csv",
        en_cp1252("Nom;Prénom;Courriel;Téléphone;Adresse\r\n"
                  "Tremblay;Marc;marc@tremblay.example;418 555-0101;\"12 rue des Érables\r\nQuébec QC G1R 1N4\"\r\n"
                  "Tremblay;Élise;;;\r\n"
                  "Tremblay;Julie;;418 555-0101;\"12 rue des Érables; app. 2\r\nQuébec QC G1R 1N4\"\r\n"
                  "TREMBLAY;marc;;;\r\n"
                  "Gagnon;Luc;luc@gagnon.example;;\r\n"
                  ";;luc@gagnon.example;;\r\n"
                  "Gagnon;;LUC@gagnon.example;;\r\n"
                  "Roy;Anne;luc@gagnon.example;;\r\n"
                  "D’Amours;Zoé;;;\r\n"));
    const auto boites = importer(csv, "clients");
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_EQ(boites[1].texte.toStdString(),
              "5 fiches importées.\n"
              "3 déjà présentes, sautées : Élise Tremblay (ligne 3), marc TREMBLAY (ligne 5), Gagnon (ligne 8)\n"
              "1 ligne vide ignorée.\n"
              "3 fiches sans province (le fichier ne la disait pas) : Luc Gagnon, Anne Roy, Zoé D’Amours. "
              "Choisissez-la sur leur fiche avant de leur facturer.");
    EXPECT_EQ(engages("SELECT nom, province, adresse FROM client WHERE nom_famille='Tremblay' ORDER BY id"),
              (std::vector<std::string>{"Élise Tremblay||", "Marc Tremblay|QC|12 rue des Érables\r\nQuébec QC G1R 1N4",
                                        "Julie Tremblay|QC|12 rue des Érables; app. 2\r\nQuébec QC G1R 1N4"}));
    EXPECT_EQ(engages("SELECT nom FROM client WHERE nom_famille IN ('Gagnon', 'Roy', 'D’Amours') ORDER BY id"),
              (std::vector<std::string>{"Luc Gagnon", "Anne Roy", "Zoé D’Amours"}));
}

// A catalogue workbook whose strings are shared, its « Nature fiscale » in
// the words people write: each read, and a word it cannot read refuses its
// row by line, never imported as taxable. The kind of article too.
TEST_F(FichiersTableur, LaNatureFiscaleDuCatalogueEstLueOuSaLigneRefusee) {
    const std::vector<std::pair<std::string, std::string>> natures{
        {"Non taxable", "exoneree"}, {"Exempt", "exoneree"},   {"Exempté", "exoneree"}, {"Exonéré", "exoneree"},
        {"AUCUNE TAXE", "exoneree"}, {"Détaxé", "detaxee"},    {"Zéro", "detaxee"},     {"Taxable", "taxable"},
        {"TPS et TVQ", "taxable"},   {"", "taxable"},          {"Bof", ""},             {"Taxable sauf TVQ", ""},
    };
    std::vector<std::string> chaines{"Code", "Libellé", "Prix", "Nature fiscale", "Type", "Bien", "Texte"};
    const auto indice = [&](const std::string& t) {
        const auto trouve = std::find(chaines.begin(), chaines.end(), t);
        if (trouve != chaines.end()) return static_cast<int>(trouve - chaines.begin());
        chaines.push_back(t);
        return static_cast<int>(chaines.size() - 1);
    };
    std::string lignes = rangee(1, partagee("A1", 0) + partagee("B1", 1) + partagee("C1", 2) + partagee("D1", 3) +
                                       partagee("E1", 4));
    for (std::size_t i = 0; i < natures.size(); ++i) {
        const std::string r = std::to_string(i + 2);
        const std::string nature = natures[i].first.empty() ? "" : partagee("D" + r, indice(natures[i].first));
        lignes += rangee(static_cast<int>(i) + 2, partagee("A" + r, indice("N-" + std::to_string(i))) +
                                                      partagee("B" + r, indice("Article " + std::to_string(i))) +
                                                      nombre("C" + r, "10") + nature +
                                                      (i % 2 ? partagee("E" + r, i % 4 == 1 ? 5 : 6) : ""));
    }
    lignes += rangee(14, partagee("A14", indice("T-1")) + partagee("E14", indice("Sorte de chose")));
    std::string sst;
    for (const std::string& c : chaines) sst += "<si><t>" + c + "</t></si>";
    const auto boites = importer(classeur("catalogue.xlsx", test::classeur_minimal(lignes, sst)), "articles");
    ASSERT_EQ(boites.size(), 2u);
    const std::string conseil = " ». Écrivez « Taxable », « Détaxée » (taux zéro) ou « Exonérée » (aucune taxe).";
    EXPECT_EQ(boites[1].texte.toStdString(),
              "10 fiches importées.\n3 lignes refusées :\n"
              "Article « N-10 » (ligne 12) non importé — Nature fiscale illisible : « Bof" + conseil + "\n" +
              "Article « N-11 » (ligne 13) non importé — Nature fiscale illisible : « Taxable sauf TVQ" + conseil +
              "\nArticle « T-1 » (ligne 14) non importé — Type illisible : « Sorte de chose ». Écrivez « Service », "
              "« Bien » ou « Texte ».");
    for (std::size_t i = 0; i < natures.size(); ++i) {
        const auto lu = engages("SELECT nature, type_art FROM article WHERE code='N-" + std::to_string(i) + "'");
        if (natures[i].second.empty()) {
            EXPECT_TRUE(lu.empty()) << natures[i].first;
            continue;
        }
        const std::string type = i % 2 == 0 ? "service" : i % 4 == 1 ? "bien" : "texte";
        EXPECT_EQ(lu, std::vector<std::string>{natures[i].second + "|" + type}) << natures[i].first;
    }
}

// "1 234,56" as a spreadsheet set up in French writes it, with the narrow
// no-break space (or a thin, a figure or a no-break one) between digit
// groups, in a tab-separated file of UTF-16: every one reads.
TEST_F(FichiersTableur, ToutEspaceSepareLesGroupesDeChiffres) {
    const fs::path txt = fichier("catalogue.txt", en_utf16("Code\tLibellé\tPrix\tPrix coûtant\tQuantité\r\n"
                                                           "V-1\tVis\t1\u202F234,56 $\t0,335\t1\u00A0000\r\n"
                                                           "V-2\tÉcrou\t12\u2009345\t1\u20070\t\r\n"
                                                           "V-3\t\"Boulon\t« long »\"\t\u00A01 000,5\u00A0$\t\t"
                                                           "2\u202F500\r\n"));
    const auto boites = importer(txt, "articles");
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_EQ(boites[1].texte, QStringLiteral("3 fiches importées."));
    EXPECT_EQ(engages("SELECT code, libelle_court, prix_unitaire, prix_coutant, quantite_stock FROM article ORDER BY "
                      "code"),
              (std::vector<std::string>{"V-1|Vis|1234.56|0.335|1000", "V-2|Écrou|12345|10|",
                                        "V-3|Boulon\t« long »|1000.5||2500"}));
}

// Prices a formula computed, saved with the double's seventeen digits
// (=1.1*3 saved 3.3000000000000003), read as the spreadsheet shows them;
// a telephone saved as a number keeps its digits.
TEST_F(FichiersTableur, UnPrixCalculeSeLitCommeLeTableurLeMontre) {
    const std::string lignes =
        rangee(1, en_ligne("A1", "Code") + en_ligne("B1", "Prix") + en_ligne("C1", "Prix coûtant") +
                      en_ligne("D1", "Quantité")) +
        rangee(2, en_ligne("A2", "P-1") + nombre("B2", "3.3000000000000003", "1.1*3") +
                      nombre("C2", "0.30000000000000004", "0.1+0.2") + nombre("D2", "7.0000000000000009", "0.7*10")) +
        rangee(3, en_ligne("A3", "P-2") + nombre("B3", "59.970000000000006", "19.99*3") +
                      nombre("C3", "2.6749999999999998") + nombre("D3", "2.9999999999999996", "3-4.4E-16")) +
        rangee(4, en_ligne("A4", "P-3") + nombre("B4", "1234567.8899999999", "B3*20586.9") + nombre("C4", "0.1")) +
        rangee(5, en_ligne("A5", "P-4") + nombre("B5", "1.0000000000000001E-5", "0.00001"));
    const auto boites = importer(classeur("prix.xlsx", test::classeur_minimal(lignes)), "articles");
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_EQ(boites[1].texte.toStdString(),
              "3 fiches importées.\n1 ligne refusée :\nArticle « P-4 » (ligne 5) non importé — Prix vendant invalide : "
              "« 0.00001 » (au plus quatre décimales).");
    EXPECT_EQ(engages("SELECT code, prix_unitaire, prix_coutant, quantite_stock FROM article ORDER BY code"),
              (std::vector<std::string>{"P-1|3.3|0.3|7", "P-2|59.97|2.675|3", "P-3|1234567.89|0.1|"}));

    const std::string clients = rangee(1, en_ligne("A1", "Nom") + en_ligne("B1", "Téléphone")) +
                                rangee(2, en_ligne("A2", "Roy") + nombre("B2", "4185550101"));
    importer(classeur("clients.xlsx", test::classeur_minimal(clients)), "clients");
    EXPECT_EQ(engages("SELECT telephone FROM client WHERE nom='Roy'"), std::vector<std::string>{"4185550101"});
}

// A merged title above the headings, as a workbook's first row often holds:
// the headings are found on the row below it, the confirmation says so, and
// the rows are numbered as the sheet numbers them. A UTF-8 file with its
// mark, a title and a blank line before its headings, likewise; headings
// further down than the tenth row are asked for in the refusal.
TEST_F(FichiersTableur, UnTitreAuDessusDesTitresDeColonnes) {
    test::EntreesZip entrees = test::classeur_minimal("");
    const std::string lignes = rangee(1, en_ligne("A1", "Mes clients — liste 2026")) +
                               rangee(2, en_ligne("A2", "Nom") + en_ligne("B2", "Prénom") + en_ligne("C2", "Ville")) +
                               rangee(3, en_ligne("A3", "Tremblay") + en_ligne("B3", "Élise") + en_ligne("C3", "Lévis")) +
                               rangee(4, en_ligne("A4", "Tremblay") + en_ligne("B4", "Marc")) +
                               rangee(5, en_ligne("A5", "TREMBLAY") + en_ligne("B5", "élise"));
    for (auto& [nom, contenu] : entrees) {
        if (nom != "xl/worksheets/sheet1.xml") continue;
        contenu = test::feuille_xml(lignes);
        contenu.insert(contenu.find("</worksheet>"), "<mergeCells count=\"1\"><mergeCell ref=\"A1:C1\"/></mergeCells>");
    }
    auto boites = importer(classeur("titre.xlsx", entrees), "clients");
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_TRUE(boites[0].texte.startsWith(
        QStringLiteral("3 lignes trouvées dans ce fichier.\nTitres des colonnes lus sur sa ligne 2 : ce qui est "
                       "au-dessus n'est pas importé.\n\nColonnes reconnues :\n   • « Nom » → Nom\n"
                       "   • « Prénom » → Prénom\n   • « Ville » → Ville\n\n")))
        << boites[0].texte.toStdString();
    EXPECT_TRUE(boites[1].texte.startsWith(
        QStringLiteral("2 fiches importées.\n1 déjà présente, sautée : élise TREMBLAY (ligne 5)\n")))
        << boites[1].texte.toStdString();
    EXPECT_EQ(engages("SELECT nom, adresse FROM client WHERE nom_famille='Tremblay' ORDER BY id"),
              (std::vector<std::string>{"Élise Tremblay|Lévis", "Marc Tremblay|"}));

    const fs::path csv =
        fichier("titre.csv", "\xEF\xBB\xBFListe des clients;;\r\n;;\r\nCompagnie;Courriel;Note\r\n"
                             "\"L'Érable inc.\";erable@exemple.ca;\"Livrer; côté cour\r\nsonner deux fois\"\r\n");
    boites = importer(csv, "clients");
    ASSERT_EQ(boites.size(), 2u);
    EXPECT_TRUE(boites[0].texte.contains(QStringLiteral("\nTitres des colonnes lus sur sa ligne 3 : ")))
        << boites[0].texte.toStdString();
    EXPECT_EQ(engages("SELECT nom, note_facture FROM client WHERE compagnie='L''Érable inc.'"),
              std::vector<std::string>{"L'Érable inc.|Livrer; côté cour\r\nsonner deux fois"});

    // Headings on the eleventh row: the refusal says where they belong.
    std::string loin = "Liste\r\n";
    for (int i = 0; i < 9; ++i) loin += "note " + std::to_string(i) + "\r\n";
    loin += "Nom;Prénom\r\nRoy;Anne\r\n";
    const std::size_t avant = engages("SELECT id FROM client").size();
    test::DemandesScriptees d;
    d.choisir(QString::fromStdString(fichier("loin.csv", loin).string())).cliquer(QMessageBox::Ok);
    fen->_importer(QStringLiteral("clients"));
    ASSERT_EQ(d.boites().size(), 1u);
    EXPECT_TRUE(d.boite_no(0).texte.endsWith(
        QStringLiteral("Impossible de trouver la colonne des noms. Votre fichier doit avoir au moins une colonne "
                       "« Nom » ou « Compagnie », dont le titre est sur l'une de ses 10 premières lignes. Rien n'a "
                       "été importé.")))
        << d.boite_no(0).texte.toStdString();
    EXPECT_EQ(engages("SELECT id FROM client").size(), avant);
}

// The headings are looked for where a title leaves them: the first row when
// it holds them, even with a title-like word; a row below it only when it
// holds more of them; rows past the tenth never.
TEST(SituerEntetes, LaRangeeQuiEnReconnaitLePlus) {
    struct Cas {
        std::vector<std::vector<std::string>> rangees;  // the first one is read as headings
        std::size_t ligne_entetes;
        std::size_t lignes_restantes;
    };
    const Cas cas[] = {
        {{{"Nom", "Prénom"}, {"Roy", "Anne"}}, 1, 1},
        {{{"Liste 2026"}, {"Nom", "Prénom"}, {"Roy", "Anne"}}, 2, 1},
        // A title that is a heading word: the row below recognises more.
        {{{"Client"}, {"Nom", "Prénom", "Courriel"}, {"Roy", "Anne", "a@x.ca"}}, 2, 1},
        {{{"Nom", "Prénom"}, {"Nom", "Prénom", "Courriel"}}, 2, 0},
        {{{"x"}, {"y"}, {"z"}}, 1, 2},
        {{{"x"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"Nom"}}, 1, 10},
        {{{"x"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"y"}, {"Nom"}, {"Roy"}}, 10, 1},
    };
    for (const Cas& c : cas) {
        echange::Tableau t;
        t.entetes = c.rangees.front();
        for (std::size_t i = 1; i < c.rangees.size(); ++i) {
            t.lignes.push_back(c.rangees[i]);
            t.numeros.push_back(i + 1);
        }
        const echange::Tableau situe = echange::situer_entetes(t, echange::CHAMPS_CLIENT_IMPORT);
        SCOPED_TRACE(c.rangees.size());
        EXPECT_EQ(situe.ligne_entetes, c.ligne_entetes);
        EXPECT_EQ(situe.lignes.size(), c.lignes_restantes);
        EXPECT_EQ(situe.numeros.size(), c.lignes_restantes);
        EXPECT_EQ(situe.entetes, c.rangees[c.ligne_entetes - 1]);
    }
}
