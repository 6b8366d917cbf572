// Two copies of the program working on one company at the same moment, as a
// user who started it twice would: two backups, every run in the same
// second, then two year-end packages started together. Neither ever removes
// or renames the other's files: each run either completes whole or is
// refused in words, and what completed is there, whole.

#include "support/environnement.h"

#include "pannes/entreprise.h"
#include "pannes/processus.h"

#include "moteur/commun/horloge.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"

#include <QDateTime>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

struct Issue {
    std::string sorte;  // ok, refus, echec
    std::string texte;
};

class Concurrence : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        pannes::preparer(e);
        chemins::definir_dossier_donnees(e.dossier);
        // The company's mark and folder exist, as after any first backup.
        horloge::fixer(QDateTime(QDate(2026, 8, 5), QTime(9, 0)));
        bd::Connexion c = pannes::ouvrir(e.base(), std::nullopt);
        sv::sauvegarder_destinations(c, e.sauvegardes(1));
    }

    // Both copies started, then let go at once; the outcome of every run.
    std::vector<Issue> deux_en_meme_temps(const char* travail, int n) {
        const fs::path depart = chemin("depart");
        std::vector<std::unique_ptr<pannes::Processus>> copies;
        for (int i = 0; i < 2; ++i) {
            copies.push_back(std::make_unique<pannes::Processus>(
                ZELO_CONCURRENCE,
                std::vector<std::string>{e.dossier.string(), travail, std::to_string(n), depart.string(),
                                         chemin("resultats_" + std::to_string(i)).string()},
                "", chemin("erreurs.log")));
            EXPECT_TRUE(copies.back()->attendre_ligne("pret", std::chrono::seconds(60)));
        }
        test::ecrire_fichier(depart, "");
        for (auto& p : copies) EXPECT_TRUE(p->attendre_ligne("fini", std::chrono::minutes(4))) << test::lire_fichier(chemin("erreurs.log"));
        std::vector<Issue> issues;
        for (int i = 0; i < 2; ++i) {
            std::ifstream f(chemin("resultats_" + std::to_string(i)));
            for (std::string ligne; std::getline(f, ligne);) {
                const auto espace = ligne.find(' ');
                issues.push_back({ligne.substr(0, espace), ligne.substr(espace + 1)});
            }
        }
        EXPECT_EQ(issues.size(), static_cast<std::size_t>(2 * n));
        return issues;
    }

    pannes::Entreprise e{chemin("entreprise")};
};

// Files of a folder and below, by name.
std::set<std::string> noms_sous(const fs::path& dossier) {
    std::set<std::string> r;
    for (const auto& f : fs::recursive_directory_iterator(dossier)) r.insert(f.path().filename().string());
    return r;
}

}  // namespace

TEST_F(Concurrence, DeuxSauvegardesDansLaMemeSeconde) {
    const std::vector<Issue> issues = deux_en_meme_temps("sauvegarde", 12);
    const std::string refus = sv::SauvegardeEnCours(e.sauvegardes(1) / "Atelier Pannes").what();
    std::set<std::string> faites;
    for (const Issue& i : issues) {
        SCOPED_TRACE(i.sorte + " " + i.texte);
        EXPECT_NE(i.sorte, "echec");
        if (i.sorte == "refus") {
            EXPECT_EQ(i.texte, refus);
        }
        if (i.sorte != "ok") continue;
        EXPECT_TRUE(faites.insert(i.texte).second) << "deux runs disent le même fichier";
        EXPECT_NO_THROW(bd::decompter_sauvegarde(i.texte));
    }
    EXPECT_FALSE(faites.empty());
    // Every copy written is there, whole and recorded; no file of a run
    // under way is left.
    const fs::path donnees = e.sauvegardes(1) / "Atelier Pannes" / "Donnees";
    std::set<std::string> enregistrees;
    for (const auto& c : registre_copies::lire(donnees).copies) {
        EXPECT_TRUE(registre_copies::intacte(donnees, c)) << c.nom;
        enregistrees.insert((donnees / c.nom).string());
    }
    for (const std::string& f : faites) EXPECT_EQ(enregistrees.count(f), 1u) << f;
    EXPECT_TRUE(registre_copies::lire(donnees).en_cours.empty());
    for (const std::string& nom : noms_sous(e.sauvegardes(1))) {
        EXPECT_FALSE(nom.ends_with(".en_cours") || nom.starts_with(".")) << nom;
    }
}

TEST_F(Concurrence, DeuxPaquetsCommencesEnsemble) {
    const std::vector<Issue> issues = deux_en_meme_temps("paquet", 2);
    const std::string refus = paquet_comptable::PaquetEnCours().what();
    int faits = 0;
    for (const Issue& i : issues) {
        SCOPED_TRACE(i.sorte + " " + i.texte);
        EXPECT_NE(i.sorte, "echec");
        if (i.sorte == "refus") {
            EXPECT_EQ(i.texte, refus);
        }
        faits += i.sorte == "ok" ? 1 : 0;
    }
    EXPECT_GE(faits, 1);
    // The package that completed holds all its files, whole.
    bd::Connexion c = pannes::ouvrir(e.base(), std::nullopt);
    const fs::path paquet = paquet_comptable::dossier(c, "2026-01-01", "2026-12-31");
    const std::set<std::string> noms = noms_sous(paquet);
    EXPECT_EQ(noms.count(paquet.filename().string() + " — Rapport.xlsx"), 1u);
    EXPECT_EQ(noms.count("LISEZMOI.txt"), 1u);
    int copies = 0;
    for (const std::string& nom : noms) {
        EXPECT_FALSE(nom.ends_with(".en_cours") || nom.starts_with(".")) << nom;
        if (!nom.starts_with("Donnees au ")) continue;
        ++copies;
        EXPECT_NO_THROW(bd::decompter_sauvegarde(paquet / nom)) << nom;
    }
    // A package made again replaces the one in place whole: one copy.
    EXPECT_EQ(copies, 1);
}
