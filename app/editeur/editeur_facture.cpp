// The editor's frame: construction in its fixed order, title and status,
// the bottom of the window, the snapshots of the close guard, and closing.

#include "editeur_facture.h"

#include "app/aide/aide.h"
#include "app/commun/consultation.h"
#include "app/commun/libelles.h"
#include "app/commun/clavier.h"
#include "app/commun/filet.h"
#include "app/commun/gestion.h"
#include "app/commun/largeur_ligne.h"
#include "app/commun/style.h"
#include "app/commun/widgets_dates.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::editeur {

namespace {
const QString CLE_FENETRE = QStringLiteral("editeur");
}

QString titre_type(const std::string& type_doc) { return libelles::type_document(type_doc); }

EditeurFacture::EditeurFacture(moteur::bd::Connexion& conn_, std::optional<std::int64_t> id,
                               const std::string& type, QWidget* parent)
    : QDialog(parent), conn(conn_) {
    setObjectName(QStringLiteral("EditeurFacture"));
    style::agrandissable(this);
    if (id && *id != 0) facture_id = id;
    type_doc = type;
    if (facture_id) {
        const std::optional<moteur::document_lu::Entete> e = moteur::document_lu::lire_entete(conn, *facture_id);
        if (!e) throw moteur::ErreurValidation("Document inconnu");
        type_doc = e->type_doc;
        statut = e->statut;
        numero = e->numero;
    }
    const QString mot = titre_type(type_doc);
    if (statut == "brouillon") {
        setWindowTitle(tr("%1 (brouillon)").arg(mot));
    } else {
        setWindowTitle(tr("%1 %2 (émise — modifiable)").arg(mot, QString::fromStdString(numero.value_or(""))));
    }
    style::ouvrir_a_l_echelle(this, QSize(860, 640));
    _emetteur = moteur::document_lu::lire_emetteur(conn);
    _recalc_en_cours = false;

    auto* externe = new QVBoxLayout(this);
    externe->setContentsMargins(0, 0, 0, 0);
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    clavier::zone_de_champs(defilement);
    auto* contenu = new QWidget(defilement);
    auto* lay = new QVBoxLayout(contenu);
    defilement->setWidget(contenu);
    externe->addWidget(defilement);

    // The catalogue is read once for the grid's measure and all its rows.
    _lot_codes(true);
    _construire_ligne_client(lay);
    _construire_ligne_dates(lay);
    // The purchase order is a row of the heading, as Client and the dates:
    // above the delivery's indented block, not after it.
    _construire_ligne_po(lay);
    _construire_livraison(lay);
    _construire_grille(lay);
    _construire_recurrence(lay);
    _construire_notes(lay);
    _construire_bas();

    if (facture_id) {
        _charger();
        _completer_conditions();
        if (!note_client->toPlainText().isEmpty() || !note_interne->toPlainText().isEmpty()) _basculer_notes(true);
    } else {
        for (int i = 0; i < 20; ++i) _ajouter_rangee();
    }
    // Once loaded: the condition shows whole, the list's longest one or the document's own.
    largeur_ligne::tenir_entrees(condition);
    _lot_codes(false);
    _maj_po();
    _maj_occasionnel();
    _maj_province_client();
    _maj_statut_document();
    _maj_recurrente();
    // Linked once the document is loaded: its date and client are set with
    // the grid still empty, and the totals are computed once, here.
    _relier_totaux();
    _recalculer();
    // After the loading, so that what the document held never counts as a change.
    _prendre_instantane();
    // Tab goes as the document reads, whatever order its parts were made in
    // (the help on issuing stands before the buttons it explains).
    clavier::suivre_l_ecran(this);
    // Typing starts with the client.
    clavier::commencer_au_premier_champ(this);
    // Built whole: it opens at its remembered size, or maximised.
    style::preparer_grand(this, conn, CLE_FENETRE);
}

EditeurFacture::~EditeurFacture() = default;

void EditeurFacture::_construire_bas() {
    // The totals stand above the buttons, out of the scrolling document: in
    // sight at any size of the window, however long the document runs.
    lbl_totaux = new QLabel(this);
    lbl_totaux->setObjectName(QStringLiteral("lbl_totaux"));
    lbl_totaux->setAlignment(Qt::AlignRight);
    lbl_totaux->setWordWrap(true);  // a refusal's sentence takes its place
    lbl_note = new QLabel(this);
    lbl_note->setObjectName(QStringLiteral("lbl_note"));
    lbl_note->setWordWrap(true);

    QDialogButtonBox* boite = gestion::boutons_sauver_sortir(this, [this] { return _enregistrer(); });
    boite->setObjectName(QStringLiteral("boutons"));
    lbl_statut = gestion::lbl_statut(this);
    lbl_statut->setObjectName(QStringLiteral("lbl_statut"));
    // "Finaliser…" is the editor's one primary action.
    b_enregistrer = style::ordinaire(boite->findChild<QPushButton*>(QStringLiteral("b_enregistrer")));
    // The preview shows the document saved first.
    b_visualiser = boite->addButton(tr("👁 &Visualiser"), QDialogButtonBox::ActionRole);
    b_visualiser->setObjectName(QStringLiteral("b_visualiser"));
    consultation::relier(b_visualiser, &QPushButton::clicked, this, [this] { _visualiser(); });
    b_finaliser = style::primaire(boite->addButton(tr("&Finaliser…"), QDialogButtonBox::ActionRole));
    b_finaliser->setObjectName(QStringLiteral("b_finaliser"));
    consultation::relier(b_finaliser, &QPushButton::clicked, this, [this] { _finaliser(); });

    // The legend, the status, the help on issuing and the buttons share the last line: a
    // draft has no status, and the help alone on a line of its own looked lost.
    // That line stays in sight under the scrolling document; its own widget
    // takes the buttons in, which styles them with their class.
    auto* pied = new QWidget(this);
    auto* bas = new QVBoxLayout(pied);
    bas->setContentsMargins(9, 4, 9, 9);
    bas->addWidget(lbl_totaux);
    bas->addWidget(lbl_note);
    auto* ligne_bas = new QHBoxLayout;
    bas->addLayout(ligne_bas);
    // The legend of the marks stays in sight under the scrolling document.
    ligne_bas->addWidget(libelles::legende_obligatoire(this));
    ligne_bas->addWidget(lbl_statut);
    ligne_bas->addStretch(1);
    ligne_bas->addWidget(aide::bouton_info("finaliser", this));
    ligne_bas->addWidget(boite);
    layout()->addWidget(pied);
}

void EditeurFacture::_maj_statut_document() {
    if (statut == "brouillon") return;
    b_finaliser->hide();
    lbl_statut->setText(tr("Émise — encore modifiable (une soumission n'est pas une facture)"));
}

// ------------------------------------------------------------ close guard

QStringList EditeurFacture::_etat_grille() const {
    QStringList etat;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cellules;
        if (const auto* code = qobject_cast<const QComboBox*>(table->cellWidget(r, 0))) {
            cellules << code->currentText();
        }
        for (int c = 1; c <= 3; ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            cellules << (item ? item->text() : QString());
        }
        const QTableWidgetItem* desc = table->item(r, 1);
        cellules << (desc ? desc->data(ROLE_META).toStringList().join(QLatin1Char('|')) : QString());
        etat << cellules.join(QChar(0x1f));
    }
    return etat;
}

void EditeurFacture::_prendre_instantane() {
    instantane_grille_ = _etat_grille();
    gestion::surveiller_modifications(this, [this] { return _etat_grille() != instantane_grille_; });
}

void EditeurFacture::marquer_enregistre(std::int64_t id) {
    facture_id = id;
    gestion::marquer_sauve(this);
    instantane_grille_ = _etat_grille();
}

void EditeurFacture::closeEvent(QCloseEvent* ev) {
    // Reached only once the guard let the window go.
    sous_filet([this] { style::retenir_taille(this, conn, CLE_FENETRE); });
    QDialog::closeEvent(ev);
}

}  // namespace app::editeur
