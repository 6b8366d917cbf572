#pragma once
// The invoices list's own row actions, as the user takes them: the
// document's row selected, then the action; what it hands to the editor.

#include "app/onglets/onglet_factures.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTableWidget>

#include <cstdint>

namespace test {

// The list's row of a document, -1 when it is not listed.
inline int rangee_de(const app::onglets::OngletFactures& onglet, std::int64_t id) {
    for (int r = 0; r < onglet.tbl()->rowCount(); ++r) {
        if (onglet.tbl()->item(r, 0)->data(app::onglets::ROLE_ID).toLongLong() == id) return r;
    }
    return -1;
}

// The draft that `action` ("Note de crédit…", "Créer une copie") on the
// document's row hands to the editor; 0, as a failure, when none.
inline std::int64_t brouillon_par_la_liste(app::onglets::OngletFactures& onglet, std::int64_t id,
                                           void (app::onglets::OngletFactures::*action)()) {
    onglet.tbl()->setCurrentCell(rangee_de(onglet, id), 1);
    QSignalSpy editeur(&onglet, &app::onglets::OngletFactures::ouvrir_editeur);
    (onglet.*action)();
    if (editeur.size() != 1) {
        ADD_FAILURE() << "aucun brouillon remis à l'éditeur";
        return 0;
    }
    return editeur[0][0].toLongLong();
}

}  // namespace test
