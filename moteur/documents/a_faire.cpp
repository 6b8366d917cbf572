#include "moteur/documents/a_faire.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/pluriel.h"
#include "moteur/documents/factures.h"

#include <QDate>
#include <QString>

#include <memory>
#include <stdexcept>

namespace moteur::a_faire {

namespace {

bool donnee(const std::optional<std::string>& date_ref) { return date_ref && !date_ref->empty(); }

QDate date_iso(const std::string& texte) {
    const QDate d = QDate::fromString(QString::fromStdString(texte), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw ErreurValidation("La date « " + texte + " » n'est pas une date valide (AAAA-MM-JJ).");
    return d;
}

// Each question once, for its list and for its count: the summary counts
// the templates from the index alone, however long the history.
const std::string RECURRENTES_DUES =
    " FROM facture WHERE est_recurrente=1 AND prochaine_echeance IS NOT NULL AND prochaine_echeance <= ?";

std::string reference_recurrentes(const std::optional<std::string>& date_ref) {
    return donnee(date_ref) ? *date_ref : horloge::aujourdhui_iso();
}

std::string limite_retard(int jours, const std::optional<std::string>& date_ref) {
    const QDate reference = donnee(date_ref) ? date_iso(*date_ref) : horloge::aujourdhui();
    return reference.addDays(-jours).toString(Qt::ISODate).toStdString();
}

std::int64_t compter(bd::Connexion& conn, const std::string& question, const std::string& borne) {
    return conn.valeur("SELECT COUNT(*)" + question, {borne}).entier();
}

// The issued invoices due on or before `borne` that still owe money: paid or
// credited in full, or issued at 0 $ by an older version that left it
// issued, an invoice is nobody's to chase. Each balance is exact: in whole
// cents, else added by `solde`.
std::vector<bd::Ligne> retards(bd::Connexion& conn, const std::string& borne) {
    static const auto colonnes = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"id", "numero", "date_echeance", "total"});
    static const std::string sql =
        factures::sql_ouvertes(*colonnes, "AND f.date_echeance IS NOT NULL AND f.date_echeance <= ?") +
        " ORDER BY date_echeance, id";
    std::vector<bd::Ligne> lignes;
    for (const bd::Ligne& l : conn.executer(sql, {borne}).lignes) {
        const bool doit = l["inexacts"].entier_opt().value_or(0) == 0
                              ? l["reste"].entier_opt().value_or(0) > 0
                              : factures::solde(conn, l["id"].entier()) > Decimal();
        if (doit) lignes.emplace_back(colonnes, std::vector<bd::Valeur>{l[0], l[1], l[2], l[3]});
    }
    return lignes;
}

}  // namespace

std::vector<bd::Ligne> recurrentes_dues(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    return conn
        .executer("SELECT id, numero, prochaine_echeance, frequence" + RECURRENTES_DUES + " ORDER BY prochaine_echeance",
                  {reference_recurrentes(date_ref)})
        .lignes;
}

std::vector<bd::Ligne> factures_en_retard(bd::Connexion& conn, int jours, const std::optional<std::string>& date_ref) {
    return retards(conn, limite_retard(jours, date_ref));
}

Resume resume(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    const std::int64_t recurrentes = compter(conn, RECURRENTES_DUES, reference_recurrentes(date_ref));
    return {recurrentes, static_cast<std::int64_t>(retards(conn, limite_retard(30, date_ref)).size())};
}

std::optional<std::string> message_notification(const Resume& r) {
    std::string message;
    auto joindre = [&](const std::string& piece) { message += (message.empty() ? "" : ", ") + piece; };
    if (r.recurrentes != 0)
        joindre(pluriel::nombre_de(r.recurrentes, "facture récurrente", "factures récurrentes") + " à émettre");
    if (r.en_retard != 0) joindre(pluriel::nombre_de(r.en_retard, "facture", "factures") + " en retard");
    if (message.empty()) return std::nullopt;
    return "Zodudovaziv : " + message;
}

}  // namespace moteur::a_faire
