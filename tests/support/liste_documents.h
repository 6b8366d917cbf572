#pragma once
// Finding a document in the invoices list's table, by the id its first cell
// carries; the list's own row actions on it, as the user takes them.

#include "app/onglets/onglet_factures.h"
#include "app/onglets/table_liste.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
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

// The draft that `action` ("Note de crédit…", "Créer une copie") on the
// document's row hands to the editor; 0, as a failure, when none.
inline std::int64_t brouillon_par_la_liste(app::onglets::OngletFactures& onglet, std::int64_t id,
                                           void (app::onglets::OngletFactures::*action)()) {
    onglet.tbl()->setCurrentCell(rangee_du_document(*onglet.tbl(), id), 1);
    QSignalSpy editeur(&onglet, &app::onglets::OngletFactures::ouvrir_editeur);
    (onglet.*action)();
    if (editeur.size() != 1) {
        ADD_FAILURE() << "aucun brouillon remis à l'éditeur";
        return 0;
    }
    return editeur[0][0].toLongLong();
}

}  // namespace test
