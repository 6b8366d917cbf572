#include "consultation.h"

#include "moteur/stockage/bd.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

namespace app::consultation {

namespace {

constexpr char PROPRIETE[] = "_ecrit_la_compagnie";

void eteindre(QAbstractButton& bouton, const QString& raison) {
    bouton.setEnabled(false);
    bouton.setToolTip(raison);
    bouton.setStatusTip(raison);
}

void eteindre(QAction& action, const QString& raison) {
    action.setEnabled(false);
    action.setToolTip(raison);
    action.setStatusTip(raison);
    // A menu shows its entries' tooltips only when asked to.
    for (QObject* o = action.parent(); o != nullptr; o = o->parent()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) menu->setToolTipsVisible(true);
    }
}

}  // namespace

QObject* marquer(QObject* controle) {
    if (controle != nullptr) controle->setProperty(PROPRIETE, true);
    return controle;
}

bool marque(const QObject& controle) { return controle.property(PROPRIETE).toBool(); }

QString pourquoi(const moteur::bd::Connexion& conn) {
    return QString::fromStdString(conn.motif_consultation()) + QLatin1Char(' ') +
           QCoreApplication::translate("consultation", "Vous pouvez tout regarder et imprimer, mais rien modifier.");
}

void appliquer(QWidget& racine, const moteur::bd::Connexion& conn) {
    if (!conn.consultation()) return;
    const QString raison = pourquoi(conn);
    for (QAbstractButton* bouton : racine.findChildren<QAbstractButton*>()) {
        if (marque(*bouton)) eteindre(*bouton, raison);
    }
    for (QAction* action : racine.findChildren<QAction*>()) {
        if (marque(*action)) eteindre(*action, raison);
    }
}

}  // namespace app::consultation
