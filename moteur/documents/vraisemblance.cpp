#include "moteur/documents/vraisemblance.h"

#include "moteur/commun/horloge.h"

#include <QDate>
#include <QString>

namespace moteur::vraisemblance {

bool date_lointaine(const std::string& date_iso) {
    const QDate date = QDate::fromString(QString::fromStdString(date_iso), Qt::ISODate);
    if (!date.isValid()) return false;
    const QDate aujourdhui = horloge::aujourdhui();
    return date > aujourdhui.addYears(1) || date < aujourdhui.addYears(-1);
}

std::optional<EmissionPosterieure> paiement_avant_emission(bd::Connexion& conn, std::int64_t facture_id,
                                                           const std::string& date_paiement) {
    const std::optional<bd::Ligne> f =
        conn.premiere("SELECT numero, date_emission FROM facture WHERE id=? AND type_doc='facture' "
                      "AND statut IN ('emise','payee')",
                      {facture_id});
    if (!f) return std::nullopt;
    const std::string emission = (*f)["date_emission"].texte();
    // ISO dates compare as text.
    if (emission.empty() || date_paiement >= emission) return std::nullopt;
    return EmissionPosterieure{(*f)["numero"].texte(), emission};
}

std::optional<std::string> refus_total(std::string_view type_doc, const Decimal& total) {
    if (type_doc != "facture" || total >= Decimal()) return std::nullopt;
    return "Le total de cette facture est négatif (" + total.quantize(-2, Arrondi::DemiEloigne).texte_fixe() +
           " $) : une facture ne rend pas d'argent, et ses taxes ne seraient pas rendues. Pour un retour ou un "
           "rabais sur une vente déjà facturée, faites une note de crédit sur la facture d'origine (liste des "
           "factures, « Note de crédit… ») : elle rend le prix et ses taxes.";
}

void controler_total(std::string_view type_doc, const Decimal& sous_total, taxes::TaxesDocument& calcul) {
    if (calcul.refus) return;
    calcul.refus = refus_total(type_doc, sous_total + calcul.total);
}

bool reglee_a_l_emission(std::string_view type_doc, const Decimal& total) {
    return type_doc == "facture" && total.est_zero();
}

}  // namespace moteur::vraisemblance
