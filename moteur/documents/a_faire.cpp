#include "moteur/documents/a_faire.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/pluriel.h"

#include <QDate>
#include <QString>

#include <stdexcept>

namespace moteur::a_faire {

namespace {

bool donnee(const std::optional<std::string>& date_ref) { return date_ref && !date_ref->empty(); }

QDate date_iso(const std::string& texte) {
    const QDate d = QDate::fromString(QString::fromStdString(texte), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw ErreurValidation("La date « " + texte + " » n'est pas une date valide (AAAA-MM-JJ).");
    return d;
}

// Each question once, for its list and for its count: the summary only
// counts, so that it reads the index alone, however long the history.
const std::string RECURRENTES_DUES =
    " FROM facture WHERE est_recurrente=1 AND prochaine_echeance IS NOT NULL AND prochaine_echeance <= ?";
// An issued invoice still owes money: paying or crediting it in full settles
// it, as its issue does at 0 $, and the upgrade settled those an older
// version left issued. A base another computer holds may not be upgraded
// yet: an invoice of 0 $ or less owes nothing there either (its total is in
// the index, so the count still reads the index alone).
const std::string EN_RETARD =
    " FROM facture WHERE type_doc='facture' AND statut='emise' AND date_echeance IS NOT NULL AND date_echeance <= ?"
    " AND total > 0";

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

}  // namespace

std::vector<bd::Ligne> recurrentes_dues(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    return conn
        .executer("SELECT id, numero, prochaine_echeance, frequence" + RECURRENTES_DUES + " ORDER BY prochaine_echeance",
                  {reference_recurrentes(date_ref)})
        .lignes;
}

std::vector<bd::Ligne> factures_en_retard(bd::Connexion& conn, int jours, const std::optional<std::string>& date_ref) {
    return conn
        .executer("SELECT id, numero, date_echeance, total" + EN_RETARD + " ORDER BY date_echeance, id",
                  {limite_retard(jours, date_ref)})
        .lignes;
}

Resume resume(bd::Connexion& conn, const std::optional<std::string>& date_ref) {
    const std::int64_t recurrentes = compter(conn, RECURRENTES_DUES, reference_recurrentes(date_ref));
    return {recurrentes, compter(conn, EN_RETARD, limite_retard(30, date_ref))};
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
