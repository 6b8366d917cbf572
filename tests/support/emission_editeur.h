#pragma once
// The editor's issue as the user answers it: "Finaliser" confirmed, then
// the preview it opens on the issued document closed.

#include "demandes_scriptees.h"

#include "app/apercu/apercu_facture.h"
#include "app/editeur/editeur_facture.h"

#include <gtest/gtest.h>

#include <QMessageBox>

namespace test {

inline void finaliser_dans_l_editeur(app::editeur::EditeurFacture& e) {
    DemandesScriptees q;
    q.executer_avec(
        [](QDialog& d) { return cliquer_bouton(dynamic_cast<QMessageBox&>(d), QStringLiteral("Finaliser")); });
    q.executer_avec([](QDialog& d) {
        EXPECT_NE(dynamic_cast<app::apercu::ApercuFacture*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    e._finaliser();
    EXPECT_EQ(e.result(), int(QDialog::Accepted));
}

}  // namespace test
