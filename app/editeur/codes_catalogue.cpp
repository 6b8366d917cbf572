// The code box at the head of every grid row: the active catalogue's codes,
// a completion that matches anywhere in the code or the label, and the row
// filled from the article chosen.

#include "editeur_facture.h"
#include "meta_ligne.h"
#include "modele_entrees.h"

#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTableWidget>

namespace app::editeur {

namespace {

QAbstractItemModel* modele_codes(const std::vector<moteur::bd::Ligne>& articles, QObject* parent) {
    std::vector<Entree> entrees;
    entrees.reserve(articles.size() + 1);
    entrees.push_back({});
    for (const moteur::bd::Ligne& a : articles) {
        const QString code = a["code"].qtexte();
        const QString libelle = a["libelle_court"].qtexte();
        const QString infobulle = code + QStringLiteral(" — ") + libelle + QStringLiteral(" : ") +
                                  a["description"].qtexte().left(80);
        entrees.push_back({code, QVariant::fromValue<qlonglong>(a["id"].entier()), infobulle,
                           libelle.isEmpty() ? code : code + QStringLiteral(" — ") + libelle});
    }
    return new ModeleEntrees(std::move(entrees), parent);
}

// The drop-down list is wider than its column; set when it first opens, so
// that building a row makes no list view.
class BoiteCode : public QComboBox {
public:
    void showPopup() override {
        view()->setMinimumWidth(380);
        QComboBox::showPopup();
    }
};

// A typed code that names an entry (letter case aside) chooses it when the
// user leaves the box or presses Enter.
void choisir_code_tape(QComboBox* combo) {
    const QString texte = combo->currentText().trimmed();
    if (texte.isEmpty()) return;
    const int index = combo->findText(texte, Qt::MatchFixedString);
    if (index > 0 && index != combo->currentIndex()) combo->setCurrentIndex(index);
}

}  // namespace

std::vector<moteur::bd::Ligne> EditeurFacture::_articles() {
    return conn
        .executer("SELECT id, code, libelle_court, description, prix_unitaire, nature, type_art FROM article "
                  "WHERE actif=1 ORDER BY code COLLATE FRANCAIS")
        .lignes;
}

QComboBox* EditeurFacture::_combo_code(int) {
    auto* combo = new BoiteCode;
    combo->setEditable(true);
    // A typed code never becomes an entry of the shared list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    QAbstractItemModel* modele = modele_codes_lot_ ? modele_codes_lot_ : modele_codes(_articles(), combo);
    combo->setModel(modele);
    auto* completion = new QCompleter(modele, combo);
    completion->setCompletionRole(ROLE_RECHERCHE);
    completion->setFilterMode(Qt::MatchContains);
    completion->setCaseSensitivity(Qt::CaseInsensitive);
    completion->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completion);
    // The popup shows "code — label"; the box keeps the code alone.
    connect(completion, qOverload<const QString&>(&QCompleter::activated), combo,
            [combo] { combo->setEditText(combo->itemText(combo->currentIndex())); });
    connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [combo] { choisir_code_tape(combo); });
    connect(combo, &QComboBox::currentIndexChanged, this, garde([this, combo] {
                const int r = _rangee_du_combo(combo);
                if (r >= 0) _code_choisi(r, combo);
            }));
    return combo;
}

void EditeurFacture::_lot_codes(bool ouvrir) {
    modele_codes_lot_ = ouvrir ? modele_codes(_articles(), this) : nullptr;
}

int EditeurFacture::_rangee_du_combo(const QComboBox* combo) const {
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->cellWidget(r, 0) == combo) return r;
    }
    return -1;
}

void EditeurFacture::_code_choisi(int rangee, QComboBox* combo) {
    const QVariant donnee = combo->currentData();
    if (!donnee.isValid()) return;
    const std::optional<moteur::bd::Ligne> a =
        conn.premiere("SELECT * FROM article WHERE id=?", {static_cast<std::int64_t>(donnee.toLongLong())});
    if (!a) return;
    _recalc_en_cours = true;
    const QString description = (*a)["description"].qtexte();
    table->item(rangee, 1)->setText(description.isEmpty() ? (*a)["libelle_court"].qtexte() : description);
    const std::string type = (*a)["type_art"].est_nul() ? std::string("service") : (*a)["type_art"].texte();
    const std::string nature = (*a)["nature"].est_nul() ? std::string("taxable") : (*a)["nature"].texte();
    poser_meta(table->item(rangee, 1), {(*a)["id"].entier(), type, nature});
    if (type == "texte") {
        table->item(rangee, 2)->setText(QString());
        table->item(rangee, 3)->setText(QString());
    } else {
        if (table->item(rangee, 2)->text().trimmed().isEmpty()) table->item(rangee, 2)->setText(QStringLiteral("1"));
        table->item(rangee, 3)->setText(montant_texte((*a)["prix_unitaire"].decimal()));
    }
    _recalc_en_cours = false;
    _recalculer();
}

}  // namespace app::editeur
