/*
 * Exercises the notes kept on a client: one free text stored on the client's own row, and a
 * journal of dated notes in their own table. Each test writes through the notes_client functions,
 * then reads back through them or by direct SQL where the stored form matters, such as NULL
 * against an empty text. Times come from a fixed clock that tests move forward by hand, so stamps
 * and journal order can be compared exactly.
 */
#include "support/environnement.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/fiches/notes_client.h"

#include <QDateTime>

using namespace moteur;

namespace {

class NotesClient : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        a_l_heure(9, 0, 0);
        // Two clients, so that a test can show that one client's journal leaves out the other's
        // notes.
        client = conn.executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
        autre = conn.executer("INSERT INTO client (nom) VALUES ('Gagnon')").dernier_id;
    }
    static void a_l_heure(int h, int m, int s) { horloge::fixer(QDateTime(QDate(2025, 4, 2), QTime(h, m, s))); }

    // Keeps the order lister returns, so comparing the result checks the order of the journal as
    // well as its content.
    std::vector<std::string> textes(std::int64_t client_id) {
        std::vector<std::string> t;
        for (const auto& l : notes_client::lister(conn, client_id)) t.push_back(l["texte"].texte());
        return t;
    }

    // ADD_FAILURE records the failure without throwing, so an accepted blank note is reported and
    // the test goes on. Only ErreurValidation is caught: any other exception leaves the helper and
    // fails the test.
    void refuse_note_vide(const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << "note vide acceptée";
        } catch (const ErreurValidation& e) {
            EXPECT_STREQ(e.what(), "Note vide");
        }
    }

    // Initialised when the fixture is constructed, before SetUp runs, so the inserts there already
    // have a base to write to.
    bd::Connexion conn = nouvelle_base();
    std::int64_t client = 0;
    std::int64_t autre = 0;
};

}  // namespace

TEST_F(NotesClient, NoteASavoir) {
    EXPECT_EQ(notes_client::a_savoir(conn, client), "");
    notes_client::ecrire_a_savoir(conn, client, "  Quai de livraison à l'arrière\nle mardi  ");
    EXPECT_EQ(notes_client::a_savoir(conn, client), "Quai de livraison à l'arrière\nle mardi");
    notes_client::ecrire_a_savoir(conn, client, " \n\t ");
    // A text of blanks alone is stored as NULL, not as an empty string; a_savoir then reads that
    // NULL back as "".
    EXPECT_TRUE(conn.valeur("SELECT a_savoir FROM client WHERE id=?", {client}).est_nul());
    EXPECT_EQ(notes_client::a_savoir(conn, client), "");
    EXPECT_EQ(notes_client::a_savoir(conn, 4242), "");
    EXPECT_NO_THROW(notes_client::ecrire_a_savoir(conn, 4242, "rien"));
}

TEST_F(NotesClient, AjouterNettoieEtDonneLId) {
    const auto id = notes_client::ajouter(conn, client, "  A rappelé pour\n  la soumission \n");
    const auto l = conn.premiere("SELECT * FROM note_client WHERE id=?", {id});
    // Stops the test here if the row is missing, since the lines below dereference it.
    ASSERT_TRUE(l);
    EXPECT_EQ((*l)["texte"].texte(), "A rappelé pour\n  la soumission");
    EXPECT_EQ((*l)["client_id"].entier(), client);
    EXPECT_EQ((*l)["horodatage"].texte(), "2025-04-02 09:00:00");
    EXPECT_TRUE((*l)["modifie_le"].est_nul());
}

TEST_F(NotesClient, LesNotesVidesSontRefuseesSansRienChanger) {
    const auto id = notes_client::ajouter(conn, client, "Première");
    refuse_note_vide([&] { notes_client::ajouter(conn, client, " \n \t"); });
    refuse_note_vide([&] { notes_client::ajouter(conn, client, ""); });
    refuse_note_vide([&] { notes_client::modifier(conn, id, "   "); });
    EXPECT_EQ(textes(client), (std::vector<std::string>{"Première"}));
    // The refused edit must leave no trace: a stamp here would mean the row was touched before the
    // text was checked.
    EXPECT_TRUE(conn.valeur("SELECT modifie_le FROM note_client WHERE id=?", {id}).est_nul());
}

TEST_F(NotesClient, JournalDuPlusRecentAuPlusAncien) {
    notes_client::ajouter(conn, client, "a");
    a_l_heure(10, 0, 0);
    notes_client::ajouter(conn, client, "b");
    notes_client::ajouter(conn, client, "c");  // same second: the later id first
    notes_client::ajouter(conn, autre, "ailleurs");
    EXPECT_EQ(textes(client), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(textes(autre), (std::vector<std::string>{"ailleurs"}));
    EXPECT_TRUE(notes_client::lister(conn, 999).empty());
    const auto l = notes_client::lister(conn, client).front();
    EXPECT_EQ(l.colonnes(), (std::vector<std::string>{"id", "client_id", "texte", "horodatage", "modifie_le"}));
}

TEST_F(NotesClient, ModifierGardeLaDateEtLaPlace) {
    const auto premiere = notes_client::ajouter(conn, client, "premiere");
    a_l_heure(11, 0, 0);
    notes_client::ajouter(conn, client, "seconde");
    a_l_heure(12, 30, 0);
    // Edited at 12:30, the 09:00 note still lists below the 11:00 one: the order follows
    // horodatage, and an edit writes only modifie_le.
    notes_client::modifier(conn, premiere, " corrigée ");
    auto l = conn.premiere("SELECT * FROM note_client WHERE id=?", {premiere});
    EXPECT_EQ((*l)["texte"].texte(), "corrigée");
    EXPECT_EQ((*l)["horodatage"].texte(), "2025-04-02 09:00:00");
    EXPECT_EQ((*l)["modifie_le"].texte(), "2025-04-02 12:30:00");
    EXPECT_EQ(textes(client), (std::vector<std::string>{"seconde", "corrigée"}));

    a_l_heure(13, 0, 1);
    notes_client::modifier(conn, premiere, "encore");
    l = conn.premiere("SELECT modifie_le FROM note_client WHERE id=?", {premiere});
    EXPECT_EQ((*l)["modifie_le"].texte(), "2025-04-02 13:00:01");
}

TEST_F(NotesClient, SupprimerEtIdsInconnus) {
    const auto id = notes_client::ajouter(conn, client, "à effacer");
    notes_client::ajouter(conn, client, "reste");
    notes_client::supprimer(conn, id);
    EXPECT_EQ(textes(client), (std::vector<std::string>{"reste"}));
    EXPECT_NO_THROW(notes_client::supprimer(conn, 999));
    // Editing an unknown id neither throws nor creates a note, as the unchanged list below
    // confirms.
    EXPECT_NO_THROW(notes_client::modifier(conn, 999, "x"));
    EXPECT_EQ(textes(client), (std::vector<std::string>{"reste"}));
}

TEST_F(NotesClient, LeTexteDUneNoteTelQuEcritEtAucunPourUnIdInconnu) {
    const auto id = notes_client::ajouter(conn, client, "  Appeler avant\nde passer ");
    EXPECT_EQ(notes_client::texte(conn, id), std::optional<std::string>("Appeler avant\nde passer"));
    notes_client::modifier(conn, id, "Passer le matin");
    EXPECT_EQ(notes_client::texte(conn, id), std::optional<std::string>("Passer le matin"));
    notes_client::supprimer(conn, id);
    // A deleted note gives no value at all, which a caller can tell apart from a text.
    EXPECT_EQ(notes_client::texte(conn, id), std::nullopt);
}
