// The import as the user runs it from the main window, on real files: text
// files in one encoding, in two, or in none; names and addresses holding an
// invisible direction control; a large workbook read and imported under a
// progress box that the user stops midway.

#include "support/annuler_patience.h"
#include "support/fenetre_test.h"
#include "support/paquet_zip.h"

#include "moteur/stockage/chemins.h"


using namespace moteur;
namespace fs = std::filesystem;

namespace {

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

class ImportFichiers : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        base().executer("INSERT INTO emetteur (nom_commercial, nom_legal) VALUES ('Plomberie A/B', 'Plomberie inc.')");
        base().commit();
    }
    // What the company has committed, seen from another connection.
    std::int64_t engage(const std::string& sql) { return bd::connexion(chemins::chemin_bd()).valeur(sql).entier(); }
    std::int64_t clients_engages() { return engage("SELECT COUNT(*) FROM client WHERE COALESCE(systeme,0)=0"); }

    fs::path fichier(const std::string& nom, const std::string& octets) {
        const fs::path p = racine() / nom;
        test::ecrire_fichier(p, octets);
        return p;
    }
};

// A workbook of `n` clients under its heading row, every text inline.
test::EntreesZip classeur_clients(int n, const std::string& nom_premier = "Importé 1") {
    const auto cellule = [](const char* ref, int ligne, const std::string& texte) {
        return "<c r=\"" + std::string(ref) + std::to_string(ligne) + "\" t=\"inlineStr\"><is><t>" + texte + "</t></is></c>";
    };
    std::string lignes = "<row r=\"1\">" + cellule("A", 1, "Nom") + cellule("B", 1, "Téléphone") +
                         cellule("C", 1, "Adresse") + "</row>";
    for (int i = 1; i <= n; ++i) {
        const int r = i + 1;
        lignes += "<row r=\"" + std::to_string(r) + "\">" +
                  cellule("A", r, i == 1 ? nom_premier : "Importé " + std::to_string(i)) +
                  cellule("B", r, "418 555-" + std::to_string(1000 + i)) +
                  cellule("C", r, std::to_string(i) + " rue des Érables, Québec") + "</row>";
    }
    return test::classeur_minimal(lignes);
}

}  // namespace

// A text file is read in the one encoding it is written in; a file that
// mixes UTF-8 with another encoding, or that is no text, is refused in words
// that name the line at fault, and nothing is imported.
TEST_F(ImportFichiers, EncodagesDesFichiersTexte) {
    auto& f = ouvrir();
    struct Cas {
        const char* nom;
        std::string octets;
        QString refus;  // empty: imported
    };
    const QString melange = QStringLiteral(
        " mélange deux encodages : sa ligne 3 n'est pas en UTF-8 comme le reste du fichier. Ouvrez-le dans votre "
        "tableur, enregistrez-le de nouveau en « CSV UTF-8 », puis importez-le.");
    const Cas cas[] = {
        {"utf8.csv", "Nom;Ville\r\nB\xC3\xA9land;L\xC3\xA9vis\r\nC\xC3\xB4t\xC3\xA9;Qu\xC3\xA9" "bec\r\n", {}},
        {"marque.csv", "\xEF\xBB\xBFNom;Ville\r\nB\xC3\xA9land;L\xC3\xA9vis\r\nC\xC3\xB4t\xC3\xA9;Qu\xC3\xA9" "bec\r\n", {}},
        {"windows.csv", "Nom;Ville\r\nB\xE9land;L\xE9vis\r\nC\xF4t\xE9;Qu\xE9" "bec\r\n", {}},
        {"melange.csv", "Nom;Ville\r\nB\xC3\xA9land;L\xC3\xA9vis\r\nC\xF4t\xE9;Qu\xE9" "bec\r\n",
         QStringLiteral("Le fichier « melange.csv »") + melange},
        {"marque_melange.csv", "\xEF\xBB\xBFNom;Ville\r\nBeland;Levis\r\nC\xF4t\xE9;Qu\xE9" "bec\r\n",
         QStringLiteral("Le fichier « marque_melange.csv »") + melange},
        {"binaire.csv", std::string("Nom;Ville\r\nB\xE9land\r\nR\0y\r\n", 24),
         QStringLiteral("Le fichier « binaire.csv » n'est pas un texte lisible : sa ligne 3 contient des octets qui ne "
                        "sont ni de l'UTF-8 ni du Windows-1252. Enregistrez-le depuis votre tableur en classeur "
                        "(.xlsx) ou en « CSV UTF-8 », puis importez-le.")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::int64_t avant = clients_engages();
        test::DemandesScriptees d;
        d.choisir(q(fichier(c.nom, c.octets)));
        if (c.refus.isEmpty()) {
            d.cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        } else {
            d.cliquer(QMessageBox::Ok);
        }
        f._importer(QStringLiteral("clients"));
        if (!c.refus.isEmpty()) {
            ASSERT_EQ(d.boites().size(), 1u);
            EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Importer"));
            EXPECT_EQ(d.boite_no(0).texte, c.refus);
            EXPECT_EQ(clients_engages(), avant);
            continue;
        }
        // "Lévis" alone names no province: the client's is to choose.
        EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("2 fiches importées.\n1 fiche sans province (le fichier ne "
                                                      "la disait pas) : Béland. Choisissez-la sur sa fiche avant de "
                                                      "lui facturer."));
        EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom='Béland' AND adresse='Lévis'"), 1);
        EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom='Côté' AND adresse='Québec'"), 1);
        base().executer("DELETE FROM client WHERE nom IN ('Béland', 'Côté')");
        base().commit();
    }
    EXPECT_FALSE(base().transaction_ouverte());
}

// A name or an address holding an invisible direction control, in a CSV
// file or a workbook, is refused with its row in the report; the others are
// imported, and no such character reaches the base.
TEST_F(ImportFichiers, ControlesDeDirectionRefusesALImport) {
    auto& f = ouvrir();
    const std::string rlo = "\u202E", pdi = "\u2069";
    const fs::path csv = fichier("clients.csv", "Nom;Adresse\nGagnon" + rlo + ";1 rue A\nRoy;2 rue B, Lévis QC\n");
    test::ecrire_zip(racine() / "adresse.xlsx",
                     test::classeur_minimal("<row><c t=\"inlineStr\"><is><t>Nom</t></is></c><c t=\"inlineStr\"><is>"
                                            "<t>Adresse</t></is></c></row><row><c t=\"inlineStr\"><is><t>Pelletier</t>"
                                            "</is></c><c t=\"inlineStr\"><is><t>3 ch. du Lac" + pdi +
                                            "</t></is></c></row>"));
    struct Cas {
        fs::path chemin;
        QString rapport;
    };
    const QString sens = QStringLiteral(" contient un caractère invisible qui inverse le sens du texte (contrôle de "
                                        "direction) : retirez-le.");
    const Cas cas[] = {
        {csv, QStringLiteral("1 fiche importée.\n1 ligne refusée :\nClient « Gagnon » (ligne 2) non importé — Nom") + sens},
        {racine() / "adresse.xlsx",
         QStringLiteral("0 fiche importée.\n1 ligne refusée :\nClient « Pelletier » (ligne 2) non importé — Adresse") +
             sens},
    };
    for (const Cas& c : cas) {
        test::DemandesScriptees d;
        d.choisir(q(c.chemin)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        f._importer(QStringLiteral("clients"));
        EXPECT_EQ(d.boite_no(1).texte.toStdString(), c.rapport.toStdString());
    }
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom='Roy'"), 1);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE instr(nom, char(8238)) OR instr(adresse, char(8297))"), 0);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom IN ('Gagnon', 'Pelletier')"), 0);
}

// A name holding a character without width or a non-character, in a CSV
// file, is refused with its row like a direction control; none reaches the
// base.
TEST_F(ImportFichiers, SansLargeurRefuseALImport) {
    auto& f = ouvrir();
    const fs::path csv =
        fichier("clients.csv", "Nom;Adresse\nGa\u200Bgnon;1 rue A\nRoy;2 rue B, Lévis QC\nPel\uFEFFletier;3 rue C\nTr\uFFFEmblay;4 rue D\n");
    test::DemandesScriptees d;
    d.choisir(q(csv)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    const QString invisible = QStringLiteral(" non importé — Nom contient un caractère invisible (espace sans largeur ou "
                                             "non-caractère) : retirez-le.");
    EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("1 fiche importée.\n3 lignes refusées :\nClient « Gagnon » (ligne 2)") +
                                       invisible + QStringLiteral("\nClient « Pelletier » (ligne 4)") + invisible +
                                       QStringLiteral("\nClient « Trmblay » (ligne 5)") + invisible);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom='Roy'"), 1);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom LIKE 'Ga%' OR nom LIKE 'Pel%' OR nom LIKE 'Tr%'"), 0);
}

// A large workbook is read, then imported, under a progress box with
// "Annuler": stopped while reading, nothing is asked nor written; stopped
// midway through the rows, the rows already written are undone and the user
// is told; left to run, every row is there.
TEST_F(ImportFichiers, GrandClasseurLuEtImporteSousUneBarreQuOnPeutArreter) {
    constexpr int LIGNES = 3000;
    const fs::path xlsx = racine() / "clients.xlsx";
    test::ecrire_zip(xlsx, classeur_clients(LIGNES));
    auto& f = ouvrir();
    const std::int64_t avant = clients_engages();
    {
        test::AnnulerAMiChemin annuleur(QStringLiteral("Lecture du fichier — un instant…"));
        test::DemandesScriptees d;
        d.choisir(q(xlsx)).cliquer(QMessageBox::Ok);
        f._importer(QStringLiteral("clients"));
        EXPECT_TRUE(annuleur.annule());
        // Bytes are no count of the user's: the bar reads as a share.
        ASSERT_FALSE(annuleur.comptes.empty());
        EXPECT_TRUE(annuleur.comptes.back().endsWith(QStringLiteral("\u00A0%"))) << annuleur.comptes.back().toStdString();
        // Told it stopped, and asked nothing more.
        ASSERT_EQ(d.boites().size(), 1u);
        EXPECT_EQ(d.boite_no(0).titre, QStringLiteral("Importer"));
        EXPECT_EQ(d.boite_no(0).texte, QStringLiteral("Lecture annulée : aucune fiche n'a été importée."));
    }
    {
        std::int64_t ecrits_au_moment = 0;
        std::int64_t au_debut = -1;
        test::AnnulerAMiChemin annuleur(QStringLiteral("Importation en cours — un instant…"), [&] {
            ecrits_au_moment = base().valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Importé %'").entier();
        });
        annuleur.au_ouvrir = [&] {
            au_debut = base().valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Importé %'").entier();
        };
        test::DemandesScriptees d;
        d.choisir(q(xlsx)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
        f._importer(QStringLiteral("clients"));
        ASSERT_TRUE(annuleur.annule());
        // The box was up before the first row, and the stop came midway;
        // its bar counted the rows.
        EXPECT_EQ(au_debut, 0);
        ASSERT_FALSE(annuleur.comptes.empty());
        EXPECT_TRUE(annuleur.comptes.back().endsWith(QStringLiteral(" sur 3000"))) << annuleur.comptes.back().toStdString();
        EXPECT_GT(ecrits_au_moment, LIGNES / 3);
        EXPECT_LT(ecrits_au_moment, LIGNES);
        ASSERT_EQ(d.boites().size(), 2u);
        EXPECT_EQ(d.boite_no(1).titre, QStringLiteral("Importer"));
        EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("Importation annulée : aucune fiche n'a été importée."));
    }
    EXPECT_FALSE(base().transaction_ouverte());
    EXPECT_EQ(base().valeur("SELECT COUNT(*) FROM client WHERE nom LIKE 'Importé %'").entier(), 0);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client_courriel"), 0);
    // A later commit of something else carries nothing of the stopped import.
    base().executer("UPDATE emetteur SET telephone='418 555-0000'");
    base().commit();
    EXPECT_EQ(clients_engages(), avant);

    test::DemandesScriptees d;
    d.choisir(q(xlsx)).cliquer(QMessageBox::Yes).cliquer(QMessageBox::Ok);
    f._importer(QStringLiteral("clients"));
    EXPECT_EQ(d.boite_no(1).texte, QStringLiteral("3000 fiches importées."));
    EXPECT_EQ(clients_engages(), avant + LIGNES);
    EXPECT_EQ(engage("SELECT COUNT(*) FROM client WHERE nom='Importé 3000' AND adresse='3000 rue des Érables, Québec'"),
              1);
}
