// Copies and exports written into a small file system until space runs out:
// each failure is reported as an error, no partial file is left under a
// final name, and every earlier copy still verifies.
//
// As root (as in CI) the small file system is a size-limited tmpfs mounted
// by the test; otherwise a file-size limit stands in for it.
// ZELO_DISQUE_PLEIN_SANS_MONTAGE=1 forces the file-size limit.

#include "support/environnement.h"
#include "tests/pannes/entreprise.h"
#include "tests/pannes/traces.h"

#include "moteur/bd.h"
#include "moteur/decimal.h"
#include "moteur/echange.h"
#include "moteur/factures.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
using moteur::Decimal;

namespace {

constexpr int DOCUMENTS = 300;

// The small file system: a tmpfs of `taille` bytes when it can be mounted,
// else a file-size limit of `taille` bytes set around each write.
class PetitDisque {
public:
    PetitDisque(fs::path dossier, std::uintmax_t taille) : dossier_(std::move(dossier)), taille_(taille) {
        ::umount2(dossier_.c_str(), MNT_DETACH);  // left by an interrupted run
        fs::create_directories(dossier_);
        const bool force = std::getenv("ZELO_DISQUE_PLEIN_SANS_MONTAGE") != nullptr;
        const std::string options = "size=" + std::to_string(taille_) + ",mode=0700";
        monte_ = !force && ::getuid() == 0 &&
                 ::mount("tmpfs", dossier_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~PetitDisque() {
        if (monte_) ::umount2(dossier_.c_str(), MNT_DETACH);
    }
    PetitDisque(const PetitDisque&) = delete;
    PetitDisque& operator=(const PetitDisque&) = delete;

    bool monte() const { return monte_; }
    const fs::path& dossier() const { return dossier_; }

    // Runs a write as if on the small disk: with a file-size limit (the
    // disk's size unless given) when no tmpfs is mounted; SIGXFSZ is
    // ignored, so the write fails with EFBIG.
    void ecrire(const std::function<void()>& ecriture, std::optional<std::uintmax_t> limite = {}) const {
        if (monte_) return ecriture();
        rlimit avant{};
        getrlimit(RLIMIT_FSIZE, &avant);
        const auto signal_avant = std::signal(SIGXFSZ, SIG_IGN);
        rlimit borne = avant;
        borne.rlim_cur = std::min<rlim_t>(avant.rlim_cur, limite.value_or(taille_));
        setrlimit(RLIMIT_FSIZE, &borne);
        try {
            ecriture();
        } catch (...) {
            setrlimit(RLIMIT_FSIZE, &avant);
            std::signal(SIGXFSZ, signal_avant);
            throw;
        }
        setrlimit(RLIMIT_FSIZE, &avant);
        std::signal(SIGXFSZ, signal_avant);
    }

    // Takes all but `libre` bytes of the tmpfs with a filler file; nothing
    // to do under the file-size limit, where each file meets the limit alone.
    void remplir_sauf(std::uintmax_t libre) const {
        if (!monte_) return;
        struct statvfs etat {};
        ASSERT_EQ(::statvfs(dossier_.c_str(), &etat), 0);
        const std::uintmax_t disponible = etat.f_bavail * etat.f_frsize;
        ASSERT_GT(disponible, libre);
        std::ofstream f(dossier_ / "remplissage", std::ios::binary | std::ios::app);
        f << std::string(disponible - libre, 'r');
    }

private:
    fs::path dossier_;
    std::uintmax_t taille_;
    bool monte_ = false;
};

class DisquePlein : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        const std::string nom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path point = pannes::racine_traces() / ("disque_plein_" + nom) / "petit";
        ::umount2(point.c_str(), MNT_DETACH);  // left mounted by an interrupted run
        traces_ = pannes::dossier_de_test("disque_plein_" + nom);
        entreprise_.dossier = traces_ / "entreprise";
        pannes::preparer(entreprise_);
        conn_.emplace(bd::connexion(entreprise_.base()));
        remplir();
    }
    void TearDown() override {
        conn_.reset();
        EnvironnementTest::TearDown();
    }

    bd::Connexion& conn() { return *conn_; }

    // Issued documents enough to make the copies and exports a few hundred
    // kilobytes; durability is not what this setup tests.
    void remplir() {
        namespace factures = moteur::factures;
        conn().executer("PRAGMA synchronous = OFF");
        const auto client = conn().valeur("SELECT id FROM client WHERE systeme IS NULL").entier();
        for (int i = 0; i < DOCUMENTS; ++i) {
            const auto id = factures::creer_brouillon(conn(), client);
            for (int l = 0; l < 3; ++l) {
                factures::ajouter_ligne(conn(), id, "Travaux de la semaine " + std::to_string(l), Decimal(2),
                                        Decimal(100 + i));
            }
            conn().executer("UPDATE facture SET note_interne=? WHERE id=?", {pannes::marque_lignes(3), id});
            factures::finaliser(conn(), id);
        }
        conn().executer("PRAGMA synchronous = FULL");
    }

    // The files of the small disk, filler aside.
    std::vector<fs::path> fichiers(const PetitDisque& disque) const {
        std::vector<fs::path> f;
        for (const auto& e : fs::directory_iterator(disque.dossier())) {
            if (e.path().filename() != "remplissage") f.push_back(e.path());
        }
        std::sort(f.begin(), f.end());
        return f;
    }

    fs::path traces_;
    pannes::Entreprise entreprise_;
    std::optional<bd::Connexion> conn_;
};

// The message of the error an action raised; empty when it succeeded.
std::string erreur_de(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        const std::string m = e.what();
        return m.empty() ? "(erreur sans message)" : m;
    }
    return {};
}

TEST_F(DisquePlein, CopiesCoherentes) {
    const std::uintmax_t taille_base = fs::file_size(entreprise_.base());
    ASSERT_GT(taille_base, 100u * 1024);
    // Room for three copies and a half.
    PetitDisque disque(traces_ / "petit", taille_base * 7 / 2);
    RecordProperty("tmpfs", disque.monte() ? "oui" : "non");

    // Under a file-size limit, which each file meets alone, one copy is made
    // first without it, so that an earlier copy is there to survive.
    std::vector<fs::path> faites;
    std::optional<std::uintmax_t> limite;
    if (!disque.monte()) {
        faites.push_back(bd::sauvegarder(conn(), disque.dossier() / "copie.db"));
        limite = taille_base / 2;
    }
    std::string erreur;
    for (int essai = 0; essai < 10 && erreur.empty(); ++essai) {
        erreur = erreur_de([&] {
            disque.ecrire([&] { faites.push_back(bd::sauvegarder(conn(), disque.dossier() / "copie.db")); }, limite);
        });
    }
    EXPECT_FALSE(erreur.empty()) << "l'espace n'a jamais manqué";
    ASSERT_FALSE(faites.empty());
    std::sort(faites.begin(), faites.end());
    // Only the complete copies are left, under their final names, and each verifies.
    EXPECT_EQ(fichiers(disque), faites);
    for (const auto& copie : faites) {
        EXPECT_EQ(bd::verifier_sauvegarde(copie), DOCUMENTS) << copie;
        bd::Connexion c = bd::connexion(copie, true);
        EXPECT_TRUE(pannes::verifier_base(c).empty()) << copie;
    }
    // The base itself is untouched and can still be copied elsewhere.
    EXPECT_TRUE(pannes::verifier_base(conn()).empty());
    EXPECT_EQ(bd::verifier_sauvegarde(bd::sauvegarder(conn(), traces_ / "ailleurs.db")), DOCUMENTS);
}

TEST_F(DisquePlein, Exports) {
    namespace echange = moteur::echange;
    // The export's full size, written where space is plenty.
    const std::uintmax_t taille_export = fs::file_size(echange::exporter(conn(), "factures", traces_ / "temoin.csv"));
    ASSERT_GT(taille_export, 16u * 1024);
    PetitDisque disque(traces_ / "petit", 1024 * 1024);
    const fs::path precedent = disque.dossier() / "factures.csv";
    const fs::path nouveau = disque.dossier() / "nouveau.csv";
    // An earlier, smaller export, written while space was left.
    conn().executer("INSERT INTO client (nom, compagnie) VALUES ('Roy', 'Atelier Roy')");
    echange::exporter(conn(), "clients", precedent);
    const std::string avant = test::lire_fichier(precedent);
    disque.remplir_sauf(taille_export / 4);
    const std::uintmax_t limite = std::max<std::uintmax_t>(taille_export / 4, avant.size() + 1);

    // Replacing the earlier export fails and leaves it as it was; a new
    // export fails and leaves nothing.
    for (const fs::path& cible : {precedent, nouveau}) {
        const std::string erreur =
            erreur_de([&] { disque.ecrire([&] { echange::exporter(conn(), "factures", cible); }, limite); });
        EXPECT_FALSE(erreur.empty()) << cible;
    }
    EXPECT_EQ(test::lire_fichier(precedent), avant);
    EXPECT_EQ(fichiers(disque), std::vector<fs::path>{precedent});
}

}  // namespace
