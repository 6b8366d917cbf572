/*
 * Answers every question about the date and time from one optional frozen moment: while it is set,
 * the readings come from it, otherwise from the system. The date and text forms all go through
 * `maintenant`, so freezing the clock moves them together. The steady reading also follows the
 * frozen moment, less the total kept in `sauts`.
 */
#include "moteur/commun/horloge.h"

#include <time.h>

#include <chrono>
#include <regex>
#include <optional>

namespace moteur::horloge {

namespace {
std::optional<QDateTime>& moment_fixe() {
    static std::optional<QDateTime> moment;
    return moment;
}
// What the frozen date and time were set ahead by, in all, without time passing.
qint64& sauts() {
    static qint64 secondes = 0;
    return secondes;
}
}  // namespace

QDateTime maintenant() {
    const auto& fixe = moment_fixe();
    return fixe ? *fixe : QDateTime::currentDateTime();
}

Precis maintenant_precis() {
    if (const auto& fixe = moment_fixe()) return {*fixe, fixe->time().msec() * 1000};
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Both fields come from the single reading `us`: one ending in 5123456 µs gives milliseconds
    // ending in 5123 and 123456 µs within the second.
    return {QDateTime::fromMSecsSinceEpoch(us / 1000), static_cast<int>(us % 1000000)};
}

QDate aujourdhui() { return maintenant().date(); }

std::string aujourdhui_iso() { return aujourdhui().toString(Qt::ISODate).toStdString(); }

std::string horodatage_local() {
    return maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

std::string moment_lisible(std::string_view horodatage, bool secondes) {
    // Date, then hours, minutes and seconds, with or without separators.
    static const std::regex FORME(R"((\d{4}-\d{2}-\d{2})[_T ](\d{2}):?(\d{2})(?::?(\d{2})(?:\.\d+)?)?)");
    std::match_results<std::string_view::const_iterator> m;
    // The whole text must match; a fraction of a second is accepted but never written.
    if (!std::regex_match(horodatage.begin(), horodatage.end(), m, FORME)) return std::string(horodatage);
    std::string texte = m[1].str() + " à " + m[2].str() + " h " + m[3].str();
    if (secondes && m[4].matched) texte += " min " + m[4].str() + " s";
    return texte;
}

double secondes_ecoulees() {
    if (const auto& fixe = moment_fixe()) {
        // `sauter(3600)` adds 3600 to both terms, so this reading stays put; a later moment given
        // to `fixer` moves it forward.
        return static_cast<double>(fixe->toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(sauts());
    }
#ifdef CLOCK_BOOTTIME
    timespec t{};
    if (::clock_gettime(CLOCK_BOOTTIME, &t) == 0) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void fixer(const QDateTime& moment) { moment_fixe() = moment; }

void liberer() {
    moment_fixe().reset();
    // Jumps left here would be subtracted from the next frozen moment.
    sauts() = 0;
}

void sauter(qint64 secondes) {
    moment_fixe() = maintenant().addSecs(secondes);
    sauts() += secondes;
}

}  // namespace moteur::horloge
