#pragma once
// The live totals of the editor, apart from any widget: one pass over the
// typed rows gives each line's amount, the sub-total and the lines as the
// engine taxes them; the taxes themselves come from the engine's one
// computation of a document's taxes, the one the issue freezes.

#include "editeur_facture.h"

#ifndef Q_MOC_RUN
#include "moteur/documents/taxes.h"
#endif

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::editeur {

// One row as typed: its Qté and Prix texts, kind, nature and article.
struct RangeeTapee {
    QString qte;
    QString prix;
    std::string type_ligne = "service";
    std::string nature = "taxable";
    std::optional<std::int64_t> article_id;
};

struct CalculLive {
    // Per row: the amount, absent for a comment line.
    std::vector<std::optional<moteur::Decimal>> montants;
    moteur::Decimal sous_total;
    // The rows that are not comments, as the tax computation reads lines.
    std::vector<moteur::taxes::LigneTaxable> lignes;
};

// An empty Qté counts as 1 and an empty Prix as 0; a row that does not read
// counts 0.00. Prices are read as a document of `type_doc` shows them (a
// credit note's negative); the amounts come out as stored.
CalculLive calculer_live(const std::vector<RangeeTapee>& rangees, std::string_view type_doc);

// "Sous-total : … $   ·   TPS : … $   ·   TOTAL : … $" with its spans.
QString texte_totaux(const TotauxAffiches& t);

}  // namespace app::editeur
