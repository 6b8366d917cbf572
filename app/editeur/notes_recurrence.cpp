// The recurrence row (invoices only, refused for the walk-in client) and the
// notes: one printed on the document, one kept for the user alone.

#include "editeur_facture.h"

#include "app/aide/aide.h"
#include "app/commun/clavier.h"
#include "app/commun/accessibilite.h"
#include "app/commun/filet.h"
#include "app/commun/libelles.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"
#include "app/commun/widgets_dates.h"

#include "moteur/commun/horloge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace app::editeur {

// The box, frequency and date are created for every kind of document, but laid out only for an
// invoice.
void EditeurFacture::_construire_recurrence(QVBoxLayout* lay) {
    rec = new QCheckBox(tr("Facture récurrente (modèle)"), this);
    rec->setObjectName(QStringLiteral("rec"));
    rec->setStyleSheet(QStringLiteral("color:#B42318;font-weight:600"));
    rec_freq = new QComboBox(this);
    rec_freq->setObjectName(QStringLiteral("rec_freq"));
    libelles::remplir(rec_freq, libelles::frequences());
    // The first date proposed is one month from today.
    rec_date = new widgets_dates::ChampDate(moteur::horloge::aujourdhui().addMonths(1), this);
    rec_date->setObjectName(QStringLiteral("rec_date"));
    rec_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // _maj_recurrente() also rewrites the caption of b_finaliser, so that button must exist before
    // the box is first toggled.
    connect(rec, &QCheckBox::toggled, this, garde([this] { _maj_recurrente(); }));
    // The three widgets are already children of the editor; without hide() they would appear over
    // it, outside any layout. This path also returns before lbl_rec_raison is created, which is
    // why _maj_recurrente() tests that label before using it.
    if (type_doc != "facture") {
        // Read by saving and loading whatever the kind, never shown for a quote.
        rec->hide();
        rec_freq->hide();
        rec_date->hide();
        return;
    }
    // Each label with its field: on a narrow screen they go on to a second line.
    auto* ligne_r = new RangeeSouple;
    ligne_r->addGroupe({rec, aide::bouton_info("recurrente", this)});
    ligne_r->addGroupe({accessibilite::libelle(tr("Fréquence"), rec_freq), rec_freq});
    ligne_r->addGroupe({accessibilite::libelle(tr("Prochaine"), rec_date), rec_date});
    lbl_rec_raison = new QLabel(tr("⚠ Il faut une fiche client pour une récurrente"), this);
    lbl_rec_raison->setObjectName(QStringLiteral("lbl_rec_raison"));
    lbl_rec_raison->setStyleSheet("color:#B42318;" + style::police(style::NOTE));
    // Stays hidden until _maj_recurrente() finds a client that cannot have a recurring invoice.
    lbl_rec_raison->hide();
    ligne_r->addGroupe({lbl_rec_raison});
    ligne_r->addStretch();
    lay->addLayout(ligne_r);
}

// A button styled as a link opens and closes a zone holding both notes. The zone starts hidden, in
// agreement with the button's first caption.
void EditeurFacture::_construire_notes(QVBoxLayout* lay) {
    auto* ligne_bn = new QHBoxLayout;
    b_notes = new QPushButton(tr("＋ Ajouter des n&otes"), this);
    b_notes->setObjectName(QStringLiteral("b_notes"));
    b_notes->setStyleSheet(
        QStringLiteral("QPushButton{border:none;color:#2563EB;text-align:left;padding:2px;background:transparent}"
                       "QPushButton:focus{text-decoration:underline}"));
    b_notes->setCursor(Qt::PointingHandCursor);
    connect(b_notes, &QPushButton::clicked, this, garde([this] { _basculer_notes(); }));
    ligne_bn->addWidget(b_notes);
    ligne_bn->addWidget(aide::bouton_info("notes", this));
    ligne_bn->addStretch(1);
    lay->addLayout(ligne_bn);

    zone_notes = new QWidget(this);
    zone_notes->setObjectName(QStringLiteral("zone_notes"));
    auto* zn = new QVBoxLayout(zone_notes);
    zn->setContentsMargins(0, 0, 0, 0);
    note_client = clavier::multiligne(new QTextEdit(zone_notes));
    note_client->setObjectName(QStringLiteral("note_client"));
    // Plain text only: formatting in pasted text is dropped.
    note_client->setAcceptRichText(false);
    note_client->setMaximumHeight(style::a_l_echelle(56));
    note_client->setAccessibleName(tr("Note au client, imprimée sur le document"));
    note_client->setPlaceholderText(
        tr("Note imprimée sur la %1 — ex. « Merci de votre confiance! » (figée à l'émission)")
            .arg(titre_type(type_doc).toLower()));
    note_interne = clavier::multiligne(new QTextEdit(zone_notes));
    note_interne->setObjectName(QStringLiteral("note_interne"));
    note_interne->setAcceptRichText(false);
    note_interne->setMaximumHeight(style::a_l_echelle(56));
    note_interne->setAccessibleName(tr("Note interne, jamais vue par le client"));
    note_interne->setPlaceholderText(
        tr("Note interne — jamais visible au client (modifiable même après l'émission)"));
    // The tinted background sets the private note apart from the printed one just above it.
    note_interne->setStyleSheet(QStringLiteral("QTextEdit{background:#FFFBEB}"));
    zn->addWidget(note_client);
    zn->addWidget(note_interne);
    zone_notes->hide();
    lay->addWidget(zone_notes);
}

// Brings the row into line with the client and the box. It runs when the box is toggled, and has
// to run again whenever the client changes, since the permission depends on the client.
void EditeurFacture::_maj_recurrente() {
    if (_est_occasionnel()) {
        if (rec->isChecked()) {
            // Unticking would emit toggled and enter this method again from within itself. With
            // the signal blocked, the single pass under way finishes the update.
            const QSignalBlocker bloque(rec);
            rec->setChecked(false);
        }
        rec->setEnabled(false);
        rec->setToolTip(tr("Impossible avec un client occasionnel : une facture récurrente doit savoir à qui elle "
                           "revient.\nCréez une fiche client (+ Nouveau client) pour l'activer."));
        if (lbl_rec_raison) lbl_rec_raison->show();
    } else {
        rec->setEnabled(true);
        rec->setToolTip(QString());
        if (lbl_rec_raison) lbl_rec_raison->hide();
    }
    // Read after the possible untick above, so an occasional client ends with frequency and date
    // disabled and the ordinary finalise caption, even if the box was ticked on entry.
    const bool actif = rec->isChecked();
    rec_freq->setEnabled(actif);
    rec_date->setEnabled(actif);
    // For a recurring model the same button saves the model, and its caption has to say so.
    b_finaliser->setText(actif ? tr("Enregistrer le &modèle") : tr("&Finaliser…"));
}

// With forcer the zone is shown whatever its state, and a zone already open stays open; without
// it, each call flips the zone.
void EditeurFacture::_basculer_notes(bool forcer) {
    // isHidden() reports the zone's own state, whereas isVisible() is also false while the window
    // itself is not shown. The toggle therefore works before the editor appears on screen.
    const bool visible = forcer || zone_notes->isHidden();
    zone_notes->setVisible(visible);
    // Both captions keep the & before the same letter, so the keyboard shortcut is the same
    // whether the notes are open or closed.
    b_notes->setText(visible ? tr("－ Masquer les n&otes") : tr("＋ Ajouter des n&otes"));
}

}  // namespace app::editeur
