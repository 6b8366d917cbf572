/*
 * Gives the program one clock: dates and stamps all derive from maintenant(), which returns the
 * fixed moment while one is set and the system's local time otherwise.
 */
#include "horloge.h"

#include <optional>

namespace moteur::horloge {

namespace {
std::optional<QDateTime>& moment_fixe() {
    static std::optional<QDateTime> moment;
    return moment;
}
}  // namespace

QDateTime maintenant() {
    const auto& fixe = moment_fixe();
    return fixe ? *fixe : QDateTime::currentDateTime();
}

QDate aujourdhui() { return maintenant().date(); }

std::string aujourdhui_iso() { return aujourdhui().toString(Qt::ISODate).toStdString(); }

std::string horodatage_local() {
    // Zero-padded from year to second, so stamps compared as text fall in time order.
    return maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

void fixer(const QDateTime& moment) { moment_fixe() = moment; }

void liberer() { moment_fixe().reset(); }

}  // namespace moteur::horloge
