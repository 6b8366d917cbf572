#include "moteur/commun/horloge.h"

#include <chrono>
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

Precis maintenant_precis() {
    if (const auto& fixe = moment_fixe()) return {*fixe, fixe->time().msec() * 1000};
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return {QDateTime::fromMSecsSinceEpoch(us / 1000), static_cast<int>(us % 1000000)};
}

QDate aujourdhui() { return maintenant().date(); }

std::string aujourdhui_iso() { return aujourdhui().toString(Qt::ISODate).toStdString(); }

std::string horodatage_local() {
    return maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

void fixer(const QDateTime& moment) { moment_fixe() = moment; }

void liberer() { moment_fixe().reset(); }

}  // namespace moteur::horloge
