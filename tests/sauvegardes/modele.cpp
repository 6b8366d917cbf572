/*
 * Turns dates and copy names into whole day numbers, so that every rule here is plain integer
 * arithmetic. juger places a clock's date on the copies' own calendar, dater replays that
 * judgement over a list, and retirees thins copies by their age on the same calendar.
 */
#include "modele.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <tuple>

namespace modele_sauvegardes {

namespace {

struct Civil {
    int annee, mois, jour;
    bool operator==(const Civil&) const = default;
};

// The days' arithmetic of the proleptic Gregorian calendar.
Civil civil(int z) {
    // Counts from 0000-03-01, in eras of 400 years or 146097 days; a year starting in March puts
    // the leap day last. Day 0 gives era 4, year 369 of it, day 306 of that year: 1970-01-01.
    z += 719468;
    const int ere = (z >= 0 ? z : z - 146096) / 146097;
    const int jde = z - ere * 146097;
    const int ade = (jde - jde / 1460 + jde / 36524 - jde / 146096) / 365;
    const int jda = jde - (365 * ade + ade / 4 - ade / 100);
    const int mp = (5 * jda + 2) / 153;
    const int jour = jda - (153 * mp + 2) / 5 + 1;
    const int mois = mp < 10 ? mp + 3 : mp - 9;
    return {ade + ere * 400 + (mois <= 2 ? 1 : 0), mois, jour};
}

// Monday 0 … Sunday 6; 1970-01-01 was a Thursday.
int jour_de_semaine(int z) { return ((z % 7) + 7 + 3) % 7; }

// The ISO week: the year and number of the week's Thursday.
std::pair<int, int> semaine_iso(int z) {
    // The Thursday decides the year: 2027-01-01 is a Friday, its Thursday is 2026-12-31, hence
    // week 53 of 2026.
    const int jeudi = z - jour_de_semaine(z) + 3;
    const int annee = civil(jeudi).annee;
    return {annee, (jeudi - jour_civil(annee, 1, 1)) / 7 + 1};
}

bool cru(int ecart) { return ecart >= -RETARD_CRU && ecart <= ECART_CRU; }

}  // namespace

int jour_civil(int annee, int mois, int jour) {
    annee -= mois <= 2 ? 1 : 0;
    // Division truncates toward zero; taking off 399 first rounds negative years down to their
    // era.
    const int ere = (annee >= 0 ? annee : annee - 399) / 400;
    const int ade = annee - ere * 400;
    const int jda = (153 * (mois + (mois > 2 ? -3 : 9)) + 2) / 5 + jour - 1;
    const int jde = ade * 365 + ade / 4 - ade / 100 + jda;
    return ere * 146097 + jde - 719468;
}

std::string texte(int jour) {
    const Civil c = civil(jour);
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02d-%02d", c.annee, c.mois, c.jour);
    return t;
}

std::optional<int> jour_de(const std::string& t) {
    static const std::regex FORME(R"(([0-9]{4})-([0-9]{2})-([0-9]{2}))");
    std::smatch m;
    if (!std::regex_match(t, m, FORME)) return std::nullopt;
    const Civil c{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
    if (c.mois < 1 || c.mois > 12 || c.jour < 1 || c.jour > 31) return std::nullopt;
    const int z = jour_civil(c.annee, c.mois, c.jour);
    // The round trip refuses days a month lacks: 2026-02-30 comes back as 2026-03-02.
    if (civil(z) != c) return std::nullopt;
    return z;
}

std::optional<int> date_du_nom(const std::string& nom) {
    static const std::regex COPIE(R"((?:donnees_([0-9-]{10})_[0-9]{6}(?:_[0-9]+)?\.db)|(?:configuration_([0-9-]{10})_[0-9]{6}(?:_[0-9]+)?\.json))");
    std::smatch m;
    if (!std::regex_match(nom, m, COPIE)) return std::nullopt;
    // Only one alternative's group can match; jour_de then refuses ten characters that form no
    // date.
    return jour_de(m[1].matched ? m[1].str() : m[2].str());
}

Datation juger(const std::vector<Point>& points, int date) {
    const Point* reference = nullptr;
    for (const Point& p : points) {
        // On equal days the later copy wins, which lets a moved clock be followed. After a copy
        // named and dated 1000, a clock at 2000 gives day 1000, doubtful; at 2003 it is 3 days
        // past that last name, hence day 1003, believed.
        if (!reference || p.datation.jour >= reference->datation.jour) reference = &p;
    }
    if (!reference) return {date, false};
    const int depuis_nom = date - reference->nom;
    const int depuis_jour = date - reference->datation.jour;
    // A clock one day behind is believed, but max keeps the calendar from going back.
    if (cru(depuis_nom)) return {reference->datation.jour + std::max(0, depuis_nom), false};
    if (cru(depuis_jour)) return {reference->datation.jour + std::max(0, depuis_jour), false};
    return {reference->datation.jour, true};
}

std::vector<Datation> dater(const std::vector<std::pair<int, std::optional<Datation>>>& copies) {
    std::vector<Point> points;
    std::vector<Datation> r;
    for (const auto& [nom, datation] : copies) {
        // An undated copy is judged only against those before it, so the order of the list
        // matters.
        const Datation d = datation ? *datation : juger(points, nom);
        points.push_back({nom, d});
        r.push_back(d);
    }
    return r;
}

std::set<std::string> retirees(const std::vector<std::pair<std::string, int>>& copies, const Regle& regle, int reference) {
    std::vector<std::pair<std::string, int>> triees = copies;
    std::sort(triees.begin(), triees.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second, a.first) < std::tie(b.second, b.first);
    });
    const int n = static_cast<int>(triees.size());
    if (n <= regle.plancher) return {};
    std::vector<bool> garde(triees.size(), false);
    garde.back() = true;
    std::set<std::pair<int, int>> semaines, mois;
    // Newest first, so the copy kept for a week or a month is its latest in that window.
    for (int i = n - 1; i >= 0; --i) {
        const int jour = triees[static_cast<std::size_t>(i)].second;
        const int age = reference - jour;
        bool garder = false;
        // A copy dated after the reference has a negative age and is kept here.
        if (age <= regle.jours_complets) {
            garder = true;
        } else if (age <= regle.jours_complets + 7 * regle.semaines) {
            // With the default rule, ages 8 to 70 keep one copy per ISO week, and 71 to 365 one
            // per month.
            garder = semaines.insert(semaine_iso(jour)).second;
        } else if (age <= 365) {
            const Civil c = civil(jour);
            garder = mois.insert({c.annee, c.mois}).second;
        }
        if (garder) garde[static_cast<std::size_t>(i)] = true;
    }
    // Listed oldest first, so pop_back spares the newest until the floor is met: of 8 copies with
    // 6 to remove and a floor of 5, the 3 oldest of those 6 go.
    std::vector<std::string> a_retirer;
    for (std::size_t i = 0; i < triees.size(); ++i) {
        if (!garde[i]) a_retirer.push_back(triees[i].first);
    }
    while (!a_retirer.empty() && n - static_cast<int>(a_retirer.size()) < regle.plancher) a_retirer.pop_back();
    return {a_retirer.begin(), a_retirer.end()};
}

}  // namespace modele_sauvegardes
