// Page 3: the tax regime, the Quebec rates and numbers, or custom taxes.

#include "assistant.h"

#include "app/commun/action.h"
#include "app/commun/clavier.h"
#include "app/commun/demandes.h"
#include "app/commun/filet.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"
#include "app/commun/nombre_du_champ.h"
#include "app/commun/style.h"
#include "app/commun/taux_texte.h"
#include "moteur/commun/erreurs.h"
#include "moteur/commun/saisies.h"
#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/documents/taxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace app::assistant {

namespace {
// Taxes the custom table shows without scrolling.
constexpr int LIGNES_TAXES_VISIBLES = 4;

// The page's contents, which scroll where a bigger text makes them taller
// than the window: the custom choice shows both the numbers and its table.
QWidget* contenu_defilant(QWidget* page) {
    auto* zone = new QScrollArea(page);
    zone->setObjectName(QStringLiteral("defilement_taxes"));
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from field to field; the area itself is no stop of its own.
    zone->setFocusPolicy(Qt::NoFocus);
    auto* contenu = new QWidget(zone);
    zone->setWidget(contenu);
    auto* cadre = new QVBoxLayout(page);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(zone);
    return contenu;
}
}  // namespace

void AssistantConfiguration::_p_regime() {
    auto* page = new PageValidee([this] { return _valide_regime(); });
    page->setTitle(tr("Taxes"));
    page->setSubTitle(tr("En cas de doute sur votre situation, validez avec votre comptable ou Revenu Québec."));
    page->setObjectName("page_taxes");
    auto* boite = new QVBoxLayout(contenu_defilant(page));

    r_sans = new QRadioButton(tr("Sans taxes — petit fournisseur (choix par défaut)"));
    r_tpstvq = new QRadioButton(tr("Inscrit TPS/TVQ — je saisis mes taux et mes numéros"));
    r_perso = new QRadioButton(tr("Personnalisé"));
    r_sans->setObjectName("r_sans");
    r_tpstvq->setObjectName("r_tpstvq");
    r_perso->setObjectName("r_perso");
    r_sans->setChecked(true);
    boite->addWidget(r_sans);
    boite->addWidget(r_tpstvq);

    const auto champ = [](QLineEdit*& membre, const char* nom, const QString& texte, const QString& exemple) {
        membre = new QLineEdit(texte);
        membre->setObjectName(nom);
        membre->setPlaceholderText(exemple);
    };
    champ(taux_tps, "taux_tps", taux_suggere("TPS"), "ex. 5");
    champ(taux_tvq, "taux_tvq", taux_suggere("TVQ"), "ex. 9.975");
    for (QLineEdit* taux : {taux_tps, taux_tvq}) ecrire_a_la_sortie(taux, SorteNombre::nombre);
    champ(no_tps, "no_tps", {}, "ex. 123456789 RT0001");
    champ(no_tvq, "no_tvq", {}, "ex. 1234567890 TQ0001");
    champ(date_inscription, "date_inscription", {}, "AAAA-MM-JJ (facultatif)");
    date_inscription->setToolTip(tr("Le jour où votre inscription aux taxes a pris effet. Laissé vide, Zelo vous "
                                    "le demandera avant d'émettre une facture datée d'avant aujourd'hui."));
    // The Quebec rates and the custom table take turns: only the one the
    // choice needs shows, and the page keeps the assistant's height. The
    // registration numbers serve both; without taxes nothing here is used.
    auto* bloc_tps = new QWidget;
    auto* colonne_tps = new QVBoxLayout(bloc_tps);
    colonne_tps->setContentsMargins(0, 0, 0, 0);
    auto* formulaire = new QFormLayout;
    formulaire->addRow(tr("Taux TPS (%)"), taux_tps);
    formulaire->addRow(tr("Taux TVQ (%)"), taux_tvq);
    formulaire->addRow(tr("No d'inscription TPS"), no_tps);
    formulaire->addRow(tr("No d'inscription TVQ"), no_tvq);
    formulaire->addRow(tr("Inscrit depuis le"), date_inscription);
    colonne_tps->addLayout(formulaire);

    auto* avis = new QLabel(
        tr("<b>Obligatoires si vous êtes inscrit — mais pas tout de suite.</b> Pas vos numéros sous la main? "
           "Continuez : Zelo vous les demandera à votre première facture, et aucune facture ne "
           "sortira sans eux. Ils doivent paraître sur vos factures : sans eux, votre client ne peut pas "
           "réclamer ses crédits de taxes, et il vous les redemandera. Une fois saisis, Zelo les imprime "
           "automatiquement.<br>⚖ Sous toute réserve — en cas de doute, votre comptable."));
    avis->setTextFormat(Qt::RichText);
    avis->setWordWrap(true);
    avis->setStyleSheet("color:#334155;" + style::police(style::NOTE));
    colonne_tps->addWidget(avis);
    auto* note = new QLabel(tr("💡 Les taux du Québec sont déjà écrits pour vous (TPS 5 %, TVQ 9.975 %).\n"
                               "Vérifiez-les et modifiez-les si votre situation diffère — c'est vous qui confirmez, "
                               "et chaque taux est journalisé.\n"
                               "⚖ Sous toute réserve — en cas de doute, parlez-en à votre comptable."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setStyleSheet("color:#475569;" + style::police(style::NOTE));
    colonne_tps->addWidget(note);
    boite->addWidget(bloc_tps);

    boite->addWidget(r_perso);
    auto* bloc_perso = new QWidget;
    bloc_perso->setObjectName("bloc_perso");
    auto* colonne_perso = new QVBoxLayout(bloc_perso);
    colonne_perso->setContentsMargins(0, 0, 0, 0);
    table_perso = new clavier::GrilleSaisie(0, 4);
    table_perso->setObjectName("table_perso");
    table_perso->setAccessibleName(tr("Vos taxes"));
    table_perso->setHorizontalHeaderLabels({tr("Code"), tr("Nom"), tr("Taux (%)"), tr("Base")});
    // The name takes the room; the base is as wide as its menu.
    QHeaderView* entete = table_perso->horizontalHeader();
    entete->setStretchLastSection(false);
    entete->setSectionResizeMode(QHeaderView::ResizeToContents);
    entete->setSectionResizeMode(1, QHeaderView::Stretch);
    table_perso->verticalHeader()->setVisible(false);
    // A row with room for the base's menu in it, and room for a few rows in sight.
    table_perso->verticalHeader()->setDefaultSectionSize(QComboBox().sizeHint().height() + 4);
    table_perso->setMinimumHeight(entete->sizeHint().height() +
                                  LIGNES_TAXES_VISIBLES * table_perso->verticalHeader()->defaultSectionSize() +
                                  2 * table_perso->frameWidth());
    colonne_perso->addWidget(table_perso);
    // A rate typed in the table reads, once kept, like the rates above it.
    connect(table_perso, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        if (item->column() != 2) return;
        const QString ecrit = nombre_ecrit(item->text().trimmed(), SorteNombre::nombre);
        if (ecrit != item->text()) item->setText(ecrit);
    });
    auto* ajouter = new QPushButton(tr("Ajouter une taxe"));
    ajouter->setObjectName("ajout_taxe_perso");
    connect(ajouter, &QPushButton::clicked, this, garde([this] { _ajout_taxe_perso(); }));
    auto* retirer = new QPushButton(tr("Retirer la taxe"));
    retirer->setObjectName("retrait_taxe_perso");
    retirer->setEnabled(false);
    connect(retirer, &QPushButton::clicked, this, garde([this] { _retrait_taxe_perso(); }));
    connect(table_perso, &QTableWidget::currentCellChanged, retirer,
            [retirer](int ligne) { retirer->setEnabled(ligne >= 0); });
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(ajouter);
    boutons->addWidget(retirer);
    boutons->addStretch(1);
    colonne_perso->addLayout(boutons);
    boite->addWidget(bloc_perso);
    boite->addStretch(1);
    // Each field is open exactly when the chosen regime uses what is typed in it.
    const auto suivre_regime = [this, formulaire, note, bloc_perso] {
        const bool perso = r_perso->isChecked();
        const auto ouvrir = [formulaire](QLineEdit* champ, bool utilise) {
            champ->setEnabled(utilise);
            if (QWidget* libelle = formulaire->labelForField(champ)) libelle->setEnabled(utilise);
        };
        for (QLineEdit* taux : {taux_tps, taux_tvq}) {
            ouvrir(taux, r_tpstvq->isChecked());
            formulaire->setRowVisible(taux, !perso);
        }
        for (QLineEdit* champ : {no_tps, no_tvq, date_inscription}) ouvrir(champ, !r_sans->isChecked());
        note->setVisible(!perso);
        bloc_perso->setVisible(perso);
    };
    for (QRadioButton* choix : {r_sans, r_tpstvq, r_perso}) connect(choix, &QRadioButton::toggled, this, suivre_regime);
    suivre_regime();
    addPage(page);
}

void AssistantConfiguration::_ajout_taxe_perso() {
    const int ligne = table_perso->rowCount();
    table_perso->insertRow(ligne);
    auto* base = new QComboBox;
    base->setAccessibleName(tr("Base de la taxe, ligne %1").arg(ligne + 1));
    libelles::remplir(base, libelles::bases_taxe());
    clavier::dans_la_cellule(table_perso, ligne, 3, base);
    table_perso->setCurrentCell(ligne, 0);
}

void AssistantConfiguration::_retrait_taxe_perso() {
    const int ligne = table_perso->currentRow();
    if (ligne >= 0) table_perso->removeRow(ligne);
}

// Two custom taxes with one code could never both be stored: refused here,
// where the user can still mend the table, rather than at Finish.
// The rates the chosen regime uses are read here too, each refusal naming
// its field, the page as it was typed.
bool AssistantConfiguration::_valide_regime() {
    try {
        if (r_tpstvq->isChecked()) {
            taux_du_champ(*taux_tps, tr("Taux de TPS"), "TPS");
            taux_du_champ(*taux_tvq, tr("Taux de TVQ"), "TVQ");
        }
        if (r_perso->isChecked()) lire_taux_perso();
    } catch (const moteur::ErreurValidation& e) {
        avertissement(this, tr("Taxes"), QString::fromUtf8(e.what()));
        return false;
    }
    if (!r_perso->isChecked()) return true;
    return agir(this, conn, tr("Taxes"), [this] { moteur::premier_demarrage::refuser_codes_en_double(taxes_perso()); });
}

void AssistantConfiguration::lire_taux_perso() {
    for (int ligne = 0; ligne < table_perso->rowCount(); ++ligne) {
        const auto cellule = [&](int colonne) {
            const QTableWidgetItem* item = table_perso->item(ligne, colonne);
            return item ? item->text().trimmed() : QString();
        };
        const QString numero = tr("Ligne %1").arg(ligne + 1);
        try {
            const moteur::Decimal taux =
                moteur::saisies::nombre_saisi(cellule(2).toStdString(), (numero + tr(", Taux (%)")).toStdString());
            const QString code = cellule(0);
            moteur::taxes::verifier_taux((code.isEmpty() ? numero.toLower() : code).toStdString(), taux);
        } catch (const moteur::ErreurValidation&) {
            table_perso->setCurrentCell(ligne, 2);
            table_perso->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
}

}  // namespace app::assistant
