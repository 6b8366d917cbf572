// The live totals: every line amount, the sub-total, the taxes the issue
// would freeze, and the total, after every change of a line, the date or the
// client.

#include "totaux.h"
#include "meta_ligne.h"

#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/style.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/nombres_qc.h"
#include "moteur/documents/decision.h"
#include "moteur/documents/notes_credit.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace app::editeur {

namespace {

// A row's amount as stored: its price typed as the document shows it (a
// credit note's negative), times its quantity.
std::optional<moteur::Decimal> montant_de(const RangeeTapee& r, std::string_view type_doc) {
    using moteur::nombres_qc::lire_qc;
    // The raw text decides: only a truly empty cell takes its default.
    const std::optional<moteur::Decimal> qte = lire_qc((r.qte.isEmpty() ? QStringLiteral("1") : r.qte).toStdString());
    const std::optional<moteur::Decimal> prix = lire_qc((r.prix.isEmpty() ? QStringLiteral("0") : r.prix).toStdString());
    if (!qte || !prix) return std::nullopt;
    try {
        return moteur::taxes::arrondir(*qte * moteur::notes_credit::montant_stocke(type_doc, *prix));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

CalculLive calculer_live(const std::vector<RangeeTapee>& rangees, std::string_view type_doc) {
    CalculLive c;
    c.sous_total = moteur::Decimal(0);
    c.montants.reserve(rangees.size());
    for (const RangeeTapee& r : rangees) {
        if (r.type_ligne == "texte") {
            c.montants.push_back(std::nullopt);
            continue;
        }
        const moteur::Decimal montant = montant_de(r, type_doc).value_or(moteur::taxes::arrondir(moteur::Decimal(0)));
        c.montants.push_back(montant);
        c.sous_total += montant;
        c.lignes.push_back({r.nature, montant, r.article_id});
    }
    return c;
}

QString texte_totaux(const TotauxAffiches& t) {
    QStringList pieces;
    pieces << QStringLiteral("<span style='%1;font-weight:bold'>%2</span>")
                  .arg(style::police(style::FORT), QObject::tr("Sous-total : %1").arg(argent(t.sous_total)));
    // No total that the issue would refuse: the refusal instead, on its own line.
    if (t.refus) {
        return pieces.front() + QStringLiteral("<br><span style='color:#B42318'>%1</span>")
                                    .arg(QString::fromStdString(*t.refus).toHtmlEscaped());
    }
    for (const auto& [code, montant] : t.taxes) {
        pieces << QString::fromStdString(code).toHtmlEscaped() + QStringLiteral(" : ") + argent(montant);
    }
    pieces << QStringLiteral("<span style='%1;font-weight:bold'>%2</span>")
                  .arg(style::police(style::GRAND), QObject::tr("Total : %1").arg(argent(t.total)));
    return pieces.join(QStringLiteral("   ·   "));
}

bool EditeurFacture::rangee_vide(int r) const {
    for (int colonne : {1, 2, 3}) {
        const QTableWidgetItem* item = table->item(r, colonne);
        if (item != nullptr && !item->text().trimmed().isEmpty()) return false;
    }
    return true;
}

void EditeurFacture::_recalculer() {
    // A header signal during the building, before the grid and the labels exist.
    if (_recalc_en_cours || table == nullptr || lbl_totaux == nullptr) return;
    _recalc_en_cours = true;
    struct Relache {
        bool& drapeau;
        ~Relache() { drapeau = false; }
    } relache{_recalc_en_cours};

    std::vector<RangeeTapee> rangees;
    rangees.reserve(static_cast<std::size_t>(table->rowCount()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const MetaLigne m = meta_de(table->item(r, 1));
        // A figure refused as typed counts as its last good text: it never reaches the totals.
        const auto compte = [&](int colonne) {
            const QTableWidgetItem* item = table->item(r, colonne);
            if (item == nullptr) return QString();
            return item->data(ROLE_REFUSEE).toBool() ? item->data(ROLE_VALIDE).toString() : item->text();
        };
        rangees.push_back({compte(2), compte(3), m.type_ligne, m.nature, m.article_id});
    }
    const CalculLive calcul = calculer_live(rangees, type_doc);
    // A credit note's figures read negative, as on paper and in the lists.
    const auto montre = [this](const moteur::Decimal& m) { return moteur::notes_credit::montant_montre(type_doc, m); };
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem* montant = table->item(r, 4);
        const std::optional<moteur::Decimal>& m = calcul.montants[static_cast<std::size_t>(r)];
        if (montant) montant->setText(!m ? QStringLiteral("—") : rangee_vide(r) ? QString() : deux_decimales(montre(*m)));
    }
    // What the issue would freeze, or why it would refuse, by the engine's one
    // decision on the document as typed.
    const std::string date = date_em->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const moteur::taxes::TaxesDocument taxes =
        moteur::decision::decider(conn, {type_doc, facture_id, calcul.lignes, date, _client_id()});
    totaux_ = {montre(calcul.sous_total), {}, montre(calcul.sous_total + taxes.total), taxes.refus};
    for (const moteur::taxes::TaxeCalculee& t : taxes.taxes) totaux_.taxes.emplace_back(t.code, montre(t.montant));
    lbl_totaux->setText(texte_totaux(totaux_));
    // Why no tax, in the engine's words: a registered company says its dates.
    // Read here only: the issue and the preview have no use for the sentence.
    const bool sans_taxes = !taxes.inscrit && !taxes.refus;
    lbl_note->setText(sans_taxes ? QString::fromStdString(moteur::notes_credit::phrase_sans_taxes(conn, facture_id, date))
                                 : QString());
    // Without a sentence, the buttons come right under the totals.
    lbl_note->setVisible(sans_taxes);
}

void EditeurFacture::_relier_totaux() {
    // The taxes follow the document's date and its client as well as its lines.
    connect(date_em, &QDateEdit::dateChanged, this, garde([this] { _recalculer(); }));
    connect(combo_client, &QComboBox::currentIndexChanged, this, garde([this] { _recalculer(); }));
}

}  // namespace app::editeur
