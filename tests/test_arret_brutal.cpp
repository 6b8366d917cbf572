// The engine killed at random moments of its work: after each kill, the
// company must open, pass its checks and have lost or half-written nothing.
//
// The kinds of work fall in four groups, each killed on a company of its own
// so that the groups run side by side. Each run is seeded; the seed is
// printed, and ZELO_GRAINE_PANNES=<seed> with the group's test name replays
// the same sequence of work, driver seeds and delays. ZELO_ARRETS_PANNES sets
// the number of kills over all the groups.

#include "support/environnement.h"
#include "tests/pannes/entreprise.h"
#include "tests/pannes/inspection.h"
#include "tests/pannes/processus.h"
#include "tests/pannes/traces.h"

#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Twenty-five kills for each kind of work.
constexpr int ARRETS_PAR_TRAVAIL = 25;

struct Groupe {
    const char* nom;
    std::vector<Travail> travaux;
};

// Every kind of work in one group: the documents, the copies of the base, and
// the vault's two long steps, the conversion of the base and the vault's own.
const Groupe GROUPES[] = {
    {"documents", {Travail::Brouillons, Travail::Emission, Travail::Paiements, Travail::Depenses}},
    {"copies", {Travail::Copie, Travail::Sauvegarde, Travail::Restauration}},
    {"chiffrement", {Travail::Chiffrement}},
    {"coffre", {Travail::Coffre}},
    {"paquet", {Travail::Paquet}},
};

void PrintTo(const Groupe& groupe, std::ostream* flux) { *flux << groupe.nom; }

// The copies each check verifies, by the work that makes them.
const std::pair<Travail, const char*> COPIES_VERIFIEES[] = {{Travail::Copie, "copie"},
                                                            {Travail::Sauvegarde, "sauvegarde"},
                                                            {Travail::Restauration, "restauration"},
                                                            {Travail::Paquet, "paquet"}};
constexpr int DELAI_MIN_MS = 5;
constexpr int DELAI_MAX_MS = 150;
// One step of these takes longer than that (a whole conversion of the base,
// two key derivations of the vault, a year-end package): their kills may
// come later, so that every moment of their step is reached.
constexpr int DELAI_MAX_LONG_MS = 600;

// On a slow or busy machine a step can outlast these; while no step of a
// kind of work has finished, its kills may come up to twice as late each time.
constexpr int DELAI_PLAFOND_MS = 8000;
#ifdef ZELO_SANITIZE
// Instrumented code runs several times slower: the kills wait as much longer,
// or no step would ever finish before one.
constexpr int LENTEUR = 4;
#else
constexpr int LENTEUR = 1;
#endif

int delai_max(Travail travail) {
    const bool long_ = travail == Travail::Chiffrement || travail == Travail::Coffre || travail == Travail::Paquet;
    return LENTEUR * (long_ ? DELAI_MAX_LONG_MS : DELAI_MAX_MS);
}

std::uint64_t graine_de_depart() {
    if (const char* g = std::getenv("ZELO_GRAINE_PANNES")) return std::stoull(g);
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) | source();
}

// The group's share of the kills.
int nombre_arrets(const Groupe& groupe) {
    const int travaux = static_cast<int>(groupe.travaux.size());
    if (const char* n = std::getenv("ZELO_ARRETS_PANNES")) {
        return std::max(1, std::atoi(n) * travaux / static_cast<int>(std::size(pannes::TRAVAUX)));
    }
    return ARRETS_PAR_TRAVAIL * travaux;
}

bool contient(const Groupe& groupe, Travail travail) {
    return std::find(groupe.travaux.begin(), groupe.travaux.end(), travail) != groupe.travaux.end();
}

// The last line of a log, without its process number.
std::string derniere_ligne(const fs::path& journal) {
    std::string texte = test::lire_fichier(journal);
    while (!texte.empty() && texte.back() == '\n') texte.pop_back();
    std::string ligne = texte.substr(texte.rfind('\n') + 1);  // npos + 1: the whole text
    const auto espace = ligne.find(' ');
    return espace == std::string::npos ? ligne : ligne.substr(espace + 1);
}

std::string joindre(const std::vector<std::string>& fautes) {
    std::string texte;
    for (const auto& f : fautes) texte += "\n  - " + f;
    return texte;
}

class ArretBrutal : public test::EnvironnementTest, public ::testing::WithParamInterface<Groupe> {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        traces_ = pannes::dossier_de_test(std::string("arret_brutal_") + GetParam().nom);
        entreprise_.dossier = traces_ / "entreprise";
        pannes::preparer(entreprise_);
        secrets_ = pannes::activer_coffre(entreprise_);
        inspection_.emplace(entreprise_, secrets_);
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
    pannes::SecretsCoffre secrets_;
    std::optional<pannes::Inspection> inspection_;
};

TEST_P(ArretBrutal, RienNEstPerduNiEcritAMoitie) {
    const Groupe& groupe = GetParam();
    const std::uint64_t graine = graine_de_depart();
    const int arrets = nombre_arrets(groupe);
    std::cout << "[ graine ] ZELO_GRAINE_PANNES=" << graine << " (" << arrets << " arrêts)" << std::endl;
    RecordProperty("graine", std::to_string(graine));
    pannes::consigner(traces_, "graine " + std::to_string(graine));
    std::mt19937_64 alea(graine);
    const fs::path erreurs = traces_ / "pilote_erreurs.log";
    std::map<std::string, int> pendant;  // kills that landed inside a step, by kind of work
    std::map<std::string, int> plafonds;  // latest kill, by kind of work
    // Kills inside a package once one was complete, and kills inside the
    // first step of a driver started after a kill inside a step (the run
    // that cleans up after the first kill killed in turn).
    int apres_un_paquet_complet = 0;
    int doubles = 0;
    bool precedent_pendant = false;

    for (int i = 0; i < arrets; ++i) {
        const Travail travail = groupe.travaux[static_cast<std::size_t>(i) % groupe.travaux.size()];
        const std::uint64_t graine_pilote = alea();
        const std::string nom = pannes::nom(travail);
        if (!plafonds.contains(nom)) plafonds[nom] = delai_max(travail);
        const int delai = std::uniform_int_distribution<int>(DELAI_MIN_MS, plafonds[nom])(alea);
        std::ostringstream contexte;
        contexte << "ZELO_GRAINE_PANNES=" << graine << ", arrêt " << i << ", travail " << pannes::nom(travail)
                 << ", graine du pilote " << graine_pilote << ", délai " << delai << " ms";

        pannes::Processus pilote(ZELO_PILOTE_PANNES,
                                 {entreprise_.dossier.string(), pannes::nom(travail), std::to_string(graine_pilote)},
                                 secrets_.maitre + "\n", erreurs);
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
        const bool dedans = !etape.starts_with("fin ") && etape.find(" " + nom + " ") != std::string::npos;
        if (dedans) ++pendant[nom];
        if (dedans && travail == Travail::Paquet && inspection_->paquets_complets() > 0) {
            ++apres_un_paquet_complet;
        }
        if (dedans && precedent_pendant && etape == "debut " + nom + " 1") ++doubles;
        precedent_pendant = dedans;
        if (!etapes_finies().contains(nom)) plafonds[nom] = std::min(2 * plafonds[nom], DELAI_PLAFOND_MS);

        // A change of password cut short: open the vault with every secret.
        const auto fautes = inspection_->apres_arret(etape.starts_with("mdp "));
        ASSERT_TRUE(fautes.empty()) << contexte.str() << joindre(fautes);
    }

    // The kills must have reached every kind of work, and the work must
    // have been done: a driver that did nothing would prove nothing.
    const auto finies = etapes_finies();
    std::cout << "[ bilan  ] " << arrets << " arrêts, " << doubles << " doubles (arrêtés pendant la reprise)";
    for (const auto& [travail, n] : pendant) std::cout << ", " << n << " pendant « " << travail << " »";
    for (const auto& [sorte, n] : inspection_->verifies()) std::cout << ", " << n << " " << sorte << "(s) vérifiée(s)";
    if (contient(groupe, Travail::Paquet)) {
        std::cout << ", " << apres_un_paquet_complet << " pendant un paquet suivant un paquet complet, "
                  << inspection_->paquets_complets() << " paquet(s) vu(s) complet(s) et resté(s) complet(s)";
        EXPECT_GT(apres_un_paquet_complet, 0) << "aucun arrêt pendant un second paquet";
        EXPECT_GT(inspection_->paquets_complets(), 0u) << "aucun paquet complet";
    }
    std::cout << std::endl;
    for (const Travail travail : groupe.travaux) {
        const std::string nom = pannes::nom(travail);
        EXPECT_GT(pendant[nom], 0) << "aucun arrêt pendant « " << nom << " »";
        EXPECT_GT(finies.contains(nom) ? finies.at(nom) : 0, 0) << "aucune étape « " << nom << " » terminée";
    }
    for (const auto& [travail, sorte] : COPIES_VERIFIEES) {
        if (!contient(groupe, travail)) continue;
        EXPECT_GT(inspection_->verifies().contains(sorte) ? inspection_->verifies().at(sorte) : 0, 0)
            << "aucune " << sorte << " vérifiée";
    }
    bd::Connexion conn = pannes::ouvrir(entreprise_.base(), moteur::bd::est_chiffree(entreprise_.base())
                                                                ? std::optional<std::string>(secrets_.maitre)
                                                                : std::nullopt);
    if (contient(groupe, Travail::Emission)) {
        EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM facture WHERE statut IN ('emise', 'payee')").entier(), 0);
    }
    if (contient(groupe, Travail::Paiements)) {
        EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM paiement").entier(), 0);
    }
    if (contient(groupe, Travail::Depenses)) {
        EXPECT_GT(conn.valeur("SELECT COUNT(*) FROM depense_ligne").entier(), 0);
    }

    // No file the work left, logs and journals included, holds a secret.
    auto secrets = pannes::secrets_du_coffre(secrets_.secours, secrets_.maitre);
    const auto fixes = pannes::secrets_fixes();
    secrets.insert(secrets.end(), fixes.begin(), fixes.end());
    const auto revelateurs = pannes::fichiers_revelateurs(traces_, secrets);
    EXPECT_TRUE(revelateurs.empty()) << "secret écrit en clair :" << joindre(revelateurs);
}

INSTANTIATE_TEST_SUITE_P(Groupes, ArretBrutal, ::testing::ValuesIn(GROUPES),
                         [](const ::testing::TestParamInfo<Groupe>& info) { return std::string(info.param.nom); });

}  // namespace
