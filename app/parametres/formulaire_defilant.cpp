#include "formulaire_defilant.h"

#include <QDialog>
#include <QFormLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app::parametres {

QFormLayout* formulaire_defilant(QDialog* dlg) {
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto* interieur = new QWidget;
    auto* f = new QFormLayout(interieur);
    zone->setWidget(interieur);
    lay->addWidget(zone);
    return f;
}

}  // namespace app::parametres
