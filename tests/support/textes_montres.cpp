/*
 * Gathers the texts of a window by searching its whole tree of child objects, kind by kind, and
 * appending what it finds to a list the caller owns. One walk keeps texts as displayed, cleaned of
 * markup and mnemonic marks; the other keeps names in the form app::accessibilite gives them.
 * Neither tests visibility, so hidden pages and closed menus count too, and repeated texts stay
 * repeated.
 */
#include "textes_montres.h"

#include "app/commun/accessibilite.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QWizardPage>

namespace test::montres {

QString lu(const QString& texte) {
    QString t = Qt::mightBeRichText(texte) ? QTextDocumentFragment::fromHtml(texte).toPlainText() : texte;
    // A doubled "&" stands for a real one, so it is set aside before the single marks go: "&Lire
    // && signer" ends as "Lire & signer". Without this step both signs would be lost.
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t.simplified();
}

// Widgets without text leave empty strings in the list. The search covers descendants only, so
// `racine` itself gives just its window title.
void recueillir(const QWidget& racine, QStringList& textes) {
    textes << lu(racine.windowTitle());
    for (const QAbstractButton* w : racine.findChildren<QAbstractButton*>()) textes << lu(w->text());
    for (const QLabel* w : racine.findChildren<QLabel*>()) textes << lu(w->text());
    for (const QGroupBox* w : racine.findChildren<QGroupBox*>()) textes << lu(w->title());
    for (const QTabWidget* w : racine.findChildren<QTabWidget*>()) {
        for (int i = 0; i < w->count(); ++i) textes << lu(w->tabText(i));
    }
    for (const QComboBox* w : racine.findChildren<QComboBox*>()) {
        for (int i = 0; i < w->count(); ++i) textes << lu(w->itemText(i));
    }
    for (const QMenu* m : racine.findChildren<QMenu*>()) textes << lu(m->title());
    for (const QAction* a : racine.findChildren<QAction*>()) textes << lu(a->text());
    for (const QWizardPage* p : racine.findChildren<QWizardPage*>()) textes << lu(p->title()) << lu(p->subTitle());
}

namespace {

// Heard as a name: no pictograph, no markup, no "&".
QString nom(const QString& texte) { return app::accessibilite::texte_entendu(texte); }

}  // namespace

void commandes(const QWidget& racine, QStringList& noms) {
    noms << nom(racine.windowTitle());
    for (const QAbstractButton* w : racine.findChildren<QAbstractButton*>()) noms << nom(w->text());
    for (const QGroupBox* w : racine.findChildren<QGroupBox*>()) noms << nom(w->title());
    // Searching for the bars covers tab widgets as well, since each holds its own bar.
    for (const QTabBar* w : racine.findChildren<QTabBar*>()) {
        for (int i = 0; i < w->count(); ++i) noms << nom(w->tabText(i));
    }
    for (const QComboBox* w : racine.findChildren<QComboBox*>()) {
        for (int i = 0; i < w->count(); ++i) noms << nom(w->itemText(i));
    }
    for (const QMenu* m : racine.findChildren<QMenu*>()) noms << nom(m->title());
    for (const QAction* a : racine.findChildren<QAction*>()) noms << nom(a->text());
    for (const QWizardPage* p : racine.findChildren<QWizardPage*>()) noms << nom(p->title());
    for (const QFormLayout* f : racine.findChildren<QFormLayout*>()) {
        for (int r = 0; r < f->rowCount(); ++r) {
            const QLayoutItem* tete = f->itemAt(r, QFormLayout::LabelRole);
            // A row that spans both columns has no label item, and a label item may hold a layout
            // rather than a widget.
            if (tete == nullptr || tete->widget() == nullptr) continue;
            if (const auto* l = qobject_cast<const QLabel*>(tete->widget())) {
                noms << nom(l->text());
            } else if (const auto* dedans = tete->widget()->findChild<QLabel*>()) {
                // The label sits inside a container widget; the first one found names the row.
                noms << nom(dedans->text());
            }
        }
    }
    for (const QLabel* l : racine.findChildren<QLabel*>()) {
        if (l->buddy() != nullptr) noms << nom(l->text());
        // A line that says what it shows before its colon ("Régime actuel : …").
        const QString texte = lu(l->text());
        const qsizetype deux_points = texte.indexOf(QRegularExpression(QStringLiteral("[ \u00A0]:")));
        // "Régime actuel : inscrit" matches at 13 and gives "Régime actuel". A colon with no space
        // before it, as in "12:30", does not match.
        if (deux_points > 0 && deux_points < 60) noms << nom(texte.left(deux_points));
    }
    for (const QTableWidget* t : racine.findChildren<QTableWidget*>()) {
        for (int c = 0; c < t->columnCount(); ++c) {
            // Null for a column whose heading was never set.
            if (const QTableWidgetItem* h = t->horizontalHeaderItem(c)) noms << nom(h->text());
        }
    }
    // Also drops empty entries the caller's list already held.
    noms.removeAll(QString());
}

}  // namespace test::montres
