// The grid's context menu: insert, delete, and the tax nature of one line,
// whose mark shows after the description without entering its text.

#include "editeur_facture.h"
#include "meta_ligne.h"

#include "moteur/documents/document_lu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <map>

namespace app::editeur {

namespace {

// One choice of the tax submenu. code is the value kept in MetaLigne::nature; entree and infobulle
// are source texts that must go through tr_() before being shown.
struct Nature {
    const char* code;
    const char* entree;
    const char* infobulle;
};

// QT_TRANSLATE_NOOP only marks the texts for extraction, since a static table is filled before a
// translator can be installed. Its "EditeurFacture" context must stay the same as the one in
// tr_(), or the lookup finds nothing.
const Nature NATURES[] = {
    {"taxable", QT_TRANSLATE_NOOP("EditeurFacture", "Taxable (normal)"),
     QT_TRANSLATE_NOOP("EditeurFacture", "Taxes normales")},
    {"detaxee", QT_TRANSLATE_NOOP("EditeurFacture", "Détaxée (0 % — ex. aliments de base, export)"),
     QT_TRANSLATE_NOOP("EditeurFacture", "Détaxée : 0 % de taxes")},
    {"exoneree", QT_TRANSLATE_NOOP("EditeurFacture", "Exonérée (aucune taxe — ex. services financiers)"),
     QT_TRANSLATE_NOOP("EditeurFacture", "Exonérée : aucune taxe")},
};

QString tr_(const char* texte) { return QCoreApplication::translate("EditeurFacture", texte); }

// Shows a description with its nature's mark, as the document prints it;
// editing the cell edits the user's own text alone.
class DelegueDescription : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base call fills option->text from the model, so the replacement has to come after it.
    // Only the painted option changes; the model's text, which the cell editor opens on, has no
    // mark added.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = description_affichee(index);
    }
};

}  // namespace

// Builds the menu for the row under the pointer, runs it and applies the choice. rowAt() gives -1
// below the last row, and the tax submenu is then left out because there is no line to apply it
// to.
void EditeurFacture::_menu_lignes(const QPoint& pos) {
    int rangee = table->rowAt(pos.y());
    QMenu menu(this);
    QAction* dessus = menu.addAction(tr("Insérer une ligne au-dessus"));
    QAction* dessous = menu.addAction(tr("Insérer une ligne en dessous"));
    QAction* supprimer = menu.addAction(tr("🗑 Supprimer la ligne"));
    std::map<QAction*, std::string> actes_nature;
    if (rangee >= 0) {
        menu.addSeparator();
        QMenu* taxes = menu.addMenu(tr("Taxes sur cette ligne"));
        // A cell without a record reads as taxable, so that entry is the one ticked.
        const std::string actuelle = meta_de(table->item(rangee, 1)).nature;
        for (const Nature& n : NATURES) {
            QAction* a = taxes->addAction(tr_(n.entree));
            a->setCheckable(true);
            a->setChecked(actuelle == n.code);
            actes_nature[a] = n.code;
        }
    }
    const QPoint global = table->viewport()->mapToGlobal(pos);
    // When _executer_menu is set it takes the place of exec(). It must return one of this menu's
    // actions, or null for no choice, because the result is compared by pointer.
    QAction* choisi = _executer_menu ? _executer_menu(menu, global) : menu.exec(global);
    if (choisi == nullptr) return;
    // The map is filled only when a row was hit, so rangee is valid here.
    if (const auto n = actes_nature.find(choisi); n != actes_nature.end()) {
        _changer_nature(rangee, n->second);
        return;
    }
    // A click below the lines counts as one on the last line: with three rows, inserting above
    // gives row 2 and below gives row 3. In an empty grid rangee stays -1; both insertions then
    // land on row 0, and deletion does nothing.
    if (rangee < 0) rangee = table->rowCount() - 1;
    if (choisi == dessus) {
        _ajouter_rangee({}, {}, {}, std::nullopt, "taxable", "service",
                        std::max(rangee, 0));
    } else if (choisi == dessous) {
        _ajouter_rangee({}, {}, {}, std::nullopt, "taxable", "service", rangee + 1);
    } else if (choisi == supprimer && rangee >= 0) {
        table->removeRow(rangee);
        _recalculer();
    }
}

// Lines of kind "texte" show no mark, whatever nature their record holds.
QString description_affichee(const QModelIndex& index) {
    const QString texte = index.data(Qt::DisplayRole).toString();
    const MetaLigne m = meta_de_donnees(index.data(ROLE_META));
    if (m.type_ligne == "texte") return texte;
    return QString::fromStdString(moteur::document_lu::avec_marque_nature(texte.toStdString(), m.nature));
}

// The view does not take ownership of a delegate, so the table is made its parent and frees it.
void montrer_natures(QTableWidget* table) { table->setItemDelegateForColumn(1, new DelegueDescription(table)); }

// The record is read, changed and written back whole, so the article and line kind survive the
// change of nature.
void EditeurFacture::_changer_nature(int rangee, const std::string& nature) {
    QTableWidgetItem* desc = table->item(rangee, 1);
    if (desc == nullptr) return;
    MetaLigne m = meta_de(desc);
    m.nature = nature;
    poser_meta(desc, m);
    // A mark an older draft saved in the text would contradict the new
    // nature: it goes, and the shown mark follows the nature alone.
    QString texte = desc->text();
    // Tries the mark of each nature, not just the former one, and removes it only at the very end
    // of the text; the same words in the middle stay.
    for (const Nature& n : NATURES) {
        const QString marque = QString::fromStdString(moteur::document_lu::marque_nature(n.code));
        if (!marque.isEmpty() && texte.endsWith(marque)) texte.chop(marque.size());
    }
    desc->setText(texte);
    for (const Nature& n : NATURES) {
        if (nature == n.code) desc->setToolTip(tr_(n.infobulle));
    }
    _recalculer();
}

}  // namespace app::editeur
