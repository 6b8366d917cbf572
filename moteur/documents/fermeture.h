#pragma once
// Fiscal years: the year end setting, the fiscal periods, closing and
// reopening with their permanent journal, and the year-end reminders.
//
// Closing a year locks its period; the schema refuses the writes dated inside
// a closed year (issues, payments, expenses) until the year is reopened.
// No operation here commits: the caller commits right after a call that wrote.

#include "moteur/commun/decimal.h"
#include "moteur/stockage/bd.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace moteur::fermeture {

inline constexpr char CLE_FIN_ANNEE[] = "fin_annee_mmjj";
inline constexpr char CLE_RAPPEL_AVANT[] = "rappel_avant_jours";
inline constexpr char CLE_VU_APRES[] = "rappel_fin_annee_vu";
// The day the company was set up (first-run configuration), "YYYY-MM-DD".
inline constexpr char CLE_CONFIGUREE_LE[] = "configuree_le";

// The after band appears from this many days after the period's last day on.
inline constexpr int DELAI_APRES = 14;

// A fiscal period: first and last day as ISO texts, both included.
struct Periode {
    std::string debut;
    std::string fin;
    bool operator==(const Periode&) const = default;
};

// ---------------------------------------------------------------- periods

// The configured fiscal year end "MM-DD", "12-31" when absent; not validated.
std::string fin_annee_mmjj(bd::Connexion& conn);

// The end of the fiscal year `annee` for the year end `mmjj`: a day the month
// lacks (04-31, 02-29 in a common year) is the last day of that month.
// A setting that is not two integers around a dash, or whose month is not 1
// to 12, raises std::invalid_argument.
QDate _date_fin(int annee, const std::string& mmjj);

// The fiscal year that holds the day. A recorded year holds its own days.
// After a recorded year, the next starts the day after it and ends on the
// first year end after that day: moving the year end after a closing makes
// that year short, however short (a fiscal period may not pass 53 weeks, so
// it is never joined to the next), or one day longer than a year when the
// new year end is its very first day. The years after it run from one year
// end to the next, as before any closing; one recorded later ends the year
// before it short. Every question about the current or next fiscal year
// asks this.
Periode exercice_du(bd::Connexion& conn, const QDate& jour);
// The same for the year end `mmjj` rather than the configured one.
Periode exercice_du(bd::Connexion& conn, const QDate& jour, const std::string& mmjj);

// The fiscal year that follows the last recorded one (closed or reopened)
// for the year end `mmjj`; none before the first closing.
std::optional<Periode> annee_apres_la_derniere(bd::Connexion& conn, const std::string& mmjj);

// The days the period lacks beside a whole fiscal year ending on its last
// day for the year end `mmjj`: above 0 for a short year, 0 for a whole one,
// below 0 for a longer one.
int jours_manquants(const Periode& p, const std::string& mmjj);

// The year to close next: before any closing, the last fiscal year
// completed on that day (the year-end day itself still belongs to the
// running year); after, the last recorded year while it is reopened, else
// the year that follows it, so that years are closed in order without a gap.
Periode periode_suggeree(bd::Connexion& conn, std::optional<QDate> aujourdhui = std::nullopt);

// ---------------------------------------------------------------- closing

// Refuses, as `fermer` would, a period that cannot be closed: an inverted
// one, an overlap with another year, a year already closed. Nothing is
// written.
void verifier_a_fermer(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// Closes the period (a first closing creates the year; a year reopened earlier
// is closed again with exactly its bounds), journals it and returns the year's
// id. Refuses an inverted period, an overlap with another year and a year
// already closed, before any write.
std::int64_t fermer(bd::Connexion& conn, const std::string& debut, const std::string& fin,
                    const std::optional<std::string>& note = std::nullopt);

// Reopens a closed year and journals it with the reason given.
void rouvrir(bd::Connexion& conn, std::int64_t exercice_id, const std::optional<std::string>& note = std::nullopt);

// Every fiscal year (all columns plus `reouvertures`), the latest first.
std::vector<bd::Ligne> liste(bd::Connexion& conn);

// The year's events (`fermeture`, `reouverture`), oldest first.
std::vector<bd::Ligne> journal(bd::Connexion& conn, std::int64_t exercice_id);

// True when the ISO date falls inside a closed fiscal year.
bool est_fermee(bd::Connexion& conn, const std::string& date_iso);

// True when the period is exactly a fiscal year that is closed now.
bool est_exercice_ferme(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// What a closed year's reports read beside its own dated rows (which the
// schema locks): the regime of each of its days and the changes of regime
// the journal holds in it, and, for its documents that bore no tax and were
// issued before an issue froze what it printed of the client's exemption,
// whether their client was exempt of the taxes in force on their date (a
// document that froze it is read as it froze it). A change of the regime
// journal, of the taxes and their rates, or of a client's taxes can move
// those: the guard, taken before such a change and checked after it inside
// the same savepoint, refuses it when it moved any closed year's, naming the
// first such year. Without any closed year it reads nothing.
class GardeAnneesFermees {
public:
    // `quoi` starts the sentence: "Ce changement de régime en vigueur le …".
    GardeAnneesFermees(bd::Connexion& conn, std::string quoi);
    void verifier() const;

private:
    bd::Connexion& conn_;
    std::string quoi_;
    std::vector<std::pair<Periode, std::string>> avant_;
};

// "<quoi> changerait les chiffres de l'année fermée 2025-04-01 – 2026-03-31 :
// rouvrez d'abord cette année dans Rapports → « Années fermées… », puis
// recommencez."
std::string phrase_annee_fermee(const std::string& quoi, const Periode& annee);

// What a period holds, as the reports count it: the invoices and credit notes
// issued or paid in it (a credit note counts one and its total subtracts) and
// its expenses, taxes included. Both bounds included.
struct ChiffresPeriode {
    std::int64_t nb_documents = 0;
    Decimal total_documents;
    std::int64_t nb_depenses = 0;
    Decimal total_depenses;
};
ChiffresPeriode chiffres_periode(bd::Connexion& conn, const std::string& debut, const std::string& fin);

// The year-end package's name, usable as a folder name: the company name is
// cleaned like the backup folders' company name.
std::string nom_paquet(const std::string& entreprise, const std::string& debut, const std::string& fin);

// ---------------------------------------------------------------- reminders

struct RappelAvant {
    std::string fin;  // ISO date of the coming year end: the end of the year that holds today
    int jours = 0;    // days from today to it, 0 on the year-end day
    bool operator==(const RappelAvant&) const = default;
};

// The year-end bands due on a day; both can be due together.
struct Rappels {
    std::optional<RappelAvant> avant;
    // The year to close next (`periode_suggeree`) once completed, not
    // closed, that the company lived: it ends on or after the company's
    // set-up day.
    std::optional<Periode> apres;
};

// Days before the year end when the before band starts, and days the after
// band stays silent once shown (0: no before band, the after band once);
// 30 when absent. A value that is not an integer raises std::invalid_argument.
int rappel_avant_jours(bd::Connexion& conn);

// The day the company was set up: as recorded by its first-run
// configuration; for a base set up before that record, the earliest of its
// first acceptance of the licence (asked at the first start, just before
// the set-up), its first issue's time stamp and, for a small supplier, its
// regime journal's first entry; none when it holds none of these.
std::optional<std::string> jour_de_configuration(bd::Connexion& conn);

// The bands due on that day. Writes nothing.
Rappels rappels(bd::Connexion& conn, std::optional<QDate> aujourdhui = std::nullopt);

// Records that the after band of the period ending `fin_p` was shown that day.
void marquer_rappel_vu(bd::Connexion& conn, const std::string& fin_p,
                       std::optional<QDate> aujourdhui = std::nullopt);

}  // namespace moteur::fermeture
