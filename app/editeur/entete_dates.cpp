// The dates row: issue date, payment condition and a due date that follows
// them, starting from the issuer's usual condition.

#include "editeur_facture.h"
#include "outils_editeur.h"

#include "app/aide/aide.h"
#include "app/commun/filet.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::editeur {

using widgets_dates::ChampDate;

void EditeurFacture::_construire_ligne_dates(QVBoxLayout* lay) {
    auto* ligne = new QHBoxLayout;
    auto* lbl_date_em = new QLabel(tr("Date d'émission :"), this);
    ligne->addWidget(lbl_date_em);
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    date_em = new ChampDate(aujourdhui, this);
    date_em->setObjectName(QStringLiteral("date_em"));
    date_em->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ligne->addWidget(date_em);
    ligne->addWidget(new QLabel(tr("Conditions :"), this));
    condition = new QComboBox(this);
    condition->setObjectName(QStringLiteral("condition"));
    condition->setEditable(true);
    ligne->addWidget(condition);
    ligne->addWidget(new QLabel(tr("Échéance (payer avant le) :"), this));
    date_ech = new ChampDate(aujourdhui.addDays(30), this);
    date_ech->setObjectName(QStringLiteral("date_ech"));
    date_ech->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ligne->addWidget(date_ech);
    ligne->addWidget(aide::bouton_info("echeance", this));
    ligne->addStretch(1);
    lay->addLayout(ligne);

    sans_bruit([this] {
        conn.pour_chaque("SELECT nom, jours FROM condition_paiement WHERE actif=1 ORDER BY ordre, nom COLLATE FRANCAIS", {},
                         [this](const moteur::bd::Ligne& l) {
                             condition->addItem(l["nom"].qtexte(), l["jours"].est_nul()
                                                                       ? QVariant()
                                                                       : QVariant::fromValue<qlonglong>(l["jours"].entier()));
                         });
    });
    connect(condition, &QComboBox::currentIndexChanged, this, garde([this] { _condition_choisie(); }));
    connect(date_em, &QDateEdit::dateChanged, this, garde([this] { _condition_choisie(); }));
    if (!facture_id) _condition_par_defaut();
}

void EditeurFacture::_condition_par_defaut() {
    QString usuelle;
    sans_bruit([&] {
        usuelle = conn.valeur("SELECT conditions_paiement FROM emetteur LIMIT 1").qtexte().trimmed();
    });
    const int index = condition->findText(usuelle, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (condition->count() > 0) {
        const QSignalBlocker bloque(condition);
        condition->setCurrentIndex(index >= 0 ? index : 0);
    }
    _condition_choisie();
}

void EditeurFacture::_condition_choisie() {
    if (_en_chargement) return;
    const QString texte = condition->currentText();
    std::optional<qlonglong> jours;
    const int courant = condition->currentIndex();
    if (courant >= 0 && condition->itemText(courant) == texte && condition->itemData(courant).isValid()) {
        jours = condition->itemData(courant).toLongLong();
    } else {
        const moteur::bd::Valeur v =
            conn.valeur("SELECT jours FROM condition_paiement WHERE nom=?", {texte.trimmed().toStdString()});
        if (!v.est_nul()) jours = v.entier();
    }
    if (!jours) return;
    date_ech->setDate(date_em->date().addDays(*jours));
}

}  // namespace app::editeur
