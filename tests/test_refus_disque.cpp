// The disk refuses the user's paths one call at a time: the n-th call that
// changes the disk below the folder a path writes into (opening to write,
// writing, flushing, renaming) fails as a disk that stays full, as one
// input/output error, or as a write cut to half its bytes. Whatever call it
// is, the user reads French (never the system's or SQLite's words), nothing
// half-written is left there, the company's data, vault and access journal
// stay whole, and the next try goes through.

#include "support/environnement.h"
#include "app/commun/filet.h"
#include "support/phrases.h"
#include "tests/pannes/coupures.h"
#include "tests/pannes/parcours.h"
#include "tests/pannes/traces.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/echange/xlsx_lecture.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/bd.h"

#include <regex>

namespace fs = std::filesystem;
namespace parcours = pannes::parcours;
namespace refus = pannes::refus;

namespace {

// The calls refused per path and kind of failure: all of them when a path
// makes few, else this many spread over them, the last ones (the renames
// that put files in place) always among them.
constexpr std::int64_t APPELS_PAR_PANNE = 24;

const char* nom(refus::Panne p) {
    switch (p) {
    case refus::Panne::plein: return "disque plein";
    case refus::Panne::entree_sortie: return "erreur d'entrée-sortie";
    case refus::Panne::moitie: return "écriture à moitié";
    }
    return "?";
}

std::vector<std::int64_t> appels_choisis(std::int64_t total) {
    std::vector<std::int64_t> n;
    if (total <= APPELS_PAR_PANNE) {
        for (std::int64_t i = 1; i <= total; ++i) n.push_back(i);
        return n;
    }
    for (std::int64_t i = 0; i < APPELS_PAR_PANNE - 4; ++i) n.push_back(1 + i * (total - 4) / (APPELS_PAR_PANNE - 4));
    for (std::int64_t i = total - 3; i <= total; ++i) n.push_back(i);
    return n;
}

// What a file left below the folder must be: no leftover of a write, and
// each of the program's kinds of file whole.
std::vector<std::string> fichiers_entiers(const fs::path& lieu, const fs::path& base) {
    static const std::regex RESTE(R"((^\..*\.[A-Za-z0-9]{6}$)|(\.en_cours$))");
    std::vector<std::string> fautes;
    std::error_code ec;
    if (!fs::exists(lieu, ec)) return fautes;
    for (auto it = fs::recursive_directory_iterator(lieu, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path f = it->path();
        // The company's own base is checked as the program opens it, its
        // journal played back first.
        if (f.parent_path() == base.parent_path() && f.filename().string().starts_with(base.filename().string())) continue;
        const std::string n = f.filename().string();
        const std::string ext = f.extension().string();
        // The scratch folders and the hidden folders of a package being made
        // are the program's own, cleared by its next run.
        if (f.string().find("/brouillon-") != std::string::npos || f.string().find("/.") != std::string::npos) continue;
        try {
            if (std::regex_search(n, RESTE)) {
                fautes.push_back("reste d'écriture : " + f.string());
            } else if (ext == ".xlsx") {
                moteur::xlsx_lecture::Classeur classeur(f);
            } else if (ext == ".db") {
                moteur::bd::verifier_sauvegarde(f);
            } else if (ext == ".json") {
                moteur::json_lire(moteur::plateforme::lire_fichier_borne(f, 64 << 20));
            } else if (ext == ".pdf" && !moteur::pdf::pdf_complet(f)) {
                fautes.push_back("PDF incomplet : " + f.string());
            }
        } catch (const std::exception& e) {
            fautes.push_back("abîmé : " + f.string() + " (" + e.what() + ")");
        }
    }
    return fautes;
}

class RefusDisque : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        traces_ = pannes::dossier_de_test("refus_disque_" +
                                          std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        moteur::horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
        refus::sans_synchronisation(true);
    }
    void TearDown() override {
        refus::desarmer();
        refus::sans_synchronisation(false);
        moteur::bd::CLE_SESSION.effacer();
        EnvironnementTest::TearDown();
    }

    fs::path cas() const { return traces_ / "cas"; }
    fs::path modele() const { return traces_ / "modele"; }

    void remettre() {
        std::error_code ec;
        fs::remove_all(cas(), ec);
        fs::copy(modele(), cas(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    // One run; the texts the user read, `reussi` set when it went through.
    std::vector<QString> lancer(const parcours::Parcours& p, bool& reussi) {
        std::vector<QString> textes;
        reussi = false;
        try {
            textes = p.agir(societe_);
            reussi = true;
        } catch (const std::exception& e) {
            // As a window shows a failure in a box of its own.
            textes.push_back(app::texte_echec(e));
        }
        return textes;
    }

    void parcourir(const parcours::Parcours& p) {
        societe_ = parcours::preparer(cas(), p);
        std::error_code ec;
        fs::remove_all(modele(), ec);
        fs::copy(cas(), modele(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const auto moment = moteur::horloge::maintenant();
        const fs::path lieu = p.lieu(societe_);

        // The calls a run makes there, counted without refusing any.
        remettre();
        refus::armer(lieu, 0, refus::Panne::plein);
        bool reussi = false;
        lancer(p, reussi);
        refus::desarmer();
        ASSERT_TRUE(reussi);
        const std::int64_t total = refus::compte();
        ASSERT_GT(total, 0);

        int refuses = 0;
        for (const refus::Panne panne : {refus::Panne::plein, refus::Panne::entree_sortie, refus::Panne::moitie}) {
            for (const std::int64_t n : appels_choisis(total)) {
                SCOPED_TRACE(p.nom + " : " + nom(panne) + " à l'appel " + std::to_string(n) + " sur " +
                             std::to_string(total));
                moteur::horloge::fixer(moment);
                remettre();
                refus::armer(lieu, n, panne);
                const std::vector<QString> textes = lancer(p, reussi);
                refus::desarmer();
                if (!reussi) ++refuses;
                for (const QString& t : textes) {
                    EXPECT_TRUE(test::sans_mots_du_systeme(t) && (t.trimmed().isEmpty() || test::phrase_francaise(t)))
                        << t.toStdString();
                }
                for (const std::string& f : fichiers_entiers(lieu, societe_.base())) ADD_FAILURE() << f;
                for (const std::string& f : parcours::verifier(societe_)) ADD_FAILURE() << f;
                // A failure met on the way out may be no failure of the path
                // (a journal line, a flush of a folder): it went through.
                if (reussi) continue;
                // The disk back, the same path goes through.
                moteur::horloge::fixer(moment.addSecs(30));
                const std::vector<QString> ensuite = lancer(p, reussi);
                EXPECT_TRUE(reussi) << "le même geste échoue ensuite : "
                                    << (ensuite.empty() ? std::string() : ensuite.back().toStdString());
                for (const std::string& f : fichiers_entiers(lieu, societe_.base())) ADD_FAILURE() << "ensuite : " << f;
                for (const std::string& f : parcours::verifier(societe_)) ADD_FAILURE() << "ensuite : " << f;
            }
        }
        RecordProperty("appels", static_cast<int>(total));
        std::cout << "[ refus ] " << p.nom << " : " << total << " appels, " << refuses << " refus signalés" << std::endl;
    }

    fs::path traces_;
    parcours::Societe societe_;
};

}  // namespace

TEST_F(RefusDisque, Demarrage) { parcourir(parcours::nomme("démarrage")); }
TEST_F(RefusDisque, Sauvegarde) { parcourir(parcours::nomme("sauvegarde")); }
TEST_F(RefusDisque, PaquetRefait) { parcourir(parcours::nomme("paquet")); }
TEST_F(RefusDisque, Classeurs) { parcourir(parcours::nomme("classeurs")); }
TEST_F(RefusDisque, JournalDAcces) { parcourir(parcours::nomme("journal")); }
TEST_F(RefusDisque, ActivationDuCoffre) { parcourir(parcours::nomme("activation")); }
