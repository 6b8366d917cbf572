/*
 * Places backup copies on a calendar of their own, so that a wrong clock does not distort their
 * ages. The copy list is turned into points in list order, and a date is judged against the point
 * with the latest day, giving a day and a doubt flag. Copies without a recorded day go through the
 * same judgement, each against those listed before it, so the list's order matters. The resulting
 * days can be saved in the folder's record, and a doubtful reading becomes a French warning.
 */
#include "moteur/securite/chronologie_copies.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace moteur::chronologie_copies {

namespace {

constexpr char FORME_JOUR[] = "yyyy-MM-dd";

QDate jour_de(const std::string& texte) { return QDate::fromString(QString::fromStdString(texte), FORME_JOUR); }

std::string texte_de(const QDate& jour) { return jour.toString(FORME_JOUR).toStdString(); }

bool plausible(qint64 ecart) { return ecart >= -RETARD_TOLERE && ecart <= ECART_PLAUSIBLE; }

// The newest copy on the calendar; of several on its day, the last written.
const Point* plus_recent(const std::vector<std::optional<Point>>& points) {
    // Points into the caller's vector, which must outlive its use; stays null when no copy has a
    // usable date.
    const Point* r = nullptr;
    for (const auto& p : points) {
        if (p && (!r || p->jour >= r->jour)) r = &*p;
    }
    return r;
}

Lecture juger_points(const std::vector<std::optional<Point>>& points, const QDate& date) {
    Lecture l{date, date, false, QDate()};
    const Point* reference = plus_recent(points);
    if (!reference) return l;
    l.plus_recente = reference->jour;
    // Against the date its name carries first: a clock that stays where a
    // doubtful run found it goes on from there, whether it was right (a long
    // pause) or not (then the calendar still runs from the true history).
    const qint64 depuis_nom = reference->nom.daysTo(date);
    const qint64 depuis_jour = reference->jour.daysTo(date);
    if (plausible(depuis_nom)) {
        // A clock one day behind counts as zero days, so the calendar never steps back. Example: a
        // copy named 2034-03-01 but placed on 2024-03-01, read on 2034-03-03, gives 2024-03-03.
        l.jour = reference->jour.addDays(std::max<qint64>(0, depuis_nom));
    } else if (plausible(depuis_jour)) {
        // With that same copy, a clock set back to 2024-03-05 is far from the name but four days
        // after the placed day, so the result is 2024-03-05.
        l.jour = reference->jour.addDays(std::max<qint64>(0, depuis_jour));
    } else {
        l.jour = reference->jour;
        l.douteuse = true;
    }
    return l;
}

}  // namespace

std::optional<QDate> date_du_nom(const std::string& nom) {
    if (!registre_copies::nom_de_copie(nom)) return std::nullopt;
    const std::size_t debut = nom.find('_') + 1;
    const QDate d = jour_de(nom.substr(debut, 10));
    if (!d.isValid()) return std::nullopt;
    return d;
}

registre_copies::Datation Lecture::datation() const { return {texte_de(jour), douteuse}; }

std::vector<std::optional<Point>> points(const std::vector<registre_copies::Copie>& copies) {
    std::vector<std::optional<Point>> r;
    for (const registre_copies::Copie& c : copies) {
        const auto nom = date_du_nom(c.nom);
        const QDate recorde = jour_de(c.datation.jour);
        if (!nom) {
            // The empty entry keeps this list aligned index for index with the copies, which dater
            // relies on.
            r.emplace_back();
        } else if (recorde.isValid()) {
            r.push_back(Point{*nom, recorde, c.datation.douteuse});
        } else {
            // Only earlier copies are in r at this point, so later ones cannot influence this day.
            const Lecture l = juger_points(r, *nom);
            r.push_back(Point{*nom, l.jour, l.douteuse});
        }
    }
    return r;
}

Lecture juger(const std::vector<registre_copies::Copie>& copies, const QDate& date) {
    return juger_points(points(copies), date);
}

void dater(std::vector<registre_copies::Copie>& copies) {
    const auto jours = points(copies);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].datation.jour.empty() && jours[i]) copies[i].datation = {texte_de(jours[i]->jour), jours[i]->douteuse};
    }
}

void fixer_jours(const fs::path& dossier) {
    registre_copies::Registre r = registre_copies::lire(dossier);
    if (r.illisible) return;
    std::vector<registre_copies::Copie> presentes;
    for (const registre_copies::Copie& c : r.copies) {
        if (registre_copies::inchangee(dossier, c)) presentes.push_back(c);
    }
    const auto avant = presentes;
    dater(presentes);
    if (presentes == avant) return;
    // Written back in their places, the copies gone left as they were.
    std::size_t i = 0;
    for (registre_copies::Copie& c : r.copies) {
        // The present copies are a subsequence of the record in the same order, so one index
        // advancing on each name match is enough.
        if (i < presentes.size() && presentes[i].nom == c.nom) c = presentes[i++];
    }
    registre_copies::ecrire(dossier, r);
}

std::string avis(const Lecture& l) {
    if (!l.douteuse) return {};
    const std::string date = texte_de(l.date);
    const std::string recente = texte_de(l.plus_recente);
    // A doubtful date is either at least two days before the newest copy or more than 400 after
    // it, so this test picks the right message.
    if (l.date < l.plus_recente) {
        return "L'horloge de cet ordinateur semble fausse : elle indique le " + date +
               ", avant la plus récente de vos sauvegardes (" + recente +
               "). La copie a été faite, mais aucune ancienne copie n'a été effacée. Corrigez la date et l'heure de "
               "l'ordinateur.";
    }
    return "L'horloge de cet ordinateur semble fausse : elle indique le " + date + ", plus de " +
           std::to_string(ECART_PLAUSIBLE) + " jours après la plus récente de vos sauvegardes (" + recente +
           "). La copie a été faite, mais aucune ancienne copie n'a été effacée. Si cette date est fausse, corrigez la "
           "date et l'heure de l'ordinateur ; si elle est juste (Zelo n'a pas servi depuis longtemps), il n'y a rien à "
           "faire : les anciennes copies seront triées aux prochaines sauvegardes.";
}

}  // namespace moteur::chronologie_copies
