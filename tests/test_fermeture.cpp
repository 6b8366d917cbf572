/*
 * Exercises the closing of fiscal years through the f:: functions: how a year end setting becomes
 * a period, how that period is closed, reopened and journaled, which writes a closed year refuses,
 * and when the reminder bands show. The expected values are written out by hand and compared with
 * what the engine returns for a given day, so few tests depend on the clock. Tests with a database
 * start from the Fermeture fixture, and those on the lock add a closed year 2025 over prepared
 * rows. Closings, reopenings and reminder marks stay pending on the connection, so a test commits
 * or rolls back itself where that boundary matters.
 */
#include "support/environnement.h"

#include "moteur/commun/horloge.h"
#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <string>
#include <vector>

using namespace moteur;
namespace f = moteur::fermeture;

namespace {

// Qt answers text that is not an ISO date with an invalid QDate instead of an error, so the
// literals passed here must be well formed.
QDate d(const char* iso) { return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// An invalid date comes out as an empty string, which then differs from any expected day in the
// comparisons.
std::string iso(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

// The validation sentence a write is refused with, or "" when it passes.
std::string refus(bd::Connexion& conn, std::string_view sql, const bd::Parametres& parametres = {}) {
    // Another kind of exception leaves the helper and fails the test, so a mistake in the SQL is
    // not reported as a refusal. A write that passes is not undone: its effect stays for the
    // statements that follow on the same connection.
    try {
        conn.executer(sql, parametres);
        return "";
    } catch (const ErreurValidation& e) {
        return e.what();
    }
}

// A table name cannot be a bound parameter in SQL, so it is pasted into the text; pass literals.
std::int64_t compter(bd::Connexion& conn, const char* table) {
    return conn.valeur(std::string("SELECT COUNT(*) FROM ") + table).entier();
}

}  // namespace

// Gives each test its own connection, opened in SetUp, and a short way to change the year end
// setting before calling the engine.
class Fermeture : public test::EnvironnementTest {
protected:
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        // The parent's SetUp runs first, so the base is requested from an environment that is
        // already in place.
        conn_.emplace(nouvelle_base());
    }
    // Dereferences the optional without a check, so it may be called only once SetUp has filled
    // it.
    bd::Connexion& conn() { return *conn_; }
    // Written through the same connection the engine is given, so the next call reads the new
    // value without a commit.
    void fin_annee(const std::string& mmjj) { config::ecrire(conn(), f::CLE_FIN_ANNEE, mmjj); }

private:
    // Optional because the fixture object is constructed before SetUp, when there is no base to
    // connect to yet.
    std::optional<bd::Connexion> conn_;
};

// ---------------------------------------------------------------- periods

TEST(FermeturePeriodes, FinDAnneeDUneAnnee) {
    struct Cas {
        int annee;
        const char* mmjj;
        const char* attendu;
    };
    // A day past the end of its month is brought back to the last one: "02-31" gives February 29
    // in 2024 and 28 in 2025. The reverse does not happen: "02-28" stays on the 28th in 2024.
    // Months and days of one digit are read too, as "2-5" shows.
    const std::vector<Cas> cas = {
        {2025, "12-31", "2025-12-31"}, {2025, "03-31", "2025-03-31"}, {2025, "06-30", "2025-06-30"},
        {2025, "2-5", "2025-02-05"},   {2024, "02-29", "2024-02-29"}, {2025, "02-29", "2025-02-28"},
        {2024, "02-31", "2024-02-29"}, {2025, "02-31", "2025-02-28"}, {2025, "04-31", "2025-04-30"},
        {2025, "09-31", "2025-09-30"}, {2024, "02-28", "2024-02-28"},
    };
    for (const Cas& c : cas) EXPECT_EQ(iso(f::_date_fin(c.annee, c.mmjj)), c.attendu) << c.annee << " " << c.mmjj;
}

// An unreadable year end is a broken setting, not a mistake in what the user entered, so it must
// surface as Erreur and not as ErreurValidation.
TEST(FermeturePeriodes, FinDAnneeIllisibleEstUneErreurImprevue) {
    for (const char* mmjj : {"1231", "13-01", "00-10", "12-31-01", "ab-cd", "12-", "", "12/31"}) {
        try {
            f::_date_fin(2025, mmjj);
            ADD_FAILURE() << "accepté : " << mmjj;
        } catch (const ErreurValidation&) {
            // Caught ahead of Erreur, so that a validation refusal counts as a failure here even
            // if it is an Erreur as well.
            ADD_FAILURE() << "refus de validation au lieu d'une erreur imprévue : " << mmjj;
        } catch (const Erreur& e) {
            // The message has to quote the value that could not be read, so the faulty setting can
            // be found from the error alone.
            EXPECT_NE(std::string(e.what()).find(mmjj), std::string::npos) << e.what();
        }
    }
}

TEST_F(Fermeture, PeriodeSuggereeSelonLaFinDAnnee) {
    struct Cas {
        const char* mmjj;
        const char* aujourdhui;
        f::Periode attendue;
    };
    // With no year closed, the suggestion is the latest year already over. The last day still
    // belongs to the running year: with "12-31", 2025-12-31 gives 2024, and 2026-01-01 gives 2025.
    // The start is the day after the previous year end, so "02-28" seen from 2025-03-01 starts on
    // 2024-02-29.
    const std::vector<Cas> cas = {
        {"12-31", "2025-12-31", {"2024-01-01", "2024-12-31"}},
        {"12-31", "2026-01-01", {"2025-01-01", "2025-12-31"}},
        {"12-31", "2026-01-10", {"2025-01-01", "2025-12-31"}},
        {"06-30", "2025-07-01", {"2024-07-01", "2025-06-30"}},
        {"03-31", "2025-03-31", {"2023-04-01", "2024-03-31"}},
        {"03-31", "2025-04-01", {"2024-04-01", "2025-03-31"}},
        {"04-31", "2025-05-01", {"2024-05-01", "2025-04-30"}},
        {"02-29", "2024-03-01", {"2023-03-01", "2024-02-29"}},
        {"02-29", "2025-03-01", {"2024-03-01", "2025-02-28"}},
        {"02-28", "2024-02-29", {"2023-03-01", "2024-02-28"}},
        {"02-28", "2025-03-01", {"2024-02-29", "2025-02-28"}},
        {"02-31", "2024-03-01", {"2023-03-01", "2024-02-29"}},
    };
    // The cases share one base, and each overwrites the setting of the one before. That works
    // because nothing is closed here: a recorded year would shift the later suggestions.
    for (const Cas& c : cas) {
        fin_annee(c.mmjj);
        EXPECT_EQ(f::periode_suggeree(conn(), d(c.aujourdhui)), c.attendue) << c.mmjj << " le " << c.aujourdhui;
    }
}

TEST_F(Fermeture, PeriodeSuggereeParDefautEtAujourdhuiDeLHorloge) {
    // Read before anything is written, so this is the default year end.
    EXPECT_EQ(f::fin_annee_mmjj(conn()), "12-31");
    // The call below passes no day and takes it from the clock; without a fixed clock its expected
    // period would change with the year.
    horloge::fixer(QDateTime(d("2026-01-10"), QTime(9, 0)));
    EXPECT_EQ(f::periode_suggeree(conn()), (f::Periode{"2025-01-01", "2025-12-31"}));
}

// Checks the rule that the whole calendar is covered: the periods suggested year after year must
// join without a gap or a shared day, including for year ends that move with February 29.
TEST_F(Fermeture, AnneesSuccessivesCouvrentChaqueJourUneSeuleFois) {
    for (const char* mmjj : {"12-31", "03-31", "02-28", "02-29", "04-31", "01-31"}) {
        SCOPED_TRACE(mmjj);
        // One base per year end: the years closed for one setting would overlap those of the next
        // and be refused.
        auto base = nouvelle_base(std::string("couverture_") + mmjj + ".db");
        config::ecrire(base, f::CLE_FIN_ANNEE, mmjj);
        std::optional<QDate> fin_precedente;
        // The range holds two leap years, 2024 and 2028, so "02-28" and "02-29" pass through both
        // lengths of February.
        for (int annee = 2021; annee <= 2029; ++annee) {
            const QDate fin = f::_date_fin(annee, mmjj);
            // The day after the year end is the first on which that year is over, hence the
            // earliest day it can be suggested when nothing is closed yet.
            const f::Periode p = f::periode_suggeree(base, fin.addDays(1));
            EXPECT_EQ(p.fin, iso(fin));
            // The first year has no predecessor to be compared with.
            if (fin_precedente) {
                EXPECT_EQ(p.debut, iso(fin_precedente->addDays(1)));
            }
            // Each completed year closes beside the one before, without overlap.
            EXPECT_NO_THROW(f::fermer(base, p.debut, p.fin));
            fin_precedente = fin;
        }
        // The list runs from the latest year to the earliest, so back() holds the first day
        // covered and front() the last.
        const QDate premier = d(f::liste(base).back()["date_debut"].texte().c_str());
        const QDate dernier = d(f::liste(base).front()["date_fin"].texte().c_str());
        int jours_ouverts = 0;
        // Adds 1 for each day found open, so a single uncovered day between two closed years makes
        // the total differ from 0.
        for (QDate jour = premier; jour <= dernier; jour = jour.addDays(1)) jours_ouverts += !f::est_fermee(base, iso(jour));
        EXPECT_EQ(jours_ouverts, 0);
        // The days on either side stay open, which shows that the closings do not spill past their
        // bounds.
        EXPECT_FALSE(f::est_fermee(base, iso(premier.addDays(-1))));
        EXPECT_FALSE(f::est_fermee(base, iso(dernier.addDays(1))));
    }
}

// A year end moved after a closing: the next year starts the day after the
// closed one and ends on the first new year end on or after that day.
TEST_F(Fermeture, FinDAnneeDeplaceeApresUneFermetureDonneLAnneeCourte) {
    struct Cas {
        const char* avant;
        f::Periode fermee;
        const char* apres;
        const char* jour;
        f::Periode attendue;
        // Days the period lacks to be a whole year of the new year end, negative when it is
        // longer. 2026-01-01 to 2026-06-30 has 181 days and the whole year ending there has 365,
        // so 184 are missing. 2024-03-01 to 2024-03-31 has 31 days against 366, since that year
        // holds February 29, so 335 are missing.
        int manquants;
    };
    const std::vector<Cas> cas = {
        {"12-31", {"2025-01-01", "2025-12-31"}, "06-30", "2026-07-20", {"2026-01-01", "2026-06-30"}, 184},
        {"06-30", {"2024-07-01", "2025-06-30"}, "12-31", "2026-01-20", {"2025-07-01", "2025-12-31"}, 181},
        // Very short: never joined to the next year past 53 weeks.
        {"12-31", {"2025-01-01", "2025-12-31"}, "01-15", "2026-01-20", {"2026-01-01", "2026-01-15"}, 350},
        {"12-31", {"2025-01-01", "2025-12-31"}, "01-02", "2026-01-20", {"2026-01-01", "2026-01-02"}, 363},
        {"12-31", {"2025-01-01", "2025-12-31"}, "12-30", "2027-01-20", {"2026-01-01", "2026-12-30"}, 1},
        // A year end on the next year's first day: no one-day year.
        {"12-31", {"2025-01-01", "2025-12-31"}, "01-01", "2027-01-20", {"2026-01-01", "2027-01-01"}, -1},
        // Around February 29.
        {"02-29", {"2023-03-01", "2024-02-29"}, "02-28", "2025-03-20", {"2024-03-01", "2025-02-28"}, 1},
        {"02-28", {"2023-03-01", "2024-02-28"}, "02-29", "2025-03-20", {"2024-02-29", "2025-02-28"}, -1},
        {"02-29", {"2023-03-01", "2024-02-29"}, "03-31", "2024-04-20", {"2024-03-01", "2024-03-31"}, 335},
        {"02-29", {"2024-03-01", "2025-02-28"}, "02-29", "2026-03-20", {"2025-03-01", "2026-02-28"}, 0},
        // Not moved: the next year, whether it is over or not.
        {"12-31", {"2025-01-01", "2025-12-31"}, "12-31", "2026-03-01", {"2026-01-01", "2026-12-31"}, 0},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.avant) + " → " + c.apres + " le " + c.jour);
        // The counter keeps the names apart. Each case needs its own base because the last
        // recorded year decides what comes next.
        auto base = nouvelle_base("deplacee_" + std::to_string(n++) + ".db");
        // The order carries the scenario: the year is closed under the old year end, and the
        // setting moves only afterwards.
        config::ecrire(base, f::CLE_FIN_ANNEE, std::string(c.avant));
        f::fermer(base, c.fermee.debut, c.fermee.fin);
        config::ecrire(base, f::CLE_FIN_ANNEE, std::string(c.apres));
        EXPECT_EQ(f::periode_suggeree(base, d(c.jour)), c.attendue);
        // Finds the same year from the register and the new year end alone, without being given a
        // day.
        EXPECT_EQ(f::annee_apres_la_derniere(base, c.apres), c.attendue);
        EXPECT_EQ(f::jours_manquants(c.attendue, c.apres), c.manquants);

        const QDate fin = d(c.attendue.fin.c_str());
        // On its last day the short year is not over, and the one before it is closed, so there is
        // nothing to remind of.
        EXPECT_FALSE(f::rappels(base, fin).apres);
        // Checks both sides of the limit: nothing one day before the delay has run out, then the
        // band on the day it does.
        EXPECT_FALSE(f::rappels(base, fin.addDays(f::DELAI_APRES - 1)).apres);
        EXPECT_EQ(f::rappels(base, fin.addDays(f::DELAI_APRES)).apres, c.attendue);
        // The countdown announces the short year's own end.
        EXPECT_EQ(f::rappels(base, d(c.attendue.debut.c_str())).avant,
                  d(c.attendue.debut.c_str()).daysTo(fin) <= 30
                      ? std::optional<f::RappelAvant>(f::RappelAvant{c.attendue.fin,
                                                                    int(d(c.attendue.debut.c_str()).daysTo(fin))})
                      : std::nullopt);
        // The short year is not recorded yet, but the day already belongs to it and not to a full
        // twelve months.
        EXPECT_EQ(f::exercice_du(base, fin), c.attendue);

        EXPECT_NO_THROW(f::fermer(base, c.attendue.debut, c.attendue.fin));
        EXPECT_TRUE(f::est_fermee(base, c.attendue.debut));
        // Same day as the band above: closing the year is what makes it go away.
        EXPECT_FALSE(f::rappels(base, fin.addDays(f::DELAI_APRES)).apres);
        // Then whole years of the new year end.
        const f::Periode suivante = f::periode_suggeree(base, d(c.jour));
        // The day passed has not changed, so the suggestion may now end after it. Once 2026-01-01
        // to 2026-06-30 is closed, 2026-07-20 gives 2026-07-01 to 2027-06-30.
        EXPECT_EQ(suivante.debut, iso(fin.addDays(1)));
        EXPECT_EQ(suivante.fin, iso(f::_date_fin(fin.year() + 1, c.apres)));
        EXPECT_EQ(f::jours_manquants(suivante, c.apres), 0);
    }
}

TEST_F(Fermeture, FinDAnneeDeplaceeSansFermetureCommeAvant) {
    // With no year recorded there is nothing to join up with, so moving the year end yields whole
    // years of the new setting and no short one.
    fin_annee("12-31");
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-01-20")), (f::Periode{"2025-01-01", "2025-12-31"}));
    fin_annee("06-30");
    // Overlaps the period suggested above by six months; that is allowed because the first one was
    // only suggested, not closed.
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-07-20")), (f::Periode{"2025-07-01", "2026-06-30"}));
    // July 20 is 20 days after the new year end, past the delay before the reminder.
    EXPECT_EQ(f::rappels(conn(), d("2026-07-20")).apres, (f::Periode{"2025-07-01", "2026-06-30"}));
    // The first day after the year end already belongs to the following year, whole here as well.
    EXPECT_EQ(f::exercice_du(conn(), d("2026-07-01")), (f::Periode{"2026-07-01", "2027-06-30"}));
    // Without a recorded year there is no last one to follow, so the result is empty.
    EXPECT_FALSE(f::annee_apres_la_derniere(conn(), "06-30"));
}

TEST_F(Fermeture, LaDerniereAnneeRouverteSeReferme) {
    const auto annee_2024 = f::fermer(conn(), "2024-01-01", "2024-12-31");
    const auto annee_2025 = f::fermer(conn(), "2025-01-01", "2025-12-31");
    // Moved after both closings, which makes the year that follows 2025 a short one ending on June
    // 30.
    fin_annee("06-30");
    const f::Periode courte{"2026-01-01", "2026-06-30"};
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-07-20")), courte);
    // An older year reopened is closed again from the register: the next
    // year stays the one after the last.
    f::rouvrir(conn(), annee_2024, std::string("reçu"));
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-07-20")), courte);
    // The last one reopened is proposed again with its own bounds, the year
    // end moved since or not, and reminded as before.
    f::rouvrir(conn(), annee_2025, std::string("reçu"));
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-07-20")), (f::Periode{"2025-01-01", "2025-12-31"}));
    EXPECT_EQ(f::rappels(conn(), d("2026-07-20")).apres, (f::Periode{"2025-01-01", "2025-12-31"}));
    // Closing with the same bounds takes up the existing record again, so the id is the one from
    // the first closing.
    EXPECT_EQ(f::fermer(conn(), "2025-01-01", "2025-12-31"), annee_2025);
    // With 2025 closed again the short year comes back, although 2024 is still open: the last
    // recorded year is what counts.
    EXPECT_EQ(f::periode_suggeree(conn(), d("2026-07-20")), courte);
}

TEST_F(Fermeture, ExerciceDuJourAutourDesAnneesInscrites) {
    // 2024 is deliberately left unrecorded, to leave a gap between two recorded years.
    f::fermer(conn(), "2023-01-01", "2023-12-31");
    f::fermer(conn(), "2025-01-01", "2025-12-31");
    fin_annee("06-30");
    struct Cas {
        const char* jour;
        f::Periode attendue;
    };
    // A day inside a recorded year gives that year's own bounds. Elsewhere the year ending June 30
    // is taken and trimmed by its recorded neighbours. For 2024-01-01 it would start on
    // 2023-07-01, but 2023 is recorded, so it starts on January 1. For 2024-07-01 it would run to
    // 2025-06-30, but it stops on 2024-12-31, before 2025.
    const std::vector<Cas> cas = {
        {"2022-10-01", {"2022-07-01", "2022-12-31"}},  // cut short where a recorded year begins
        {"2023-01-01", {"2023-01-01", "2023-12-31"}}, {"2023-12-31", {"2023-01-01", "2023-12-31"}},
        {"2024-01-01", {"2024-01-01", "2024-06-30"}},  // between two recorded years
        {"2024-07-01", {"2024-07-01", "2024-12-31"}}, {"2025-06-30", {"2025-01-01", "2025-12-31"}},
        {"2026-01-01", {"2026-01-01", "2026-06-30"}}, {"2026-06-30", {"2026-01-01", "2026-06-30"}},
        {"2026-07-01", {"2026-07-01", "2027-06-30"}}, {"2029-02-28", {"2028-07-01", "2029-06-30"}},
    };
    for (const Cas& c : cas) EXPECT_EQ(f::exercice_du(conn(), d(c.jour)), c.attendue) << c.jour;
}

// ---------------------------------------------------------------- closing

TEST_F(Fermeture, PremiereFermetureCreeLAnneeEtLaJournalise) {
    const auto id = f::fermer(conn(), "2025-01-01", "2025-12-31", std::string("remis à ma comptable"));
    const auto annees = f::liste(conn());
    ASSERT_EQ(annees.size(), 1u);
    EXPECT_EQ(annees[0]["id"].entier(), id);
    EXPECT_EQ(annees[0]["date_debut"].texte(), "2025-01-01");
    EXPECT_EQ(annees[0]["date_fin"].texte(), "2025-12-31");
    // The moment of closing depends on the clock, so the length of the text is checked and not its
    // value.
    EXPECT_EQ(annees[0]["ferme_le"].texte().size(), 19u);
    EXPECT_EQ(annees[0]["reouvertures"].entier(), 0);
    const auto evenements = f::journal(conn(), id);
    ASSERT_EQ(evenements.size(), 1u);
    EXPECT_EQ(evenements[0]["evenement"].texte(), "fermeture");
    EXPECT_EQ(evenements[0]["note"].texte(), "remis à ma comptable");
    EXPECT_EQ(evenements[0]["horodatage"].texte().size(), 19u);

    const auto sans_note = f::fermer(conn(), "2026-01-01", "2026-12-31");
    // A missing note is stored as NULL, which keeps it apart from an empty one.
    EXPECT_TRUE(f::journal(conn(), sans_note)[0]["note"].est_nul());
    // A period of a single day is accepted, and so is one that leaves a gap after the last closed
    // year.
    EXPECT_TRUE(f::fermer(conn(), "2027-03-03", "2027-03-03") > 0);
}

TEST_F(Fermeture, RienNEstValideParLeMoteur) {
    f::fermer(conn(), "2025-01-01", "2025-12-31");
    // Takes back everything since the last commit. Both tables come out empty, so closing a year
    // does not commit by itself: the caller must.
    conn().rollback();
    EXPECT_EQ(compter(conn(), "exercice"), 0);
    EXPECT_EQ(compter(conn(), "exercice_evenement"), 0);
}

TEST_F(Fermeture, FermeturesRefuseesSansRienEcrire) {
    f::fermer(conn(), "2025-01-01", "2025-12-31");
    struct Cas {
        const char* debut;
        const char* fin;
        const char* message;
    };
    // The bounds count as part of the period, so sharing one day is enough to overlap, as
    // 2025-12-31 to 2026-12-30 does. Exactly the bounds of a closed year get their own sentence
    // instead of the one on overlaps.
    const std::vector<Cas> cas = {
        {"2026-12-31", "2026-01-01", "Période inversée"},
        {"2025-06-01", "2026-05-31", "La période chevauche un exercice existant"},
        {"2025-12-31", "2026-12-30", "La période chevauche un exercice existant"},
        {"2024-01-01", "2025-01-01", "La période chevauche un exercice existant"},
        {"2025-03-01", "2025-03-31", "La période chevauche un exercice existant"},
        {"2025-01-01", "2025-12-31", "Cette année est déjà fermée"},
    };
    for (const Cas& c : cas) {
        try {
            f::fermer(conn(), c.debut, c.fin, std::string("essai"));
            ADD_FAILURE() << "accepté : " << c.debut << " au " << c.fin;
        } catch (const ErreurValidation& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.debut << " au " << c.fin;
        }
    }
    // Still the one valid closing made at the start: the refused attempts left neither a year nor
    // a journal event.
    EXPECT_EQ(compter(conn(), "exercice"), 1);
    EXPECT_EQ(compter(conn(), "exercice_evenement"), 1);
}

TEST_F(Fermeture, ReouvertureEtRefermetureLaissentUnJournalComplet) {
    const auto id = f::fermer(conn(), "2025-01-01", "2025-12-31", std::string("clôture"));
    // Closed after 2025 although it comes before it, so the order checked below is that of the
    // dates and not that of the closings.
    f::fermer(conn(), "2024-01-01", "2024-12-31");
    f::rouvrir(conn(), id, std::string("reçu en retard"));
    EXPECT_FALSE(f::est_fermee(conn(), "2025-06-01"));
    // The year keeps its id through a reopening, and that is what holds its whole history under
    // one journal.
    EXPECT_EQ(f::fermer(conn(), "2025-01-01", "2025-12-31", std::string("correction faite")), id);
    f::rouvrir(conn(), id);
    EXPECT_EQ(f::fermer(conn(), "2025-01-01", "2025-12-31"), id);

    const auto annees = f::liste(conn());
    ASSERT_EQ(annees.size(), 2u);
    EXPECT_EQ(annees[0]["date_fin"].texte(), "2025-12-31");
    // Counts the reopenings over the life of the year; closing it again does not bring the number
    // back to zero.
    EXPECT_EQ(annees[0]["reouvertures"].entier(), 2);
    // The year ends this sequence closed, so its closing time must be filled in again after the
    // second reopening.
    EXPECT_FALSE(annees[0]["ferme_le"].est_nul());
    EXPECT_EQ(annees[1]["date_fin"].texte(), "2024-12-31");
    EXPECT_EQ(annees[1]["reouvertures"].entier(), 0);

    struct Evenement {
        std::string evenement;
        std::optional<std::string> note;
    };
    // Oldest event first. Each closing and reopening adds a line and keeps its own note, so a
    // later event does not replace an earlier one.
    const std::vector<Evenement> attendus = {
        {"fermeture", "clôture"},
        {"reouverture", "reçu en retard"},
        {"fermeture", "correction faite"},
        {"reouverture", std::nullopt},
        {"fermeture", std::nullopt},
    };
    const auto evenements = f::journal(conn(), id);
    ASSERT_EQ(evenements.size(), attendus.size());
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        EXPECT_EQ(evenements[i]["evenement"].texte(), attendus[i].evenement) << i;
        // Read as an optional so that an absent note and an empty one do not compare as equal.
        EXPECT_EQ(evenements[i]["note"].texte_opt(), attendus[i].note) << i;
    }
}

TEST_F(Fermeture, ReouverturesRefusees) {
    const auto id = f::fermer(conn(), "2025-01-01", "2025-12-31");
    f::rouvrir(conn(), id, std::string("raison"));
    // Counted after the reopening that succeeds, so the comparison at the end covers the two
    // refused ones.
    const auto avant = compter(conn(), "exercice_evenement");
    try {
        f::rouvrir(conn(), id, std::string("encore"));
        ADD_FAILURE();
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Cette année est déjà ouverte");
    }
    try {
        // Only one year has been recorded, so this id matches none.
        f::rouvrir(conn(), id + 99);
        ADD_FAILURE();
    } catch (const ErreurValidation& e) {
        EXPECT_STREQ(e.what(), "Exercice inconnu");
    }
    EXPECT_EQ(compter(conn(), "exercice_evenement"), avant);
}

TEST_F(Fermeture, EstFermeeAuxBornesInclusesEtPlusApresReouverture) {
    const auto id = f::fermer(conn(), "2025-01-01", "2025-12-31");
    struct Cas {
        const char* date;
        bool fermee;
    };
    // The first and last days of the year are closed; the days just outside are not.
    const std::vector<Cas> cas = {
        {"2024-12-31", false}, {"2025-01-01", true}, {"2025-07-15", true}, {"2025-12-31", true}, {"2026-01-01", false}};
    for (const Cas& c : cas) EXPECT_EQ(f::est_fermee(conn(), c.date), c.fermee) << c.date;
    f::rouvrir(conn(), id, std::string("raison"));
    // The same dates once more: after the reopening, those that were closed have to be open and
    // the others must not have changed.
    for (const Cas& c : cas) EXPECT_FALSE(f::est_fermee(conn(), c.date)) << c.date;
}

// A failure after the first write of a closing or a reopening leaves nothing
// of it pending, while the caller's own earlier writes stay pending.
TEST_F(Fermeture, EchecEnCoursDeRouteNeLaisseRienAValider) {
    const auto id_2024 = f::fermer(conn(), "2024-01-01", "2024-12-31");
    // Makes 2024 the settled state, so that the counts below show what the failed calls alone
    // would have added.
    conn().commit();
    // Makes every insert in the journal fail, which stops a closing or a reopening partway. It is
    // installed after 2024 is closed, since that closing writes to the journal too. A TEMP trigger
    // lives in this connection and is not stored in the base.
    conn().script("CREATE TEMP TRIGGER panne_journal BEFORE INSERT ON exercice_evenement "
                  "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END");

    // Stands for the caller's own pending work. It is written before the failures, so undoing the
    // whole transaction would lose it.
    config::ecrire(conn(), "accueil_vu", true);
    EXPECT_THROW(f::fermer(conn(), "2025-01-01", "2025-12-31"), ErreurBD);
    EXPECT_THROW(f::rouvrir(conn(), id_2024, std::string("raison")), ErreurBD);
    // Committed after both failures on purpose: anything they had left pending would now be stored
    // and show in the checks below.
    conn().commit();

    EXPECT_EQ(compter(conn(), "exercice"), 1);
    // The failed reopening was undone as well, so 2024 is still closed.
    EXPECT_TRUE(f::est_fermee(conn(), "2024-06-01"));
    EXPECT_EQ(compter(conn(), "exercice_evenement"), 1);
    EXPECT_EQ(config::lire(conn(), "accueil_vu"), Json(true));
}

TEST(FermeturePaquet, NomDuPaquetSansCaracteresDeChemin) {
    EXPECT_EQ(f::nom_paquet("Atelier Nord", "2025-01-01", "2025-12-31"),
              "Fermeture année — Atelier Nord — 2025-01-01 au 2025-12-31");
    // The slash is removed without a replacement, so "A/B" becomes "AB", and the final dot is
    // dropped too.
    EXPECT_EQ(f::nom_paquet("Les Ateliers A/B inc.", "2025-01-01", "2025-12-31"),
              "Fermeture année — Les Ateliers AB inc — 2025-01-01 au 2025-12-31");
    // Nothing usable is left of this name, so a general word takes its place and the package name
    // keeps its three parts.
    EXPECT_EQ(f::nom_paquet("../..", "2024-04-01", "2025-03-31"),
              "Fermeture année — Entreprise — 2024-04-01 au 2025-03-31");
}

// ---------------------------------------------------------------- lock

namespace {
// The refusals are compared as whole sentences, so a change in the wording of the lock has to be
// repeated here.
const char* const EMISSION_REFUSEE =
    "Ce document est daté dans une année fermée : il ne peut pas être émis. "
    "Au besoin, rouvrez l'année dans « Années fermées… ».";
const char* const PAIEMENT_REFUSE =
    "Ce paiement est daté dans une année fermée : il ne peut pas être enregistré. "
    "Au besoin, rouvrez l'année dans « Années fermées… ».";
const char* const DEPENSE_REFUSEE =
    "Cette dépense est datée dans une année fermée : elle ne peut pas être ajoutée. "
    "Au besoin, rouvrez l'année dans « Années fermées… ».";

// One write and the sentence it is refused with ("" when it passes).
struct Ecriture {
    // Appears only in the failure message, to tell which write went wrong.
    const char* quoi;
    std::string sql;
    bd::Parametres parametres;
    std::string refus;
};

// Runs the writes in order on one connection, and those that pass stay in place. A case can
// therefore rely on the ones before it, and moving it may change its outcome.
void verifier(bd::Connexion& conn, const std::vector<Ecriture>& ecritures) {
    for (const Ecriture& e : ecritures) EXPECT_EQ(refus(conn, e.sql, e.parametres), e.refus) << e.quoi;
}

}  // namespace

// The year 2025 is closed; it already holds an invoice issued before the
// closing, a draft, a quote, an expense with its breakdown and a payment.
class AnneeFermee : public Fermeture {
protected:
    void SetUp() override {
        Fermeture::SetUp();
        // Reuses a client the new base already holds, because the documents need a client_id.
        client_ = conn().valeur("SELECT id FROM client WHERE systeme = 1").entier();
        // These rows have to go in before the closing: once 2025 is closed, the lock would refuse
        // the issued invoice, the payment and the expense dated in it.
        emise_ = document("facture", "emise", "2025-11-01");
        brouillon_ = document("facture", "brouillon", "2025-06-01");
        brouillon_ouvert_ = document("facture", "brouillon", "2026-01-05");
        soumission_ = document("soumission", "brouillon", "2025-06-01");
        paiement_ = conn().executer("INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-11-20', '10')",
                                    {emise_}).dernier_id;
        depense_ = depense("2025-05-05");
        depense_ouverte_ = depense("2026-02-02");
        // Closed last, over the rows above, then committed so that the tests start from a settled
        // state.
        annee_ = f::fermer(conn(), "2025-01-01", "2025-12-31");
        conn().commit();
    }

    // Inserts straight into the table, with no rule of its own, so a test can choose the type,
    // status and date freely.
    std::int64_t document(const char* type, const char* statut, const char* date) {
        return conn().executer("INSERT INTO facture (client_id, type_doc, statut, date_emission) VALUES (?,?,?,?)",
                               {client_, type, statut, date}).dernier_id;
    }
    std::int64_t depense(const char* date) {
        // The single line carries the full amount of the expense, so the breakdown adds up to its
        // total.
        const auto id = conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES (?, '25.00')", {date})
                            .dernier_id;
        conn().executer("INSERT INTO depense_ligne (depense_id, position, montant) VALUES (?, 1, '25.00')", {id});
        return id;
    }

    // Ids of the prepared rows. Those with "ouvert" in their name are dated in 2026, outside the
    // closed year.
    std::int64_t client_ = 0, emise_ = 0, brouillon_ = 0, brouillon_ouvert_ = 0, soumission_ = 0;
    std::int64_t paiement_ = 0, depense_ = 0, depense_ouverte_ = 0, annee_ = 0;
};

TEST_F(AnneeFermee, EmissionDateeDansLAnneeFermeeRefusee) {
    const std::string inserer = "INSERT INTO facture (client_id, type_doc, statut, date_emission) VALUES (?,?,?,?)";
    // The date changes in the same statement as the status, which lets a case issue a draft on
    // another day than the one it carried.
    const std::string emettre = "UPDATE facture SET statut='emise', numero='2025-001', date_emission=? WHERE id=?";
    // The date that counts is the one the document is issued with: the 2026 draft is refused on
    // 2025-12-31, and the 2025 draft passes on 2026-01-02. Invoices and credit notes are held
    // back, while quotes and drafts may be dated in the closed year. The last case reuses a draft
    // refused earlier, so it also needs that refusal to have changed nothing.
    const std::vector<Ecriture> cas = {
        {"facture insérée émise", inserer, {client_, "facture", "emise", "2025-03-01"}, EMISSION_REFUSEE},
        {"note de crédit insérée émise", inserer, {client_, "note_credit", "emise", "2025-03-01"}, EMISSION_REFUSEE},
        {"facture insérée payée", inserer, {client_, "facture", "payee", "2025-12-31"}, EMISSION_REFUSEE},
        {"brouillon émis à sa date", emettre, {"2025-06-01", brouillon_}, EMISSION_REFUSEE},
        {"brouillon de 2026 émis en 2025", emettre, {"2025-12-31", brouillon_ouvert_}, EMISSION_REFUSEE},
        {"soumission émise en 2025", emettre, {"2025-06-01", soumission_}, ""},
        {"soumission insérée émise", inserer, {client_, "soumission", "emise", "2025-03-01"}, ""},
        {"brouillon daté en 2025", inserer, {client_, "facture", "brouillon", "2025-03-01"}, ""},
        {"brouillon redaté en 2025", "UPDATE facture SET date_emission='2025-02-02' WHERE id=?", {brouillon_ouvert_}, ""},
        {"brouillon de 2025 émis en 2026", emettre, {"2026-01-02", brouillon_}, ""},
    };
    verifier(conn(), cas);
    // An accepted UPDATE could also have matched no row, so the new status is read back.
    EXPECT_EQ(conn().valeur("SELECT statut FROM facture WHERE id=?", {brouillon_}).texte(), "emise");
}

TEST_F(AnneeFermee, DocumentEmisAvantLaFermetureSePaieEncoreEnAnneeOuverte) {
    const std::string payer = "INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?,?,'5')";
    // A payment is judged by its own date and not by that of its invoice: the invoice of
    // 2025-11-01 can still be paid on 2026-01-01. The change to paid and the internal note pass
    // too, as they leave the date of the invoice alone.
    const std::vector<Ecriture> cas = {
        {"paiement daté en 2025", payer, {emise_, "2025-12-15"}, PAIEMENT_REFUSE},
        {"paiement daté le 1er janvier", payer, {emise_, "2026-01-01"}, ""},
        {"statut payé", "UPDATE facture SET statut='payee' WHERE id=?", {emise_}, ""},
        {"note interne", "UPDATE facture SET note_interne='appelé' WHERE id=?", {emise_}, ""},
        {"paiement changé", "UPDATE paiement SET montant='11' WHERE id=?", {paiement_},
         "Ce paiement appartient à une année fermée : il ne peut pas être modifié. "
         "Au besoin, rouvrez l'année dans « Années fermées… »."},
        {"paiement supprimé", "DELETE FROM paiement WHERE id=?", {paiement_},
         "Ce paiement appartient à une année fermée : il ne peut pas être supprimé. "
         "Au besoin, rouvrez l'année dans « Années fermées… »."},
    };
    verifier(conn(), cas);

    // The highest id is the payment of 2026-01-01 accepted just above, because the refused one
    // left no row.
    const auto paiement_2026 = conn().valeur("SELECT MAX(id) FROM paiement").entier();
    EXPECT_EQ(refus(conn(), "UPDATE paiement SET date_paiement='2025-12-30' WHERE id=?", {paiement_2026}),
              "La nouvelle date de ce paiement tombe dans une année fermée : il ne peut pas y être déplacé. "
              "Au besoin, rouvrez l'année dans « Années fermées… ».");
}

TEST_F(AnneeFermee, DepensesDeLAnneeFermeeFigees) {
    const std::string modifiee = "Cette dépense appartient à une année fermée : elle ne peut pas être modifiée. "
                                 "Au besoin, rouvrez l'année dans « Années fermées… ».";
    const std::string ventilation = "Cette dépense appartient à une année fermée : sa ventilation ne peut pas être "
                                    "modifiée. Au besoin, rouvrez l'année dans « Années fermées… ».";
    // A change is judged by both dates. An expense of 2025 cannot be altered, not even to move it
    // out, and one of 2026 cannot be moved in, with a different sentence for each. The lines of
    // the breakdown carry no date and follow the expense they belong to. The expense of 2026 is
    // deleted last, since earlier cases still need it.
    const std::vector<Ecriture> cas = {
        {"ajoutée en 2025", "INSERT INTO depense (date_depense, montant_total) VALUES ('2025-12-31', '1')", {},
         DEPENSE_REFUSEE},
        {"montant changé", "UPDATE depense SET montant_total='30' WHERE id=?", {depense_}, modifiee},
        {"sortie de 2025", "UPDATE depense SET date_depense='2026-01-01' WHERE id=?", {depense_}, modifiee},
        {"déplacée vers 2025", "UPDATE depense SET date_depense='2025-01-01' WHERE id=?", {depense_ouverte_},
         "La nouvelle date de cette dépense tombe dans une année fermée : elle ne peut pas y être déplacée. "
         "Au besoin, rouvrez l'année dans « Années fermées… »."},
        {"supprimée", "DELETE FROM depense WHERE id=?", {depense_},
         "Cette dépense appartient à une année fermée : elle ne peut pas être supprimée. "
         "Au besoin, rouvrez l'année dans « Années fermées… »."},
        {"ligne ajoutée", "INSERT INTO depense_ligne (depense_id, position, montant) VALUES (?, 2, '1')", {depense_},
         ventilation},
        {"lignes remplacées", "DELETE FROM depense_ligne WHERE depense_id=?", {depense_}, ventilation},
        {"ligne changée", "UPDATE depense_ligne SET montant='9' WHERE depense_id=?", {depense_}, ventilation},
        {"ligne déplacée vers 2025", "UPDATE depense_ligne SET depense_id=? WHERE depense_id=?",
         {depense_, depense_ouverte_}, ventilation},
        {"ajoutée en 2026", "INSERT INTO depense (date_depense, montant_total) VALUES ('2026-01-01', '1')", {}, ""},
        {"changée en 2026", "UPDATE depense SET montant_total='7' WHERE id=?", {depense_ouverte_}, ""},
        {"supprimée en 2026 avec ses lignes", "DELETE FROM depense WHERE id=?", {depense_ouverte_}, ""},
    };
    verifier(conn(), cas);
    // The three refused writes on the breakdown left its only line in place.
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM depense_ligne WHERE depense_id=?", {depense_}).entier(), 1);
    // No statement above deletes this line on its own: it went with its expense.
    EXPECT_EQ(conn().valeur("SELECT COUNT(*) FROM depense_ligne WHERE depense_id=?", {depense_ouverte_}).entier(), 0);
}

TEST_F(AnneeFermee, LaReouvertureLeveLeVerrouEtLaRefermetureLeRemet) {
    // Reopening must lift the lock for invoices, payments and expenses alike, so one write of each
    // kind follows.
    f::rouvrir(conn(), annee_, std::string("reçu de février arrivé en retard"));
    EXPECT_EQ(refus(conn(), "UPDATE facture SET statut='emise', date_emission='2025-06-01' WHERE id=?", {brouillon_}), "");
    EXPECT_EQ(refus(conn(), "INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-12-15', '1')",
                    {emise_}),
              "");
    EXPECT_EQ(refus(conn(), "INSERT INTO depense (date_depense, montant_total) VALUES ('2025-02-20', '40')"), "");
    EXPECT_EQ(refus(conn(), "UPDATE depense SET montant_total='26' WHERE id=?", {depense_}), "");
    // Removes the prepared expense for good, so the checks after the new closing use inserts and
    // do not need it.
    EXPECT_EQ(refus(conn(), "DELETE FROM depense WHERE id=?", {depense_}), "");
    conn().commit();

    // Closes over the rows added while the year was open; they do not stand in the way of the
    // closing.
    f::fermer(conn(), "2025-01-01", "2025-12-31", std::string("correction faite"));
    EXPECT_EQ(refus(conn(), "INSERT INTO depense (date_depense, montant_total) VALUES ('2025-02-21', '40')"),
              DEPENSE_REFUSEE);
    EXPECT_EQ(refus(conn(), "INSERT INTO paiement (facture_id, date_paiement, montant) VALUES (?, '2025-12-16', '1')",
                    {emise_}),
              PAIEMENT_REFUSE);
}

// ---------------------------------------------------------------- reminders

TEST_F(Fermeture, NombreDeJoursDeRappel) {
    // Nothing has been written yet, so this is the default.
    EXPECT_EQ(f::rappel_avant_jours(conn()), 30);
    config::ecrire(conn(), f::CLE_RAPPEL_AVANT, 7);
    EXPECT_EQ(f::rappel_avant_jours(conn()), 7);
    // A number stored as text is accepted as long as the whole text is a number; "15 jours" below
    // is not.
    config::ecrire(conn(), f::CLE_RAPPEL_AVANT, "15");
    EXPECT_EQ(f::rappel_avant_jours(conn()), 15);
    // A stored null is an error like the others, unlike a setting that was never written, which
    // gives 30.
    for (const Json& illisible : {Json("quinze"), Json("15 jours"), Json(nullptr), Json::object()}) {
        config::ecrire(conn(), f::CLE_RAPPEL_AVANT, illisible);
        EXPECT_THROW(f::rappel_avant_jours(conn()), Erreur) << illisible.dump();
    }
}

TEST_F(Fermeture, BandeAvantLaFinDAnnee) {
    struct Cas {
        const char* mmjj;
        int jours;
        const char* aujourdhui;
        std::optional<f::RappelAvant> attendu;
    };
    // The band shows when the days left do not exceed the setting: 30 on 2025-12-01, but 31 the
    // day before. The last day counts as 0 and still shows. A setting of 0 turns the band off,
    // even on that last day. The year end may fall in the next calendar year: from 2025-12-20 to
    // 2026-01-15 there are 26 days.
    const std::vector<Cas> cas = {
        {"12-31", 30, "2025-12-01", f::RappelAvant{"2025-12-31", 30}},
        {"12-31", 30, "2025-11-30", std::nullopt},
        {"12-31", 30, "2025-12-31", f::RappelAvant{"2025-12-31", 0}},
        {"12-31", 30, "2026-01-01", std::nullopt},
        {"01-15", 30, "2025-12-20", f::RappelAvant{"2026-01-15", 26}},
        {"02-29", 30, "2025-02-10", f::RappelAvant{"2025-02-28", 18}},
        {"04-31", 1, "2025-04-29", f::RappelAvant{"2025-04-30", 1}},
        {"12-31", 0, "2025-12-31", std::nullopt},
        {"12-31", 0, "2025-12-20", std::nullopt},
    };
    for (const Cas& c : cas) {
        fin_annee(c.mmjj);
        config::ecrire(conn(), f::CLE_RAPPEL_AVANT, c.jours);
        EXPECT_EQ(f::rappels(conn(), d(c.aujourdhui)).avant, c.attendu) << c.mmjj << " " << c.jours << " " << c.aujourdhui;
    }
}

TEST_F(Fermeture, BandeApresUneFoisPuisAuRythmeChoisi) {
    const f::Periode annee_2025{"2025-01-01", "2025-12-31"};
    // On its last day the year is not completed: the band still concerns the year before.
    EXPECT_EQ(f::rappels(conn(), d("2025-12-31")).apres, (f::Periode{"2024-01-01", "2024-12-31"}));
    // Thirteen days after the year end there is nothing yet; the band comes on the fourteenth.
    EXPECT_FALSE(f::rappels(conn(), d("2026-01-13")).apres);
    EXPECT_EQ(f::rappels(conn(), d("2026-01-14")).apres, annee_2025);

    // From here the band waits for the chosen interval, 30 days by default. Counted from
    // 2026-01-14 that leads to 2026-02-13, so the day before is still silent.
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-01-14"));
    for (const char* jour : {"2026-01-14", "2026-01-20", "2026-02-12"}) EXPECT_FALSE(f::rappels(conn(), d(jour)).apres) << jour;
    EXPECT_EQ(f::rappels(conn(), d("2026-02-13")).apres, annee_2025);

    // Once the next year is completed, its band is a first showing again.
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2027-01-10"));
    // The record is only four days old, but it names the year 2025, so it does not hold back the
    // band for 2026.
    EXPECT_EQ(f::rappels(conn(), d("2027-01-14")).apres, (f::Periode{"2026-01-01", "2026-12-31"}));
}

TEST_F(Fermeture, BandeApresAvecRappelsDesactives) {
    // Zero stops the countdown, but not the first showing of the band for a completed year.
    config::ecrire(conn(), f::CLE_RAPPEL_AVANT, 0);
    const auto premier = f::rappels(conn(), d("2026-01-14"));
    EXPECT_FALSE(premier.avant);
    EXPECT_EQ(premier.apres, (f::Periode{"2025-01-01", "2025-12-31"}));
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-01-14"));
    // Without an interval there is no repeat: once seen, the band stays away on these days, up to
    // the last one before 2026 is over.
    for (const char* jour : {"2026-01-15", "2026-06-01", "2026-12-31"}) EXPECT_FALSE(f::rappels(conn(), d(jour)).apres) << jour;
}

TEST_F(Fermeture, BandeApresSelonLaFermetureEtLEnregistrementVu) {
    // A record of the previous period does not hold back this one.
    f::marquer_rappel_vu(conn(), "2024-12-31", d("2026-01-10"));
    EXPECT_TRUE(f::rappels(conn(), d("2026-01-14")).apres);

    // Closing removes the reason for the band, and reopening brings it back the same day, since no
    // record for 2025 exists yet.
    const auto id = f::fermer(conn(), "2025-01-01", "2025-12-31");
    EXPECT_FALSE(f::rappels(conn(), d("2026-01-14")).apres);
    f::rouvrir(conn(), id, std::string("raison"));
    EXPECT_TRUE(f::rappels(conn(), d("2026-01-14")).apres);

    // After a reopening the waiting rule of a shown band still holds.
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-01-20"));
    // Thirty days from 2026-01-20 lead to 2026-02-19, so the band is held back one day earlier.
    EXPECT_FALSE(f::rappels(conn(), d("2026-02-18")).apres);
    EXPECT_TRUE(f::rappels(conn(), d("2026-02-19")).apres);

    // A record dated in the future counts from that date.
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-03-01"));
    EXPECT_FALSE(f::rappels(conn(), d("2026-02-25")).apres);
    // Thirty days after the recorded 2026-03-01, although that date was still ahead in the check
    // above.
    EXPECT_TRUE(f::rappels(conn(), d("2026-03-31")).apres);

    // Further ahead than one interval (30 days), only a clock set ahead wrote
    // it: it never puts the band off for years.
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-03-27"));
    // 2026-03-27 is exactly 30 days after 2026-02-25, so the record still counts. One day later
    // makes 31, and the record is set aside.
    EXPECT_FALSE(f::rappels(conn(), d("2026-02-25")).apres);
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2026-03-28"));
    EXPECT_TRUE(f::rappels(conn(), d("2026-02-25")).apres);
    f::marquer_rappel_vu(conn(), "2025-12-31", d("2036-02-25"));
    EXPECT_TRUE(f::rappels(conn(), d("2026-02-25")).apres);
}

TEST_F(Fermeture, BandeApresSeulementPourUneAnneeQueLaCompagnieAVecue) {
    const f::Periode annee_2025{"2025-01-01", "2025-12-31"};
    // Asks again at each call, so one expression can be checked after every change to the rows.
    const auto apres = [&] { return f::rappels(conn(), d("2026-01-20")).apres; };
    // A company configured on 2026-01-10 did not live 2025.
    conn().executer("INSERT INTO regime_historique (date_effet, regime, note) "
                    "VALUES ('2026-01-10', 'petit_fournisseur', 'Configuration du départ')");
    conn().executer("INSERT INTO acceptation_cluf (version_cluf, nom_saisi, accepte_le) "
                    "VALUES ('1', 'Anne', '2026-01-10 08:00:00')");
    EXPECT_FALSE(apres());
    // Whatever was dated in that year since: an expense, or a document.
    const auto depense = conn().executer("INSERT INTO depense (date_depense, montant_total) VALUES ('2025-11-03', 10)");
    EXPECT_FALSE(apres());
    // Removed so that the next check depends on the document alone.
    conn().executer("DELETE FROM depense WHERE id=?", {depense.dernier_id});
    conn().executer("INSERT INTO client (nom) VALUES ('Roy')");
    // last_insert_rowid() is the client inserted just before, so no other insert may come between
    // the two statements.
    conn().executer("INSERT INTO facture (client_id, type_doc, statut, date_emission) "
                    "VALUES (last_insert_rowid(), 'soumission', 'brouillon', '2025-12-15')");
    EXPECT_FALSE(apres());
    // Clears the document, so that the creation date alone decides in the checks that follow.
    conn().executer("DELETE FROM facture");
    // A company created during the year, even on its last day, lived it.
    conn().executer("UPDATE regime_historique SET date_effet='2025-12-31'");
    // The two records disagree here, and the earlier, 2025-12-31, decides. Further down the roles
    // are swapped, so neither table has priority over the other.
    conn().executer("UPDATE acceptation_cluf SET accepte_le='2026-01-10 08:00:00'");
    EXPECT_EQ(apres(), annee_2025);
    // The earlier of the two records is the creation.
    conn().executer("UPDATE regime_historique SET date_effet='2026-01-10'");
    conn().executer("UPDATE acceptation_cluf SET accepte_le='2025-03-01 08:00:00'");
    EXPECT_EQ(apres(), annee_2025);
}

TEST_F(Fermeture, LesDeuxBandesLeMemeJour) {
    fin_annee("01-31");
    config::ecrire(conn(), f::CLE_RAPPEL_AVANT, 30);
    // The bands concern two different years: the current one ends in 21 days, while the one that
    // ended on 2025-01-31 was never closed.
    const auto dus = f::rappels(conn(), d("2026-01-10"));
    EXPECT_EQ(dus.avant, (f::RappelAvant{"2026-01-31", 21}));
    EXPECT_EQ(dus.apres, (f::Periode{"2024-02-01", "2025-01-31"}));
}

TEST_F(Fermeture, SeulMarquerEcritEtNiLUnNiLAutreNeValide) {
    conn().commit();
    // The counter of changes shows a write by the reading call even if it left the data looking
    // the same.
    const auto changements = conn().compteur_changements();
    f::rappels(conn(), d("2026-01-14"));
    EXPECT_EQ(conn().compteur_changements(), changements);

    // The mark below is given no day, so the fixed clock supplies the date expected in the record.
    horloge::fixer(QDateTime(d("2026-01-15"), QTime(8, 30)));
    f::marquer_rappel_vu(conn(), "2025-12-31");
    EXPECT_EQ(config::lire(conn(), f::CLE_VU_APRES), (Json{{"periode", "2025-12-31"}, {"date", "2026-01-15"}}));
    EXPECT_FALSE(f::rappels(conn()).apres);
    // The mark disappears with the rollback, so it was still pending; a caller that wants to keep
    // it must commit.
    conn().rollback();
    EXPECT_TRUE(config::lire(conn(), f::CLE_VU_APRES).is_null());
}

TEST_F(Fermeture, EnregistrementVuIllisible) {
    // The period matches the year being reminded, so the date has to be read. An unreadable one
    // raises an error instead of passing for a band that was never shown.
    config::ecrire(conn(), f::CLE_VU_APRES, Json{{"periode", "2025-12-31"}, {"date", "14 janvier"}});
    EXPECT_THROW(f::rappels(conn(), d("2026-01-20")), Erreur);
    // An empty date is a band never shown.
    config::ecrire(conn(), f::CLE_VU_APRES, Json{{"periode", "2025-12-31"}, {"date", ""}});
    EXPECT_TRUE(f::rappels(conn(), d("2026-01-20")).apres);
}
