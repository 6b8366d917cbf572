/*
 * Gives a document made from another its payment condition, due date and purchase order. echeance
 * only computes: it picks a condition, looks up its days and adds them to the new date;
 * poser_echeance stores the result on the row. The purchase order travels separately, copied
 * inside SQL by reprendre_bon_commande. exiger_bon_commande reads the stored row, so it has to run
 * after the purchase order is written.
 */
#include "moteur/documents/derivation.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/texte.h"

#include <QDate>
#include <QString>

namespace moteur::derivation {

namespace {

// NULL and a text that is no ISO date both come out as an invalid QDate, so callers test isValid()
// alone.
QDate date_de(const bd::Valeur& v) {
    return v.est_nul() ? QDate() : QDate::fromString(QString::fromStdString(v.texte()), Qt::ISODate);
}

// The source's due date less its date, when both are dates and the first is
// not before the second.
std::optional<std::int64_t> delai_source(const bd::Ligne& source) {
    if (!source.contient("date_emission") || !source.contient("date_echeance")) return std::nullopt;
    const QDate emission = date_de(source["date_emission"]);
    const QDate echeance = date_de(source["date_echeance"]);
    if (!emission.isValid() || !echeance.isValid() || echeance < emission) return std::nullopt;
    // Issued 2025-01-10 and due 2025-02-09 gives 30; due the same day gives 0, which is a delay
    // and not an absence.
    return emission.daysTo(echeance);
}

std::string condition_source(const bd::Ligne& source) {
    return source.contient("condition_paiement") ? texte::rogner(source["condition_paiement"].texte_opt())
                                                 : std::string();
}

}  // namespace

std::optional<std::int64_t> jours_condition(bd::Connexion& conn, const std::string& condition) {
    const std::string nom = texte::rogner(condition);
    if (nom.empty()) return std::nullopt;
    return conn.valeur("SELECT jours FROM condition_paiement WHERE nom=?", {nom}).entier_opt();
}

std::string condition_usuelle(bd::Connexion& conn) {
    return texte::rogner(conn.valeur("SELECT conditions_paiement FROM emetteur LIMIT 1").texte_opt());
}

Echeance echeance(bd::Connexion& conn, const bd::Ligne& source, const std::string& type_doc, const std::string& date) {
    if (type_doc == "note_credit") return {};
    std::string condition = condition_source(source);
    if (condition.empty()) condition = condition_usuelle(conn);
    Echeance e;
    if (!condition.empty()) e.condition = condition;
    std::optional<std::int64_t> jours = jours_condition(conn, condition);
    // Tests for absence, not for zero: a condition of 0 days stands and makes the document due on
    // its own date. With no condition at all, the source's delay can still set a due date.
    if (!jours) jours = delai_source(source);
    const QDate jour = QDate::fromString(QString::fromStdString(date), Qt::ISODate);
    if (jours && jour.isValid()) e.date_echeance = jour.addDays(*jours).toString(Qt::ISODate).toStdString();
    return e;
}

void poser_echeance(bd::Connexion& conn, std::int64_t document_id, const bd::Ligne& source,
                    const std::string& type_doc, const std::string& date) {
    // echeance returns nothing for a credit note, but the UPDATE would still replace its date, so
    // the draft is left before that.
    if (type_doc == "note_credit") return;
    const Echeance e = echeance(conn, source, type_doc, date);
    conn.executer("UPDATE facture SET date_emission=?, condition_paiement=?, date_echeance=? WHERE id=?",
                  {date, bd::Valeur(e.condition), bd::Valeur(e.date_echeance), document_id});
}

void reprendre_bon_commande(bd::Connexion& conn, std::int64_t source_id, std::int64_t document_id) {
    conn.executer("UPDATE facture SET bon_commande=(SELECT bon_commande FROM facture WHERE id=?) WHERE id=?",
                  {source_id, document_id});
}

void exiger_bon_commande(bd::Connexion& conn, std::int64_t document_id) {
    // A NULL flag counts as 0, and a purchase order that is NULL, empty or only spaces counts as
    // missing.
    const bool manque = conn.valeur("SELECT COALESCE(c.po_obligatoire,0)=1 AND TRIM(COALESCE(f.bon_commande,''))='' "
                                    "FROM facture f JOIN client c ON c.id=f.client_id WHERE f.id=?",
                                    {document_id})
                            .vrai();
    if (manque)
        throw ErreurValidation("Ce client exige un bon de commande : inscrivez-le sur la facture récurrente, ou "
                               "préparez le brouillon et inscrivez-le avant de l'émettre.");
}

}  // namespace moteur::derivation
