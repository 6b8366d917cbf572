/*
 * Nests an empty form in a scrolling body, inside a layout owned by the dialog, and returns it for
 * the caller to fill.
 */
#include "formulaire_defilant.h"

#include "app/commun/ecran.h"

#include <QDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace app::parametres {

QFormLayout* formulaire_defilant(QDialog* dlg) {
    auto* lay = new QVBoxLayout(dlg);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* interieur = new QWidget;
    auto* f = new QFormLayout(interieur);
    lay->addWidget(new ecran::Corps(interieur, dlg));
    return f;
}

}  // namespace app::parametres
