#pragma once
// Item data roles of the lists: a row's record id, its second key (a
// document's type), its stored status, set on the row's first cell; and the
// value a cell sorts by when its text does not sort as its value.

#include <Qt>

namespace app {

inline constexpr int ROLE_ID = Qt::UserRole;
inline constexpr int ROLE_TYPE = Qt::UserRole + 1;
inline constexpr int ROLE_STATUT = Qt::UserRole + 2;
inline constexpr int ROLE_TRI = Qt::UserRole + 3;

}  // namespace app
