/*
 * Serves a fixed list of entries to combo boxes and finds the row of a given id. data() answers
 * from the entries in memory, using the visible text for searches when an entry has no search
 * text. rangee_de() fills its index on first use, and index_de() goes through it when the combo
 * holds such a list.
 */
#include "modele_entrees.h"

#include "app/commun/style.h"

#include <QComboBox>

namespace app::editeur {

QVariant ModeleEntrees::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Entree& e = entrees_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.texte;
    case Qt::UserRole:
        return e.donnee;
    case Qt::ToolTipRole:
        return e.infobulle.isEmpty() ? QVariant() : QVariant(style::bulle_brute(e.infobulle));
    case ROLE_RECHERCHE:
        return e.recherche.isEmpty() ? e.texte : e.recherche;
    default:
        return {};
    }
}

Qt::ItemFlags ModeleEntrees::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int ModeleEntrees::rangee_de(qlonglong id) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < entrees_.size(); ++i) {
            // Entries without data are not indexed. emplace keeps the first of duplicates: id 7 on
            // rows 2 and 5 gives 2.
            if (entrees_[i].donnee.isValid()) index_.emplace(entrees_[i].donnee.toLongLong(), static_cast<int>(i));
        }
    }
    const auto trouve = index_.find(id);
    return trouve == index_.end() ? -1 : trouve->second;
}

int index_de(const QComboBox* combo, qlonglong id) {
    if (const auto* liste = dynamic_cast<const ModeleEntrees*>(combo->model())) return liste->rangee_de(id);
    return combo->findData(QVariant::fromValue(id));
}

}  // namespace app::editeur
