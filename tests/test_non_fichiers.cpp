// Whatever stands at the name of a file the program opens — a named pipe, a
// folder, a link to a folder, a link that leads nowhere — no path of the
// user's waits on it forever: the start-up and a backup with the vault on,
// the year-end package made again, the workbooks exported again, the access
// journal and the vault turned on. The names are those the program itself
// opened, renamed or linked in a first run of the path. Each refusal is said
// in French, the thing is left exactly as it was, the company's data stay
// whole, and once it is taken away the same path goes through.

#include "support/environnement.h"
#include "support/non_fichiers.h"
#include "support/phrases.h"
#include "tests/pannes/coupures.h"
#include "tests/pannes/parcours.h"
#include "tests/pannes/traces.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/demarrage/poste.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

#include <regex>

namespace fs = std::filesystem;
namespace parcours = pannes::parcours;

namespace {

// A guard far past what any of these paths takes on a busy machine.
constexpr unsigned SECONDES_MAX = 60;

// The names a run's own writes pick anew each time (temporary and scratch
// names, drawn at random) or that another part of the program answers for
// (the opening lock): putting something there tells nothing.
bool nom_choisi_au_hasard(const fs::path& p) {
    static const std::regex HASARD(R"((^\..*\.[A-Za-z0-9]{6}$)|(\.[0-9a-f]{16}\.)|(^brouillon-)|(\.en_cours$))");
    const std::string nom = p.filename().string();
    if (nom == moteur::poste::NOM_VERROU) return true;
    for (const auto& partie : p) {
        if (std::regex_search(partie.string(), HASARD)) return true;
    }
    return false;
}

class NonFichiers : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        traces_ = pannes::dossier_de_test("non_fichiers_" +
                                          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        moteur::horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
        pannes::refus::sans_synchronisation(true);
    }
    void TearDown() override {
        pannes::refus::sans_synchronisation(false);
        moteur::bd::CLE_SESSION.effacer();
        EnvironnementTest::TearDown();
    }

    fs::path cas() const { return traces_ / "cas"; }
    fs::path modele() const { return traces_ / "modele"; }
    fs::path cote() const { return traces_ / "cote"; }

    // The company as the path's earlier run left it, laid anew at `cas`.
    void remettre() {
        std::error_code ec;
        fs::remove_all(cas(), ec);
        fs::copy(modele(), cas(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    // One run of the path under the guard; the texts the user read.
    std::vector<QString> lancer(const parcours::Parcours& p, const std::string& quoi, bool& reussi) {
        const test::GardeAttente garde(p.nom + " : " + quoi, SECONDES_MAX);
        std::vector<QString> textes;
        reussi = false;
        try {
            textes = p.agir(societe_);
            reussi = true;
        } catch (const std::exception& e) {
            textes.push_back(QString::fromUtf8(e.what()));
        }
        return textes;
    }

    // The names the path opens, from a run of its own.
    std::vector<fs::path> noms_ouverts(const parcours::Parcours& p) {
        remettre();
        pannes::ouverts::noter(cas());
        bool reussi = false;
        const std::vector<QString> textes = lancer(p, "premier passage", reussi);
        std::vector<fs::path> noms;
        const std::vector<fs::path> vus = pannes::ouverts::arreter();
        dossiers_ = pannes::ouverts::dossiers();
        for (const fs::path& n : vus) {
            std::error_code ec;
            if (fs::is_directory(fs::symlink_status(n, ec)) || nom_choisi_au_hasard(n)) continue;
            noms.push_back(n);
        }
        EXPECT_TRUE(reussi) << p.nom << " échoue sans rien en travers : "
                            << (textes.empty() ? std::string() : textes.back().toStdString());
        return noms;
    }

    void parcourir(const parcours::Parcours& p) {
        societe_ = parcours::preparer(cas(), p);
        std::error_code ec;
        fs::remove_all(modele(), ec);
        fs::copy(cas(), modele(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const auto moment = moteur::horloge::maintenant();
        const std::vector<fs::path> noms = noms_ouverts(p);
        EXPECT_FALSE(noms.empty());
        int cas_vus = 0;
        for (const fs::path& nom : noms) {
            for (const test::NonFichier genre : test::NON_FICHIERS) {
                // A folder at the name of one of the program's own folders is its own.
                if (genre == test::NonFichier::dossier &&
                    std::find(dossiers_.begin(), dossiers_.end(), nom) != dossiers_.end()) {
                    continue;
                }
                const std::string quoi = test::nom(genre) + std::string(" à la place de ") +
                                         fs::relative(nom, cas()).string();
                SCOPED_TRACE(p.nom + " : " + quoi);
                moteur::horloge::fixer(moment);
                remettre();
                // Only in a folder that is there: one made by the test would be no one's.
                if (!fs::is_directory(nom.parent_path())) continue;
                test::NonFichierPose pose(genre, nom, cote());
                bool reussi = false;
                for (const QString& t : lancer(p, quoi, reussi)) {
                    EXPECT_TRUE(test::sans_mots_du_systeme(t) && (t.trimmed().isEmpty() || test::phrase_francaise(t)))
                        << t.toStdString();
                }
                EXPECT_TRUE(pose.intact()) << "ce qui était à la place du fichier a été touché";
                pose.retirer();
                for (const std::string& f : parcours::verifier(societe_)) ADD_FAILURE() << f;
                // Taken away, the same path goes through.
                moteur::horloge::fixer(moment.addSecs(30));
                lancer(p, quoi + " (une fois retiré)", reussi);
                EXPECT_TRUE(reussi) << "le même geste échoue une fois la chose retirée";
                for (const std::string& f : parcours::verifier(societe_)) ADD_FAILURE() << f;
                ++cas_vus;
            }
        }
        RecordProperty("cas", cas_vus);
        std::cout << "[ non-fichiers ] " << p.nom << " : " << noms.size() << " noms, " << cas_vus << " cas" << std::endl;
    }

    fs::path traces_;
    parcours::Societe societe_;
    std::vector<fs::path> dossiers_;
};

}  // namespace

TEST_F(NonFichiers, Demarrage) { parcourir(parcours::nomme("démarrage")); }
TEST_F(NonFichiers, Sauvegarde) { parcourir(parcours::nomme("sauvegarde")); }
TEST_F(NonFichiers, PaquetRefait) { parcourir(parcours::nomme("paquet")); }
TEST_F(NonFichiers, Classeurs) { parcourir(parcours::nomme("classeurs")); }
TEST_F(NonFichiers, JournalDAcces) { parcourir(parcours::nomme("journal")); }
TEST_F(NonFichiers, ActivationDuCoffre) { parcourir(parcours::nomme("activation")); }
