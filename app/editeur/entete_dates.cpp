// The dates row: issue date, payment condition and a due date that follows
// them, starting from the issuer's usual condition. A credit note is owed by
// no date: in their place it names the invoice it credits.

#include "editeur_facture.h"
#include "outils_editeur.h"
#include "totaux.h"

#include "app/aide/aide.h"
#include "app/commun/accessibilite.h"
#include "app/commun/filet.h"
#include "app/commun/montant_texte.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/documents/derivation.h"
#include "moteur/documents/document_lu.h"
#include "moteur/fiches/listes.h"
#include "moteur/documents/notes_credit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::editeur {

using widgets_dates::ChampDate;

void EditeurFacture::_construire_ligne_dates(QVBoxLayout* lay) {
    // Each label with its field: on a narrow screen they go on to a second line.
    auto* ligne = new RangeeSouple;
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    date_em = new ChampDate(aujourdhui, this);
    date_em->setObjectName(QStringLiteral("date_em"));
    date_em->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ligne->addGroupe({accessibilite::libelle(tr("Date d'émission"), date_em), date_em});
    condition = new QComboBox(this);
    condition->setObjectName(QStringLiteral("condition"));
    condition->setEditable(true);
    date_ech = new ChampDate(aujourdhui.addDays(30), this);
    date_ech->setObjectName(QStringLiteral("date_ech"));
    date_ech->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    if (type_doc == "note_credit") {
        // Kept unseen so that loading and reading the form stay the same;
        // saving stores neither for a credit note.
        condition->hide();
        date_ech->hide();
        ligne->addGroupe({_libelle_facture_creditee()});
    } else {
        ligne->addGroupe({accessibilite::libelle(tr("Conditions"), condition), condition});
        ligne->addGroupe({accessibilite::libelle(tr("Échéance (payer avant le)"), date_ech), date_ech,
                          aide::bouton_info("echeance", this)});
    }
    ligne->addStretch();
    lay->addLayout(ligne);

    sans_bruit([this] {
        for (const moteur::listes::Condition& c : moteur::listes::conditions_paiement(conn)) {
            condition->addItem(QString::fromStdString(c.nom),
                               c.jours ? QVariant::fromValue<qlonglong>(*c.jours) : QVariant());
        }
    });
    connect(condition, &QComboBox::currentIndexChanged, this, garde([this] { _condition_choisie(); }));
    connect(date_em, &QDateEdit::dateChanged, this, garde([this] { _condition_choisie(); }));
    if (!facture_id) _condition_par_defaut();
}

QLabel* EditeurFacture::_libelle_facture_creditee() {
    auto* libelle = new QLabel(this);
    libelle->setObjectName(QStringLiteral("lbl_facture_creditee"));
    std::optional<moteur::notes_credit::Reference> facture;
    if (facture_id) facture = moteur::notes_credit::facture_creditee(conn, *facture_id);
    if (facture) {
        libelle->setText(tr("↩️ Note de crédit sur la facture %1 du %2 (total %3)")
                             .arg(QString::fromStdString(facture->numero), QString::fromStdString(facture->date_emission),
                                  argent(facture->total)));
    } else {
        libelle->setText(tr("↩️ Note de crédit (elle ne crédite aucune facture précise)"));
    }
    return libelle;
}

void EditeurFacture::_condition_par_defaut() {
    _choisir_condition_usuelle();
    _condition_choisie();
}

// The company's usual condition when the list has it, else the list's first.
void EditeurFacture::_choisir_condition_usuelle() {
    QString usuelle;
    sans_bruit([&] { usuelle = QString::fromStdString(moteur::derivation::condition_usuelle(conn)); });
    const int index = condition->findText(usuelle, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (condition->count() > 0) {
        const QSignalBlocker bloque(condition);
        condition->setCurrentIndex(index >= 0 ? index : 0);
    }
}

// A document stored without a condition or a due date shows what a new one
// would, the due date following the condition shown: never the list's first
// entry beside a date that no condition gave.
void EditeurFacture::_completer_conditions() {
    if (type_doc == "note_credit") return;
    std::optional<moteur::document_lu::Entete> f;
    sans_bruit([&] { f = moteur::document_lu::lire_entete(conn, *facture_id); });
    if (!f) return;
    if (moteur::texte::rogner(f->condition_paiement).empty()) _choisir_condition_usuelle();
    if (!f->date_echeance || f->date_echeance->empty()) _condition_choisie();
}

void EditeurFacture::_condition_choisie() {
    if (_en_chargement) return;
    const QString texte = condition->currentText();
    std::optional<qlonglong> jours;
    const int courant = condition->currentIndex();
    if (courant >= 0 && condition->itemText(courant) == texte && condition->itemData(courant).isValid()) {
        jours = condition->itemData(courant).toLongLong();
    } else {
        if (const std::optional<std::int64_t> j = moteur::derivation::jours_condition(conn, texte.toStdString())) {
            jours = *j;
        }
    }
    if (!jours) return;
    date_ech->setDate(date_em->date().addDays(*jours));
}

}  // namespace app::editeur
