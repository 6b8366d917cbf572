#include "formulaire_defilant.h"

#include "app/commun/clavier.h"

#include <QDialog>
#include <QFormLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app::parametres {

QFormLayout* formulaire_defilant(QDialog* dlg) {
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    clavier::zone_de_champs(zone);
    auto* interieur = new QWidget;
    auto* f = new QFormLayout(interieur);
    zone->setWidget(interieur);
    lay->addWidget(zone);
    return f;
}

void ajuster_au_formulaire(QDialog* dlg) {
    auto* zone = dlg->findChild<QScrollArea*>();
    if (zone == nullptr || zone->widget() == nullptr) return;
    const QSize voulu = zone->widget()->sizeHint();
    dlg->resize(voulu.width() + zone->verticalScrollBar()->sizeHint().width(), voulu.height() + 4);
}

}  // namespace app::parametres
