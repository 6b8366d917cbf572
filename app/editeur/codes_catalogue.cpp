// The code box at the head of every grid row: the active catalogue's codes,
// a completion that matches anywhere in the code or the label, and the row
// filled from the article chosen.

#include "editeur_facture.h"
#include "meta_ligne.h"
#include "modele_entrees.h"

#include "app/commun/style.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace app::editeur {

namespace {

QAbstractItemModel* modele_codes(const std::vector<moteur::catalogue::ArticleLigne>& articles, QObject* parent) {
    std::vector<Entree> entrees;
    entrees.reserve(articles.size() + 1);
    entrees.push_back({});
    for (const moteur::catalogue::ArticleLigne& a : articles) {
        const QString code = QString::fromStdString(a.code);
        const QString libelle = QString::fromStdString(a.libelle_court);
        const QString infobulle = code + QStringLiteral(" — ") + libelle + QStringLiteral(" : ") +
                                  QString::fromStdString(a.description).left(80);
        entrees.push_back({code, QVariant::fromValue<qlonglong>(a.id), infobulle,
                           libelle.isEmpty() ? code : code + QStringLiteral(" — ") + libelle});
    }
    return new ModeleEntrees(std::move(entrees), parent);
}

// The completion matches the code or the label ("code — label"), but what
// it writes into the box, highlighted or chosen, by key or by click, is the
// code alone: the box never holds a text that is no code.
class CompletionDesCodes : public QCompleter {
public:
    using QCompleter::QCompleter;
    QString pathFromIndex(const QModelIndex& index) const override { return index.data(Qt::DisplayRole).toString(); }
};

// The drop-down list is wider than its column; set when it first opens, so
// that building a row makes no list view.
class BoiteCode : public QComboBox {
public:
    void showPopup() override {
        view()->setMinimumWidth(style::a_l_echelle(380));
        QComboBox::showPopup();
    }
};

// A typed code that names an entry (letter case aside), or the completion's
// "code — label" of one, chooses it when the user leaves the box or presses
// Enter; the box then shows the code alone. False for a code the catalogue
// does not have.
bool choisir_code_tape(QComboBox* combo) {
    const QString texte = combo->currentText().trimmed();
    if (texte.isEmpty()) return true;
    int index = combo->findText(texte, Qt::MatchFixedString);
    if (index <= 0) index = combo->findData(texte, ROLE_RECHERCHE, Qt::MatchFixedString);
    if (index <= 0) return false;
    if (index != combo->currentIndex()) combo->setCurrentIndex(index);
    else combo->setEditText(combo->itemText(index));
    return true;
}

// Enter in a code box, before the grid's Enter (a shortcut, which moves
// down) sees it. With the completion list open, the list takes the key and
// chooses its entry, as a click would; with the list closed, the code typed
// is chosen first, since moving down leaves the focus in the box.
class EntreeDansLaBoite : public QObject {
public:
    explicit EntreeDansLaBoite(QComboBox* combo) : QObject(combo), combo_(combo) {}

protected:
    bool eventFilter(QObject* objet, QEvent* ev) override {
        if (ev->type() != QEvent::ShortcutOverride) return QObject::eventFilter(objet, ev);
        const int touche = static_cast<QKeyEvent*>(ev)->key();
        if (touche != Qt::Key_Return && touche != Qt::Key_Enter) return false;
        const QCompleter* completion = combo_->completer();
        if (completion != nullptr && completion->popup() != nullptr && completion->popup()->isVisible()) {
            ev->accept();
        } else {
            sous_filet([this] { choisir_code_tape(combo_); });
        }
        return false;
    }

private:
    QComboBox* combo_;
};

}  // namespace

std::vector<moteur::catalogue::ArticleLigne> EditeurFacture::_articles() { return moteur::catalogue::actifs(conn); }

QComboBox* EditeurFacture::_combo_code(int) {
    auto* combo = new BoiteCode;
    combo->setEditable(true);
    // A typed code never becomes an entry of the shared list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    QAbstractItemModel* modele = modele_codes_lot_ ? modele_codes_lot_ : modele_codes(_articles(), combo);
    combo->setModel(modele);
    auto* completion = new CompletionDesCodes(modele, combo);
    completion->setCompletionRole(ROLE_RECHERCHE);
    completion->setFilterMode(Qt::MatchContains);
    completion->setCaseSensitivity(Qt::CaseInsensitive);
    completion->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completion);
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
            garde([this, combo] { _dire_code(combo->currentText().trimmed(), choisir_code_tape(combo)); }));
    // The menu key in the box opens the grid's menu of lines, not the
    // field's Cut and Copy.
    combo->setContextMenuPolicy(Qt::NoContextMenu);
    combo->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    // The box is the focus of its row and the parent of its completion list:
    // the grid's shortcut is tried on it first, whichever has the key.
    combo->installEventFilter(new EntreeDansLaBoite(combo));
    connect(combo, &QComboBox::currentIndexChanged, this, garde([this, combo] {
                const int r = _rangee_du_combo(combo);
                if (r >= 0) _code_choisi(r, combo);
            }));
    return combo;
}

void EditeurFacture::_lot_codes(bool ouvrir) {
    modele_codes_lot_ = ouvrir ? modele_codes(_articles(), this) : nullptr;
}

void EditeurFacture::_dire_code(const QString& code, bool connu) {
    if (connu) {
        if (code_inconnu_dit) {
            lbl_saisie->clear();
            lbl_saisie->hide();
            code_inconnu_dit = false;
        }
        return;
    }
    lbl_saisie->setText(
        tr("« %1 » n'est pas au catalogue : la ligne garde ce code, et l'enregistrement offrira de créer l'article.")
            .arg(code));
    code_inconnu_dit = true;
    lbl_saisie->show();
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
    const std::optional<moteur::catalogue::ArticleLigne> a =
        moteur::catalogue::pour_ligne(conn, static_cast<std::int64_t>(donnee.toLongLong()));
    if (!a) return;
    _recalc_en_cours = true;
    table->item(rangee, 1)->setText(QString::fromStdString(a->texte_ligne()));
    poser_meta(table->item(rangee, 1), {a->id, a->type_art, a->nature});
    if (a->type_art == "texte") {
        table->item(rangee, 2)->setText(QString());
        table->item(rangee, 3)->setText(QString());
    } else {
        if (table->item(rangee, 2)->text().trimmed().isEmpty()) table->item(rangee, 2)->setText(QStringLiteral("1"));
        table->item(rangee, 3)->setText(_prix_montre(a->prix_unitaire));
    }
    _recalc_en_cours = false;
    _recalculer();
}

}  // namespace app::editeur
