#include "onglets_fabrique.h"

#include "fenetre_principale.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

QWidget* fabriquer_onglet(const DefinitionOnglet& onglet, FenetrePrincipale&) {
    // Stand-in until the list tabs are put in.
    auto* page = new QWidget;
    page->setObjectName(QString::fromUtf8(onglet.nom));
    auto* lay = new QVBoxLayout(page);
    auto* texte = new QLabel(QObject::tr("Bientôt disponible."), page);
    texte->setAlignment(Qt::AlignCenter);
    texte->setStyleSheet(QStringLiteral("color:#64748B"));
    lay->addWidget(texte);
    return page;
}

}  // namespace app
