// The engine killed at random moments of its work: after each kill, the
// company must open, pass its checks and have lost or half-written nothing.
//
// The run is seeded; the seed is printed, and ZELO_GRAINE_PANNES=<seed>
// replays the same sequence of work, driver seeds and delays.
// ZELO_ARRETS_PANNES sets the number of kills.

#include "support/environnement.h"
#include "tests/pannes/entreprise.h"
#include "tests/pannes/processus.h"
#include "tests/pannes/traces.h"

#include "moteur/bd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using pannes::Travail;

namespace {

constexpr int ARRETS_PAR_DEFAUT = 240;
constexpr int DELAI_MIN_MS = 5;
constexpr int DELAI_MAX_MS = 150;
// Final copies kept once checked: enough to show that earlier copies stay whole.
constexpr std::size_t COPIES_GARDEES = 3;

std::uint64_t graine_de_depart() {
    if (const char* g = std::getenv("ZELO_GRAINE_PANNES")) return std::stoull(g);
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) | source();
}

int nombre_arrets() {
    if (const char* n = std::getenv("ZELO_ARRETS_PANNES")) return std::max(1, std::atoi(n));
    return ARRETS_PAR_DEFAUT;
}

// The last line of a log, without its process number.
std::string derniere_ligne(const fs::path& journal) {
    const std::string texte = test::lire_fichier(journal);
    const auto fin = texte.find_last_not_of('\n');
    if (fin == std::string::npos) return {};
    const auto debut = texte.rfind('\n', fin);
    std::string ligne = texte.substr(debut == std::string::npos ? 0 : debut + 1, fin + 1 - (debut == std::string::npos ? 0 : debut + 1));
    const auto espace = ligne.find(' ');
    return espace == std::string::npos ? ligne : ligne.substr(espace + 1);
}

std::string joindre(const std::vector<std::string>& fautes) {
    std::string texte;
    for (const auto& f : fautes) texte += "\n  - " + f;
    return texte;
}

bool finit_par(const std::string& texte, std::string_view fin) { return texte.ends_with(fin); }

// Final copies in a folder, each checked once (by name, size and time), the
// oldest removed once checked so the folder stays small.
class CopiesVerifiees {
public:
    void verifier(const fs::path& dossier, std::vector<std::string>& fautes) {
        std::error_code ec;
        if (!fs::is_directory(dossier, ec)) return;
        std::vector<std::pair<fs::file_time_type, fs::path>> finales;
        for (const auto& entree : fs::directory_iterator(dossier)) {
            const std::string nom = entree.path().filename().string();
            if (finit_par(nom, ".en_cours") || finit_par(nom, ".en_cours-journal")) continue;  // work in flight
            if (!finit_par(nom, ".db")) {
                fautes.push_back("fichier inattendu parmi les copies : " + nom);
                continue;
            }
            finales.emplace_back(entree.last_write_time(), entree.path());
            const std::string empreinte = nom + "|" + std::to_string(entree.file_size()) + "|" +
                                          std::to_string(entree.last_write_time().time_since_epoch().count());
            if (vues_.contains(empreinte)) continue;
            verifier_une(entree.path(), fautes);
            vues_.insert(empreinte);
            ++verifiees_;
        }
        std::sort(finales.begin(), finales.end());
        for (std::size_t i = 0; i + COPIES_GARDEES < finales.size(); ++i) fs::remove(finales[i].second);
    }

    int verifiees() const { return verifiees_; }

private:
    static void verifier_une(const fs::path& copie, std::vector<std::string>& fautes) {
        try {
            bd::verifier_sauvegarde(copie);
            bd::Connexion c = bd::connexion(copie, true);
            for (const auto& f : pannes::verifier_base(c)) fautes.push_back(copie.filename().string() + " : " + f);
        } catch (const std::exception& e) {
            fautes.push_back("copie " + copie.filename().string() + " illisible : " + e.what());
        }
    }

    std::set<std::string> vues_;
    int verifiees_ = 0;
};

class ArretBrutal : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        traces_ = pannes::dossier_de_test("arret_brutal");
        entreprise_.dossier = traces_ / "entreprise";
        pannes::preparer(entreprise_);
    }

    // Everything that must hold after a kill; one sentence per fault.
    std::vector<std::string> verifier() {
        std::vector<std::string> fautes;
        try {
            bd::Connexion conn = pannes::ouvrir(entreprise_.base(), cle_);
            fautes = pannes::verifier_base(conn);
        } catch (const std::exception& e) {
            fautes.push_back(std::string("la base ne s'ouvre plus : ") + e.what());
        }
        copies_.verifier(entreprise_.copies(), fautes);
        return fautes;
    }

    // Steps the driver finished, by kind of work.
    std::map<std::string, int> etapes_finies() const {
        std::map<std::string, int> finies;
        std::istringstream journal(test::lire_fichier(entreprise_.journal_pilote()));
        std::string pid, quoi, travail;
        while (journal >> pid >> quoi >> travail) {
            std::string etape;
            journal >> etape;
            if (quoi == "fin") ++finies[travail];
        }
        return finies;
    }

    fs::path traces_;
    pannes::Entreprise entreprise_;
    std::optional<std::string> cle_;
    CopiesVerifiees copies_;
};

TEST_F(ArretBrutal, RienNEstPerduNiEcritAMoitie) {
    const std::uint64_t graine = graine_de_depart();
    const int arrets = nombre_arrets();
    std::cout << "[ graine ] ZELO_GRAINE_PANNES=" << graine << " (" << arrets << " arrêts)" << std::endl;
    RecordProperty("graine", std::to_string(graine));
    pannes::consigner(traces_, "graine " + std::to_string(graine));
    std::mt19937_64 alea(graine);
    const fs::path erreurs = traces_ / "pilote_erreurs.log";
    std::map<std::string, int> pendant;  // kills that landed inside a step, by kind of work

    for (int i = 0; i < arrets; ++i) {
        const Travail travail = pannes::TRAVAUX[static_cast<std::size_t>(i) % std::size(pannes::TRAVAUX)];
        const std::uint64_t graine_pilote = alea();
        const int delai = std::uniform_int_distribution<int>(DELAI_MIN_MS, DELAI_MAX_MS)(alea);
        std::ostringstream contexte;
        contexte << "ZELO_GRAINE_PANNES=" << graine << ", arrêt " << i << ", travail " << pannes::nom(travail)
                 << ", graine du pilote " << graine_pilote << ", délai " << delai << " ms";

        pannes::Processus pilote(ZELO_PILOTE_PANNES,
                                 {entreprise_.dossier.string(), pannes::nom(travail), std::to_string(graine_pilote)},
                                 cle_.value_or("") + "\n", erreurs);
        ASSERT_TRUE(pilote.attendre_ligne("pret", std::chrono::seconds(60)))
            << contexte.str() << " : le pilote n'a pas démarré\n" << test::lire_fichier(erreurs);
        std::this_thread::sleep_for(std::chrono::milliseconds(delai));
        if (const auto statut = pilote.termine()) {
            FAIL() << contexte.str() << " : le pilote s'est arrêté seul (" << pannes::decrire_statut(*statut) << ")\n"
                   << test::lire_fichier(erreurs);
        }
        ASSERT_TRUE(pilote.tuer()) << contexte.str();

        const std::string etape = derniere_ligne(entreprise_.journal_pilote());
        contexte << ", arrêté à « " << etape << " »";
        pannes::consigner(traces_, contexte.str());
        if (etape.starts_with("debut " + pannes::nom(travail))) ++pendant[pannes::nom(travail)];

        const auto fautes = verifier();
        ASSERT_TRUE(fautes.empty()) << contexte.str() << joindre(fautes);
    }

    // The kills must have reached every kind of work, and the work must
    // have been done: a driver that did nothing would prove nothing.
    const auto finies = etapes_finies();
    for (const Travail travail : pannes::TRAVAUX) {
        const std::string nom = pannes::nom(travail);
        EXPECT_GT(pendant[nom], 0) << "aucun arrêt pendant « " << nom << " »";
        EXPECT_GT(finies.contains(nom) ? finies.at(nom) : 0, 0) << "aucune étape « " << nom << " » terminée";
    }
    EXPECT_GT(copies_.verifiees(), 0);
    bd::Connexion conn = pannes::ouvrir(entreprise_.base(), cle_);
    EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM facture WHERE statut IN ('emise', 'payee')").entier(), 0);
    EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM paiement").entier(), 0);
    EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM depense_ligne").entier(), 0);
}

}  // namespace
