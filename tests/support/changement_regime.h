#pragma once
// Paramètres → Taxes → « Changer de régime… », answered as the user does: the
// regime chosen, the company's test numbers typed when it registers, the
// date of effect, every box that follows answered OK.

#include "configuration.h"
#include "demandes_scriptees.h"

#include "app/commun/widgets_dates.h"
#include "app/parametres/dialogue_parametres.h"
#include "moteur/demarrage/connexion_active.h"

#include <QDate>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <vector>

namespace test {

// The boxes the change showed; `ferme` tells whether it closed the settings.
// With `refuse`, the dialog comes back after its refusal, the date of effect
// as typed, and is cancelled.
inline std::vector<app::Boite> changer_regime(moteur::bd::ConnexionActive& source, bool inscrit, const QDate& effet,
                                              bool* ferme = nullptr, bool refuse = false) {
    app::parametres::DialogueParametres parametres(source, nullptr, QStringLiteral("taxes"));
    DemandesScriptees q;
    q.executer_avec([&](QDialog& dlg) {
        trouver<QRadioButton>(dlg, inscrit ? QStringLiteral("r_inscrit") : QStringLiteral("r_petit"))->setChecked(true);
        if (inscrit) {
            trouver<QLineEdit>(dlg, QStringLiteral("tps"))->setText(QString::fromUtf8(NO_TPS));
            trouver<QLineEdit>(dlg, QStringLiteral("tvq"))->setText(QString::fromUtf8(NO_TVQ));
        }
        trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->setDate(effet);
        return int(QDialog::Accepted);
    });
    q.cliquer(QMessageBox::Ok);
    if (refuse) {
        q.executer_avec([&](QDialog& dlg) {
            EXPECT_EQ(trouver<app::widgets_dates::ChampDate>(dlg, QStringLiteral("d_effet"))->date(), effet);
            return int(QDialog::Rejected);
        });
    }
    parametres._changer_regime();
    if (ferme) *ferme = parametres.result() == QDialog::Accepted;
    return q.boites();
}

}  // namespace test
