#pragma once
// A read-only list of combo entries built in one go: thousands of clients
// or catalogue codes load without one model insertion per entry, and the
// code boxes of a batch of rows share one list.

#include <QAbstractListModel>
#include <QComboBox>
#include <QString>
#include <QVariant>

#include <unordered_map>
#include <vector>

namespace app::editeur {

// Role of the text the completion matches (the label beside the code).
inline constexpr int ROLE_RECHERCHE = Qt::UserRole + 1;

struct Entree {
    QString texte;
    QVariant donnee;  // under Qt::UserRole
    QString infobulle;
    QString recherche;  // empty: the text itself
};

class ModeleEntrees : public QAbstractListModel {
public:
    explicit ModeleEntrees(std::vector<Entree> entrees, QObject* parent = nullptr)
        : QAbstractListModel(parent), entrees_(std::move(entrees)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(entrees_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row whose data is this id, -1 when none: an index built once, so
    // that finding a client or an article among thousands costs nothing.
    int rangee_de(qlonglong id) const;

private:
    std::vector<Entree> entrees_;
    mutable std::unordered_map<qlonglong, int> index_;
};

// The entry of `combo` whose data is `id`, through the index when the combo
// holds such a list; -1 when none.
int index_de(const QComboBox* combo, qlonglong id);

}  // namespace app::editeur
