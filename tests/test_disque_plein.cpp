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

#include "moteur/commun/decimal.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/documents/factures.h"
#include "moteur/echange/echange.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/registre_copies.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/chemins.h"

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

bool finit_par(const fs::path& p, std::string_view fin) { return p.filename().string().ends_with(fin); }

class DisquePlein : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        const std::string nom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path point = pannes::racine_traces() / ("disque_plein_" + nom) / "petit";
        ::umount2(point.c_str(), MNT_DETACH);  // left mounted by an interrupted run
        traces_ = pannes::dossier_de_test("disque_plein_" + nom);
        moteur::horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(9, 0, 0)));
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

    // The files of the small disk, filler aside, at every depth.
    std::vector<fs::path> fichiers(const PetitDisque& disque) const {
        std::vector<fs::path> f;
        for (const auto& e : fs::recursive_directory_iterator(disque.dossier())) {
            if (e.is_regular_file() && e.path().filename() != "remplissage") f.push_back(e.path());
        }
        std::sort(f.begin(), f.end());
        return f;
    }

    // A few writes of the same kind into the small disk, the clock moving a
    // second each time, until one fails; its message (empty if none failed).
    std::string jusqu_a_l_echec(const PetitDisque& disque, std::optional<std::uintmax_t> limite,
                                const std::function<void()>& ecriture) {
        std::string erreur;
        for (int essai = 0; essai < 10 && erreur.empty(); ++essai) {
            moteur::horloge::fixer(moteur::horloge::maintenant().addSecs(1));
            erreur = erreur_de([&] { disque.ecrire(ecriture, limite); });
        }
        return erreur;
    }

    fs::path traces_;
    pannes::Entreprise entreprise_;
    std::optional<bd::Connexion> conn_;
};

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

// Backups of an encrypted company with its vault, into a second place that
// fills up, then as the only place: the run reports the failure, and every
// backup left verifies, with its settings snapshot and vault copies whole.
TEST_F(DisquePlein, Sauvegardes) {
    namespace coffre = moteur::coffre;
    namespace sauvegarde = moteur::sauvegarde;
    moteur::chemins::definir_dossier_donnees(entreprise_.dossier);
    const std::string secours = coffre::creer(std::string(pannes::MOT_DE_PASSE));
    const std::string maitre = coffre::deverrouiller(pannes::MOT_DE_PASSE).value();
    conn_.reset();
    coffre::chiffrer_base(entreprise_.base(), maitre);
    bd::CLE_SESSION.definir(maitre);
    conn_.emplace(bd::connexion(entreprise_.base(), false, maitre));
    const std::uintmax_t taille_base = fs::file_size(entreprise_.base());
    PetitDisque disque(traces_ / "petit", taille_base * 7 / 2);

    if (disque.monte()) {
        // The second place runs out: each run still succeeds in the first one
        // and says the second could not be used.
        bool absente = false;
        for (int essai = 0; essai < 10 && !absente; ++essai) {
            moteur::horloge::fixer(moteur::horloge::maintenant().addSecs(1));
            const auto r = sauvegarde::sauvegarder_destinations(conn(), traces_ / "principale", disque.dossier());
            ASSERT_TRUE(r.principale);
            absente = r.secondaire_absente;
        }
        EXPECT_TRUE(absente) << "l'espace n'a jamais manqué";
    } else {
        sauvegarde::sauvegarder_tout(conn(), disque.dossier());
    }
    // As the only place, the run fails with an error.
    const auto limite = disque.monte() ? std::nullopt : std::optional<std::uintmax_t>(taille_base / 2);
    EXPECT_FALSE(jusqu_a_l_echec(disque, limite, [&] { sauvegarde::sauvegarder_tout(conn(), disque.dossier()); })
                     .empty());
    EXPECT_FALSE(conn().transaction_ouverte());

    // What is left: whole copies that verify, whole snapshots and vault
    // copies, the read-me; nothing half written, no temporary file.
    int copies = 0;
    for (const fs::path& f : fichiers(disque)) {
        const std::string nom = f.filename().string();
        if (nom.starts_with("donnees_") && finit_par(f, ".db")) {
            EXPECT_EQ(bd::verifier_sauvegarde(f), DOCUMENTS) << f;
            ++copies;
        } else if (nom.starts_with("configuration_") && finit_par(f, ".json")) {
            EXPECT_NO_THROW(moteur::json_lire(test::lire_fichier(f)).at("emetteur")) << f;
        } else if (nom == coffre::NOM_COFFRE) {
            EXPECT_NO_THROW(moteur::json_lire(test::lire_fichier(f)).at("env_mdp")) << f;
        } else if (nom == coffre::NOM_JOURNAL) {
            EXPECT_TRUE(coffre::verifier_journal(f.parent_path()).intact) << f;
        } else if (nom == sauvegarde::NOM_IDENTITE) {
            EXPECT_GT(fs::file_size(f), 1U) << f;
        } else if (nom == moteur::registre_copies::NOM_REGISTRE) {
            EXPECT_NO_THROW(moteur::json_lire(test::lire_fichier(f)).at("copies")) << f;
        } else {
            EXPECT_EQ(nom, sauvegarde::NOM_LISEZMOI) << "fichier laissé : " << f;
        }
    }
    EXPECT_GT(copies, 0);
    EXPECT_EQ(moteur::demarrage::lister_sauvegardes(disque.dossier()).size(), static_cast<std::size_t>(copies));
    EXPECT_TRUE(pannes::fichiers_revelateurs(traces_, pannes::secrets_du_coffre(secours, maitre)).empty());
}

// The accountant's workbook, a list export as workbook and as PDF, and the
// CSV pack, each written where space has run out: every one fails with an
// error and leaves neither a partial file nor a temporary one, and a former
// file of the same name is left whole.
TEST_F(DisquePlein, RapportsEtListes) {
    const fs::path temoins = traces_ / "temoins";
    struct Ecriture {
        const char* quoi;
        std::function<fs::path(const fs::path&)> ecrire;  // into a folder, returns what it wrote
    };
    const std::vector<Ecriture> ecritures = {
        {"classeur", [&](const fs::path& d) {
             return moteur::rapport_xlsx::generer(conn(), "2026-01-01", "2026-12-31", d, {"sommaire", "factures", "taxes"},
                                                  "rapport.xlsx");
         }},
        {"liste en classeur", [&](const fs::path& d) {
             return moteur::rapport_listes::generer(conn(), "clients", d, std::nullopt, false, "xlsx", "clients.xlsx");
         }},
        {"liste en PDF", [&](const fs::path& d) {
             return moteur::rapport_listes::generer(conn(), "clients", d, std::nullopt, false, "pdf", "clients.pdf");
         }},
        // A new period each time: the pack goes to a folder of its own.
        {"paquet CSV", [&, fin = 31](const fs::path& d) mutable {
             return moteur::rapport::generer(conn(), "2026-01-01", "2026-12-" + std::to_string(fin--), d).dossier;
         }},
    };
    // Clients enough to make the lists a few pages long.
    for (int i = 0; i < 400; ++i) {
        conn().executer("INSERT INTO client (nom, compagnie, adresse) VALUES (?, ?, ?)",
                        {"Client " + std::to_string(i), "Compagnie " + std::to_string(i),
                         std::to_string(i) + " rue des Érables, Québec"});
    }
    conn().commit();
    std::uintmax_t plus_grand = 0;
    for (const auto& e : ecritures) {
        const fs::path f = e.ecrire(temoins);
        if (fs::is_regular_file(f)) plus_grand = std::max(plus_grand, fs::file_size(f));
    }

    PetitDisque disque(traces_ / "petit", 4 * plus_grand + 256 * 1024);
    // An earlier file of each, written while space was left.
    for (const auto& e : ecritures) e.ecrire(disque.dossier());
    std::map<fs::path, std::string> avant;
    for (const fs::path& f : fichiers(disque)) avant[f] = test::lire_fichier(f);
    disque.remplir_sauf(4096);
    for (const auto& e : ecritures) {
        EXPECT_FALSE(erreur_de([&] { disque.ecrire([&] { e.ecrire(disque.dossier()); }, 4096); }).empty())
            << e.quoi << " : l'échec n'est pas signalé";
    }
    // The same files as before, each whole; nothing else.
    std::map<fs::path, std::string> apres;
    for (const fs::path& f : fichiers(disque)) apres[f] = test::lire_fichier(f);
    EXPECT_EQ(apres.size(), avant.size());
    for (const auto& [f, contenu] : apres) {
        EXPECT_TRUE(avant.contains(f)) << "fichier laissé : " << f;
        EXPECT_TRUE(avant.contains(f) && avant.at(f) == contenu) << f << " abîmé";
    }
}

}  // namespace
