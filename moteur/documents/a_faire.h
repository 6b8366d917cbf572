#pragma once
// The to-do questions: recurring invoices due to be issued and issued
// invoices long unpaid. Asked by the dashboard and by the separate reminder
// program on a read-only connection, so everything here only reads.

#include "moteur/stockage/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moteur::a_faire {

// Templates whose next date is on or before `date_ref` (today when none or
// empty; compared as text): id, numero, prochaine_echeance, frequence, oldest first.
std::vector<bd::Ligne> recurrentes_dues(bd::Connexion& conn, const std::optional<std::string>& date_ref = {});

// Issued invoices that still owe money, due `jours` days or more before
// `date_ref` (an ISO date, today when none or empty; anything else is refused
// with std::invalid_argument): id, numero, date_echeance, total, oldest first.
std::vector<bd::Ligne> factures_en_retard(bd::Connexion& conn, int jours = 30,
                                          const std::optional<std::string>& date_ref = {});

// Counts only: the whole content a notification may carry.
struct Resume {
    std::int64_t recurrentes = 0;
    std::int64_t en_retard = 0;
    bool operator==(const Resume&) const = default;
};
Resume resume(bd::Connexion& conn, const std::optional<std::string>& date_ref = {});

// The grouped notification text, or none when there is nothing to do.
std::optional<std::string> message_notification(const Resume& r);

}  // namespace moteur::a_faire
