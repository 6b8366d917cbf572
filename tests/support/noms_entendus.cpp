/*
 * Compares two views of a window: the tree Qt's accessibility layer gives a screen reader, and the
 * widgets that the Tab key can reach. Two recursive walks gather the tree's objects and its texts;
 * `fautes` then checks the texts, looks up each reachable widget among the objects, and returns
 * one sentence per problem, an empty list when it finds none. `fautes_page_par_page` repeats that
 * check after bringing tab pages forward. The window must be shown first, because hidden controls
 * are skipped.
 */
#include "noms_entendus.h"

#include "app/commun/accessibilite.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace test::noms {

namespace {

// A control the keyboard reaches in its window as it shows now.
bool atteint(const QWidget* w) {
    // The focus policy is a set of bits, so the mask also accepts policies that add click or wheel
    // focus to Tab. A control on a tab page that is not in front is not visible and is left out.
    if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) return false;
    // A widget with a proxy hands its focus on, so the proxy is the one to be judged.
    if (w->focusProxy() != nullptr) return false;
    // A spin box's own line is heard through its owner; a drop-down's editable line is a field of its own.
    return !(qobject_cast<const QLineEdit*>(w) && qobject_cast<const QAbstractSpinBox*>(w->parentWidget()));
}

// Inside a list or a grid: the reader hears it through the grid's cells.
bool dans_une_grille(const QWidget* w) {
    // The search starts at the parent: a list or grid is not inside itself and is still checked in
    // full.
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    }
    return false;
}

// The objects of the reader's tree under `racine`, the cells of tables aside.
void parcourir(QAccessibleInterface* racine, std::set<const QObject*>& vus, int profondeur = 0) {
    // The depth limit ends the recursion even if the tree loops; the root is level 0, so level 60
    // is the last one read.
    if (racine == nullptr || profondeur > 60) return;
    if (racine->object() != nullptr) vus.insert(racine->object());
    const QAccessible::Role role = racine->role();
    // The table's own object is already recorded at this point; only what lies below it is left
    // out.
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) return;
    for (int i = 0; i < racine->childCount(); ++i) parcourir(racine->child(i), vus, profondeur + 1);
}

// Every text of the reader's tree under `racine`, with the class of what
// gives it, the cells of tables aside.
void textes_de(QAccessibleInterface* racine, std::vector<std::pair<QString, QString>>& textes, int profondeur = 0) {
    if (racine == nullptr || profondeur > 60) return;
    const QObject* o = racine->object();
    const QString classe = o ? QString::fromLatin1(o->metaObject()->className()) : QString();
    for (const QAccessible::Text quoi :
         {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
        const QString texte = racine->text(quoi);
        if (!texte.isEmpty()) textes.emplace_back(classe, texte);
    }
    const QAccessible::Role role = racine->role();
    if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree) return;
    for (int i = 0; i < racine->childCount(); ++i) textes_de(racine->child(i), textes, profondeur + 1);
}

// The marks that let a path wrap on screen: a reader spells out the path
// letter by letter when they reach it.
bool porte_des_marques(const QString& texte) { return texte.contains(QChar(0x2060)) || texte.contains(QChar(0x200B)); }

QString decrire(const QWidget* w, const QString& ou, const QString& nom) {
    // For example "Fiche · QLineEdit « champ » nommé « Ville »": the prefix, the class, the object
    // name, then the name heard.
    return ou + QStringLiteral(" · ") + QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") +
           w->objectName() + QStringLiteral(" » nommé « ") + nom + QStringLiteral(" »");
}

}  // namespace

std::set<const QObject*> arbre_entendu(QWidget& racine) {
    std::set<const QObject*> vus;
    parcourir(QAccessible::queryAccessibleInterface(&racine), vus);
    return vus;
}

QStringList textes_entendus(QWidget& racine) {
    std::vector<std::pair<QString, QString>> entendus;
    textes_de(QAccessible::queryAccessibleInterface(&racine), entendus);
    QStringList textes;
    for (const auto& [classe, texte] : entendus) textes << texte;
    return textes;
}

bool porte_un_symbole(const QString& nom) {
    // Whole code points are needed: U+1F4C1 is stored as two surrogates, and neither half alone
    // would fall in the range below.
    for (const uint c : nom.toUcs4()) {
        const QChar::Category sorte = QChar::category(c);
        // U+FE0F, which asks for the emoji form, is a combining mark and not a symbol, so it is
        // tested by value. Mathematical and currency signs such as "+" or "$" pass.
        if (sorte == QChar::Symbol_Other || c == 0xFE0F || (c >= 0x1F000 && c <= 0x1FAFF)) return true;
    }
    return false;
}

QStringList fautes(QWidget& fenetre, const QString& ou) {
    std::set<const QObject*> arbre;
    parcourir(QAccessible::queryAccessibleInterface(&fenetre), arbre);
    QStringList f;
    std::vector<std::pair<QString, QString>> entendus;
    textes_de(QAccessible::queryAccessibleInterface(&fenetre), entendus);
    // These texts include those of labels and other objects the keyboard never reaches, which the
    // loop over controls below would miss.
    for (const auto& [classe, texte] : entendus) {
        if (porte_des_marques(texte)) {
            f << ou + QStringLiteral(" · ") + classe + QStringLiteral(" lu avec les marques d'un chemin : « ") + texte +
                     QStringLiteral(" »");
        }
    }
    // Keeps the first control met under each name, so a third one with the same name is also
    // reported against the first.
    std::map<QString, const QWidget*> noms_vus;
    for (QWidget* w : fenetre.findChildren<QWidget*>()) {
        // `findChildren` also returns the widgets of child dialogs, whose `window()` is the
        // dialog; names need only be unique within one window.
        if (!atteint(w) || w->window() != &fenetre) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        const QString nom = i->text(QAccessible::Name);
        const QString qui = decrire(w, ou, nom);
        if (nom.trimmed().isEmpty()) f << qui + QStringLiteral(" : sans nom");
        if (nom.contains(QLatin1Char('<'))) f << qui + QStringLiteral(" : du code HTML");
        if (porte_un_symbole(nom)) f << qui + QStringLiteral(" : un symbole lu à voix haute");
        // A drop-down can pass the empty name check above on its current value, so the name set
        // for it is asked for separately.
        if (qobject_cast<QComboBox*>(w) && app::accessibilite::nom(w).isEmpty()) {
            f << qui + QStringLiteral(" : liste nommée par sa valeur");
        }
        // The walk stops at tables, lists and trees, so an editor inside one would be missing from
        // `arbre` without being at fault.
        if (!dans_une_grille(w) && arbre.count(w) == 0) f << qui + QStringLiteral(" : absent de l'arbre");
        // Blank names are already reported above; without this test, two unnamed controls would
        // also count as duplicates of each other.
        if (!dans_une_grille(w) && !nom.trimmed().isEmpty()) {
            const auto [deja, nouveau] = noms_vus.emplace(nom.trimmed(), w);
            if (!nouveau) f << qui + QStringLiteral(" : même nom qu'un autre « ") + deja->second->objectName() + QStringLiteral(" »");
        }
    }
    return f;
}

QStringList fautes_page_par_page(QWidget& fenetre, const QString& ou) {
    QStringList f = fautes(fenetre, ou);
    for (QTabWidget* onglets : fenetre.findChildren<QTabWidget*>()) {
        if (!onglets->isVisible()) continue;
        const int avant = onglets->currentIndex();
        for (int i = 0; i < onglets->count(); ++i) {
            onglets->setCurrentIndex(i);
            // Lets the events posted by the page change, and those they post in turn, be handled
            // before the page is examined.
            for (int k = 0; k < 5; ++k) QCoreApplication::processEvents();
            f << fautes(fenetre, ou + QStringLiteral(" › ") + onglets->tabText(i));
        }
        // The page that was in front comes back, so the next tab widget is examined with the
        // window as it was found.
        onglets->setCurrentIndex(avant);
    }
    // Only identical lines merge. A fault outside the tabs keeps one line under `ou` and one per
    // page title: up to four lines with three pages.
    f.removeDuplicates();
    return f;
}

}  // namespace test::noms
