#pragma once
// A small model of what the backups promise, for the random oracle: the
// calendar of the copies (a clock far from their own history thins
// nothing) and the thinning rule. Written from the rules alone, in whole
// days since 1970: it calls nothing of the engine's, nor Qt's dates, so a
// fault there moves the program and never the model.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace modele_sauvegardes {

// Days since 1970-01-01 of a date of the calendar.
int jour_civil(int annee, int mois, int jour);
// yyyy-mm-dd of a day, and back; none for a text that is not a date.
std::string texte(int jour);
std::optional<int> jour_de(const std::string& texte);
// The date a copy's name carries (donnees_<yyyy-mm-dd>_<hhmmss>[_n].db or
// configuration_….json); none for any other name.
std::optional<int> date_du_nom(const std::string& nom);

// Beyond this many days after the newest copy, or more than a day before
// it, a clock is not believed.
constexpr int ECART_CRU = 400;
constexpr int RETARD_CRU = 1;

struct Datation {
    int jour = 0;  // on the copies' calendar
    bool douteuse = false;
    bool operator==(const Datation&) const = default;
};

// A copy as the calendar sees it: its name's date and its day.
struct Point {
    int nom = 0;
    Datation datation;
};

// How a clock's date stands against the copies (oldest written first).
Datation juger(const std::vector<Point>& points, int date);

// The days of copies listed in this order, those without one taking the
// day their place gives them.
std::vector<Datation> dater(const std::vector<std::pair<int, std::optional<Datation>>>& copies);

struct Regle {
    int jours_complets = 7;
    int semaines = 9;
    int plancher = 5;
};

// The names the thinning removes at `reference` (a day of the calendar)
// from copies given by name and day.
std::set<std::string> retirees(const std::vector<std::pair<std::string, int>>& copies, const Regle& regle, int reference);

}  // namespace modele_sauvegardes
