#pragma once
// Item data roles of the lists: a row's record id, its second key (a
// document's type), its stored status. Set on the row's first cell.

#include <Qt>

namespace app {

inline constexpr int ROLE_ID = Qt::UserRole;
inline constexpr int ROLE_TYPE = Qt::UserRole + 1;
inline constexpr int ROLE_STATUT = Qt::UserRole + 2;

}  // namespace app
