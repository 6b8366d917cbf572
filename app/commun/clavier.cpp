#include "clavier.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace app::clavier {

namespace {

// The widget that takes the focus given to `w`.
QWidget* destinataire(QWidget* w) {
    while (w->focusProxy() != nullptr) w = w->focusProxy();
    return w;
}

// Whether `w` shows with its window. A widget just placed is hidden until
// its window or its layout shows it, without being hidden by the program.
bool montre_avec(const QWidget* w, const QWidget* fenetre) {
    for (; w != nullptr && w != fenetre; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    }
    return true;
}

// A widget Tab stops on, seen from its window.
bool atteint_par_tab(QWidget* w, const QWidget* fenetre) {
    const QWidget* cible = destinataire(w);
    return cible->isEnabled() && (cible->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->window() == fenetre &&
           montre_avec(w, fenetre) && montre_avec(cible, fenetre);
}

bool tab_avec_ctrl(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

GrilleSaisie::GrilleSaisie(int rangees, int colonnes, QWidget* parent) : QTableWidget(rangees, colonnes, parent) {}

bool GrilleSaisie::au_bord(bool suivant) {
    const QModelIndex ici = currentIndex();
    if (rowCount() == 0 || columnCount() == 0) return true;
    if (!ici.isValid()) return false;
    const QModelIndex apres = moveCursor(suivant ? MoveNext : MovePrevious, Qt::NoModifier);
    if (!apres.isValid()) return true;
    const auto rang = [](const QModelIndex& i) { return std::pair{i.row(), i.column()}; };
    return suivant ? rang(apres) <= rang(ici) : rang(apres) >= rang(ici);
}

bool GrilleSaisie::focusNextPrevChild(bool suivant) {
    if (!au_bord(suivant)) return QTableWidget::focusNextPrevChild(suivant);
    // Alone in its window, the grid keeps the focus rather than go round.
    sortir(this, suivant);
    return true;
}

void GrilleSaisie::keyPressEvent(QKeyEvent* evenement) {
    if (!tab_avec_ctrl(evenement)) {
        QTableWidget::keyPressEvent(evenement);
        return;
    }
    const bool suivant = evenement->key() == Qt::Key_Tab && (evenement->modifiers() & Qt::ShiftModifier) == 0;
    sortir(this, suivant);
    evenement->accept();
}

void GrilleSaisie::closeEditor(QWidget* editeur, QAbstractItemDelegate::EndEditHint indice) {
    const bool tab = indice == QAbstractItemDelegate::EditNextItem || indice == QAbstractItemDelegate::EditPreviousItem;
    const bool suivant = indice == QAbstractItemDelegate::EditNextItem;
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    if (!tab || !(ctrl || au_bord(suivant))) {
        QTableWidget::closeEditor(editeur, indice);
        return;
    }
    // The cell keeps what was typed (the delegate committed it first).
    QTableWidget::closeEditor(editeur, QAbstractItemDelegate::NoHint);
    sortir(this, suivant);
}

void liste(QAbstractItemView* vue, const std::function<void(int)>& ouvrir) {
    vue->setTabKeyNavigation(false);
    if (!ouvrir) return;
    for (const Qt::Key touche : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* raccourci = new QShortcut(QKeySequence(touche), vue);
        raccourci->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(raccourci, &QShortcut::activated, vue, [vue, ouvrir] {
            const int rangee = vue->currentIndex().row();
            if (rangee >= 0) ouvrir(rangee);
        });
    }
}

void zone_de_champs(QAbstractScrollArea* zone) { zone->setFocusPolicy(Qt::NoFocus); }

bool sortir(QWidget* depuis, bool suivant) {
    const QWidget* fenetre = depuis->window();
    for (QWidget* w = suivant ? depuis->nextInFocusChain() : depuis->previousInFocusChain(); w != depuis;
         w = suivant ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (depuis->isAncestorOf(w) || !atteint_par_tab(w, fenetre)) continue;
        QWidget* cible = destinataire(w);
        if (cible == depuis || depuis->isAncestorOf(cible)) continue;
        cible->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

QWidget* premier_champ(const QWidget* racine) {
    QWidget* fenetre = racine->window();
    QWidget* w = fenetre;
    do {
        if (racine->isAncestorOf(w) && atteint_par_tab(w, fenetre)) return destinataire(w);
        w = w->nextInFocusChain();
    } while (w != fenetre);
    return nullptr;
}

void commencer_par(QWidget* champ) {
    if (champ != nullptr) champ->setFocus(Qt::OtherFocusReason);
}

void commencer_au_premier_champ(const QWidget* racine) { commencer_par(premier_champ(racine)); }

}  // namespace app::clavier
