/*
 * Asks for two tax numbers and hands them to the engine, on behalf of a caller that issues a
 * document afterwards. Blank fields are stopped in the dialog itself; anything else is judged by
 * the engine's save, run inside a loop that keeps the same dialog object, so the typed texts are
 * still there for another try.
 */
#include "numeros_taxes.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"

#include "moteur/documents/taxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace app::editeur {

DialogueNumerosTaxes::DialogueNumerosTaxes(QWidget* editeur) : QDialog(editeur), editeur_(editeur) {
    setWindowTitle(tr("Vos numéros de taxes"));
    auto* form = new QFormLayout(this);
    auto* explication = new QLabel(
        tr("Vous chargez des taxes (vous êtes inscrit), mais vos numéros de TPS et de TVQ ne sont pas encore "
           "entrés.\n\nIls doivent apparaître sur chaque facture — sans eux, votre client ne peut pas réclamer ses "
           "crédits de taxes.\nEntrez-les une seule fois : ils s'imprimeront ensuite sur toutes vos factures.\n\n"
           "Vous les trouvez sur votre inscription à Revenu Québec.\nPas certain? Votre comptable les a."),
        this);
    explication->setWordWrap(true);
    form->addRow(explication);
    tps = new QLineEdit(this);
    tps->setObjectName(QStringLiteral("tps"));
    tps->setPlaceholderText(tr("ex. 123456789RT0001"));
    tvq = new QLineEdit(this);
    tvq->setObjectName(QStringLiteral("tvq"));
    tvq->setPlaceholderText(tr("ex. 1234567890TQ0001"));
    form->addRow(tr("Numéro de TPS"), tps);
    form->addRow(tr("Numéro de TVQ"), tvq);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch();
    b_plus_tard = new QPushButton(tr("Plus tard (ne pas émettre)"), this);
    b_valider = new QPushButton(tr("Enregistrer et émettre"), this);
    // Enter in either field presses this button, so a keyboard user goes through the same check as
    // a click.
    b_valider->setDefault(true);
    rangee->addWidget(b_plus_tard);
    rangee->addWidget(b_valider);
    form->addRow(rangee);
    // This gives the button the same result as Escape: the dialog is rejected and the save is not
    // reached.
    connect(b_plus_tard, &QPushButton::clicked, this, &QDialog::reject);
    connect(b_valider, &QPushButton::clicked, this, garde([this] { _valider(); }));
    setStyleSheet(QStringLiteral("QPushButton{padding:6px 18px}QPushButton:focus{padding:5px 17px}"));
}

// The test is on a trimmed copy, so a field of spaces counts as empty, while the fields keep their
// text as typed. The fields are taken in order and the first blank one ends the check: with both
// blank, only the TPS warning shows.
void DialogueNumerosTaxes::_valider() {
    for (QLineEdit* numero : {tps, tvq}) {
        if (!numero->text().trimmed().isEmpty()) continue;
        avertissement(editeur_, tr("Vos numéros de taxes"),
                      tr("%1 : le champ est vide — les deux numéros sont requis pour émettre, ou cliquez « Plus "
                         "tard ».")
                          .arg(numero == tps ? tr("Numéro de TPS") : tr("Numéro de TVQ")));
        numero->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

bool demander_numeros_taxes(QWidget* editeur, moteur::bd::Connexion& conn) {
    DialogueNumerosTaxes d(editeur);
    // The engine's refusal brings the dialog back with the numbers typed.
    return executer_jusqu_a_retenu(d, [&] {
        return agir(editeur, conn, d.windowTitle(), [&] {
            // The numbers go out untrimmed and with no check of their format here.
            moteur::taxes::enregistrer_numeros_taxes(conn, d.tps->text().toStdString(), d.tvq->text().toStdString());
        });
    });
}

}  // namespace app::editeur
