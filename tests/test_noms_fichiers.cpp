#include "moteur/noms_fichiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using moteur::noms_fichiers::nettoyer_nom_fichier;

TEST(NomsFichiers, NettoieLesCaracteresDeChemin) {
    struct Cas {
        std::string nom;
        std::string attendu;
    };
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
    EXPECT_EQ(nettoyer_nom_fichier("///", "Sans nom"), "Sans nom");
    EXPECT_EQ(nettoyer_nom_fichier("Nord/", "Sans nom"), "Nord");
}
