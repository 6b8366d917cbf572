#include "clavier.h"

#include "demandes.h"
#include "indication_longue.h"
#include "roles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <optional>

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

bool retour(const QKeyEvent& e) {
    return (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && (e.modifiers() & ~Qt::KeypadModifier) == 0;
}

// A button Return presses here: Qt's own default and auto-default buttons
// answer it themselves.
QAbstractButton* bouton_pour_retour(QObject* cible) {
    auto* bouton = qobject_cast<QAbstractButton*>(cible);
    if (bouton == nullptr || !bouton->hasFocus() || !bouton->isEnabled() || bouton->isCheckable()) return nullptr;
    if (auto* pousser = qobject_cast<QPushButton*>(bouton)) {
        return pousser->autoDefault() || pousser->isDefault() ? nullptr : pousser;
    }
    return qobject_cast<QToolButton*>(bouton);
}

class RetourSurBouton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* cible, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::ShortcutOverride) return false;
        const auto* touche = static_cast<QKeyEvent*>(ev);
        if (!retour(*touche)) return false;
        QAbstractButton* bouton = bouton_pour_retour(cible);
        if (bouton == nullptr) return false;
        // The button takes the key before any shortcut of its window does.
        if (ev->type() == QEvent::ShortcutOverride) {
            ev->accept();
            return false;
        }
        if (touche->isAutoRepeat()) return true;
        auto* outil = qobject_cast<QToolButton*>(bouton);
        if (outil != nullptr && outil->menu() != nullptr && outil->popupMode() != QToolButton::DelayedPopup) {
            outil->showMenu();
        } else {
            bouton->click();
        }
        return true;
    }
};

// The place of a layout item on the screen's reading order: rows, then columns.
using Rang = std::pair<int, int>;

std::vector<std::pair<Rang, QLayoutItem*>> elements_dans_l_ordre(QLayout* disposition) {
    std::vector<std::pair<Rang, QLayoutItem*>> elements;
    auto* grille = qobject_cast<QGridLayout*>(disposition);
    auto* formulaire = qobject_cast<QFormLayout*>(disposition);
    auto* boite = qobject_cast<QBoxLayout*>(disposition);
    const bool a_rebours = boite != nullptr && (boite->direction() == QBoxLayout::RightToLeft ||
                                                 boite->direction() == QBoxLayout::BottomToTop);
    for (int i = 0; i < disposition->count(); ++i) {
        Rang rang{0, a_rebours ? -i : i};
        if (grille != nullptr) {
            int rangee = 0, colonne = 0, hauteur = 0, largeur = 0;
            grille->getItemPosition(i, &rangee, &colonne, &hauteur, &largeur);
            rang = {rangee, colonne};
        } else if (formulaire != nullptr) {
            int rangee = 0;
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            formulaire->getItemPosition(i, &rangee, &role);
            rang = {rangee, static_cast<int>(role)};
        }
        elements.emplace_back(rang, disposition->itemAt(i));
    }
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return elements;
}

bool prend_le_focus(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || w->focusProxy() != nullptr;
}

// The fields inside `w` that its window's Tab order holds (a list's cell
// widgets), in that order.
std::vector<QWidget*> champs_interieurs(QWidget* w) {
    std::vector<QWidget*> dedans;
    for (QWidget* x = w->nextInFocusChain(); x != nullptr && x != w; x = x->nextInFocusChain()) {
        if (w->isAncestorOf(x) && x->focusPolicy() != Qt::NoFocus) dedans.push_back(x);
    }
    return dedans;
}

// The fields inside `w` right after it in the Tab order: a list keeps its
// cells' widgets, reached as it is. The last of them (`w` when none).
QWidget* garder_ensemble(QWidget* w) {
    QWidget* dernier = w;
    for (QWidget* x : champs_interieurs(w)) {
        QWidget::setTabOrder(dernier, x);
        dernier = x;
    }
    return dernier;
}

// `w` right after `avant` in the Tab order, the fields inside it with it.
QWidget* placer_apres(QWidget* avant, QWidget* w) {
    QWidget::setTabOrder(avant, w);
    return garder_ensemble(w);
}

void dans_l_ordre(const std::vector<QWidget*>& champs) {
    if (champs.empty()) return;
    QWidget* dernier = garder_ensemble(champs.front());
    for (std::size_t i = 1; i < champs.size(); ++i) dernier = placer_apres(dernier, champs[i]);
}

// The fields Tab stops on under `disposition`, in its order; a widget that
// takes the focus itself counts as one, whatever it holds.
// The layout that places a widget's fields: its own, or its page's in a
// scrolling area.
QLayout* disposition_de(const QWidget& w) {
    if (const auto* zone = qobject_cast<const QScrollArea*>(&w); zone && zone->widget()) return zone->widget()->layout();
    return w.layout();
}

void champs_dans_l_ordre(QLayout* disposition, std::vector<QWidget*>& champs) {
    for (const auto& [rang, element] : elements_dans_l_ordre(disposition)) {
        if (QLayout* interieure = element->layout()) {
            champs_dans_l_ordre(interieure, champs);
            continue;
        }
        QWidget* w = element->widget();
        if (w == nullptr) continue;
        if (prend_le_focus(w)) {
            champs.push_back(w);
        } else if (QLayout* interieure = disposition_de(*w)) {
            champs_dans_l_ordre(interieure, champs);
        }
    }
}

// A row's record: its first cell's id and type, else that cell's text.
struct Cle {
    QVariant id;
    QVariant type;
    QString texte;
    bool operator==(const Cle&) const = default;
};

Cle cle_de(const QModelIndex& tete) {
    const QVariant id = tete.data(ROLE_ID);
    if (id.isValid()) return {id, tete.data(ROLE_TYPE), {}};
    return {{}, {}, tete.data(Qt::DisplayRole).toString()};
}

struct RangeeRetenue {
    QPointer<QAbstractItemView> vue;
    // The record chosen, or the one chosen before that a filter hid.
    std::optional<Cle> cle;
    // The record the keyboard only stood on, chosen by nobody.
    std::optional<Cle> sous_le_clavier;
    int rangee = -1;
    int colonne = 0;
    bool focus = false;
    // Every record of the list before, to find the one an action added.
    std::vector<Cle> connues;
};

// The record last chosen in a list, kept on the list while a filter hides
// it: it is chosen again once it is listed again.
constexpr char FICHE_CHOISIE[] = "_fiche_choisie";

void se_souvenir(QAbstractItemView& vue, const Cle& cle) {
    vue.setProperty(FICHE_CHOISIE, QVariantList{cle.id, cle.type, cle.texte});
}

std::optional<Cle> souvenir(const QAbstractItemView& vue) {
    const QVariantList v = vue.property(FICHE_CHOISIE).toList();
    if (v.size() != 3) return std::nullopt;
    return Cle{v[0], v[1], v[2].toString()};
}

RangeeRetenue retenir(QAbstractItemView* vue, Rangee rangee, const QWidget* focus) {
    RangeeRetenue r{vue, std::nullopt, std::nullopt, -1, 0, focus != nullptr && (focus == vue || vue->isAncestorOf(focus)), {}};
    const QAbstractItemModel* modele = vue->model();
    if (modele == nullptr) return r;
    const QModelIndex ici = vue->currentIndex();
    if (ici.isValid()) {
        r.rangee = ici.row();
        r.colonne = ici.column();
    }
    // A row the keyboard only stands on (the list just took the focus) is
    // not chosen: the record chosen before, hidden by a filter, still is.
    // An action acts on the current row, chosen or not.
    const bool choisie = ici.isValid() && vue->selectionModel() != nullptr && vue->selectionModel()->isSelected(ici);
    if (choisie || (ici.isValid() && rangee == Rangee::apres_action)) {
        r.cle = cle_de(ici.siblingAtColumn(0));
        if (choisie) se_souvenir(*vue, *r.cle);
    } else {
        r.cle = souvenir(*vue);
        if (ici.isValid()) r.sous_le_clavier = cle_de(ici.siblingAtColumn(0));
    }
    if (rangee == Rangee::apres_action) {
        for (int i = 0; i < modele->rowCount(); ++i) r.connues.push_back(cle_de(modele->index(i, 0)));
    }
    return r;
}

// The one row whose record `r` did not know; -1 when none or several.
int rangee_ajoutee(const QAbstractItemModel& modele, const RangeeRetenue& r) {
    int trouvee = -1;
    for (int i = 0; i < modele.rowCount(); ++i) {
        if (std::find(r.connues.begin(), r.connues.end(), cle_de(modele.index(i, 0))) != r.connues.end()) continue;
        if (trouvee >= 0) return -1;
        trouvee = i;
    }
    return trouvee;
}

// The row of `cle`'s record; else, for a record with an id, the row of that
// id whatever its type now says (a state kept there that the action changed).
int rangee_de(const QAbstractItemModel& modele, const Cle& cle) {
    int meme_id = -1;
    for (int i = 0; i < modele.rowCount(); ++i) {
        const Cle ici = cle_de(modele.index(i, 0));
        if (ici == cle) return i;
        if (meme_id < 0 && cle.id.isValid() && ici.id == cle.id) meme_id = i;
    }
    return meme_id;
}

void rendre_rangee(const RangeeRetenue& r, Rangee mode) {
    QAbstractItemView* vue = r.vue.data();
    if (vue == nullptr || vue->model() == nullptr || vue->model()->rowCount() == 0) return;
    const QAbstractItemModel* modele = vue->model();
    int rangee = mode == Rangee::apres_action ? rangee_ajoutee(*modele, r) : -1;
    if (rangee < 0 && r.cle) rangee = rangee_de(*modele, *r.cle);
    // The keyboard goes back to the row it stood on, still chosen by nobody.
    int clavier = rangee < 0 && r.sous_le_clavier ? rangee_de(*modele, *r.sous_le_clavier) : -1;
    if (rangee < 0 && clavier < 0 && r.rangee >= 0 && mode != Rangee::meme_fiche) {
        (r.sous_le_clavier ? clavier : rangee) = std::min(r.rangee, modele->rowCount() - 1);
    }
    if (rangee < 0 && clavier < 0) return;
    const QModelIndex ici =
        modele->index(rangee >= 0 ? rangee : clavier, std::min(r.colonne, modele->columnCount() - 1));
    vue->selectionModel()->setCurrentIndex(ici, rangee >= 0 ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                            : QItemSelectionModel::NoUpdate);
    if (r.focus && se_montre(vue)) vue->setFocus(Qt::OtherFocusReason);
}

void choisir_rangee(QAbstractItemView* vue) {
    const QModelIndex ici = vue->currentIndex();
    if (ici.isValid() && vue->selectionModel() != nullptr) {
        vue->selectionModel()->select(ici, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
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

QModelIndex GrilleSaisie::moveCursor(CursorAction action, Qt::KeyboardModifiers modificateurs) {
    const QModelIndex ici = currentIndex();
    const int colonnes = columnCount();
    const int cellules = rowCount() * colonnes;
    if ((action != MoveNext && action != MovePrevious) || !ici.isValid() || cellules == 0) {
        return QTableWidget::moveCursor(action, modificateurs);
    }
    // Row after row, round from the last cell to the first, as Qt goes.
    const int pas = action == MoveNext ? 1 : -1;
    int rang = ici.row() * colonnes + ici.column();
    for (int i = 0; i < cellules; ++i) {
        rang = (rang + pas + cellules) % cellules;
        const int rangee = rang / colonnes;
        const int colonne = rang % colonnes;
        if (isRowHidden(rangee) || isColumnHidden(colonne)) continue;
        const QModelIndex index = model()->index(rangee, colonne);
        if (indexWidget(index) != nullptr || (model()->flags(index) & Qt::ItemIsEditable) != 0) return index;
    }
    return ici;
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
            if (rangee < 0) return;
            choisir_rangee(vue);
            ouvrir(rangee);
        });
    }
}

void liste_qui_explique(QAbstractItemView* vue, const QString& titre, const QString& pourquoi) {
    const auto dire = [vue, titre, pourquoi] { information(vue, titre, pourquoi); };
    liste(vue, [dire](int) { dire(); });
    QObject::connect(vue, &QAbstractItemView::doubleClicked, vue, dire);
}

void installer() {
    static bool installe = false;
    if (installe || qApp == nullptr) return;
    installe = true;
    qApp->installEventFilter(new RetourSurBouton(qApp));
}

QTextEdit* multiligne(QTextEdit* texte) {
    texte->setTabChangesFocus(true);
    indication_longue::tenir(texte);
    return texte;
}

QPlainTextEdit* multiligne(QPlainTextEdit* texte) {
    texte->setTabChangesFocus(true);
    indication_longue::tenir(texte);
    return texte;
}

void suivre_l_ecran(QWidget* racine) {
    if (racine->layout() == nullptr) return;
    std::vector<QWidget*> champs;
    champs_dans_l_ordre(racine->layout(), champs);
    dans_l_ordre(champs);
}

void enchainer(const std::vector<QWidget*>& parties) {
    std::vector<QWidget*> champs;
    for (QWidget* partie : parties) {
        if (partie == nullptr) continue;
        if (prend_le_focus(partie)) {
            champs.push_back(partie);
        } else if (QLayout* disposition = disposition_de(*partie)) {
            champs_dans_l_ordre(disposition, champs);
        }
    }
    dans_l_ordre(champs);
}

void garder_rangees(QWidget* racine, const std::function<void()>& remplir, Rangee rangee) {
    std::vector<QAbstractItemView*> vues;
    for (QAbstractItemView* vue : racine->findChildren<QAbstractItemView*>()) {
        // A drop-down's or a completion's list belongs to its own popup.
        if (vue->window() == racine->window()) vues.push_back(vue);
    }
    garder_rangees_de(vues, remplir, rangee);
}

void garder_rangees_de(const std::vector<QAbstractItemView*>& vues, const std::function<void()>& remplir, Rangee rangee) {
    std::vector<RangeeRetenue> retenues;
    const QWidget* focus = QApplication::focusWidget();
    for (QAbstractItemView* vue : vues) {
        RangeeRetenue r = retenir(vue, rangee, focus);
        if (r.cle || rangee == Rangee::apres_action) retenues.push_back(std::move(r));
    }
    remplir();
    for (const RangeeRetenue& r : retenues) rendre_rangee(r, rangee);
}

namespace {

QAbstractItemView* vue_qui_se_montre(const QWidget& fenetre, const QString& nom) {
    for (QAbstractItemView* vue : fenetre.findChildren<QAbstractItemView*>(nom)) {
        if (se_montre(vue)) return vue;
    }
    return nullptr;
}

}  // namespace

void garder_rangee_refaite(QWidget* fenetre, const QString& nom, const std::function<void()>& refaire, Rangee rangee) {
    QAbstractItemView* avant = vue_qui_se_montre(*fenetre, nom);
    if (avant == nullptr) {
        refaire();
        return;
    }
    // The window's own focus: it may not be the active one yet, back from a dialog.
    RangeeRetenue r = retenir(avant, rangee, fenetre->focusWidget());
    refaire();
    r.vue = vue_qui_se_montre(*fenetre, nom);
    rendre_rangee(r, rangee);
}

bool se_montre(const QWidget* w) { return montre_avec(w, nullptr); }

void dans_la_cellule(QTableWidget* table, int rangee, int colonne, QWidget* w) {
    table->setCellWidget(rangee, colonne, w);
    QWidget* dernier = table;
    for (QWidget* x : champs_interieurs(table)) {
        if (x != w && !w->isAncestorOf(x)) dernier = x;
    }
    placer_apres(dernier, w);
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
