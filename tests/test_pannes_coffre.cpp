// The vault's risky moments killed before each call to the file system, then
// the program's own start-up run on what the kill left: the first recovery
// sheet of a new vault, a new sheet, turning the vault off, and the restore
// of an encrypted copy with the vault that opens it. Where the start-up has
// its own finishing step (a restore's swap, a sheet to redo), that step is
// killed in turn at each call, and the start-up run once more. After every
// start: the company opens, with a password and a recovery key the user
// holds, nothing of its data is lost, and the journal is not taken for
// tampered with.
//
// ZELO_PANNES_COMPLET=1 kills the work before every one of its calls, and
// the finishing steps after every first kill. By default a call is killed
// at when it follows its predecessor in a way not seen before in that work
// (the transactions SQLite repeats while it writes a copy page by page
// stand for each other), and at the last; the finishing steps after one
// first kill in four. The figures are printed either way.

#include "app/coffre/dialogue_deverrouillage.h"
#include "app/coffre/reprise.h"
#include "app/commun/demandes.h"
#include "app/demarrage/cluf.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/demarrage/premier_lancement.h"
#include "app/principale/lancement.h"
#include "app/principale/fenetre_principale.h"

#include "support/environnement.h"
#include "tests/pannes/coupures.h"
#include "tests/pannes/entreprise.h"
#include "tests/pannes/traces.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/json.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/demarrage/demarrage.h"
#include "moteur/demarrage/poste.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/securite/activation.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/restauration.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>

using namespace moteur;
namespace fs = std::filesystem;
namespace cf = moteur::coffre;
namespace coupures = pannes::coupures;

namespace {

const std::string MDP(pannes::MOT_DE_PASSE);
const std::string MDP_2(pannes::MOT_DE_PASSE_2);
constexpr int FINI = 3;
constexpr int ECHEC = 4;
// Far past the calls a finishing step makes: a child not killed by then
// ran to its end.
constexpr std::int64_t ARRETS_MAX = 2000;

bool complet() { return std::getenv("ZELO_PANNES_COMPLET") != nullptr; }

// ------------------------------------------------------------ a child killed at a call

// What a child wrote on its pipe (the recovery keys its sheets showed), and
// whether the kill stopped it.
struct Enfant {
    bool tue = false;
    std::vector<std::string> cles_montrees;
};

int tube_enfant = -1;

// In the child: a key on screen reaches the parent at once (a pipe is no
// file: the kill counter ignores it).
void montrer_au_parent(const std::string& cle) {
    if (tube_enfant < 0) return;
    const std::string ligne = cle + "\n";
    [[maybe_unused]] const auto n = ::write(tube_enfant, ligne.data(), ligne.size());
}

// Runs `preparer` then, armed to die before its `n`-th call that changes
// the disk, `travail`, in a child.
Enfant en_enfant(std::int64_t n, const std::function<void()>& travail, const std::function<void()>& preparer = {});

// The calls `travail` makes, noted in a child that runs it to its end.
std::vector<std::string> appels_de(const std::function<void()>& travail, const std::function<void()>& preparer) {
    const Enfant e = en_enfant(
        -1,
        [&] {
            travail();
            for (const std::string& n : coupures::notes()) montrer_au_parent("appel " + n);
        },
        [&] {
            if (preparer) preparer();
            coupures::armer(0, true);
        });
    std::vector<std::string> appels;
    for (const std::string& l : e.cles_montrees) {
        if (l.starts_with("appel ")) appels.push_back(l.substr(6));
    }
    return appels;
}

Enfant en_enfant(std::int64_t n, const std::function<void()>& travail, const std::function<void()>& preparer) {
    int tube[2];
    if (::pipe(tube) != 0) throw std::runtime_error("tube");
    const pid_t p = ::fork();
    if (p < 0) throw std::runtime_error("fork");
    if (p == 0) {
        ::close(tube[0]);
        tube_enfant = tube[1];
        int code = FINI;
        try {
            if (preparer) preparer();
            // -1: as the preparation armed it.
            if (n >= 0) coupures::armer(n);
            travail();
        } catch (const std::exception& e) {
            std::cerr << "enfant : " << e.what() << std::endl;
            code = ECHEC;
        }
        coupures::desarmer();
        ::_exit(code);
    }
    ::close(tube[1]);
    std::string lu;
    char bloc[256];
    for (ssize_t k; (k = ::read(tube[0], bloc, sizeof bloc)) > 0;) lu.append(bloc, static_cast<std::size_t>(k));
    ::close(tube[0]);
    int statut = 0;
    ::waitpid(p, &statut, 0);
    Enfant e;
    e.tue = WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL;
    if (!e.tue) {
        EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == FINI) << "statut " << statut;
    }
    for (std::size_t debut = 0, fin; (fin = lu.find('\n', debut)) != std::string::npos; debut = fin + 1) {
        e.cles_montrees.push_back(lu.substr(debut, fin - debut));
    }
    return e;
}

// ------------------------------------------------------------ a user who answers by kind

// Answers the start-up's questions as the user would: the passwords known
// tried in turn, every recovery sheet read, kept and confirmed, the welcome
// left, boxes acknowledged, the new-password offer declined. Records what
// was asked.
class Utilisateur : public app::Demandes {
public:
    explicit Utilisateur(std::vector<std::string> mdps) : mdps_(std::move(mdps)) { app::installer_demandes(this); }
    ~Utilisateur() override { app::reinitialiser_demandes(); }
    Utilisateur(const Utilisateur&) = delete;
    Utilisateur& operator=(const Utilisateur&) = delete;

    std::vector<QString> vus;                 // what was asked, in order
    std::vector<std::string> feuilles;        // the keys the sheets showed
    std::vector<app::Boite> boites;

    int boite(const app::Boite& b) override {
        vus.push_back(QStringLiteral("boîte : ") + b.titre);
        boites.push_back(b);
        const int non = b.position(QMessageBox::No);
        if (non >= 0) return non;
        const int ok = b.position(QMessageBox::Ok);
        return ok >= 0 ? ok : 0;
    }
    std::optional<QString> saisir_texte(QWidget*, const QString& titre, const QString&, const QString&,
                                        QLineEdit::EchoMode) override {
        vus.push_back(QStringLiteral("saisie : ") + titre);
        return std::nullopt;
    }
    int executer(QDialog& d) override {
        if (auto* dlg = dynamic_cast<app::coffre::DialogueDeverrouillage*>(&d)) {
            vus.push_back(QStringLiteral("déverrouillage"));
            for (const std::string& m : mdps_) {
                dlg->mdp->setText(QString::fromStdString(m));
                dlg->b_ouvrir->click();
                if (dlg->result() == QDialog::Accepted) break;
            }
            return dlg->result();
        }
        if (d.objectName() == QLatin1String("feuille_secours")) {
            vus.push_back(QStringLiteral("feuille"));
            const QString texte = d.findChild<QTextBrowser*>()->toPlainText();
            const std::string cle =
                QRegularExpression(QStringLiteral("[A-Z2-7]{4}(-[A-Z2-7]{4}){7}")).match(texte).captured(0).toStdString();
            feuilles.push_back(cle);
            montrer_au_parent(cle);
            d.findChild<QCheckBox*>(QStringLiteral("case"))->setChecked(true);
            d.findChild<QPushButton*>(QStringLiteral("b_termine"))->click();
            return d.result();
        }
        if (d.objectName() == QLatin1String("bienvenue")) {
            vus.push_back(QStringLiteral("bienvenue"));
            return QDialog::Rejected;
        }
        vus.push_back(QStringLiteral("dialogue imprévu : ") + d.windowTitle());
        return QDialog::Rejected;
    }
    bool ouvrir_url(const QUrl&) override { return true; }
    bool lancer_programme(const QString&, const QStringList&) override { return true; }

private:
    std::vector<std::string> mdps_;
};

std::string joindre(const std::vector<QString>& vus) {
    std::string t;
    for (const QString& v : vus) t += "\n  · " + v.toStdString();
    return t;
}

// ------------------------------------------------------------ the harness's ground

class PannesCoffre : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        const std::string nom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        traces_ = pannes::dossier_de_test("coffre_" + nom);
        horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        attente_ = app::coffre::DialogueDeverrouillage::attente();
        app::coffre::DialogueDeverrouillage::attente() = [](app::coffre::DialogueDeverrouillage&, int) {};
    }
    void TearDown() override {
        coupures::desarmer();
        app::coffre::DialogueDeverrouillage::attente() = attente_;
        qApp->setProperty("lecture_seule", QVariant());
        qApp->setProperty("_minuteur_verrou", QVariant());
        std::cout << "[ pannes ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << " : "
                  << simples_ << " arrêts simples, " << doubles_ << " arrêts doubles" << std::endl;
        RecordProperty("arrets_simples", simples_);
        RecordProperty("arrets_doubles", doubles_);
        pannes::consigner(traces_, std::to_string(simples_) + " arrêts simples, " + std::to_string(doubles_) +
                                       " arrêts doubles");
        EnvironnementTest::TearDown();
    }

    fs::path dossier() const { return traces_ / "societe"; }
    fs::path bd() const { return dossier() / "donnees.db"; }
    fs::path modele() const { return traces_ / "modele"; }

    void utiliser(const fs::path& dossier_donnees) {
        chemins::detail::reinitialiser();
        chemins::definir_dossier_donnees(dossier_donnees);
    }

    // A company as an earlier run of this version left it: configured, the
    // agreement accepted, the light-mode offer made, this computer
    // recorded; `clients` clients besides the walk-in one.
    void preparer_compagnie(const fs::path& d, int clients) {
        utiliser(d);
        fs::create_directories(d);
        bd::Connexion c = migrations_moteur::ouvrir_et_migrer(d / "donnees.db", std::nullopt);
        premier_demarrage::appliquer_configuration(
            c, {{"entreprise", {{"nom_legal", "Bouleau inc."}, {"nom_commercial", "Bouleau"}}}});
        premier_demarrage::enregistrer_acceptation(c, premier_demarrage::VERSION_CLUF, app::demarrage::CLUF_TEXTE,
                                                   "Marie");
        demarrage::marquer_version(c, chemins::VERSION);
        config::ecrire(c, "allegement_propose", true);
        for (int i = 0; i < clients; ++i) {
            c.executer("INSERT INTO client (nom) VALUES (?)", {"Client " + std::to_string(i + 1)});
        }
        c.commit();
        poste::verifier_et_marquer(c);
    }

    // The folder put back as the model holds it.
    void remettre(const fs::path& depuis, const fs::path& vers) {
        fs::remove_all(vers);
        fs::copy(depuis, vers, fs::copy_options::recursive);
    }

    // What a start-up made of the folder.
    struct Demarrage {
        int code = -1;
        bool fenetre = false;
        std::optional<std::string> cle;
        std::vector<QString> vus;
        std::vector<std::string> feuilles;
        std::vector<app::Boite> boites;
    };

    // The program's own start-up on the company folder, as a user who knows
    // `mdps` answers it.
    Demarrage demarrer(const std::vector<std::string>& mdps) {
        utiliser(dossier());
        Demarrage r;
        {
            Utilisateur u(mdps);
            const QStringList arguments{QStringLiteral("--donnees"), QString::fromStdString(dossier().string())};
            r.code = app::lancer(arguments, [&](app::FenetrePrincipale& f) {
                r.fenetre = true;
                r.cle = f._cle_coffre;
                return 42;
            });
            r.vus = u.vus;
            r.feuilles = u.feuilles;
            r.boites = u.boites;
        }
        bd::CLE_SESSION.effacer();
        qApp->setProperty("lecture_seule", QVariant());
        return r;
    }

    // The company's data, whole: the base opens (with `cle` when it is
    // encrypted), passes the harness's checks and holds `clients` clients
    // besides the walk-in one; the journal, checked against the base, holds.
    void verifier_donnees(const std::optional<std::string>& cle, std::int64_t clients, const std::string& ou) {
        SCOPED_TRACE(ou);
        ASSERT_EQ(bd::est_chiffree(bd()), cle.has_value());
        bd::Connexion c = pannes::ouvrir(bd(), cle);
        EXPECT_TRUE(pannes::verifier_base(c).empty());
        EXPECT_EQ(c.valeur("SELECT COUNT(*) FROM client WHERE systeme IS NULL").entier(), clients);
        // The journal is checked only once the vault is on: the security page
        // offers no check before.
        if (!cle) return;
        utiliser(dossier());
        const cf::VerdictJournal v = cf::verifier_journal(c, dossier());
        EXPECT_TRUE(v.intact) << cf::constat(v);
    }

    // No file of work in flight left beside the data once a start-up ran,
    // but the hidden remains of a file written whole before its rename (as
    // the harness allows everywhere).
    void verifier_dossier_propre(const std::string& ou) {
        for (const auto& e : fs::directory_iterator(dossier())) {
            const std::string nom = e.path().filename().string();
            if (nom.starts_with(".")) continue;
            EXPECT_EQ(nom.find(".restauration"), std::string::npos) << ou << " : " << nom;
            EXPECT_EQ(nom.find(".avant_restauration"), std::string::npos) << ou << " : " << nom;
            EXPECT_FALSE(nom.ends_with(".olc") || nom.ends_with(".clair") || nom.ends_with(".clair_tmp"))
                << ou << " : " << nom;
        }
    }

    // Kills `travail` before each of its calls in turn, from the model, and
    // checks each outcome; `doubler`, for an outcome whose start-up has a
    // finishing step, kills that step in turn too. Ends once a child ran to
    // its end.
    void a_chaque_appel(const std::function<void()>& travail, const std::function<void(const Enfant&, std::int64_t)>& verifier,
                        const std::function<void()>& preparer = {}) {
        remettre(modele(), dossier());
        const std::vector<std::string> notes = appels_de(travail, preparer);
        const auto appels = static_cast<std::int64_t>(notes.size());
        ASSERT_GT(appels, 0);
        // Before each call, or, by default, before each call that follows
        // its predecessor in a way not seen yet, and before the last: the
        // transactions SQLite repeats while it writes a copy page by page
        // are stood for by their first.
        std::vector<std::int64_t> points;
        std::set<std::pair<std::string, std::string>> vues;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const bool nouvelle = vues.insert({i > 0 ? notes[i - 1] : std::string(), notes[i]}).second;
            if (complet() || nouvelle || i + 1 == notes.size()) points.push_back(static_cast<std::int64_t>(i) + 1);
        }
        pannes::consigner(traces_, std::to_string(appels) + " appels, " + std::to_string(points.size()) + " arrêts");
        for (std::size_t i = 0; i < notes.size(); ++i) pannes::consigner(traces_, "  " + std::to_string(i + 1) + " " + notes[i]);
        points.push_back(appels + 1);
        for (const std::int64_t n : points) {
            remettre(modele(), dossier());
            const Enfant e = en_enfant(n, travail, preparer);
            if (e.tue) ++simples_;
            pannes::consigner(traces_, "arrêt " + std::to_string(n) + (e.tue ? "" : " : fini sans arrêt"));
            ASSERT_EQ(e.tue, n <= appels) << "arrêt " << n << " : le travail ne fait pas toujours les mêmes appels";
            verifier(e, n);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // Whether this outcome's finishing step is killed in turn: every one, or
    // one in four, the first included.
    bool doubler() { return complet() || eligibles_++ % 4 == 0; }

    fs::path traces_;
    int simples_ = 0;
    int doubles_ = 0;
    int eligibles_ = 0;

private:
    app::coffre::DialogueDeverrouillage::Attente attente_;
};

// The vault file as it stands, read leniently.
Json coffre_lu(const fs::path& dossier) {
    try {
        return json_lire(test::lire_fichier(dossier / cf::NOM_COFFRE));
    } catch (...) {
        return nullptr;
    }
}

bool porte(const Json& coffre, const char* membre) { return coffre.is_object() && coffre.contains(membre); }

bool ouvre(const fs::path& dossier, const std::string& secours, const std::string& maitre) {
    return cf::essayer_coffre(dossier / cf::NOM_COFFRE, std::nullopt, secours).value_or(cf::Ouverture{}).maitre ==
           maitre;
}

}  // namespace

// ------------------------------------------------------------ the first sheet

// The vault asked for at the end of the first-run assistant, created, the
// base encrypted, its first sheet shown and confirmed: killed at each call.
// The next start finds a plain company (an activation that did not finish,
// said as such, never with an "old sheet" to keep), or the vault: then the
// password opens it, and a first sheet never confirmed is shown again
// before anything else and confirmed, its key the one that opens from then
// on. Its own redo is killed at each call too.
TEST_F(PannesCoffre, PremiereFeuille) {
    constexpr int CLIENTS = 3;
    preparer_compagnie(modele(), CLIENTS);

    const auto travail = [&] {
        utiliser(dossier());
        bd::ConnexionActive source(migrations_moteur::ouvrir_et_migrer(bd(), std::nullopt));
        Utilisateur u({});
        std::optional<std::string> mdp = MDP;
        app::demarrage::creer_coffre_demande(source, mdp);
    };
    // After any stop: what the next start shows and what opens then.
    const auto apres = [&](const std::vector<std::string>& montrees, const std::string& ou) {
        const Json avant = coffre_lu(dossier());
        const bool vault = fs::exists(dossier() / cf::NOM_COFFRE);
        const bool chiffree = bd::est_chiffree(bd());
        const bool a_refaire = vault && chiffree && porte(avant, "feuille_a_confirmer");
        const Demarrage d = demarrer({MDP});
        SCOPED_TRACE(ou + joindre(d.vus));
        ASSERT_EQ(d.code, 42);
        ASSERT_TRUE(d.fenetre);
        if (!vault) {
            EXPECT_TRUE(d.vus.empty());
            verifier_donnees(std::nullopt, CLIENTS, ou);
            return;
        }
        if (!chiffree) {
            ASSERT_EQ(d.boites.size(), 1U);
            EXPECT_EQ(d.boites[0].titre, "Zelo — coffre incomplet");
            EXPECT_TRUE(d.boites[0].texte.startsWith("L'activation de votre coffre ne s'est pas terminée"));
            EXPECT_FALSE(d.boites[0].texte.contains("ancienne feuille"));
            EXPECT_FALSE(d.cle);
            verifier_donnees(std::nullopt, CLIENTS, ou);
            return;
        }
        ASSERT_TRUE(d.cle);
        ASSERT_FALSE(d.vus.empty());
        EXPECT_EQ(d.vus[0], "déverrouillage");
        const Json apres_demarrage = coffre_lu(dossier());
        EXPECT_FALSE(porte(apres_demarrage, "env_secours_en_attente"));
        EXPECT_FALSE(porte(apres_demarrage, "feuille_a_confirmer"));
        if (a_refaire) {
            // Right after the unlock, before anything else: why, then the sheet.
            ASSERT_GE(d.vus.size(), 3U);
            EXPECT_EQ(d.vus[1], "boîte : Coffre");
            EXPECT_EQ(d.vus[2], "feuille");
            ASSERT_EQ(d.feuilles.size(), 1U);
            EXPECT_TRUE(ouvre(dossier(), d.feuilles[0], *d.cle));
            // The key of a sheet never confirmed no longer opens.
            for (const std::string& k : montrees) EXPECT_FALSE(ouvre(dossier(), k, *d.cle));
        } else {
            EXPECT_TRUE(d.feuilles.empty());
            ASSERT_FALSE(montrees.empty());
            EXPECT_TRUE(ouvre(dossier(), montrees.back(), *d.cle));
        }
        EXPECT_EQ(cf::essayer_coffre(dossier() / cf::NOM_COFFRE, MDP, std::nullopt).value_or(cf::Ouverture{}).maitre,
                  *d.cle);
        verifier_donnees(d.cle, CLIENTS, ou);
        verifier_dossier_propre(ou);
    };

    a_chaque_appel(travail, [&](const Enfant& e, std::int64_t n) {
        const std::string ou = "arrêt " + std::to_string(n);
        const bool redo = fs::exists(dossier() / cf::NOM_COFFRE) && bd::est_chiffree(bd()) &&
                          porte(coffre_lu(dossier()), "feuille_a_confirmer");
        if (redo && e.tue && doubler()) {
            // The start-up's redo of the sheet killed at each call in turn.
            const fs::path etat = traces_ / "etat";
            remettre(dossier(), etat);
            bool fini = false;
            for (std::int64_t m = 1; !fini && m < ARRETS_MAX; ++m) {
                remettre(etat, dossier());
                std::string cle;
                const Enfant f = en_enfant(
                    m,
                    [&] {
                        Utilisateur u({});
                        app::coffre::reprendre_coffre(cle, false);
                    },
                    [&] {
                        utiliser(dossier());
                        cle = cf::deverrouiller(MDP).value();
                    });
                fini = !f.tue;
                if (f.tue) ++doubles_;
                // Every key shown, the one kept last.
                std::vector<std::string> montrees = e.cles_montrees;
                montrees.insert(montrees.end(), f.cles_montrees.begin(), f.cles_montrees.end());
                apres(montrees, ou + ", reprise arrêtée à " + std::to_string(m));
                if (::testing::Test::HasFatalFailure()) return;
            }
            EXPECT_TRUE(fini);
            remettre(etat, dossier());
        }
        apres(e.cles_montrees, ou);
    });
    EXPECT_GT(simples_, 10);
}

// A new recovery sheet asked for, shown and confirmed, killed at each call:
// the next start drops a key shown but never confirmed, so exactly one key
// opens the vault, the old one or the new one once confirmed, and the
// password opens it still.
TEST_F(PannesCoffre, NouvelleFeuille) {
    constexpr int CLIENTS = 2;
    preparer_compagnie(modele(), CLIENTS);
    std::string ancienne;
    {
        bd::Connexion c = bd::connexion(modele() / "donnees.db");
        std::string mdp = MDP;
        ancienne = activation::activer(c, mdp);
        ASSERT_TRUE(cf::confirmer_cle_secours(ancienne));
        bd::CLE_SESSION.effacer();
    }
    const auto travail = [&] {
        utiliser(dossier());
        const auto nouvelle = cf::nouvelle_cle_secours(MDP);
        if (!nouvelle) throw std::runtime_error("mot de passe refusé");
        montrer_au_parent(*nouvelle);
        if (!cf::confirmer_cle_secours(*nouvelle)) throw std::runtime_error("feuille non confirmée");
    };
    a_chaque_appel(travail, [&](const Enfant& e, std::int64_t n) {
        const std::string ou = "arrêt " + std::to_string(n);
        const Demarrage d = demarrer({MDP});
        SCOPED_TRACE(ou + joindre(d.vus));
        ASSERT_EQ(d.code, 42);
        ASSERT_TRUE(d.cle);
        EXPECT_FALSE(porte(coffre_lu(dossier()), "env_secours_en_attente"));
        const bool par_ancienne = ouvre(dossier(), ancienne, *d.cle);
        const bool par_nouvelle = !e.cles_montrees.empty() && ouvre(dossier(), e.cles_montrees[0], *d.cle);
        EXPECT_NE(par_ancienne, par_nouvelle) << "une seule clé de secours ouvre le coffre";
        EXPECT_TRUE(d.feuilles.empty());
        verifier_donnees(d.cle, CLIENTS, ou);
    });
    EXPECT_GT(simples_, 5);
}

// Turning the vault off, killed at each call: the next start opens an
// encrypted company with its password, a plain one without, and a vault
// file left beside a base already decrypted is said to be a deactivation
// to finish, never an activation.
TEST_F(PannesCoffre, Desactivation) {
    constexpr int CLIENTS = 2;
    preparer_compagnie(modele(), CLIENTS);
    {
        bd::Connexion c = bd::connexion(modele() / "donnees.db");
        std::string mdp = MDP;
        ASSERT_TRUE(cf::confirmer_cle_secours(activation::activer(c, mdp)));
        bd::CLE_SESSION.effacer();
    }
    const auto travail = [&] {
        utiliser(dossier());
        if (!cf::desactiver(MDP, std::nullopt, bd())) throw std::runtime_error("mot de passe refusé");
    };
    a_chaque_appel(travail, [&](const Enfant&, std::int64_t n) {
        const std::string ou = "arrêt " + std::to_string(n);
        const bool vault = fs::exists(dossier() / cf::NOM_COFFRE);
        const bool chiffree = bd::est_chiffree(bd());
        const Demarrage d = demarrer({MDP});
        SCOPED_TRACE(ou + joindre(d.vus));
        ASSERT_EQ(d.code, 42);
        if (vault && !chiffree) {
            ASSERT_EQ(d.boites.size(), 1U);
            EXPECT_TRUE(d.boites[0].texte.startsWith("La désactivation de votre coffre ne s'est pas terminée"));
            EXPECT_FALSE(d.boites[0].texte.contains("activation de votre coffre ne s'est pas terminée : les clés"));
        }
        EXPECT_EQ(d.cle.has_value(), chiffree);
        verifier_donnees(d.cle, CLIENTS, ou);
    });
    EXPECT_GT(simples_, 5);
}

// ------------------------------------------------------------ the restore's vault

namespace {

// Two vaults one after the other on one company, the clock set back between
// them, each backed up: the first copy's own vault lies in Configuration
// beside the second one, created on a later date than the second although
// it came first.
struct Sauvegardes {
    fs::path usb;
    fs::path copie_1;           // made under the first vault
    fs::path coffre_1;          // that vault, set aside by the backup run
    int clients_1 = 0;
};

}  // namespace

class PannesRestauration : public PannesCoffre {
protected:
    Sauvegardes fabriquer(const fs::path& poste, const fs::path& usb) {
        Sauvegardes s;
        s.usb = usb;
        preparer_compagnie(poste, 2);
        s.clients_1 = 2;
        bd::Connexion c = bd::connexion(poste / "donnees.db");
        std::string mdp = MDP;
        horloge::fixer(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        EXPECT_TRUE(cf::confirmer_cle_secours(activation::activer(c, mdp)));
        cf::sceller_journal(c);
        horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        s.copie_1 = sauvegarde::sauvegarder_tout(c, usb).donnees;
        // The vault turned off, one more client, then the clock set back.
        c.fermer();
        EXPECT_TRUE(cf::desactiver(MDP, std::nullopt, poste / "donnees.db"));
        bd::CLE_SESSION.effacer();
        c = bd::connexion(poste / "donnees.db");
        c.executer("INSERT INTO client (nom) VALUES ('Client de mars')");
        c.commit();
        horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        std::string mdp_2 = MDP_2;
        EXPECT_TRUE(cf::confirmer_cle_secours(activation::activer(c, mdp_2)));
        horloge::fixer(QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        sauvegarde::sauvegarder_tout(c, usb);
        c.fermer();
        bd::CLE_SESSION.effacer();
        for (const auto& e : fs::recursive_directory_iterator(usb)) {
            const std::string nom = e.path().filename().string();
            if (nom.starts_with("coffre_") && nom.ends_with(".json")) s.coffre_1 = e.path();
        }
        EXPECT_FALSE(s.coffre_1.empty()) << "le premier coffre n'a pas été mis de côté";
        horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        return s;
    }

    // Every file under a folder with its bytes.
    static std::map<fs::path, std::string> contenus(const fs::path& d) {
        std::map<fs::path, std::string> r;
        std::error_code ec;
        if (!fs::exists(d, ec)) return r;
        for (const auto& e : fs::recursive_directory_iterator(d)) {
            if (e.is_regular_file()) r[e.path()] = test::lire_fichier(e.path());
        }
        return r;
    }
};

// The first copy, restored with the password of its own vault into an
// empty folder and over a company under the second vault, killed at each
// call; the start-up's finishing of the swap killed in turn. Every start
// opens either the company that was there with its password, or the copy
// with the vault that opens it (never the second one's by its date); the
// welcome of an empty folder otherwise; and the restored journal is never
// taken for tampered with.
TEST_F(PannesRestauration, CoffreQuiOuvreLaCopie) {
    const Sauvegardes s = fabriquer(traces_ / "poste", traces_ / "usb");
    utiliser(traces_ / "vide");
    const auto coffre = demarrage::ouvrir_copie(s.copie_1, MDP, std::nullopt);
    ASSERT_TRUE(coffre);
    EXPECT_EQ(coffre->coffre, s.coffre_1);

    struct Cas {
        const char* nom;
        bool compagnie;  // a company under the second vault is there already
    };
    for (const Cas k : {Cas{"dossier vide", false}, Cas{"par-dessus une compagnie", true}}) {
        SCOPED_TRACE(k.nom);
        fs::remove_all(modele());
        fs::create_directories(modele());
        if (k.compagnie) remettre(traces_ / "poste", modele());
        const auto travail = [&] {
            utiliser(dossier());
            demarrage::restaurer(s.copie_1, bd(), true, coffre);
        };
        const auto apres = [&](const std::string& ou) {
            const Demarrage d = demarrer({MDP, MDP_2});
            SCOPED_TRACE(ou + joindre(d.vus));
            if (!fs::exists(bd())) {
                EXPECT_EQ(d.code, 0);
                EXPECT_EQ(d.vus, std::vector<QString>{"bienvenue"});
                return;
            }
            ASSERT_EQ(d.code, 42) << "la compagnie en place ne s'ouvre pas";
            ASSERT_TRUE(d.cle);
            // The copy with its own vault, or the company with its own.
            bd::Connexion c = pannes::ouvrir(bd(), d.cle);
            const std::int64_t clients = c.valeur("SELECT COUNT(*) FROM client WHERE systeme IS NULL").entier();
            const bool copie = clients == s.clients_1;
            EXPECT_TRUE(copie || (k.compagnie && clients == s.clients_1 + 1)) << clients;
            const std::string mdp = copie ? MDP : MDP_2;
            EXPECT_EQ(cf::essayer_coffre(dossier() / cf::NOM_COFFRE, mdp, std::nullopt).value_or(cf::Ouverture{}).maitre,
                      *d.cle);
            c.fermer();
            verifier_donnees(d.cle, clients, ou);
            verifier_dossier_propre(ou);
        };
        a_chaque_appel(travail, [&](const Enfant& e, std::int64_t n) {
            const std::string ou = std::string(k.nom) + ", arrêt " + std::to_string(n);
            if (e.tue && fs::exists(restauration::chemin_marque(bd())) && doubler()) {
                const fs::path etat = traces_ / "etat";
                remettre(dossier(), etat);
                bool fini = false;
                for (std::int64_t m = 1; !fini && m < ARRETS_MAX; ++m) {
                    remettre(etat, dossier());
                    const Enfant f = en_enfant(m, [&] { demarrage::finir_restauration(bd()); });
                    fini = !f.tue;
                    if (f.tue) ++doubles_;
                    apres(ou + ", reprise arrêtée à " + std::to_string(m));
                    if (::testing::Test::HasFatalFailure()) return;
                }
                EXPECT_TRUE(fini);
                remettre(etat, dossier());
            }
            apres(ou);
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(simples_, 20);
}

// The first vault's files gone from the backups: the first copy, which no
// vault at hand opens, is refused before a single call changes the disk,
// whatever secret is typed, in an empty folder as over a company.
TEST_F(PannesRestauration, CopieQueRienNOuvreRefuseeSansRienToucher) {
    const Sauvegardes s = fabriquer(traces_ / "poste", traces_ / "usb");
    fs::remove(s.coffre_1);
    fs::remove(s.coffre_1.parent_path() / sauvegarde::nom_journal_du_coffre(s.coffre_1.filename().string()));
    for (const bool compagnie : {false, true}) {
        SCOPED_TRACE(compagnie ? "par-dessus une compagnie" : "dossier vide");
        fs::remove_all(dossier());
        fs::create_directories(dossier());
        if (compagnie) remettre(traces_ / "poste", dossier());
        const auto avant = contenus(traces_);
        utiliser(dossier());
        std::int64_t appels = -1;
        coupures::armer(0);
        // The first vault's password opens nothing at hand; the second
        // vault's opens a vault whose key does not open the copy.
        EXPECT_FALSE(demarrage::ouvrir_copie(s.copie_1, MDP, std::nullopt));
        EXPECT_EQ(test::refus([&] { demarrage::ouvrir_copie(s.copie_1, MDP_2, std::nullopt); }),
                  "Ce secret ouvre un coffre rangé avec vos sauvegardes, mais pas celui qui a chiffré cette copie : le "
                  "fichier de son coffre n'est plus dans le dossier de sauvegarde. Elle n'est pas restaurée, et rien n'a "
                  "été touché.");
        EXPECT_THROW(demarrage::restaurer(s.copie_1, bd(), true), demarrage::SecretRequis);
        appels = coupures::compte();
        coupures::desarmer();
        EXPECT_EQ(appels, 0);
        EXPECT_EQ(contenus(traces_), avant);
        ++simples_;
    }
}
