#include "fiche_cadre.h"

#include "app/aide/aide.h"
#include "app/commun/clavier.h"
#include "app/commun/gestion.h"
#include "app/commun/libelles.h"
#include "app/commun/montant_texte.h"

#include "moteur/commun/texte.h"
#include "moteur/demarrage/premier_demarrage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


namespace app::fiches {

namespace {

// A scroll area that asks for the room of its whole form, within the screen:
// the card opens showing every row, and scrolls only on a small screen.
class ZoneFiche : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        QSize voulue = widget()->sizeHint();
        voulue.rwidth() += verticalScrollBar()->sizeHint().width();
        if (const QScreen* ecran = screen()) {
            const QSize dispo = ecran->availableGeometry().size() * 9 / 10;
            voulue = voulue.boundedTo(dispo);
        }
        return voulue;
    }
};

// The toolkit opens a window at most two thirds of the screen high: the card
// takes, as it is first shown, the height its form asks for (already bounded
// by the screen). Shown before the window is, it opens at that size.
class OuvertureEntiere : public QObject {
public:
    OuvertureEntiere(QDialog* dlg, const ZoneFiche* zone) : QObject(dlg), dlg_(dlg), zone_(zone) {
        dlg->installEventFilter(this);
    }

    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (objet == dlg_ && evenement->type() == QEvent::Show) {
            dlg_->removeEventFilter(this);
            // The form's room, and the foot's under it where the card has one.
            const QMargins marges = dlg_->layout()->contentsMargins();
            QSize voulue = zone_->sizeHint().grownBy(marges);
            for (int i = 0; i < dlg_->layout()->count(); ++i) {
                const QWidget* w = dlg_->layout()->itemAt(i)->widget();
                if (w != nullptr && w != zone_) voulue.rheight() += w->sizeHint().height() + dlg_->layout()->spacing();
            }
            dlg_->resize(dlg_->size().expandedTo(voulue));
        }
        return false;
    }

private:
    QDialog* dlg_;
    const ZoneFiche* zone_;
};

}  // namespace

QFormLayout* cadre_fiche(QDialog* dlg) {
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* zone = new ZoneFiche(dlg);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    clavier::zone_de_champs(zone);
    auto* interieur = new QWidget(zone);
    auto* formulaire = new QFormLayout(interieur);
    zone->setWidget(interieur);
    lay->addWidget(zone);
    new OuvertureEntiere(dlg, zone);
    return formulaire;
}

void pied_de_fiche(QDialog* dlg, std::function<bool()> sauver) {
    // Their own widget takes the buttons in, which styles them with their class.
    QDialogButtonBox* boutons = gestion::boutons_sauver_sortir(dlg, std::move(sauver));
    auto* pied = new QWidget(dlg);
    auto* rangee = new QHBoxLayout(pied);
    rangee->setContentsMargins(9, 6, 9, 9);
    rangee->addWidget(libelles::legende_obligatoire(dlg));
    rangee->addWidget(gestion::lbl_statut(dlg), 1);
    rangee->addWidget(boutons);
    dlg->layout()->addWidget(pied);
}

QHBoxLayout* avec_aide(QWidget* champ, const std::string& cle, QWidget* parent) {
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(champ, 1);
    rangee->addWidget(aide::bouton_info(cle, parent));
    return rangee;
}

QStringList en_qstrings(const std::vector<std::string>& noms) {
    QStringList liste;
    for (const std::string& nom : noms) liste << QString::fromStdString(nom);
    return liste;
}

std::optional<std::string> saisi(const QString& texte) {
    return moteur::texte::rogner_ou_rien(texte.toStdString());
}

std::optional<moteur::Decimal> nombre_ou_rien(const QString& texte) {
    if (texte.trimmed().isEmpty()) return std::nullopt;
    return moteur::premier_demarrage::decimal_qc(texte.toStdString());
}

QString texte_stocke(const moteur::bd::Valeur& valeur) { return valeur.est_nul() ? QString() : valeur.qtexte(); }

QString nombre_stocke(const moteur::bd::Valeur& valeur) {
    if (valeur.est_nul()) return {};
    return montant_texte(valeur.decimal());
}

}  // namespace app::fiches
