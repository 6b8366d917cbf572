// Every copy the program writes through a temporary name beside the data
// (the copy before an upgrade, the base encrypted or decrypted in place, a
// copy restored over the company, with the company it replaces kept), each
// killed before a call that changes the disk — every one of the first, then
// others spread over the work; ZELO_RESTES_TOUS=1 stops at every call — and
// the next start run on what it left: the base opens whole, and the data
// folder and its internal copies hold no temporary of any of them.

#include "support/environnement.h"
#include "support/hors_liste.h"
#include "tests/pannes/coupures.h"
#include "tests/pannes/enfant_coupe.h"
#include "tests/pannes/entreprise.h"

#include "base_ancienne.h"

#include "moteur/demarrage/demarrage.h"
#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/migrations_moteur.h"

#include <cstdlib>
#include <functional>
#include <regex>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace coupures = pannes::coupures;

namespace {

// The first calls each, then this many more spread over the rest; fewer
// for a conversion, each of whose runs flushes the whole base many times.
struct Arrets {
    std::int64_t premiers = 12;
    std::int64_t repartis = 14;
};
constexpr Arrets ARRETS_CONVERSION{8, 10};

// The names the program's own writes go through before they take their
// final one, and the journal SQLite leaves beside a file it wrote.
bool temporaire(const std::string& nom) {
    static const std::regex forme(
        R"(.*(\.en_cours|\.olc|\.clair|\.clair_tmp|\.restauration|\.avant_restauration|\.restauration_en_cours)(-journal)?|.*-journal|\..+\.[A-Za-z0-9]{6})");
    return std::regex_match(nom, forme);
}

struct Travail {
    const char* nom;
    // The company as the work finds it, in its folder.
    std::function<void(const pannes::Entreprise&)> preparer;
    std::function<void(const pannes::Entreprise&)> faire;
};

class RestesDemarrage : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        // A kill loses nothing the system holds: flushes to the disk itself
        // change nothing the next start sees, and cost seconds on a busy machine.
        pannes::refus::sans_synchronisation(true);
        modele_.dossier = chemin("modele");
        pannes::preparer(modele_);
        secrets_ = pannes::activer_coffre(modele_);
        bd::CLE_SESSION.effacer();
    }

    void TearDown() override {
        pannes::refus::sans_synchronisation(false);
        EnvironnementTest::TearDown();
    }

    pannes::Entreprise societe() const { return {chemin("societe")}; }

    void installer(const Travail& t) const {
        fs::remove_all(chemin("societe"));
        fs::copy(modele_.dossier, chemin("societe"), fs::copy_options::recursive);
        moteur::chemins::definir_dossier_donnees(societe().dossier);
        t.preparer(societe());
    }

    // In a child: the work armed to die before its `n`-th call that changes
    // the disk (0: counted, not killed). The calls counted when it ran to
    // its end, -1 when it was killed.
    std::int64_t en_enfant(const Travail& t, std::int64_t n) const {
        return coupures::en_enfant(n, t.nom, [] {}, [&] { t.faire(societe()); });
    }

    // The next start, as the program makes it before anything reads the
    // base: a restore left half done finished or undone, then the base
    // opened (with the key when it is encrypted) and brought up to date.
    void demarrer_ensuite() const {
        const fs::path base = societe().base();
        moteur::demarrage::finir_restauration(base);
        const std::optional<std::string> cle =
            bd::est_chiffree(base) ? std::optional<std::string>(secrets_.maitre) : std::nullopt;
        bd::CLE_SESSION.definir(cle);
        bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(base, cle);
        for (const std::string& faute : pannes::verifier_base(c)) ADD_FAILURE() << faute;
        bd::CLE_SESSION.effacer();
    }

    void verifier_apres(const Travail& t, std::int64_t n) {
        SCOPED_TRACE(std::string(t.nom) + ", arrêt à l'appel " + std::to_string(n));
        ASSERT_NO_THROW(demarrer_ensuite());
        for (const auto& e : fs::recursive_directory_iterator(societe().dossier)) {
            const std::string nom = e.path().filename().string();
            EXPECT_FALSE(temporaire(nom)) << fs::relative(e.path(), societe().dossier).string();
        }
    }

    void arreter_au_fil_du_travail(const Travail& t, Arrets a = {}) {
        SCOPED_TRACE(t.nom);
        installer(t);
        const std::int64_t appels = en_enfant(t, 0);
        ASSERT_GT(appels, 2);
        // ZELO_RESTES_TOUS=1: a stop at every call.
        if (std::getenv("ZELO_RESTES_TOUS")) a = {appels, 0};
        std::vector<std::int64_t> arrets;
        for (std::int64_t n = 1; n <= std::min(a.premiers, appels); ++n) arrets.push_back(n);
        for (std::int64_t k = 1; k <= a.repartis; ++k) {
            const std::int64_t n = a.premiers + (appels - a.premiers) * k / a.repartis;
            if (n > arrets.back()) arrets.push_back(n);
        }
        for (const std::int64_t n : arrets) {
            installer(t);
            EXPECT_EQ(en_enfant(t, n), -1) << "appel " << n;
            // What the killed work left bears names of the program's own.
            for (const std::string& nom : test::hors_de_la_liste(societe().dossier)) {
                ADD_FAILURE() << "appel " << n << " : « " << nom << " » n'est pas sur la liste des fichiers du programme";
            }
            verifier_apres(t, n);
            if (HasFatalFailure()) return;
        }
    }

    pannes::Entreprise modele_;
    pannes::SecretsCoffre secrets_;
};

}  // namespace

TEST_F(RestesDemarrage, LaCopieAvantUneMiseAJour) {
    arreter_au_fil_du_travail({"mise à jour",
                               [this](const pannes::Entreprise& e) {
                                   const fs::path aujourdhui = chemin("aujourdhui.db");
                                   fs::remove(aujourdhui);
                                   fs::copy_file(e.base(), aujourdhui);
                                   banc::ramener_a_la_version(aujourdhui, e.base(), 11);
                               },
                               [](const pannes::Entreprise& e) { moteur::migrations_moteur::ouvrir_et_migrer(e.base()); }});
}

TEST_F(RestesDemarrage, LaBaseChiffreeOuDechiffreeSurPlace) {
    arreter_au_fil_du_travail({"chiffrement", [](const pannes::Entreprise&) {},
                               [this](const pannes::Entreprise& e) {
                                   moteur::coffre::chiffrer_base(e.base(), secrets_.maitre);
                               }},
                              ARRETS_CONVERSION);
    arreter_au_fil_du_travail({"déchiffrement",
                               [this](const pannes::Entreprise& e) {
                                   moteur::coffre::chiffrer_base(e.base(), secrets_.maitre);
                               },
                               [this](const pannes::Entreprise& e) {
                                   moteur::coffre::dechiffrer_base(e.base(), secrets_.maitre);
                               }},
                              ARRETS_CONVERSION);
}

// The replaced company is kept whole among the internal copies; a stop
// before its copy took its name leaves none of it.
TEST_F(RestesDemarrage, UneCopieRestaureeSurLaCompagnie) {
    const fs::path copie = chemin("cle_usb") / "donnees_2026-01-05_120000.db";
    fs::create_directories(copie.parent_path());
    {
        bd::Connexion c = pannes::ouvrir(modele_.base(), std::nullopt);
        bd::sauvegarder(c, copie);
    }
    arreter_au_fil_du_travail({"restauration", [](const pannes::Entreprise&) {},
                               [copie](const pannes::Entreprise& e) { moteur::demarrage::remplacer(copie, e.base()); }});
}
