/*
 * Turns off the controls that write while the company followed is only looked at, and keeps them
 * off. Marking a control sets a property on it and hooks its change notices; the marking and each
 * notice ask the newest Suivi alive for its connection and, in a consultation, disable the control
 * and give it the reason as tooltip and status tip. The sweep over a window does the same from the
 * connection it is handed, and refuser stops the act itself if a marked control was left on.
 */
#include "consultation.h"

#include "demandes.h"

#include "moteur/stockage/bd.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include <vector>

namespace app::consultation {

namespace {

constexpr char PROPRIETE[] = "_ecrit_la_compagnie";

// The companies followed, the last made last; none outside a main window.
std::vector<const Suivi*>& suivis() {
    static std::vector<const Suivi*> v;
    return v;
}

// Each setter runs only when it would change something: these calls raise the very events that
// Gardien answers by coming back here, and the pass that finds nothing left to change ends the
// loop.
void eteindre(QWidget& controle, const QString& raison) {
    if (controle.isEnabled()) controle.setEnabled(false);
    if (controle.toolTip() != raison) controle.setToolTip(raison);
    if (controle.statusTip() != raison) controle.setStatusTip(raison);
}

// The same tests end the loop for an action, whose changed signal, emitted by these setters, leads
// back here through the connection made in marquer.
void eteindre(QAction& action, const QString& raison) {
    if (action.isEnabled()) action.setEnabled(false);
    if (action.toolTip() != raison) action.setToolTip(raison);
    if (action.statusTip() != raison) action.setStatusTip(raison);
    // A menu shows its entries' tooltips only when asked to.
    for (QObject* o = action.parent(); o != nullptr; o = o->parent()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) menu->setToolTipsVisible(true);
    }
}

void eteindre(QObject& controle, const QString& raison) {
    if (auto* action = qobject_cast<QAction*>(&controle)) {
        eteindre(*action, raison);
    } else if (controle.isWidgetType()) {
        eteindre(static_cast<QWidget&>(controle), raison);
    }
}

// Off with its reason when the company followed is only looked at.
void appliquer_a(QObject& controle) {
    // Nothing is ever turned on here: outside a consultation a control keeps the state its own
    // window gave it.
    if (const std::optional<QString> r = raison()) eteindre(controle, *r);
}

// A marked widget turned on again, or given another tooltip, by its own
// window: off again, with its reason.
class Gardien : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* ev) override {
        if (ev->type() == QEvent::EnabledChange || ev->type() == QEvent::ToolTipChange) appliquer_a(*objet);
        return false;
    }
};

Gardien& gardien() {
    // One filter, made at the first need and owned by the application object, serves every marked
    // widget.
    static Gardien* g = new Gardien(QCoreApplication::instance());
    return *g;
}

}  // namespace

QObject* marquer(QObject* controle) {
    // A control already marked goes back untouched, so a second marking adds no second connection.
    if (controle == nullptr || marque(*controle)) return controle;
    controle->setProperty(PROPRIETE, true);
    if (auto* action = qobject_cast<QAction*>(controle)) {
        QObject::connect(action, &QAction::changed, action, [action] { appliquer_a(*action); });
    } else if (controle->isWidgetType()) {
        controle->installEventFilter(&gardien());
    }
    appliquer_a(*controle);
    return controle;
}

bool marque(const QObject& controle) { return controle.property(PROPRIETE).toBool(); }

bool refuser(const QObject& controle) {
    if (!marque(controle)) return false;
    const std::optional<QString> r = raison();
    if (!r) return false;
    // Read as a property, the words come the same way from a button or an action: "&Supprimer…"
    // titles the warning "Supprimer".
    QString titre = controle.property("text").toString();
    titre.remove(QLatin1Char('&')).remove(QChar(0x2026));
    const auto* widget = qobject_cast<const QWidget*>(&controle);
    titre = titre.trimmed();
    avertissement(widget ? widget->window() : nullptr, titre.isEmpty() ? QStringLiteral("Zelo") : titre, *r);
    return true;
}

Suivi::Suivi(Source conn) : conn_(std::move(conn)) { suivis().push_back(this); }

// Erased by address, so followers may go in any order; the newest one left is followed next.
Suivi::~Suivi() { std::erase(suivis(), this); }

std::optional<QString> raison() {
    if (suivis().empty()) return std::nullopt;
    const moteur::bd::Connexion& conn = suivis().back()->connexion();
    if (!conn.consultation()) return std::nullopt;
    return pourquoi(conn);
}

QString pourquoi(const moteur::bd::Connexion& conn) {
    return QString::fromStdString(conn.motif_consultation()) + QLatin1Char(' ') +
           QCoreApplication::translate("consultation", "Vous pouvez tout regarder et imprimer, mais rien modifier.");
}

void appliquer(QWidget& racine, const moteur::bd::Connexion& conn) {
    if (!conn.consultation()) return;
    const QString raison = pourquoi(conn);
    for (QWidget* w : racine.findChildren<QWidget*>()) {
        if (marque(*w)) eteindre(*w, raison);
    }
    for (QAction* action : racine.findChildren<QAction*>()) {
        if (marque(*action)) eteindre(*action, raison);
    }
}

}  // namespace app::consultation
