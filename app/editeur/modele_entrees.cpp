#include "modele_entrees.h"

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
        return e.infobulle.isEmpty() ? QVariant() : QVariant(e.infobulle);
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

}  // namespace app::editeur
