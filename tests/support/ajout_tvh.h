#pragma once
// Paramètres → Taxes → « Ajouter une taxe… », as the user adds the TVH of
// another province: the tax, the question about the clients who would pay
// it answered with `bouton` (and, when the answer asks one, the reason
// typed), then its rate of 13 % from `debut`. Returns the question's text
// (empty when none was asked).

#include "demandes_scriptees.h"

#include "app/parametres/dialogue_nouveau_taux.h"
#include "app/parametres/dialogue_nouvelle_taxe.h"
#include "app/parametres/dialogue_parametres.h"
#include "moteur/demarrage/connexion_active.h"

#include "app/commun/widgets_dates.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace test {

inline QString ajouter_tvh(moteur::bd::ConnexionActive& source, const char* bouton, const QDate& debut,
                        const QString& motif = QStringLiteral("Client au Québec")) {
    DemandesScriptees q;
    q.executer_avec([](QDialog& dlg) {
         auto& t = dynamic_cast<app::parametres::DialogueNouvelleTaxe&>(dlg);
         t.modele->setCurrentIndex(2);
         t.code->setText(QStringLiteral("TVH"));
         t.nom->setText(QStringLiteral("TVH (Ontario)"));
         t.ordre->setValue(3);
         t._sauver();
         return t.result();
     })
        .cliquer(QString::fromUtf8(bouton))
        .saisir(motif)
        .executer_avec([debut](QDialog& dlg) {
            auto& t = dynamic_cast<app::parametres::DialogueNouveauTaux&>(dlg);
            t.taux->setText(QStringLiteral("13"));
            t.debut->setDate(debut);
            return t._sauver() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    source.courante().commit();
    app::parametres::DialogueParametres parametres(source, nullptr, QStringLiteral("taxes"));
    trouver<QPushButton>(parametres, QStringLiteral("b_nouvelle_taxe"))->click();
    return q.boites().empty() ? QString() : q.boite_no(0).texte;
}

}  // namespace test
