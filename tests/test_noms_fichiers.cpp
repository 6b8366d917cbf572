/*
 * Checks how a free-form name becomes one usable as a file or folder name: unwanted characters are
 * dropped without a substitute, the ends are trimmed, the length is bounded in UTF-8 bytes, and a
 * fallback stands in when nothing is left. The first four tests call the cleaning function
 * directly, mostly through tables of inputs and expected results. The last one goes through a
 * whole backup, with the company's name read from the base, and inspects the folder that comes
 * out.
 */
#include "support/environnement.h"

#include "moteur/commun/noms_fichiers.h"
#include "moteur/securite/sauvegarde.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

using moteur::noms_fichiers::nettoyer_nom_fichier;
namespace fs = std::filesystem;

TEST(NomsFichiers, NettoieLesCaracteresDeChemin) {
    struct Cas {
        std::string nom;
        std::string attendu;
    };
    // Spaces around a dropped character stay, hence the double spaces in the third case. Final
    // dots and spaces go, while a leading or inner dot is kept. "../.." loses its slash, becomes
    // four dots, is trimmed to nothing and ends as the default "Entreprise".
    const std::vector<Cas> cas = {
        {"Atelier Nord", "Atelier Nord"},
        {"Les Ateliers A/B inc.", "Les Ateliers AB inc"},
        {"Plomberie <Tremblay> : \"Pro\" | Rive-Sud?*", "Plomberie Tremblay  Pro  Rive-Sud"},
        {"C:\\Windows\\Temp", "CWindowsTemp"},
        {"  Nord\t", "Nord"},
        {"Café Olé . . ", "Café Olé"},
        {"Les Ateliers A.B. inc", "Les Ateliers A.B. inc"},
        {". Nord", ". Nord"},
        {"../..", "Entreprise"},
        {"<>:\"/\\|?*", "Entreprise"},
        {" . . ", "Entreprise"},
        {"", "Entreprise"},
    };
    for (const Cas& c : cas) EXPECT_EQ(nettoyer_nom_fichier(c.nom), c.attendu) << c.nom;
}

TEST(NomsFichiers, RepliAuChoixQuandRienNeReste) {
    // The second argument serves only when cleaning leaves nothing; one surviving letter is enough
    // to set it aside.
    EXPECT_EQ(nettoyer_nom_fichier("///", "Sans nom"), "Sans nom");
    EXPECT_EQ(nettoyer_nom_fichier("Nord/", "Sans nom"), "Nord");
}

TEST(NomsFichiers, RetireLesCaracteresDeControle) {
    using namespace std::string_literals;
    struct Cas {
        std::string nom;
        std::string attendu;
    };
    // The s suffix keeps the NUL bytes, where a plain literal would end at the first one. Some
    // literals are split because a hex escape takes in each hex digit that follows: "\xae"
    // directly before "exe" would swallow the "e". Only the escape byte of "\x1b[31m" is a
    // control, so "[31m" remains.
    const std::vector<Cas> cas = {
        {"Nord\0Sud"s, "NordSud"},
        {"\0\0\0"s, "Entreprise"},
        {"Ligne 1\nLigne 2\r", "Ligne 1Ligne 2"},
        {"A\tB\x1b[31m\x7f", "AB[31m"},
        {"Nord\xc2\x85Sud", "NordSud"},  // U+0085, a C1 control
        // A right-to-left override would show "Facture fdp.exe" as another name.
        {"Facture \xe2\x80\xae" "exe.fdp", "Facture exe.fdp"},
        {"A\xe2\x81\xa6" "B\xe2\x80\x8b" "C", "ABC"},  // isolate and zero-width marks
    };
    // The input is printed in hex on failure, since its control characters would not show.
    for (const Cas& c : cas) EXPECT_EQ(nettoyer_nom_fichier(c.nom), c.attendu) << QString::fromStdString(c.nom).toUtf8().toHex().toStdString();
}

TEST(NomsFichiers, BorneEnOctetsSansCouperUnCaractere) {
    const std::size_t max = moteur::noms_fichiers::OCTETS_MAX;
    // Broken UTF-8 decodes to U+FFFD and no longer matches its own bytes; the second test also
    // refuses a U+FFFD properly encoded in the result.
    const auto valide = [](const std::string& s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8().toStdString() == s &&
               !QString::fromStdString(s).contains(QChar::ReplacementCharacter);
    };
    struct Cas {
        std::string nom;
        std::size_t octets;  // expected length
    };
    std::string emojis;
    for (int i = 0; i < 40; ++i) emojis += "\xF0\x9F\x94\xA7";  // U+1F527, four bytes
    // Lengths follow OCTETS_MAX, but the 160 bytes of emojis must be cut to exactly that bound, so
    // it has to be a multiple of four no greater than 160. The last case shows that trimming comes
    // after the cut: the first max bytes end in ". ", which leaves max - 2.
    const std::vector<Cas> cas = {
        {std::string(300, 'a'), max},
        {std::string(max, 'b'), max},
        {std::string(max - 1, 'c') + "é", max - 1},  // é (2 bytes) does not fit whole
        {[] { std::string s; for (int i = 0; i < 200; ++i) s += "é"; return s; }(), max},
        {emojis, max},
        {std::string(max - 2, 'd') + ". " + std::string(10, 'e'), max - 2},  // the cut leaves ". ": trimmed
    };
    for (const Cas& c : cas) {
        const std::string r = nettoyer_nom_fichier(c.nom);
        EXPECT_EQ(r.size(), c.octets) << c.nom;
        EXPECT_TRUE(valide(r)) << r;
    }
    // The third argument replaces the bound: five bytes give "Nord ", trimmed to "Nord". In one
    // byte no "é" fits, so the fallback is used.
    EXPECT_EQ(nettoyer_nom_fichier("Nord inc.", "X", 5), "Nord");
    EXPECT_EQ(nettoyer_nom_fichier("éé", "X", 1), "X");
}

// The backup folder is named after the company: an outlandish name never
// costs a backup.
class NomsFichiersSauvegarde : public test::EnvironnementTest {};

TEST_F(NomsFichiersSauvegarde, UnNomDEntrepriseHorsNormeNEmpechePasLaSauvegarde) {
    using namespace std::string_literals;
    // One name too long, one with a NUL inside, one that cleans to nothing, and one whose second
    // half is all NULs.
    const std::vector<std::string> noms = {std::string(300, 'N'), "Nord\0Sud"s, "\n\t\0"s,
                                           std::string(100, 'x') + std::string(100, '\0')};
    int n = 0;
    for (const std::string& nom : noms) {
        moteur::bd::Connexion conn = nouvelle_base("base" + std::to_string(++n) + ".db");
        conn.executer("INSERT INTO emetteur (nom_legal, nom_commercial) VALUES ('Légal', ?)", {nom});
        conn.commit();
        const fs::path dossier = chemin("sauvegardes" + std::to_string(n));
        const auto r = moteur::sauvegarde::sauvegarder_tout(conn, dossier);
        EXPECT_TRUE(fs::is_regular_file(r.donnees));
        // The first component of the path relative to the backup folder is the company's own
        // folder.
        const std::string dossier_entreprise = fs::relative(r.donnees, dossier).begin()->string();
        EXPECT_LE(dossier_entreprise.size(), moteur::noms_fichiers::OCTETS_MAX);
        EXPECT_EQ(dossier_entreprise.find('\0'), std::string::npos);
    }
}
