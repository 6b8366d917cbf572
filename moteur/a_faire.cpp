/*
 * Finds the invoices that call for action on a reference date and words them as a notification.
 * `resume` runs both queries with the same date and keeps their row counts; `message_notification`
 * works from those counts alone, without the database.
 */
#include "a_faire.h"

#include "horloge.h"

#include <QDate>
#include <QString>

#include <stdexcept>

namespace moteur::a_faire {

namespace {

// An absent date and an empty one are treated alike: the callers then use the clock's today.
bool donnee(const std::optional<std::string>& date_ref) { return date_ref && !date_ref->empty(); }

QDate date_iso(const std::string& texte) {
    // The pattern wants two-digit months and days, so 2025-6-30 is refused with an exception.
    const QDate d = QDate::fromString(QString::fromStdString(texte), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw std::invalid_argument("date ISO invalide : « " + texte + " »");
    return d;
}

// French keeps the singular for 0 as well as 1: "0 facture", "1 facture", "2 factures".
const char* pluriel(std::int64_t n) { return n > 1 ? "s" : ""; }

std::string factures(std::int64_t n) { return std::to_string(n) + " facture" + pluriel(n); }

}  // namespace

std::vector<bd::Ligne> recurrentes_dues(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    // SQL compares the dates as text, which follows calendar order as long as both sides are
    // written yyyy-MM-dd.
    const std::string reference = donnee(date_ref) ? *date_ref : horloge::aujourdhui_iso();
    return conn
        .executer("SELECT id, numero, prochaine_echeance, frequence FROM facture WHERE est_recurrente=1 "
                  "AND prochaine_echeance IS NOT NULL AND prochaine_echeance <= ? ORDER BY prochaine_echeance",
                  {reference})
        .lignes;
}

std::vector<bd::Ligne> factures_en_retard(bd::Connexion& conn, int jours, const std::optional<std::string>& date_ref) {
    const QDate reference = donnee(date_ref) ? date_iso(*date_ref) : horloge::aujourdhui();
    // With 30 days and a reference of 2025-06-30 the limit is 2025-05-31: an invoice due that day
    // is listed, one due on 2025-06-01 is not.
    const std::string limite = reference.addDays(-jours).toString(Qt::ISODate).toStdString();
    return conn
        .executer("SELECT id, numero, date_echeance, total FROM facture WHERE type_doc='facture' AND statut='emise' "
                  "AND date_echeance IS NOT NULL AND date_echeance <= ? ORDER BY date_echeance",
                  {limite})
        .lignes;
}

Resume resume(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    return {static_cast<std::int64_t>(recurrentes_dues(conn, date_ref).size()),
            static_cast<std::int64_t>(factures_en_retard(conn, 30, date_ref).size())};
}

std::optional<std::string> message_notification(const Resume& r) {
    std::string message;
    // Puts a comma before every piece but the first: 2 recurring and 1 late give "2 factures
    // récurrentes à émettre, 1 facture en retard".
    auto joindre = [&](const std::string& piece) { message += (message.empty() ? "" : ", ") + piece; };
    if (r.recurrentes != 0)
        joindre(factures(r.recurrentes) + " récurrente" + pluriel(r.recurrentes) + " à émettre");
    if (r.en_retard != 0) joindre(factures(r.en_retard) + " en retard");
    // Both counts at zero give no message at all, rather than a bare prefix.
    if (message.empty()) return std::nullopt;
    return "Zodudovaziv : " + message;
}

}  // namespace moteur::a_faire
