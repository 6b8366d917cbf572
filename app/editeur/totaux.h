#pragma once
// The live totals of the editor, apart from any widget: one pass over the
// typed rows gives each line's amount, the sub-total, the taxable base, the
// taxes of the rates given and the total, and the label's rich text.

#include "editeur_facture.h"

#ifndef Q_MOC_RUN
#include "moteur/documents/taxes.h"
#endif

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace app::editeur {

// One row as typed: its Qté and Prix texts, kind and nature.
struct RangeeTapee {
    QString qte;
    QString prix;
    std::string type_ligne = "service";
    std::string nature = "taxable";
};

struct CalculLive {
    // Per row: the amount, absent for a comment line.
    std::vector<std::optional<moteur::Decimal>> montants;
    TotauxAffiches totaux;
};

// An empty Qté counts as 1 and an empty Prix as 0; a row that does not read
// counts 0.00. Taxes only when `taux` is given (a registered issuer).
CalculLive calculer_live(const std::vector<RangeeTapee>& rangees,
                         const std::optional<std::vector<moteur::taxes::TauxApplicable>>& taux);

// Two decimals, a point, a leading minus, no separator: "1234.50".
QString deux_decimales(const moteur::Decimal& montant);

// "Sous-total : … $   ·   TPS : … $   ·   TOTAL : … $" with its spans.
QString texte_totaux(const TotauxAffiches& t);

}  // namespace app::editeur
