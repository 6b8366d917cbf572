// The live totals: every line amount, the sub-total, the taxes at today's
// rates for a registered issuer, and the total, after every change.

#include "totaux.h"
#include "meta_ligne.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/nombres_qc.h"

#include <QLabel>
#include <QTableWidget>

namespace app::editeur {

namespace {

std::optional<moteur::Decimal> montant_de(const RangeeTapee& r) {
    using moteur::nombres_qc::lire_qc;
    // The raw text decides: only a truly empty cell takes its default.
    const std::optional<moteur::Decimal> qte = lire_qc((r.qte.isEmpty() ? QStringLiteral("1") : r.qte).toStdString());
    const std::optional<moteur::Decimal> prix = lire_qc((r.prix.isEmpty() ? QStringLiteral("0") : r.prix).toStdString());
    if (!qte || !prix) return std::nullopt;
    try {
        return moteur::taxes::arrondir(*qte * *prix);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

CalculLive calculer_live(const std::vector<RangeeTapee>& rangees,
                         const std::optional<std::vector<moteur::taxes::TauxApplicable>>& taux) {
    CalculLive c;
    c.totaux.sous_total = moteur::Decimal(0);
    c.totaux.base_taxable = moteur::Decimal(0);
    c.montants.reserve(rangees.size());
    for (const RangeeTapee& r : rangees) {
        if (r.type_ligne == "texte") {
            c.montants.push_back(std::nullopt);
            continue;
        }
        const moteur::Decimal montant = montant_de(r).value_or(moteur::taxes::arrondir(moteur::Decimal(0)));
        c.montants.push_back(montant);
        c.totaux.sous_total += montant;
        if (r.nature == "taxable") c.totaux.base_taxable += montant;
    }
    c.totaux.total = c.totaux.sous_total;
    if (taux) {
        for (const moteur::taxes::TaxeCalculee& t : moteur::taxes::calculer(c.totaux.base_taxable, *taux)) {
            c.totaux.taxes.emplace_back(t.code, t.montant);
            c.totaux.total += t.montant;
        }
    }
    return c;
}

QString deux_decimales(const moteur::Decimal& montant) {
    // A zero that carries a sign (-1 × 0) still reads 0.00.
    if (montant == moteur::Decimal(0)) return QStringLiteral("0.00");
    return QString::fromStdString(montant.quantize(-2, moteur::Arrondi::DemiEloigne).texte());
}

QString texte_totaux(const TotauxAffiches& t) {
    QStringList pieces;
    pieces << QStringLiteral("<span style='font-size:11pt;font-weight:bold'>%1</span>")
                  .arg(QObject::tr("Sous-total : %1 $").arg(deux_decimales(t.sous_total)));
    for (const auto& [code, montant] : t.taxes) {
        pieces << QString::fromStdString(code) + QStringLiteral(" : ") + deux_decimales(montant) + QStringLiteral(" $");
    }
    pieces << QStringLiteral("<span style='font-size:13pt;font-weight:bold'>%1</span>")
                  .arg(QObject::tr("TOTAL : %1 $").arg(deux_decimales(t.total)));
    return pieces.join(QStringLiteral("   ·   "));
}

void EditeurFacture::_recalculer() {
    if (_recalc_en_cours) return;
    _recalc_en_cours = true;
    struct Relache {
        bool& drapeau;
        ~Relache() { drapeau = false; }
    } relache{_recalc_en_cours};

    std::vector<RangeeTapee> rangees;
    rangees.reserve(static_cast<std::size_t>(table->rowCount()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const MetaLigne m = meta_de(table->item(r, 1));
        const QTableWidgetItem* qte = table->item(r, 2);
        const QTableWidgetItem* prix = table->item(r, 3);
        rangees.push_back({qte ? qte->text() : QString(), prix ? prix->text() : QString(), m.type_ligne, m.nature});
    }
    const bool inscrit = _emetteur && (*_emetteur)["regime"].texte_opt() == std::optional<std::string>("inscrit");
    std::optional<std::vector<moteur::taxes::TauxApplicable>> taux;
    if (inscrit) taux = moteur::taxes::taux_en_vigueur(conn, moteur::horloge::aujourdhui_iso());
    const CalculLive calcul = calculer_live(rangees, taux);
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem* montant = table->item(r, 4);
        const std::optional<moteur::Decimal>& m = calcul.montants[static_cast<std::size_t>(r)];
        if (montant) montant->setText(m ? deux_decimales(*m) : QStringLiteral("—"));
    }
    totaux_ = calcul.totaux;
    lbl_totaux->setText(texte_totaux(totaux_));
    lbl_note->setText(inscrit ? QString() : tr("Aucune taxe (petit fournisseur)."));
}

}  // namespace app::editeur
