// Fiscal years lived at random: closings of the proposed year (on time, late
// or early), year-end moves to any day (the day after a closing, February
// 29, the 31st of a short month), reopenings and closings again, on days that
// fall on the edges (a year end, the day after it, the first day of a short
// year, the after band's first day, February 29). After every step the
// engine's proposal, its year of a day and both bands are compared with a
// small model written here, which walks the days itself, and the years stay
// in order without overlap.
//
// ZELO_EXERCICES_GRAINES=<n> runs n seeds (the suite runs a few),
// ZELO_EXERCICES_PAS=<n> makes each life n steps long, and
// ZELO_GRAINE_EXERCICES=<seed> replays one seed.

#include "support/environnement.h"

#include "moteur/documents/fermeture.h"
#include "moteur/stockage/config.h"

#include <QDate>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace moteur;
namespace f = moteur::fermeture;

namespace moteur::fermeture {
inline void PrintTo(const Periode& p, std::ostream* os) { *os << p.debut << " – " << p.fin; }
}  // namespace moteur::fermeture

namespace {

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

int variable(const char* nom, int defaut) {
    const char* v = std::getenv(nom);
    return v ? std::atoi(v) : defaut;
}

// What the user expects of the fiscal years, written without the engine: a
// year end is a month and a day (a day the month lacks is its last day);
// the days are walked one by one.
struct Modele {
    struct Annee {
        QDate debut;
        QDate fin;
        bool fermee = true;
    };
    int mois = 12;
    int jour = 31;
    int rappel = 30;
    std::vector<Annee> annees;  // in the order of their days

    bool est_fin(const QDate& d) const { return d.month() == mois && d.day() == std::min(jour, d.daysInMonth()); }
    QDate premiere_fin_des_le(QDate d) const {
        while (!est_fin(d)) d = d.addDays(1);
        return d;
    }
    QDate derniere_fin_avant(QDate d) const {
        d = d.addDays(-1);
        while (!est_fin(d)) d = d.addDays(-1);
        return d;
    }
    const Annee* derniere() const { return annees.empty() ? nullptr : &annees.back(); }

    // The year that holds the day: a recorded one; after one, the chain of
    // years from the day after it (a year end on that first day does not
    // end it); before any, from one year end to the next; cut short where a
    // recorded year begins.
    f::Periode annee_du(const QDate& j) const {
        const Annee* avant = nullptr;
        const Annee* apres = nullptr;
        for (const Annee& a : annees) {
            if (a.debut <= j && j <= a.fin) return {iso(a.debut), iso(a.fin)};
            if (a.fin < j) avant = &a;
            if (a.debut > j && !apres) apres = &a;
        }
        QDate debut;
        QDate fin;
        if (avant) {
            debut = avant->fin.addDays(1);
            fin = premiere_fin_des_le(debut.addDays(1));
            while (fin < j) {
                debut = fin.addDays(1);
                fin = premiere_fin_des_le(debut);
            }
        } else {
            fin = premiere_fin_des_le(j);
            debut = derniere_fin_avant(fin).addDays(1);
        }
        if (apres && fin >= apres->debut) fin = apres->debut.addDays(-1);
        return {iso(debut), iso(fin)};
    }
    // The year to close next.
    f::Periode proposee(const QDate& auj) const {
        if (annees.empty()) {
            const QDate debut_en_cours = QDate::fromString(QString::fromStdString(annee_du(auj).debut), Qt::ISODate);
            return annee_du(debut_en_cours.addDays(-1));
        }
        const Annee& d = annees.back();
        if (!d.fermee) return {iso(d.debut), iso(d.fin)};
        const QDate debut = d.fin.addDays(1);
        return {iso(debut), iso(premiere_fin_des_le(debut.addDays(1)))};
    }
    std::optional<f::RappelAvant> avant(const QDate& auj) const {
        if (rappel <= 0) return std::nullopt;
        const QDate fin = QDate::fromString(QString::fromStdString(annee_du(auj).fin), Qt::ISODate);
        const auto jours = auj.daysTo(fin);
        if (jours < 0 || jours > rappel) return std::nullopt;
        return f::RappelAvant{iso(fin), static_cast<int>(jours)};
    }
    // The after band as shown for the first time that day.
    std::optional<f::Periode> apres(const QDate& auj) const {
        const f::Periode p = proposee(auj);
        const QDate fin = QDate::fromString(QString::fromStdString(p.fin), Qt::ISODate);
        if (fin.daysTo(auj) < f::DELAI_APRES) return std::nullopt;
        for (const Annee& a : annees) {
            if (a.fermee && !(iso(a.fin) < p.debut || iso(a.debut) > p.fin)) return std::nullopt;
        }
        return p;
    }
    void fermer(const f::Periode& p) {
        for (Annee& a : annees) {
            if (iso(a.debut) == p.debut && iso(a.fin) == p.fin) {
                a.fermee = true;
                return;
            }
        }
        annees.push_back({QDate::fromString(QString::fromStdString(p.debut), Qt::ISODate),
                          QDate::fromString(QString::fromStdString(p.fin), Qt::ISODate), true});
    }
};

QDate prochain_29_fevrier(const QDate& jour) {
    int annee = jour.year();
    while (!QDate::isLeapYear(annee) || QDate(annee, 2, 29) < jour) ++annee;
    return QDate(annee, 2, 29);
}

// On that day: the engine's proposal, its year of the day and both bands
// are the model's; the proposal follows the last year without overlap.
void verifier(bd::Connexion& conn, const Modele& m, const QDate& jour, const std::string& vie) {
    const std::string trace = vie + "vu le " + iso(jour);
    const f::Periode proposee = f::periode_suggeree(conn, jour);
    ASSERT_EQ(proposee, m.proposee(jour)) << trace;

    // The proposal itself, without the model: after a closed year it starts
    // the next day and ends on the first year end after that day; a
    // reopened last year comes back whole; it overlaps no other.
    if (const Modele::Annee* d = m.derniere()) {
        if (d->fermee) {
            EXPECT_EQ(proposee.debut, iso(d->fin.addDays(1))) << trace;
            const QDate debut = d->fin.addDays(1);
            const QDate fin = QDate::fromString(QString::fromStdString(proposee.fin), Qt::ISODate);
            EXPECT_TRUE(m.est_fin(fin)) << trace;
            for (QDate j = debut.addDays(1); j < fin; j = j.addDays(1)) ASSERT_FALSE(m.est_fin(j)) << trace;
            EXPECT_LE(debut.daysTo(fin) + 1, 367) << trace;
        } else {
            EXPECT_EQ(proposee, (f::Periode{iso(d->debut), iso(d->fin)})) << trace;
        }
    }
    for (const Modele::Annee& a : m.annees) {
        const bool meme = iso(a.debut) == proposee.debut && iso(a.fin) == proposee.fin;
        EXPECT_TRUE(meme || iso(a.fin) < proposee.debut || iso(a.debut) > proposee.fin) << trace;
    }
    ASSERT_EQ(f::exercice_du(conn, jour), m.annee_du(jour)) << trace;

    // Both bands, the after band as a first showing.
    conn.executer("DELETE FROM config WHERE cle = ?", {f::CLE_VU_APRES});
    const f::Rappels r = f::rappels(conn, jour);
    EXPECT_EQ(r.avant, m.avant(jour)) << trace;
    EXPECT_EQ(r.apres, m.apres(jour)) << trace;
}

class ExercicesAuHasard : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        conn_.emplace(nouvelle_base());
    }
    void vivre(std::uint64_t graine, int pas);

private:
    std::optional<bd::Connexion> conn_;
    std::mt19937_64 hasard_;
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(hasard_); }
    bool chance(int sur_cent) { return entre(1, 100) <= sur_cent; }

    // A day the life moves to, often an edge of the years.
    QDate jour_suivant(const Modele& m, const QDate& auj) {
        const QDate fin_en_cours = QDate::fromString(QString::fromStdString(m.annee_du(auj).fin), Qt::ISODate);
        const QDate fin_proposee = QDate::fromString(QString::fromStdString(m.proposee(auj).fin), Qt::ISODate);
        std::vector<QDate> bords = {fin_en_cours, fin_en_cours.addDays(1), fin_proposee, fin_proposee.addDays(f::DELAI_APRES),
                                    fin_proposee.addDays(f::DELAI_APRES - 1), fin_proposee.addDays(1)};
        if (const QDate bissextile = prochain_29_fevrier(auj.addDays(1)); auj.daysTo(bissextile) < 400)
            bords.push_back(bissextile);
        bords.erase(std::remove_if(bords.begin(), bords.end(), [&](const QDate& d) { return d <= auj; }), bords.end());
        // Behind with the closings, the user mostly catches up first.
        if (fin_proposee < auj && chance(75)) return auj.addDays(entre(0, 20));
        if (!bords.empty() && chance(60)) return bords[static_cast<std::size_t>(entre(0, int(bords.size()) - 1))];
        return auj.addDays(chance(70) ? entre(1, 60) : entre(61, 420));
    }
    // The day of a new year end, often one that tells apart the rules: the
    // day after the last closed year, its own day, February 29, a 31st.
    std::pair<int, int> fin_au_hasard(const Modele& m) {
        if (const Modele::Annee* d = m.derniere(); d && chance(30)) {
            const QDate cible = chance(50) ? d->fin.addDays(1) : d->fin.addDays(entre(2, 20));
            return {cible.month(), cible.day()};
        }
        if (chance(20)) return {2, chance(50) ? 29 : 28};
        const int mois = entre(1, 12);
        return {mois, chance(30) ? 31 : entre(1, 31)};
    }
};

void ExercicesAuHasard::vivre(std::uint64_t graine, int pas) {
    hasard_.seed(graine);
    // Each life on the same new base: nothing of one is ever committed.
    bd::Connexion& conn = *conn_;
    conn.rollback();
    ASSERT_EQ(conn.valeur("SELECT COUNT(*) FROM exercice").entier(), 0);
    // Every year of the life is the company's.
    config::ecrire(conn, f::CLE_CONFIGUREE_LE, "2000-01-01");
    Modele m;
    std::tie(m.mois, m.jour) = fin_au_hasard(m);
    config::ecrire(conn, f::CLE_FIN_ANNEE, QString::asprintf("%02d-%02d", m.mois, m.jour).toStdString());
    QDate auj = QDate(2019, 1, 1).addDays(entre(0, 3650));
    std::ostringstream vie;

    for (int i = 0; i < pas; ++i) {
        const f::Periode proposee = f::periode_suggeree(conn, auj);
        const QDate debut_p = QDate::fromString(QString::fromStdString(proposee.debut), Qt::ISODate);
        const QDate fin_p = QDate::fromString(QString::fromStdString(proposee.fin), Qt::ISODate);
        // Today, and the edges of the proposed year seen from other days.
        std::vector<QDate> jours = {auj,           debut_p,       debut_p.addDays(-1), fin_p,
                                    fin_p.addDays(1), fin_p.addDays(f::DELAI_APRES - 1), fin_p.addDays(f::DELAI_APRES),
                                    prochain_29_fevrier(debut_p), auj.addDays(-entre(1, 900))};
        for (const QDate& jour : jours) {
            verifier(conn, m, jour, vie.str());
            if (HasFatalFailure()) return;
        }

        // One of the user's acts.
        const int acte = entre(1, 100);
        if (acte <= 45) {
            // The ceremony's period kept; an unfinished year seldom.
            if (fin_p < auj || chance(20)) {
                vie << iso(auj) << " ferme " << proposee.debut << " – " << proposee.fin << "\n";
                ASSERT_NO_THROW(f::fermer(conn, proposee.debut, proposee.fin)) << vie.str();
                m.fermer(proposee);
                EXPECT_TRUE(f::est_fermee(conn, proposee.debut));
                EXPECT_TRUE(f::est_fermee(conn, proposee.fin));
            }
        } else if (acte <= 65) {
            std::tie(m.mois, m.jour) = fin_au_hasard(m);
            const std::string mmjj = QString::asprintf("%02d-%02d", m.mois, m.jour).toStdString();
            vie << iso(auj) << " fin d'année " << mmjj << "\n";
            config::ecrire(conn, f::CLE_FIN_ANNEE, mmjj);
        } else if (acte <= 77 && !m.annees.empty()) {
            // Reopened in the register, the last year most often.
            const std::size_t n = chance(60) ? m.annees.size() - 1 : std::size_t(entre(0, int(m.annees.size()) - 1));
            Modele::Annee& a = m.annees[n];
            const auto id = conn.valeur("SELECT id FROM exercice WHERE date_debut = ?", {iso(a.debut)}).entier();
            if (a.fermee) {
                vie << iso(auj) << " rouvre " << iso(a.debut) << "\n";
                f::rouvrir(conn, id, std::string("au hasard"));
                a.fermee = false;
            } else {
                vie << iso(auj) << " referme " << iso(a.debut) << "\n";
                ASSERT_NO_THROW(f::fermer(conn, iso(a.debut), iso(a.fin))) << vie.str();
                a.fermee = true;
            }
        } else if (acte <= 82) {
            m.rappel = chance(30) ? 0 : entre(1, 62);
            config::ecrire(conn, f::CLE_RAPPEL_AVANT, m.rappel);
        }
        auj = jour_suivant(m, auj);
    }

    // The years recorded are the model's, in order, without overlap or gap.
    const std::vector<bd::Ligne> liste = f::liste(conn);
    ASSERT_EQ(liste.size(), m.annees.size());
    for (std::size_t i = 0; i < m.annees.size(); ++i) {
        const bd::Ligne& l = liste[m.annees.size() - 1 - i];
        EXPECT_EQ(l["date_debut"].texte(), iso(m.annees[i].debut));
        EXPECT_EQ(l["date_fin"].texte(), iso(m.annees[i].fin));
        EXPECT_EQ(l["ferme_le"].est_nul(), !m.annees[i].fermee);
        if (i > 0) {
            EXPECT_EQ(m.annees[i].debut, m.annees[i - 1].fin.addDays(1)) << vie.str();
        }
    }
}

}  // namespace

TEST_F(ExercicesAuHasard, LaProchaineAnneeSuitToujoursLaDerniereFermee) {
    const int pas = variable("ZELO_EXERCICES_PAS", 60);
    if (const char* g = std::getenv("ZELO_GRAINE_EXERCICES")) {
        vivre(std::stoull(g), pas);
        return;
    }
    const int graines = variable("ZELO_EXERCICES_GRAINES", 8);
    for (int graine = 1; graine <= graines && !HasFatalFailure(); ++graine) {
        SCOPED_TRACE("ZELO_GRAINE_EXERCICES=" + std::to_string(graine));
        vivre(static_cast<std::uint64_t>(graine), pas);
    }
}
