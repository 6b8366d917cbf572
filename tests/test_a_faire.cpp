/*
 * Checks the reminders computed from the invoice table: recurring templates that have come due,
 * issued invoices late by a given number of days, the count of both, and the sentence made from
 * those counts. The database tests insert rows directly through the fixture's helpers, then query
 * them with an explicit day or with the fixed clock. The sentence is also checked alone, from
 * plain counts. A last test runs the same queries through a second, read-only connection to show
 * that they write nothing.
 */
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/a_faire.h"

#include <QDateTime>

using namespace moteur;

namespace {

// Each test gets its own instance, hence its own connection, client and rows, so the expected
// lists hold exactly what that test inserted.
class AFaire : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // Calls given no day depend on this date: with the real clock, the expected lists would
        // change as time passes.
        horloge::fixer(QDateTime(QDate(2025, 5, 31), QTime(8, 0)));
        client = conn.executer("INSERT INTO client (nom) VALUES ('Roy')").dernier_id;
    }

    // A template is stored as a draft invoice with a frequency and a next date. A null `numero` or
    // `prochaine` is bound as SQL NULL, and `recurrente` 0 gives a row that differs from a real
    // template by that flag alone.
    std::int64_t gabarit(const char* numero, const char* prochaine, const char* frequence = "mensuelle",
                         int recurrente = 1) {
        return conn
            .executer("INSERT INTO facture (client_id, type_doc, statut, numero, est_recurrente, frequence, "
                      "prochaine_echeance) VALUES (?, 'facture', 'brouillon', ?, ?, ?, ?)",
                      {client, numero ? bd::Valeur(numero) : bd::Valeur(), recurrente, frequence,
                       prochaine ? bd::Valeur(prochaine) : bd::Valeur()})
            .dernier_id;
    }
    // Returns the new row's id so that a payment can be attached to it. A null `numero` or
    // `echeance` becomes SQL NULL.
    std::int64_t document(const char* type, const char* statut, const char* numero, const char* echeance,
                          const char* total = "10.00") {
        return conn
            .executer("INSERT INTO facture (client_id, type_doc, statut, numero, date_echeance, total) "
                      "VALUES (?,?,?,?,?,?)",
                      {client, type, statut, numero ? bd::Valeur(numero) : bd::Valeur(),
                       echeance ? bd::Valeur(echeance) : bd::Valeur(), total})
            .dernier_id;
    }
    // Keeps the rows in query order, so comparing the result with a list checks the sorting as
    // well as the selection.
    static std::vector<std::string> colonne(const std::vector<bd::Ligne>& lignes, const char* nom) {
        std::vector<std::string> v;
        for (const auto& l : lignes) v.push_back(l[nom].texte());
        return v;
    }

    // Initialised when the fixture is constructed, thus already open when SetUp inserts the
    // client.
    bd::Connexion conn = nouvelle_base();
    std::int64_t client = 0;
};

}  // namespace

// Two of the five templates are due on May 31: one dated that very day, as the limit is inclusive,
// and one from January. F-9 falls a day later, F-3 has no date, and F-4 is long past but not
// flagged recurring.
TEST_F(AFaire, RecurrentesDues) {
    gabarit("F-9", "2025-06-01");
    gabarit(nullptr, "2025-05-31", "hebdomadaire");
    gabarit("F-2", "2025-01-15", "annuelle");
    gabarit("F-3", nullptr);
    gabarit("F-4", "2020-01-01", "mensuelle", 0);
    const auto dues = a_faire::recurrentes_dues(conn, std::string("2025-05-31"));
    // The January template was inserted after the May one, so this order comes from the date and
    // not from insertion.
    EXPECT_EQ(colonne(dues, "prochaine_echeance"), (std::vector<std::string>{"2025-01-15", "2025-05-31"}));
    EXPECT_EQ(colonne(dues, "frequence"), (std::vector<std::string>{"annuelle", "hebdomadaire"}));
    EXPECT_TRUE(dues[1]["numero"].est_nul());
    EXPECT_EQ(dues[0].colonnes(), (std::vector<std::string>{"id", "numero", "prochaine_echeance", "frequence"}));
    // No date or an empty one: today.
    EXPECT_EQ(a_faire::recurrentes_dues(conn).size(), 2u);
    EXPECT_EQ(a_faire::recurrentes_dues(conn, std::string("")).size(), 2u);
    // One day later F-9 joins the other two.
    EXPECT_EQ(a_faire::recurrentes_dues(conn, std::string("2025-06-01")).size(), 3u);
}

// The row due May 1 is exactly 30 days late on May 31 and counts; the one due May 2, at 29 days,
// does not. The rows dated 2024-01-01 are old enough, so only their status or type keeps them out,
// and F-5 has no due date to be late on.
TEST_F(AFaire, FacturesEnRetard) {
    document("facture", "emise", "F-1", "2025-05-01", "1250.50");  // 30 days before
    document("facture", "emise", "F-2", "2025-05-02");              // 29 days
    document("facture", "emise", "F-0", "2024-12-31");
    document("facture", "payee", "F-3", "2024-01-01");
    document("facture", "annulee", "F-4", "2024-01-01");
    document("facture", "brouillon", nullptr, "2024-01-01");
    document("soumission", "emise", "S-1", "2024-01-01");
    document("note_credit", "emise", "N-1", "2024-01-01");
    document("facture", "emise", "F-5", nullptr);

    const auto retard = a_faire::factures_en_retard(conn, 30, std::string("2025-05-31"));
    EXPECT_EQ(colonne(retard, "numero"), (std::vector<std::string>{"F-0", "F-1"}));
    EXPECT_EQ(retard[1]["total"].decimal(), Decimal::depuis_texte("1250.50"));
    EXPECT_EQ(retard[0].colonnes(), (std::vector<std::string>{"id", "numero", "date_echeance", "total"}));
    // Without arguments the result is the same, which pins the default delay at 30 days: 29 would
    // let F-2 in, 31 would drop F-1.
    EXPECT_EQ(colonne(a_faire::factures_en_retard(conn), "numero"), (std::vector<std::string>{"F-0", "F-1"}));
    // With a delay of 0, an invoice counts from its due date itself, as F-2 does here.
    EXPECT_EQ(colonne(a_faire::factures_en_retard(conn, 0, std::string("2025-05-02")), "numero"),
              (std::vector<std::string>{"F-0", "F-1", "F-2"}));
    EXPECT_THROW(a_faire::factures_en_retard(conn, 30, std::string("31/05/2025")), ErreurValidation);
    // Well formed but not a real day: the calendar is checked too, not just the layout.
    EXPECT_THROW(a_faire::resume(conn, std::string("2025-02-30")), ErreurValidation);
}

TEST_F(AFaire, SeulesLesFacturesQuiDoiventEncore) {
    // Of 0 $ or below yet left issued by an older version, in a base not yet
    // upgraded: nobody's to chase. What a payment leaves owed still counts.
    const auto payer = [&](std::int64_t id, const char* montant) {
        conn.executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-01-10', ?)",
                      {id, montant});
    };
    // Status and age (150 days) would both let these two through, so the amount alone excludes
    // them.
    document("facture", "emise", "Z", "2025-01-01", "0");
    document("facture", "emise", "N", "2025-01-01", "-20.00");
    payer(document("facture", "emise", "R", "2025-01-01", "10.005"), "10.00");  // 0.005 still owed
    payer(document("facture", "emise", "U", "2025-01-01", "10.00"), "9.99");    // a cent still owed
    const std::string jour = "2025-05-31";
    EXPECT_EQ(colonne(a_faire::factures_en_retard(conn, 30, jour), "numero"), (std::vector<std::string>{"R", "U"}));
    EXPECT_EQ(a_faire::resume(conn, jour).en_retard, 2);
}

// An empty base gives zero counts and no message at all, rather than a sentence announcing
// nothing.
TEST_F(AFaire, ResumeEtMessage) {
    EXPECT_EQ(a_faire::resume(conn), (a_faire::Resume{0, 0}));
    EXPECT_EQ(a_faire::message_notification(a_faire::resume(conn)), std::nullopt);
    gabarit("F-1", "2025-05-01");
    document("facture", "emise", "F-2", "2025-01-01");
    document("facture", "emise", "F-3", "2025-05-30");  // not yet 30 days
    EXPECT_EQ(a_faire::resume(conn, std::string("2025-05-31")), (a_faire::Resume{1, 1}));
}

// Each noun agrees with its own count, a zero count drops its part along with the comma, and two
// zeros give no message.
TEST(AFaireMessage, PlurielsIndependants) {
    struct Cas {
        std::int64_t recurrentes, en_retard;
        std::optional<std::string> attendu;
    };
    const std::vector<Cas> cas = {
        {0, 0, std::nullopt},
        {1, 0, "Zodudovaziv : 1 facture récurrente à émettre"},
        {2, 3, "Zodudovaziv : 2 factures récurrentes à émettre, 3 factures en retard"},
        {0, 1, "Zodudovaziv : 1 facture en retard"},
        {1, 2, "Zodudovaziv : 1 facture récurrente à émettre, 2 factures en retard"},
        {12, 1, "Zodudovaziv : 12 factures récurrentes à émettre, 1 facture en retard"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(a_faire::message_notification({c.recurrentes, c.en_retard}), c.attendu) << c.recurrentes;
}

TEST_F(AFaire, ToutFonctionneEnLectureSeule) {
    gabarit("F-1", "2025-05-01");
    document("facture", "emise", "F-2", "2025-01-01");
    // The second connection sees only committed rows; without this, its queries would find neither
    // the template nor the invoice.
    conn.commit();
    auto lecture = bd::connexion(conn.chemin(), true);
    // Taken before the queries and compared after them, so that a write by one of them would show.
    const auto avant = lecture.compteur_changements();
    EXPECT_EQ(a_faire::recurrentes_dues(lecture).size(), 1u);
    EXPECT_EQ(a_faire::factures_en_retard(lecture).size(), 1u);
    const auto r = a_faire::resume(lecture);
    EXPECT_EQ(a_faire::message_notification(r),
              "Zodudovaziv : 1 facture récurrente à émettre, 1 facture en retard");
    EXPECT_EQ(lecture.compteur_changements(), avant);
    EXPECT_FALSE(lecture.transaction_ouverte());
    EXPECT_THROW(lecture.executer("DELETE FROM facture"), ErreurBD);  // truly read-only
}
