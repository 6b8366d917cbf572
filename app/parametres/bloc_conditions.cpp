// The payment conditions block of the company page: the default condition
// menu, the note telling what prints, and adding a condition with its delay.

#include "dialogue_parametres.h"

#include "app/commun/consultation.h"
#include "app/commun/libelles.h"
#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/pluriel.h"
#include "app/commun/style.h"
#include "app/commun/suffixe_accorde.h"

#include "moteur/fiches/listes.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <exception>

namespace app::parametres {

// Builds the payment conditions rows. The menu is filled first, then the note's label is created,
// and only then is the menu's signal connected, because _decrire_condition writes into lbl_cond
// and needs both widgets to exist.
QComboBox* DialogueParametres::_bloc_conditions(QFormLayout* f, const QString& valeur) {
    cond = new QComboBox;
    cond->setObjectName(QStringLiteral("cond"));
    // The user may type a condition that is not in the list, so the other methods read
    // currentText() and don't rely on the current index alone.
    cond->setEditable(true);
    _remplir_conditions(valeur);

    auto* ajouter = consultation::relier(new QPushButton(tr("+ &Ajouter…")), &QPushButton::clicked, this,
                                         [this] { _ajouter_condition(); });
    ajouter->setObjectName(QStringLiteral("b_ajouter_condition"));
    ajouter->setToolTip(tr("Ajouter une condition à la liste"));
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(cond, 1);
    rangee->addWidget(ajouter);
    f->addRow(tr("Conditions de paiement"), rangee);

    lbl_cond = new QLabel;
    lbl_cond->setObjectName(QStringLiteral("lbl_cond"));
    lbl_cond->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    lbl_cond->setWordWrap(true);
    f->addRow(QString(), lbl_cond);
    connect(cond, &QComboBox::currentTextChanged, this, garde([this] { _decrire_condition(); }));
    // The menu was filled before the connection, so no signal has written the note yet; this call
    // gives it its first text.
    _decrire_condition();
    return cond;
}

// Rereads the conditions from the database and puts a text back in the menu: `valeur` when given,
// otherwise what the menu was showing. It leaves the note alone, so a caller that changes the text
// calls _decrire_condition afterwards.
void DialogueParametres::_remplir_conditions(const QString& valeur) {
    // Read before clear(), which also empties the typed text.
    const QString garde_texte = (valeur.isEmpty() ? cond->currentText() : valeur).trimmed();
    // Clearing and refilling would otherwise emit currentTextChanged for passing texts, and each
    // would rewrite the note.
    const QSignalBlocker bloqueur(cond);
    cond->clear();
    try {
        for (const auto& c : moteur::listes::conditions_paiement(conn())) {
            // A condition without a delay carries an invalid QVariant, which keeps it distinct
            // from a delay of 0 days.
            cond->addItem(QString::fromStdString(c.nom), c.jours ? QVariant(qlonglong(*c.jours)) : QVariant());
        }
    } catch (const std::exception&) {
        // The menu shows what could be read; the kept text stays typed.
    }
    const int i = cond->findText(garde_texte);
    if (i >= 0) {
        cond->setCurrentIndex(i);
    } else if (!garde_texte.isEmpty()) {
        // setEditText changes the text but not the current index, so the index may still point at
        // another condition; _decrire_condition compares the two for that reason.
        cond->setEditText(garde_texte);
    }
}

void DialogueParametres::_decrire_condition() {
    const QString nom = cond->currentText().trimmed();
    if (nom.isEmpty()) {
        lbl_cond->setText(tr("🖨️ Aucune condition : rien ne s'imprimera à cette ligne sur vos factures."));
        return;
    }
    // The item's data belongs to the typed text only when the two agree.
    std::optional<std::int64_t> jours;
    const QVariant donnee = cond->currentData();
    // With "Net 30" selected and "Net 45" typed over it, the index can still be on "Net 30" with
    // its 30 days. The texts differ, so the delay is looked up by name instead. An item without a
    // delay goes the same way.
    if (cond->currentIndex() >= 0 && cond->itemText(cond->currentIndex()).trimmed() == nom && donnee.isValid()) {
        jours = donnee.toLongLong();
    } else {
        jours = moteur::listes::jours_condition(conn(), nom.toStdString());
    }
    // Every line of the note starts at the same place.
    QString texte = tr("🖨️ Voici ce qui apparaîtra sur vos nouvelles factures : « Conditions : %1 »").arg(nom);
    // Three cases: 0 makes the invoice date the due date, another number is added to that date,
    // and no delay adds no due date line. An empty optional does not equal 0, while one holding 0
    // counts as true, so 0 has to be tested first.
    if (jours == 0) {
        texte += tr("\nL'échéance « payer avant le » sera la date de la facture elle-même.");
    } else if (jours) {
        texte += tr("\nL'échéance « payer avant le » se calculera toute seule : date de la facture + %1.")
                     .arg(nombre_de(*jours, tr("jour"), tr("jours")));
    }
    texte += tr("\nVous pourrez toujours la changer facture par facture.");
    lbl_cond->setText(texte);
}

// Asks for a name and a delay, stores the condition, then selects it in the menu. Leaving the
// dialog without a stored condition changes neither the menu nor the note.
void DialogueParametres::_ajouter_condition() {
    QDialog dlg(this);
    dlg.setWindowTitle(tr("Ajouter une condition de paiement"));
    auto* f = new QFormLayout(&dlg);
    auto* nom = new QLineEdit;
    nom->setObjectName(QStringLiteral("nom"));
    nom->setPlaceholderText(tr("ex. Net 45"));
    auto* jours = new QSpinBox;
    jours->setObjectName(QStringLiteral("jours"));
    jours->setRange(0, 365);
    jours->setValue(30);
    suffixe_accorde(jours, tr(" jour"), tr(" jours"));
    auto* explication = new QLabel(tr("Le délai sert à calculer l'échéance toute seule.\nMettez 0 pour un paiement "
                                      "immédiat (comptant, Interac…)."));
    explication->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    auto* boutons = new QDialogButtonBox;
    boutons->addButton(tr("Enregistrer"), QDialogButtonBox::AcceptRole);
    boutons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    connect(boutons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    f->addRow(libelles::obligatoire(tr("Nom"), nom), nom);
    f->addRow(tr("Délai de paiement"), jours);
    f->addRow(QString(), explication);
    f->addRow(QString(), libelles::legende_obligatoire(&dlg));
    f->addRow(QString(), boutons);

    // A refusal (no name, a name taken) brings the dialog back as it was typed.
    QString libelle;
    const bool ajoute = executer_jusqu_a_retenu(dlg, [&] {
        // Read again at each attempt, since the user may correct the name between two; declared
        // outside the lambda because the menu needs the name that was finally stored.
        libelle = nom->text().trimmed();
        const bool fait = agir(this, conn(), tr("Conditions"), [&] {
            moteur::listes::ajouter_condition(conn(), libelle.toStdString(), jours->value());
        });
        if (!fait) nom->setFocus(Qt::OtherFocusReason);
        return fait;
    });
    if (!ajoute) return;
    // Passing the new name makes the reloaded menu select it in place of the earlier text. The
    // refill is silent, hence the explicit update of the note that follows.
    _remplir_conditions(libelle);
    _decrire_condition();
}

}  // namespace app::parametres
