// An older company's upgrade killed at random moments, by real runs of the
// program started as the user starts it (the real start-up sequence, the
// update accepted in its dialog), each killed run followed by another
// start until one reaches the main window. Then the base holds exactly
// what an upgrade never stopped makes of the same company, and nothing is
// left behind: the data folder and its internal copies hold the program's
// own files only, among them one copy from before the upgrade, whole, of
// the version the company had and holding it as it was, however many
// starts took the upgrade up; the backup place is as it was.
//
// Each seed draws how many times the upgrade is killed (one to three) and
// when: within the time an upgrade never stopped takes once its please-wait
// box shows. ZELO_MISE_A_JOUR_GRAINES=1-200 runs more seeds.

#include "support/environnement.h"
#include "support/graines.h"
#include "tests/pannes/entreprise.h"
#include "tests/pannes/processus.h"

#include "base_ancienne.h"

#include "app/demarrage/cluf.h"

#include "moteur/commun/horloge.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/copie_avant_migration.h"
#include "moteur/stockage/migrations_moteur.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using moteur::Decimal;
using namespace std::chrono_literals;

namespace {

// The version the older release left the company at.
constexpr int VERSION_ANCIENNE = 11;
constexpr int FACTURES = 600;

// Every row of every table but the settings, where each start writes its
// marks: what every figure a user or an accountant reads comes from.
std::map<std::string, std::vector<std::string>> contenu(const fs::path& base) {
    bd::Connexion c = bd::connexion(base, true);
    std::map<std::string, std::vector<std::string>> r;
    for (const bd::Ligne& t : c.executer("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                         "AND name <> 'config' ORDER BY name")) {
        std::vector<std::string>& lignes = r[t[0].texte()];
        c.pour_chaque("SELECT * FROM \"" + t[0].texte() + "\" ORDER BY rowid", {}, [&](const bd::Ligne& l) {
            std::string texte;
            for (std::size_t i = 0; i < l.taille(); ++i) texte += l[i].texte_opt().value_or("∅") + "|";
            lignes.push_back(std::move(texte));
        });
    }
    return r;
}

// The guard of a take of the opening lock that a kill cut short: the next
// take leaves it two minutes, as another computer may be taking the lock
// through it at that very moment.
bool garde_du_verrou(const std::string& nom) {
    static const std::regex garde(R"(\.poste_actif\.lock\.prise-[0-9a-f]+(-\d)?)");
    return std::regex_match(nom, garde);
}

// The files below a folder, by path relative to it; the copy from before
// an upgrade without the moment in its name.
std::set<std::string> fichiers(const fs::path& dossier) {
    std::set<std::string> r;
    std::error_code ec;
    if (!fs::exists(dossier, ec)) return r;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
        const std::string nom = e.path().filename().string();
        if (e.path().parent_path() == dossier && garde_du_verrou(nom)) continue;
        const fs::path relatif = fs::relative(e.path(), dossier);
        const auto version = moteur::copie_avant_migration::version_du_nom(nom);
        r.insert(version ? (relatif.parent_path() / ("avant_migration_v" + std::to_string(*version) + "_<moment>.db")).string()
                         : relatif.string());
    }
    return r;
}

// A journal line's event, without its process number.
std::vector<std::string> evenements(const fs::path& journal) {
    std::vector<std::string> r;
    std::istringstream lu(test::lire_fichier(journal));
    for (std::string ligne; std::getline(lu, ligne);) r.push_back(ligne.substr(ligne.find(' ') + 1));
    return r;
}

bool contient(const std::vector<std::string>& evenements, const std::string& texte) {
    return std::any_of(evenements.begin(), evenements.end(), [&](const std::string& e) { return e.find(texte) != std::string::npos; });
}

class MiseAJourArretee : public test::EnvironnementTest {
protected:
    // A company lived by the engine of today, then brought back to the
    // older version as that release held it.
    void SetUp() override {
        EnvironnementTest::SetUp();
        moteur::horloge::fixer(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
        pannes::Entreprise aujourdhui{chemin("aujourdhui")};
        pannes::preparer(aujourdhui);
        {
            bd::Connexion c = pannes::ouvrir(aujourdhui.base(), std::nullopt);
            c.script("PRAGMA synchronous = OFF");
            namespace pd = moteur::premier_demarrage;
            pd::enregistrer_acceptation(c, pd::VERSION_CLUF, app::demarrage::CLUF_TEXTE, "Marie");
            moteur::config::ecrire(c, "allegement_propose", true);
            c.executer("INSERT INTO article (code, libelle_court, prix_unitaire) VALUES ('A1', 'Pièce', '12.50')");
            const std::int64_t article = c.dernier_id();
            const std::int64_t client = c.valeur("SELECT id FROM client WHERE systeme IS NULL LIMIT 1").entier();
            std::mt19937_64 alea(86);
            for (int i = 0; i < FACTURES; ++i) {
                const std::int64_t id = moteur::factures::creer_brouillon(c, client, "facture");
                for (int l = 0, n = 1 + static_cast<int>(alea() % 4); l < n; ++l) {
                    moteur::factures::ajouter_ligne_saisie(
                        c, id, {"Ligne", Decimal(1), Decimal(static_cast<std::int64_t>(1 + alea() % 500)),
                                alea() % 3 == 0 ? std::nullopt : std::optional<std::int64_t>(article)});
                }
                c.commit();
                moteur::factures::finaliser(c, id, std::string("2025-06-30"));
                if (i % 25 == 0) {
                    const std::int64_t note = moteur::notes_credit::creer(c, id);
                    c.commit();
                    moteur::factures::finaliser(c, note, std::string("2025-06-30"));
                }
            }
            c.commit();
        }
        modele_ = chemin("modele_v011.db");
        banc::ramener_a_la_version(aujourdhui.base(), modele_, VERSION_ANCIENNE);
        entreprise_.dossier = chemin("societe");
        appdata_ = chemin("appdata");
        // The upgrade never stopped, once: what every stopped one must end as.
        installer();
        ASSERT_TRUE(demarrer(std::nullopt, &duree_)) << test::lire_fichier(erreurs());
        const std::vector<std::string> vus = evenements(journal());
        ASSERT_TRUE(contient(vus, "Mise à jour de vos données pour cette version de Zelo")) << test::lire_fichier(journal());
        reference_ = contenu(entreprise_.base());
        attendus_ = fichiers(entreprise_.dossier);
    }

    fs::path journal() const { return chemin("journal.log"); }
    fs::path erreurs() const { return chemin("erreurs.log"); }
    fs::path internes() const { return entreprise_.dossier / moteur::chemins::NOM_SAUVEGARDES_INTERNES; }

    // The version a killed run left the base at, read from a copy of its
    // files: only the next start may roll back what it left half done.
    int version_laissee() {
        const fs::path vue = chemin("vue");
        fs::remove_all(vue);
        fs::create_directories(vue);
        for (const char* fin : {"", "-journal"}) {
            const fs::path f = entreprise_.base().string() + fin;
            if (fs::exists(f)) fs::copy_file(f, vue / ("donnees.db" + std::string(fin)));
        }
        return static_cast<int>(bd::Connexion::ouvrir(vue / "donnees.db", false).valeur("PRAGMA user_version").entier());
    }

    // The older company in a folder of its own, as its release left it.
    void installer() {
        fs::remove_all(entreprise_.dossier);
        fs::remove_all(appdata_);
        fs::remove(journal());
        fs::create_directories(entreprise_.dossier);
        fs::create_directories(entreprise_.paquets());
        fs::copy_file(modele_, entreprise_.base());
        fs::permissions(entreprise_.base(), fs::perms::owner_read | fs::perms::owner_write);
    }

    // One start of the program. Killed `apres` its please-wait box showed
    // (false then); else run to its end: true when it reached the main
    // window; `duree`: how long it ran once its box showed.
    bool demarrer(std::optional<std::chrono::milliseconds> apres, std::chrono::milliseconds* duree = nullptr) {
        pannes::Processus run(ZELO_MISE_A_JOUR_PANNES,
                              {entreprise_.dossier.string(), appdata_.string(), journal().string()}, "", erreurs());
        if (apres) {
            if (!attendre_la_patience(run)) return false;
            std::this_thread::sleep_for(*apres);
            run.tuer();
            return false;
        }
        if (duree) {
            if (!attendre_la_patience(run)) return false;
            const auto debut = std::chrono::steady_clock::now();
            attendre(run, "avance 1000");
            *duree = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
        }
        const std::optional<int> fin = run.attendre_fin(120s);
        EXPECT_TRUE(fin && WIFEXITED(*fin) && WEXITSTATUS(*fin) == 0) << (fin ? pannes::decrire_statut(*fin) : "pas fini");
        return contient(evenements(journal()), "fenetre ");
    }

    // Its box shows once the upgrade begins; a run that gets no further
    // has ended by itself.
    bool attendre_la_patience(pannes::Processus& run) { return attendre(run, "patience "); }
    // Until the run journals an event that begins so, or ends first.
    bool attendre(pannes::Processus& run, const std::string& debut) {
        const std::string moi = std::to_string(run.pid()) + " " + debut;
        for (const auto limite = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < limite;) {
            if (("\n" + test::lire_fichier(journal())).find("\n" + moi) != std::string::npos) return true;
            if (run.termine()) return false;
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << "pas de « " << debut << " » dans le journal";
        return false;
    }

    pannes::Entreprise entreprise_;
    fs::path appdata_;
    fs::path modele_;
    std::chrono::milliseconds duree_{};
    std::map<std::string, std::vector<std::string>> reference_;
    std::set<std::string> attendus_;
};

}  // namespace

TEST_F(MiseAJourArretee, RienNEstLaisseEtToutEstAJour) {
    const std::vector<unsigned> graines = test::graines_demandees("ZELO_MISE_A_JOUR_GRAINES", {1, 2, 3});
    std::map<int, int> versions_tuees;  // the versions the base held at the kills
    int copies_coupees = 0;
    for (const unsigned graine : graines) {
        std::mt19937_64 alea(graine);
        installer();
        const int arrets = 1 + static_cast<int>(alea() % 3);
        std::ostringstream trace;
        trace << "graine " << graine;
        for (int i = 0; i < arrets; ++i) {
            const auto apres = std::chrono::milliseconds(alea() % static_cast<std::uint64_t>(duree_.count() + 1));
            trace << ", arrêt " << i << " après " << apres.count() << " ms";
            demarrer(apres);
            const int version = version_laissee();
            ++versions_tuees[version];
            trace << " (v" << version << ")";
            for (const std::string& f : fichiers(internes())) copies_coupees += f.ends_with(".en_cours") ? 1 : 0;
        }
        SCOPED_TRACE(trace.str());
        ASSERT_TRUE(demarrer(std::nullopt)) << test::lire_fichier(erreurs()) << test::lire_fichier(journal());
        EXPECT_TRUE(contenu(entreprise_.base()) == reference_) << "la base diffère d'une mise à jour jamais arrêtée";
        EXPECT_EQ(fichiers(entreprise_.dossier), attendus_);
        EXPECT_TRUE(fichiers(entreprise_.paquets()).empty());
        // The one copy from before the upgrade holds the company as its
        // release left it.
        std::vector<std::string> copies;
        for (const auto& e : fs::directory_iterator(internes())) copies.push_back(e.path().filename().string());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(moteur::copie_avant_migration::version_du_nom(copies[0]), VERSION_ANCIENNE) << copies[0];
        bd::Connexion copie = bd::connexion(internes() / copies[0], true);
        EXPECT_EQ(copie.valeur("PRAGMA quick_check").texte(), "ok");
        copie.fermer();
        EXPECT_TRUE(contenu(internes() / copies[0]) == contenu(modele_));
        bd::Connexion base = bd::connexion(entreprise_.base(), true);
        EXPECT_EQ(moteur::migrations_moteur::version_schema(base), moteur::migrations_moteur::version_max());
        EXPECT_EQ(base.valeur("SELECT COUNT(*) FROM config WHERE cle='migration_copie_avant'").entier(), 0);
    }
    std::cout << "[ bilan  ] " << graines.size() << " mise(s) à jour, " << copies_coupees << " copie(s) coupée(s) ;";
    for (const auto& [v, n] : versions_tuees) std::cout << " v" << v << " : " << n;
    std::cout << std::endl;
}
