#pragma once
// The copies' own calendar. A copy is named after the clock of the run that
// wrote it, and a clock can be wrong: set years ahead by a slip, back in
// 2000 by a flat battery. The thinning reads ages on the days of the copies'
// own history instead: each copy carries its day on it, the date of its name
// while the clock agreed with the copies before, else the day of the newest
// of them. A run whose clock disagrees thins nothing, and says so; the next
// one that agrees with it, or with the copies before it, carries the
// calendar on from there.

#include "moteur/securite/registre_copies.h"

#include <QDate>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moteur::chronologie_copies {

// Beyond this many days after the newest copy a reading is not taken on
// trust: a year and a few weeks, so that a user back after a year away has
// their copies thinned at once, while a clock a decade ahead thins nothing.
inline constexpr int ECART_PLAUSIBLE = 400;
// A day behind the newest copy is a time zone crossed, not a wrong clock.
inline constexpr int RETARD_TOLERE = 1;

// The date a copy's name carries; none for a name that is not a copy's or
// whose date is not one of the calendar.
std::optional<QDate> date_du_nom(const std::string& nom);

// One copy of a record on the calendar.
struct Point {
    QDate nom;   // the date of its name
    QDate jour;  // its day on the calendar
    bool douteuse = false;
};

// Each copy of the list, in the list's order (oldest written first): the
// day recorded, or, for a copy listed without one (by an older version, or
// found again in its folder), the day its place in the list gives. None for
// a copy whose name carries no date.
std::vector<std::optional<Point>> points(const std::vector<registre_copies::Copie>& copies);

// How the clock's date stands against the copies of a list.
struct Lecture {
    QDate date;  // the clock's
    QDate jour;  // its day on the calendar
    bool douteuse = false;
    QDate plus_recente;  // the newest copy's day, when there is one
    registre_copies::Datation datation() const;
};
Lecture juger(const std::vector<registre_copies::Copie>& copies, const QDate& date);

// Gives every copy of the list that has no day the one its place in the
// list gives it.
void dater(std::vector<registre_copies::Copie>& copies);

// The days recorded for every copy of a folder's record still there that
// has none, as its place in the record gives them: written once, they no
// longer move when older copies go.
void fixer_jours(const std::filesystem::path& dossier);

// What the user is told of a doubtful reading, in French; empty for one
// taken on trust.
std::string avis(const Lecture& lecture);

}  // namespace moteur::chronologie_copies
