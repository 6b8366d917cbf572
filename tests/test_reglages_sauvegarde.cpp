/*
 * Checks how backup settings stored as JSON in the config table are read, resolved and written,
 * and how each backup run leaves a result for its first and second place. Settings pass through
 * three stages: the raw strings as stored, the effective mode and places worked out from them, and
 * a write that merges into the existing JSON. The backup tests then run real copies and read back
 * the recorded results, including for places that cannot be reached. Most cases share the
 * fixture's connection and fixed clock, so the expected date stamps are exact.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/demarrage/connexion_active.h"
#include "moteur/securite/reglages_sauvegarde.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"
#include "moteur/stockage/config.h"

#include <QDateTime>

#include <unistd.h>

using namespace moteur;
namespace fs = std::filesystem;
namespace sv = moteur::sauvegarde;

namespace {

class ReglagesSauvegarde : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // Backup results are stamped from this clock: 2026-08-06 at 19:16:07 reads back as
        // "2026-08-06_191607" in the tests below.
        horloge::fixer(QDateTime(QDate(2026, 8, 6), QTime(19, 16, 7)));
        c = nouvelle_base();
        c.executer("INSERT INTO emetteur (id, nom_legal) VALUES (1, 'Acme')");
        c.commit();
    }
    // Holds an in-memory base only until SetUp replaces it with a fresh one from the test
    // environment.
    bd::Connexion c = bd::connexion(":memory:");
};

}  // namespace

// Whatever is stored, reading gives a usable value and does not throw. JSON that is not an object
// counts as no settings, a number becomes its text (3 gives "3"), and null or a missing member
// gives an empty string. Blanks are kept as stored here; they are trimmed only when the effective
// place is asked for.
TEST_F(ReglagesSauvegarde, LectureTolerante) {
    const struct {
        const char* stocke;  // JSON text, or nullptr for no row
        sv::Reglages attendu;
    } cas[] = {
        {nullptr, {}},
        {"null", {}},
        {"\"\"", {}},
        {"[1, 2]", {}},
        {"{}", {}},
        {R"({"mode": "auto", "dossier": "/s", "dossier2": "  "})", {"auto", "/s", "  "}},
        {R"({"mode": 3, "dossier": null})", {"3", "", ""}},
    };
    for (const auto& k : cas) {
        // Clears the row of the case before, so that the nullptr case really reads a base without
        // settings.
        c.executer("DELETE FROM config WHERE cle='sauvegarde'");
        if (k.stocke) c.executer("INSERT INTO config (cle, valeur) VALUES ('sauvegarde', ?)", {k.stocke});
        EXPECT_EQ(sv::lire_reglages(c), k.attendu) << (k.stocke ? k.stocke : "(aucun)");
    }
}

// Empty strings mean "not chosen": the mode falls back to "demander", the first place to the
// default destination, and the second place to none. A chosen second place loses its surrounding
// blanks, so " \t/b \n" gives "/b".
TEST_F(ReglagesSauvegarde, ValeursEffectives) {
    sv::Reglages r;
    EXPECT_EQ(r.mode_effectif(), "demander");
    EXPECT_EQ(r.premier_endroit(), chemins::destination_sauvegarde_defaut());
    EXPECT_FALSE(r.second_endroit());
    r = {"jamais", "/a", " \t/b \n"};
    EXPECT_EQ(r.mode_effectif(), "jamais");
    EXPECT_EQ(r.premier_endroit(), fs::path("/a"));
    EXPECT_EQ(r.second_endroit(), std::optional<std::string>("/b"));
}

// Writing changes the three known members and leaves the others, here the nested "retention", as
// they were. An empty folder is stored as null, replacing the former "/x", and reads back as an
// empty string.
TEST_F(ReglagesSauvegarde, EcritureGardeLesAutresMembres) {
    config::ecrire(c, "sauvegarde", Json{{"mode", "auto"}, {"retention", {{"semaines", 4}}}, {"dossier2", "/x"}});
    sv::ecrire_reglages(c, {"jamais", "/d", ""});
    const Json v = config::lire(c, "sauvegarde");
    EXPECT_EQ(v["mode"], "jamais");
    EXPECT_EQ(v["dossier"], "/d");
    EXPECT_TRUE(v["dossier2"].is_null());
    EXPECT_EQ(v["retention"]["semaines"], 4);
    EXPECT_EQ(sv::lire_reglages(c), (sv::Reglages{"jamais", "/d", ""}));
}

TEST_F(ReglagesSauvegarde, ResultatNoteEtRelu) {
    EXPECT_FALSE(sv::dernier_resultat(c, sv::Endroit::second));
    const sv::ResultatEndroit r{sv::Issue::echouee, "2026-08-06_191607", "/cle", "disque plein", {}};
    sv::noter_resultat(c, sv::Endroit::second, r);
    // The note is already committed when the call returns, so the caller has nothing left to
    // commit.
    EXPECT_FALSE(c.transaction_ouverte());
    EXPECT_EQ(sv::dernier_resultat(c, sv::Endroit::second), r);
    // Each place has its own record: noting the second leaves the first without one.
    EXPECT_FALSE(sv::dernier_resultat(c, sv::Endroit::premier));
    // A record that does not read as one counts as none.
    config::ecrire(c, sv::CLE_RESULTAT_SECOND, Json{{"issue", "peut-etre"}});
    EXPECT_FALSE(sv::dernier_resultat(c, sv::Endroit::second));
}

TEST_F(ReglagesSauvegarde, LaSauvegardeNoteChaqueEndroit) {
    const fs::path d = chemin("S");
    const fs::path cle = chemin("cle_usb");
    sv::sauvegarder_destinations(c, d, cle);
    const auto premier = sv::dernier_resultat(c, sv::Endroit::premier);
    const auto second = sv::dernier_resultat(c, sv::Endroit::second);
    ASSERT_TRUE(premier && second);
    EXPECT_EQ(*premier, (sv::ResultatEndroit{sv::Issue::reussie, "2026-08-06_191607", d.string(), "", {}}));
    EXPECT_EQ(*second, (sv::ResultatEndroit{sv::Issue::reussie, "2026-08-06_191607", cle.string(), "", {}}));
    EXPECT_EQ(sv::derniere_reussie(c), "2026-08-06_191607");

    // The second place cannot be reached: recorded as absent.
    test::ecrire_fichier(chemin("un_fichier"), "x");
    // Moving the clock to the next day tells this run's records from those of the run before.
    horloge::fixer(QDateTime(QDate(2026, 8, 7), QTime(8, 0, 0)));
    // The parent here is a regular file, so no folder can be made under it. For the second place
    // this is not an error: the call returns normally and the absence is recorded.
    sv::sauvegarder_destinations(c, d, chemin("un_fichier/dessous"));
    EXPECT_EQ(sv::dernier_resultat(c, sv::Endroit::second)->issue, sv::Issue::absente);
    EXPECT_EQ(sv::dernier_resultat(c, sv::Endroit::second)->date, "2026-08-07_080000");

    // The first place fails: recorded, then reported to the caller.
    EXPECT_ANY_THROW(sv::sauvegarder_destinations(c, chemin("un_fichier/S")));
    const auto echec = sv::dernier_resultat(c, sv::Endroit::premier);
    ASSERT_TRUE(echec);
    EXPECT_EQ(echec->issue, sv::Issue::echouee);
    EXPECT_FALSE(echec->message.empty());
    EXPECT_FALSE(c.transaction_ouverte());
    // The failure has replaced the first place's latest result, yet a last successful date can
    // still be read.
    EXPECT_EQ(sv::derniere_reussie(c), "2026-08-07_080000");
}

// The owner swaps its connection for another and counts the swaps in its generation, from 0 to 1
// here. The new connection starts with its own change counter at 0.
TEST_F(ReglagesSauvegarde, ProprietaireDeLaConnexion) {
    bd::ConnexionActive source(nouvelle_base("a.db"));
    EXPECT_EQ(source.generation(), 0u);
    source.courante().executer("INSERT INTO config (cle, valeur) VALUES ('x', '1')");
    source.remplacer(bd::connexion(chemin("a.db")));
    EXPECT_EQ(source.generation(), 1u);
    EXPECT_TRUE(source.courante().est_ouverte());
    // What the former connection had pending was not committed.
    EXPECT_TRUE(source.courante().valeur("SELECT valeur FROM config WHERE cle='x'").est_nul());
    EXPECT_EQ(source.courante().compteur_changements(), 0);
    source.fermer();
    EXPECT_FALSE(source.courante().est_ouverte());
    // Closing twice must be harmless, and the closed connection can still be asked whether it is
    // open.
    source.fermer();
}

// A company restored from another computer names that computer's folders:
// another account's home, a medium that is not here. No copy is written
// there and nothing is made there: the first place is refused with a
// sentence, the second counts as absent. A place this computer can make
// (its default destination, a folder in an existing one) is made.
TEST_F(ReglagesSauvegarde, EndroitsDUnAutreOrdinateurJamaisInventes) {
    // The process number makes a name that no real account should bear; the assertions below
    // confirm that /home exists and this folder does not.
    const fs::path ancien_compte = fs::path("/home") / ("zelo-ancien-" + std::to_string(::getpid()));
    ASSERT_TRUE(fs::is_directory("/home"));
    ASSERT_FALSE(fs::exists(ancien_compte));
    const fs::path ancien_premier = ancien_compte / "Zelo" / "Sauvegardes";
    const fs::path ancienne_cle = fs::path("/media") / ("zelo-ancien-" + std::to_string(::getpid())) / "CLE";
    for (const fs::path& p : {ancien_premier, ancienne_cle, fs::path("/zelo-racine-" + std::to_string(::getpid()))}) {
        EXPECT_TRUE(sv::endroit_introuvable(p)) << p;
    }
    // These places need not exist yet: what counts is that they can be made from a folder already
    // here.
    for (const fs::path& p : {chemin("ici/Sauvegardes/Zelo"), chemins::destination_sauvegarde_defaut(), chemin("")}) {
        EXPECT_FALSE(sv::endroit_introuvable(p)) << p;
    }

    try {
        sv::sauvegarder_destinations(c, ancien_premier, chemin("second"));
        ADD_FAILURE() << "copie faite dans " << ancien_premier;
    } catch (const ErreurValidation& e) {
        EXPECT_EQ(std::string(e.what()), "Le 1er endroit de sauvegarde n'existe pas sur cet ordinateur : « " +
                                             ancien_premier.string() +
                                             " ». Choisissez-en un autre dans ⚙ Paramètres → Sauvegarde.");
    }
    EXPECT_FALSE(fs::exists(ancien_compte));
    // The second place could have been made, but the refusal of the first stops the run before any
    // copy.
    EXPECT_FALSE(fs::exists(chemin("second")));
    const auto note = sv::dernier_resultat(c, sv::Endroit::premier);
    ASSERT_TRUE(note);
    // The refusal is recorded as a failure even though nothing was attempted on disk.
    EXPECT_EQ(note->issue, sv::Issue::echouee);

    for (const fs::path& second : {ancien_premier, ancienne_cle}) {
        const auto r = sv::sauvegarder_destinations(c, chemin("ici/Sauvegardes/Zelo"), second);
        EXPECT_TRUE(r.principale);
        EXPECT_TRUE(r.secondaire_absente) << second;
    }
    EXPECT_FALSE(fs::exists(ancien_compte));
    // Looks at the folder directly under /media, so that a half-made path would be noticed too.
    EXPECT_FALSE(fs::exists(ancienne_cle.parent_path()));
    const auto r = sv::sauvegarder_destinations(c, chemins::destination_sauvegarde_defaut());
    EXPECT_TRUE(fs::exists(r.principale->donnees));
}
