// Whether the windows may write through a connection: every way a connection
// can refuse writes answers no.

#include "support/environnement.h"

#include "moteur/demarrage/connexion_active.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

namespace bd = moteur::bd;

// Asks connections to one test database whether they accept writes, then checks the guard callback
// that garder installs on them. The Gardien fixture's callback counts its calls and can be told to
// throw, so its tests can tell when the check runs and what a refusal leaves behind. Committed
// rows are counted through a second connection. The last tests move the connection into a
// ConnexionActive and replace it, to see that the check and the consultation state carry over.
class EcriturePermise : public test::EnvironnementTest {};

TEST_F(EcriturePermise, SeuleUneConnexionOuverteQuiPeutEcrireLePermet) {
    bd::Connexion ordinaire = nouvelle_base();
    EXPECT_TRUE(bd::ecriture_permise(ordinaire));

    // The ordinary connection stays open on this same file and has just answered yes, so the no
    // comes from how this one was opened, not from the file.
    bd::Connexion lecture = bd::connexion(chemin("donnees.db"), true);
    EXPECT_FALSE(bd::ecriture_permise(lecture));

    bd::Connexion consultation = bd::connexion_consultation(chemin("donnees.db"), std::nullopt);
    EXPECT_FALSE(bd::ecriture_permise(consultation));

    // Set on the connection itself, not through its opening.
    ordinaire.executer("PRAGMA query_only = ON");
    EXPECT_FALSE(bd::ecriture_permise(ordinaire));
    // The same object goes from yes to no and back to yes, so the answer has to follow the
    // connection's present state, not one remembered from its opening.
    ordinaire.executer("PRAGMA query_only = OFF");
    EXPECT_TRUE(bd::ecriture_permise(ordinaire));

    ordinaire.fermer();
    EXPECT_FALSE(bd::ecriture_permise(ordinaire));
}

}  // namespace

namespace {

// The check of the run that holds the company: when it is made, and what a
// refusal leaves.
class Gardien : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        conn_.emplace(nouvelle_base());
        // The table is created before the check is installed, so this write is not counted.
        c().script("CREATE TABLE t (x)");
        c().garder([this](bd::Connexion&) {
            ++appels;
            // The call is counted before the throw, so a refused attempt still shows in appels.
            if (refuser) throw moteur::ErreurValidation("refusé");
        });
    }
    bd::Connexion& c() { return *conn_; }
    std::int64_t lignes() {
        // A separate connection sees only committed rows; counting through c() would include those
        // of its own open transaction.
        bd::Connexion autre = bd::connexion(chemin("donnees.db"), true);
        return autre.valeur("SELECT COUNT(*) FROM t").entier();
    }
    // Runs `ecrire`; whether it was refused by the check.
    bool refuse(const std::function<void()>& ecrire) {
        try {
            ecrire();
        } catch (const moteur::ErreurValidation& e) {
            // The wording tells this check's refusal from any other ErreurValidation; other
            // exception types escape and fail the test.
            EXPECT_STREQ(e.what(), "refusé");
            return true;
        }
        return false;
    }

    // Empty once a test has moved the connection into a ConnexionActive; c() must not be called
    // after that.
    std::optional<bd::Connexion> conn_;
    int appels = 0;
    bool refuser = false;
};

}  // namespace

TEST_F(Gardien, AvantLaPremiereEcritureDeChaqueTransactionEtAvantChaqueCommit) {
    struct Cas {
        const char* quoi;
        std::function<void(bd::Connexion&)> faire;
        int appels;
    };
    // The cases share one connection and run in order, so each must end with no transaction open:
    // the last expects 0 calls from a commit with nothing pending.
    const std::vector<Cas> cas{
        {"lecture", [](bd::Connexion& c) { (void)c.valeur("SELECT COUNT(*) FROM t"); }, 0},
        {"deux écritures puis commit",
         [](bd::Connexion& c) {
             // This insert begins the transaction and is checked; the second joins it unchecked,
             // and the commit is checked again, which makes 2.
             c.executer("INSERT INTO t VALUES (1)");
             c.executer("INSERT INTO t VALUES (2)");
             c.commit();
         },
         2},
        {"écriture hors transaction", [](bd::Connexion& c) { c.executer("CREATE TABLE u (y)"); }, 1},
        {"point de sauvegarde validé puis commit",
         [](bd::Connexion& c) {
             // Opening the savepoint already triggers the check; the insert and valider add none,
             // and the commit brings the count to 2.
             bd::PointSauvegarde p(c, "essai");
             c.executer("INSERT INTO t VALUES (3)");
             p.valider();
             c.commit();
         },
         2},
        {"script", [](bd::Connexion& c) { c.script("INSERT INTO t VALUES (4)"); }, 1},
        {"sauvegarde", [](bd::Connexion& c) { c.exiger_ecriture(); }, 1},
        {"commit sans rien en cours", [](bd::Connexion& c) { c.commit(); }, 0},
    };
    for (const Cas& k : cas) {
        appels = 0;
        k.faire(c());
        EXPECT_EQ(appels, k.appels) << k.quoi;
    }
}

TEST_F(Gardien, UnRefusNEcritRienEtNeLaisseRienEnCours) {
    refuser = true;
    EXPECT_TRUE(refuse([&] { c().executer("INSERT INTO t VALUES (1)"); }));
    EXPECT_TRUE(refuse([&] { c().executer("CREATE TABLE u (y)"); }));
    // The refusal comes from the constructor, so no savepoint object exists and its destructor
    // never runs.
    EXPECT_TRUE(refuse([&] { bd::PointSauvegarde p(c(), "essai"); }));
    EXPECT_TRUE(refuse([&] { c().script("INSERT INTO t VALUES (1)"); }));
    EXPECT_TRUE(refuse([&] { c().exiger_ecriture(); }));
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_FALSE(c().valeur("SELECT COUNT(*) FROM sqlite_master WHERE name='u'").vrai());

    // Begun while the company was ours, taken from us before the commit:
    // nothing of it lands.
    refuser = false;
    // The check passes here and refuses only at the commit, which must then roll the row back.
    c().executer("INSERT INTO t VALUES (1)");
    refuser = true;
    EXPECT_TRUE(refuse([&] { c().commit(); }));
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(lignes(), 0);
    refuser = false;
    c().executer("INSERT INTO t VALUES (2)");
    c().commit();
    // One row, not two: the insert refused at commit does not come back with the next transaction,
    // and the connection is still usable.
    EXPECT_EQ(lignes(), 1);
}

TEST_F(Gardien, PasseeEnConsultationToutEstRefuseDansSesMots) {
    // Left uncommitted on purpose, to show that the switch to consultation discards pending work.
    c().executer("INSERT INTO t VALUES (1)");
    c().passer_en_consultation("Consultation seulement : l'ordinateur « AILLEURS » a cette compagnie ouverte.");
    EXPECT_FALSE(c().transaction_ouverte());
    EXPECT_EQ(lignes(), 0);
    EXPECT_TRUE(c().consultation());
    EXPECT_FALSE(bd::ecriture_permise(c()));
    appels = 0;
    // The last attempt would lift query_only and reopen writing, so it has to be refused like the
    // writes.
    for (const std::function<void()>& ecrire : std::vector<std::function<void()>>{
             [&] { c().executer("INSERT INTO t VALUES (2)"); }, [&] { c().executer("CREATE TABLE u (y)"); },
             [&] { c().exiger_ecriture(); }, [&] { c().executer("PRAGMA query_only = OFF"); }}) {
        try {
            ecrire();
            ADD_FAILURE() << "écrit";
        } catch (const moteur::ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Consultation seulement : l'ordinateur « AILLEURS » a cette compagnie ouverte.");
        }
    }
    // Refused before any check: the run no longer holds anything to check.
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(c().valeur("SELECT COUNT(*) FROM t").entier(), 0);
    EXPECT_EQ(c().valeur("PRAGMA query_only").entier(), 1);
}

TEST_F(Gardien, LeProprietaireLeGardeSurChaqueConnexionMiseEnPlace) {
    bd::ConnexionActive source(std::move(*conn_));
    conn_.reset();
    int vus = 0;
    source.garder([&](bd::Connexion&) { ++vus; });
    source.courante().executer("INSERT INTO t VALUES (1)");
    source.courante().commit();
    EXPECT_EQ(vus, 2);
    // The new connection is never given a check directly, yet its insert and commit take vus from
    // 2 to 4.
    source.remplacer(bd::connexion(chemin("donnees.db")));
    source.courante().executer("INSERT INTO t VALUES (2)");
    source.courante().commit();
    EXPECT_EQ(vus, 4);
}

// Once the company was lost the check no longer refuses (there is nothing
// left to check): the connection put in place of a consultation is one too,
// and writes nothing.
TEST_F(Gardien, UneConsultationLeResteSurLaConnexionMiseEnPlace) {
    bd::ConnexionActive source(std::move(*conn_));
    conn_.reset();
    // This check accepts everything, so the refusal below can only come from the consultation
    // state.
    source.garder([](bd::Connexion&) {});
    const std::string motif = "Consultation seulement : l'ordinateur « AILLEURS » a cette compagnie ouverte.";
    source.courante().passer_en_consultation(motif);
    source.remplacer(bd::connexion(chemin("donnees.db")));
    EXPECT_TRUE(source.courante().consultation());
    EXPECT_FALSE(bd::ecriture_permise(source.courante()));
    try {
        source.courante().executer("INSERT INTO t VALUES (1)");
        ADD_FAILURE() << "écrit";
    } catch (const moteur::ErreurValidation& e) {
        EXPECT_EQ(e.what(), motif);
    }
    EXPECT_EQ(lignes(), 0);
}
