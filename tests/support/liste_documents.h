#pragma once
// Finding a document in the invoices list's table, by the id its first cell
// carries.

#include "app/onglets/table_liste.h"

#include <QTableWidget>

#include <cstdint>

namespace test {

// The row of document `id`; -1 when the list does not show it.
inline int rangee_du_document(const QTableWidget& table, std::int64_t id) {
    for (int r = 0; r < table.rowCount(); ++r) {
        const QTableWidgetItem* tete = table.item(r, 0);
        if (tete && tete->data(app::onglets::ROLE_ID).toLongLong() == id) return r;
    }
    return -1;
}

}  // namespace test
