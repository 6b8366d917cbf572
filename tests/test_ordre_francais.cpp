// French order, one rule for every list of names: the comparison itself, the
// collation every connection carries, and the lists the engine and the
// windows read.

#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_fournisseurs.h"

#include "moteur/commun/ordre_francais.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/fiches/listes.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/stockage/bd.h"

#include "support/base_societe.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

namespace of = moteur::ordre_francais;

// The names a byte order scatters: capitals before small letters, every
// accented capital after z.
const std::vector<std::string> EN_DESORDRE{"Zèbre", "Luc", "Grossiste", "Épicerie fine", "abeille", "Électricité Roy"};
const std::vector<std::string> EN_ORDRE{"abeille", "Électricité Roy", "Épicerie fine", "Grossiste", "Luc", "Zèbre"};

// Only the names of `ordre` found in `liste`, in the order found.
std::vector<std::string> parmi(const std::vector<std::string>& liste, const std::vector<std::string>& ordre = EN_ORDRE) {
    std::vector<std::string> r;
    for (const std::string& nom : liste)
        if (std::find(ordre.begin(), ordre.end(), nom) != ordre.end()) r.push_back(nom);
    return r;
}

class OrdreFrancais : public test::BaseSociete {};

}  // namespace

TEST(Comparaison, CommeUnDictionnaireFrancais) {
    // Each text comes strictly before the next one.
    const std::vector<std::vector<std::string>> suites{
        {"Électricité", "Grossiste"},
        {"Épicerie", "Luc"},
        {"abc", "Abc", "abd"},                  // case only breaks ties
        {"cote", "côte", "coté", "côté"},       // accents read from the end
        {"e", "é", "è", "ê", "ë", "f"},          // aigu, grave, circonflexe, tréma
        {"oeuvre", "œuvre", "ouvrage"},          // œ is o and e
        {"Aeschyle", "Æschyle", "Afrique"},
        {"", "a", "a b", "ab", "b"},
        {"Ça va", "cela", "Cinq"},
        {"Lemieux", "Lemieux 2", "Lemieux, Anne", "Lemieuxa"},
        {"1 rue", "10 rue", "2 rue", "a"},
    };
    for (const auto& suite : suites)
        for (std::size_t i = 0; i + 1 < suite.size(); ++i) {
            EXPECT_LT(of::comparer(suite[i], suite[i + 1]), 0) << suite[i] << " < " << suite[i + 1];
            EXPECT_GT(of::comparer(suite[i + 1], suite[i]), 0) << suite[i + 1] << " > " << suite[i];
        }
}

TEST(Comparaison, UnOrdreTotalQuiNeConfondRien) {
    // Only identical texts are equal: a decomposed accent, a no-break space
    // and a capital still differ from their look-alikes, always on the same side.
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"é", "e\u0301"}, {"a\u00A0b", "a b"}, {"Eve", "eve"}, {"\xff", "\xfe"}, {"\xc3", "a"}, {"x\xe2\x82", "x"}}) {
        EXPECT_NE(of::comparer(a, b), 0) << a << " / " << b;
        EXPECT_EQ(of::comparer(a, b), -of::comparer(b, a)) << a << " / " << b;
        EXPECT_EQ(of::comparer(a, a), 0) << a;
    }
    // A decomposed accent sorts with its letter, not after z.
    EXPECT_LT(of::comparer("e\u0301cole", "f"), 0);
    EXPECT_EQ(of::comparer_q(QStringLiteral("Élan"), QStringLiteral("élan")), of::comparer("Élan", "élan"));

    // Shuffled any way, the same words always sort the same.
    std::vector<std::string> mots{"côté", "Côte", "cote", "coté", "côte", "COTE", "Cote", "œuf", "oeuf", "Œuf",
                                  "Zoé", "zoe", "Éric", "eric", "Ève", "ève", "a", "À", "à", "", " ", "-"};
    std::vector<std::string> reference = mots;
    of::trier(reference);
    std::mt19937 hasard(47);
    for (int essai = 0; essai < 20; ++essai) {
        std::shuffle(mots.begin(), mots.end(), hasard);
        of::trier(mots);
        EXPECT_EQ(mots, reference);
    }
    for (std::size_t i = 0; i + 1 < reference.size(); ++i) EXPECT_LT(of::comparer(reference[i], reference[i + 1]), 0);
}

TEST_F(OrdreFrancais, ChaqueConnexionPorteLaCollation) {
    auto ordre = [](moteur::bd::Connexion& conn) {
        std::vector<std::string> r;
        conn.pour_chaque("SELECT 'Zèbre' AS n UNION ALL SELECT 'Luc' UNION ALL SELECT 'Grossiste' UNION ALL "
                         "SELECT 'Épicerie fine' UNION ALL SELECT 'abeille' UNION ALL SELECT 'Électricité Roy' "
                         "ORDER BY n COLLATE FRANCAIS",
                         {}, [&](const moteur::bd::Ligne& l) { r.push_back(l[0].texte()); });
        return r;
    };
    EXPECT_EQ(ordre(c()), EN_ORDRE);
    c().commit();
    moteur::bd::Connexion lecture = moteur::bd::connexion(chemin("donnees.db"), true);
    EXPECT_EQ(ordre(lecture), EN_ORDRE);
    moteur::bd::Connexion consultation = moteur::bd::connexion_consultation(chemin("donnees.db"), std::nullopt);
    EXPECT_EQ(ordre(consultation), EN_ORDRE);
}

TEST_F(OrdreFrancais, LesListesDuMoteur) {
    for (const std::string& nom : EN_DESORDRE) {
        s().client(nom);
        s().fournisseur(nom);
        moteur::listes::ajouter(c(), "categorie_fournisseur", nom);
        c().executer("INSERT INTO article (code, libelle_court, type_art) VALUES (?, 'x', 'service')", {nom});
    }
    c().commit();

    std::vector<std::string> clients;
    for (const auto& l : moteur::vues_listes::clients(c(), "", false, 300)) clients.push_back(l.affichage);
    EXPECT_EQ(parmi(clients), EN_ORDRE);
    std::vector<std::string> filtre;
    for (const auto& l : moteur::vues_listes::clients_filtre(c())) filtre.push_back(l.affichage);
    EXPECT_EQ(parmi(filtre), EN_ORDRE);
    std::vector<std::string> fournisseurs;
    for (const auto& l : moteur::vues_listes::fournisseurs(c())) fournisseurs.push_back(l.nom);
    EXPECT_EQ(parmi(fournisseurs), EN_ORDRE);
    std::vector<std::string> codes;
    for (const auto& l : moteur::vues_listes::articles(c())) codes.push_back(l.code);
    EXPECT_EQ(parmi(codes), EN_ORDRE);
    EXPECT_EQ(parmi(moteur::listes::actives(c(), "categorie_fournisseur")), EN_ORDRE);
    for (const std::string& nom : EN_DESORDRE) moteur::listes::archiver(c(), "categorie_fournisseur", nom);
    EXPECT_EQ(parmi(moteur::listes::archivees(c(), "categorie_fournisseur")), EN_ORDRE);

    // The list exports follow the same order.
    std::vector<std::string> exportes;
    for (const auto& l : moteur::rapport_listes::_lignes_fournisseurs(c(), false))
        exportes.push_back(std::get<std::string>(l.at("nom")));
    EXPECT_EQ(parmi(exportes), EN_ORDRE);
}

TEST_F(OrdreFrancais, LesOngletsDeLaFenetrePrincipale) {
    for (const std::string& nom : EN_DESORDRE) {
        s().client(nom);
        s().fournisseur(nom);
    }
    c().commit();
    const auto noms = [](const QTableWidget* t) {
        std::vector<std::string> r;
        for (int i = 0; i < t->rowCount(); ++i) r.push_back(t->item(i, 1)->text().toStdString());
        return r;
    };
    app::onglets::OngletClients clients(c());
    EXPECT_EQ(parmi(noms(clients.tbl_cli())), EN_ORDRE);
    app::onglets::OngletFournisseurs fournisseurs(c());
    EXPECT_EQ(parmi(noms(fournisseurs.tbl_fo())), EN_ORDRE);
}
