#include "dialogue_nouvelle_taxe.h"

#include "app/commun/action.h"
#include "app/commun/demandes.h"
#include "app/commun/gestion.h"
#include "formulaire_defilant.h"

#include "moteur/documents/taxes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace app::parametres {

DialogueNouvelleTaxe::DialogueNouvelleTaxe(moteur::bd::Connexion& conn_, QWidget* parent)
    : QDialog(parent), conn(conn_) {
    setWindowTitle(tr("Ajouter une taxe"));
    QFormLayout* f = formulaire_defilant(this);
    modele = new QComboBox;
    modele->setObjectName(QStringLiteral("modele"));
    modele->addItem(tr("🍁 TPS — taxe fédérale (5 %)"), QStringLiteral("TPS"));
    modele->addItem(tr("⚜ TVQ — taxe du Québec (9.975 %)"), QStringLiteral("TVQ"));
    modele->addItem(tr("Autre taxe (je remplis moi-même)"));
    connect(modele, &QComboBox::currentIndexChanged, this, [this] { _modele_change(); });
    code = new QLineEdit;
    code->setObjectName(QStringLiteral("code"));
    nom = new QLineEdit;
    nom->setObjectName(QStringLiteral("nom"));
    ordre = new QSpinBox;
    ordre->setObjectName(QStringLiteral("ordre"));
    ordre->setRange(1, 9);

    f->addRow(tr("Modèle"), modele);
    f->addRow(tr("Code * (ex. TVH)"), code);
    f->addRow(tr("Nom"), nom);
    f->addRow(tr("Ordre d'application"), ordre);
    auto* note = new QLabel(tr("Au Québec : TPS en premier, TVQ ensuite — les deux sur le\nsous-total. Vous saisirez le "
                               "taux à l'étape suivante.\n⚖ Sous toute réserve — pour VOTRE situation, parlez-en à\n"
                               "votre comptable."));
    note->setStyleSheet(QStringLiteral("color:#475569;font-size:9pt"));
    f->addRow(QString(), note);
    f->addRow(QString(), gestion::boutons_sauver_sortir(this, [this] { return _sauver(); }));
    QTimer::singleShot(0, this, [this] { gestion::surveiller_modifications(this); });
    f->addRow(QString(), gestion::lbl_statut(this));
    _modele_change();
    ajuster_au_formulaire(this);
}

void DialogueNouvelleTaxe::_modele_change() {
    const QString cle = modele->currentData().toString();
    if (cle.isEmpty()) return;
    for (const auto& t : moteur::taxes::TAXES_QC) {
        if (QString::fromStdString(t.code) != cle) continue;
        code->setText(cle);
        nom->setText(QString::fromStdString(t.nom));
        ordre->setValue(static_cast<int>(t.ordre));
    }
}

bool DialogueNouvelleTaxe::_sauver() {
    const QString c = code->text().trimmed().toUpper();
    if (c.isEmpty()) {
        avertissement(this, tr("Taxe"), tr("Le code est requis."));
        return false;
    }
    const QString n = nom->text().trimmed().isEmpty() ? c : nom->text().trimmed();
    const bool cree = agir(this, conn, tr("Taxe"), [&] {
        moteur::taxes::creer_taxe(conn, c.toStdString(), n.toStdString(), ordre->value());
    });
    if (!cree) return false;
    accept();
    return true;
}

}  // namespace app::parametres
