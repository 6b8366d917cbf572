// The engine's folders form layers: a file includes only its own folder and
// the folders listed before it in moteur/README.md, and never the interface.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path MOTEUR = fs::path(ZELO_SOURCES) / "moteur";

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// The layers as the README numbers them: "1. `commun/` — …" gives commun → 1.
std::map<std::string, int> couches_du_readme(const std::string& readme) {
    static const std::regex ligne(R"(^(\d+)\. `([a-z_]+)/`)", std::regex::multiline);
    std::map<std::string, int> rangs;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), ligne); it != std::sregex_iterator(); ++it) {
        rangs[(*it)[2]] = std::stoi((*it)[1]);
    }
    return rangs;
}

struct Inclusion {
    int ligne;
    std::string cible;
};

std::vector<Inclusion> inclusions(const std::string& texte) {
    static const std::regex motif(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Inclusion> r;
    std::istringstream flux(texte);
    std::string l;
    for (int n = 1; std::getline(flux, l); ++n) {
        std::smatch m;
        if (std::regex_search(l, m, motif)) r.push_back({n, m[1]});
    }
    return r;
}

// The folder of the engine an include names; empty for a file of the same
// folder written without one.
std::string dossier_inclus(const std::string& cible) {
    static const std::regex motif(R"(^moteur/([a-z_]+)/)");
    std::smatch m;
    return std::regex_search(cible, m, motif) ? std::string(m[1]) : std::string();
}

}  // namespace

TEST(Couches, LeReadmeNommeChaqueDossierUneFois) {
    const auto rangs = couches_du_readme(lire(MOTEUR / "README.md"));
    std::vector<std::string> dossiers;
    for (const auto& entree : fs::directory_iterator(MOTEUR)) {
        if (entree.is_directory()) dossiers.push_back(entree.path().filename().string());
    }
    ASSERT_GE(dossiers.size(), 8u);
    for (const auto& d : dossiers) EXPECT_TRUE(rangs.count(d)) << d << " n'a pas de couche dans moteur/README.md";
    EXPECT_EQ(rangs.size(), dossiers.size());
}

TEST(Couches, AucunSourceALaRacineDuMoteur) {
    for (const auto& entree : fs::directory_iterator(MOTEUR)) {
        if (!entree.is_regular_file()) continue;
        const auto nom = entree.path().filename().string();
        EXPECT_TRUE(nom == "README.md" || nom == "CMakeLists.txt") << nom;
    }
}

TEST(Couches, ChaqueInclusionDescendOuResteDansSonDossier) {
    const auto rangs = couches_du_readme(lire(MOTEUR / "README.md"));
    ASSERT_FALSE(rangs.empty());
    int fichiers = 0;
    for (const auto& entree : fs::recursive_directory_iterator(MOTEUR)) {
        const fs::path& p = entree.path();
        if (!entree.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        ++fichiers;
        const std::string dossier = p.parent_path().filename().string();
        ASSERT_TRUE(rangs.count(dossier)) << p;
        for (const auto& [ligne, cible] : inclusions(lire(p))) {
            const std::string ou = p.string() + ":" + std::to_string(ligne) + " inclut " + cible;
            EXPECT_NE(cible.rfind("app/", 0), 0u) << ou << " : le moteur n'inclut jamais l'interface";
            const std::string inclus = dossier_inclus(cible);
            if (inclus.empty()) {
                EXPECT_TRUE(fs::exists(p.parent_path() / cible)) << ou << " : fichier introuvable à côté";
                continue;
            }
            ASSERT_TRUE(rangs.count(inclus)) << ou;
            EXPECT_LE(rangs.at(inclus), rangs.at(dossier)) << ou << " : " << inclus << "/ vient après " << dossier
                                                          << "/ dans moteur/README.md";
        }
    }
    EXPECT_GT(fichiers, 50);
}

TEST(Couches, LaLectureDesInclusionsTrouveCeQuiRemonte) {
    const std::map<std::string, int> rangs = {{"commun", 1}, {"stockage", 3}};
    EXPECT_EQ(dossier_inclus("moteur/stockage/bd.h"), "stockage");
    EXPECT_EQ(dossier_inclus("bd.h"), "");
    const auto lues = inclusions("#include \"moteur/stockage/bd.h\"\n  #  include \"x.h\"\n#include <QString>\n");
    ASSERT_EQ(lues.size(), 2u);
    EXPECT_EQ(lues[0].ligne, 1);
    EXPECT_EQ(lues[1].cible, "x.h");
    EXPECT_GT(rangs.at(dossier_inclus(lues[0].cible)), rangs.at("commun"));
    EXPECT_EQ(couches_du_readme("1. `commun/` — a\n2. `stockage/` — b\n").at("stockage"), 2);
}
