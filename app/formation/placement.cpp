// Where the bubble stands and where the arrow points. The bubble's place is
// computed once per tour, beside the main window, and the bubble stays
// there, anchored by its bottom-left corner, while the arrow moves, clear of
// what the user reads or clicks on screen.

#include "formation.h"

#include "bulle.h"
#include "fleche.h"

#include "app/principale/fenetre_principale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace app::formation {

namespace {

constexpr int MARGE = 12;
// The bubble's first place, below the top of the main window's client area.
constexpr int DECALAGE_HAUT = 80;
const QRect ECRAN_INCONNU(0, 0, 1280, 800);

// Beside the main window `g`: on its right, else its left, else below it.
QPoint premiere_position(const QRect& geo, const QRect& g, QSize b) {
    int x = g.right() + MARGE;
    int y = g.y() + DECALAGE_HAUT;
    if (x + b.width() > geo.right() - MARGE) x = g.x() - b.width() - MARGE;
    if (x < geo.left() + MARGE) {
        x = std::max(geo.left() + MARGE, std::min(g.x(), geo.right() - b.width() - MARGE));
        y = g.bottom() + MARGE;
        if (y + b.height() > geo.bottom() - MARGE) y = geo.bottom() - b.height() - MARGE;
    }
    y = std::max(geo.top() + MARGE, std::min(y, geo.bottom() - b.height() - MARGE));
    return {x, y};
}

// The layout that holds `w` itself, `racine` or one inside it.
QLayout* tenant(QLayout* racine, const QWidget* w) {
    if (racine == nullptr) return nullptr;
    for (int i = 0; i < racine->count(); ++i) {
        QLayoutItem* item = racine->itemAt(i);
        if (item->widget() == w) return racine;
        if (QLayout* l = tenant(item->layout(), w)) return l;
    }
    return nullptr;
}

// Every widget an item holds, at any depth of its layouts.
void widgets_de(QLayoutItem* item, std::vector<QWidget*>& widgets) {
    if (item == nullptr) return;
    if (QWidget* w = item->widget()) widgets.push_back(w);
    if (QLayout* l = item->layout()) {
        for (int i = 0; i < l->count(); ++i) widgets_de(l->itemAt(i), widgets);
    }
}

// Whether `racine` is `cible` or holds it, at any depth.
bool contient(QLayoutItem* racine, const QWidget* cible) {
    if (racine == nullptr) return false;
    if (racine->widget() != nullptr) return racine->widget() == cible || racine->widget()->isAncestorOf(cible);
    if (QLayout* rangee = racine->layout()) {
        for (int i = 0; i < rangee->count(); ++i) {
            if (contient(rangee->itemAt(i), cible)) return true;
        }
    }
    return false;
}

QRect texte_global(const QLabel& libelle) {
    const QRect texte = Formation::_texte_local(libelle);
    return {libelle.mapToGlobal(texte.topLeft()), texte.size()};
}

// Where the arrow would run over what the user reads or clicks, in the
// widget's own coordinates: a label's text or picture, a button; nothing
// for any other widget.
std::optional<QRect> trace_de(const QWidget& w) {
    if (const auto* libelle = qobject_cast<const QLabel*>(&w)) {
        if (libelle->text().isEmpty() && libelle->pixmap().isNull()) return std::nullopt;
        return Formation::_texte_local(*libelle);
    }
    if (qobject_cast<const QAbstractButton*>(&w) != nullptr) return w.rect();
    return std::nullopt;
}

}  // namespace

std::optional<QRect> Formation::_libelle_global(QWidget* cible) {
    if (cible == nullptr) return std::nullopt;
    QWidget* fenetre = cible->window();
    for (QFormLayout* formulaire : fenetre->findChildren<QFormLayout*>()) {
        for (int r = 0; r < formulaire->rowCount(); ++r) {
            if (!contient(formulaire->itemAt(r, QFormLayout::FieldRole), cible)) continue;
            QLayoutItem* item = formulaire->itemAt(r, QFormLayout::LabelRole);
            auto* libelle = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (libelle && libelle->isVisible() && !libelle->text().isEmpty()) return texte_global(*libelle);
        }
    }
    for (QLabel* libelle : fenetre->findChildren<QLabel*>()) {
        if (libelle->buddy() == cible && libelle->isVisible()) return texte_global(*libelle);
    }
    return std::nullopt;
}

QRect Formation::_texte_local(const QLabel& libelle) {
    const QRect dedans = libelle.contentsRect();
    if (!libelle.pixmap().isNull()) return dedans;
    // A wrapped text fills the width it is given, as many lines as it needs.
    const int hauteur = libelle.wordWrap() ? libelle.heightForWidth(dedans.width()) : 0;
    const QSize taille = hauteur > 0 ? QSize(dedans.width(), hauteur) : libelle.sizeHint();
    return QStyle::alignedRect(libelle.layoutDirection(), libelle.alignment(), taille.boundedTo(dedans.size()), dedans);
}

QRegion Formation::_obstacles(const QWidget* fenetre, const QWidget* cible, const QWidget* bulle) {
    QRegion obstacles;
    for (QWidget* haut : QApplication::topLevelWidgets()) {
        if (!haut->isVisible() || haut == bulle || dynamic_cast<Fleche*>(haut) != nullptr) continue;
        const QRegion dessus = fenetre == nullptr || haut == fenetre ? QRegion() : QRegion(fenetre->frameGeometry());
        for (const QWidget* w : haut->findChildren<QWidget*>()) {
            if (!w->isVisible() || w == cible || (cible != nullptr && (cible->isAncestorOf(w) || w->isAncestorOf(cible))))
                continue;
            const std::optional<QRect> trace = trace_de(*w);
            if (!trace) continue;
            obstacles += w->visibleRegion().intersected(*trace).translated(w->mapToGlobal(QPoint(0, 0))) - dessus;
        }
    }
    if (bulle != nullptr) obstacles -= bulle->frameGeometry();
    return obstacles;
}

Formation::Trajet Formation::_trajet(const QRect& bulle, const QRect& cible, const QRegion& obstacles,
                                     const QRect& ecran) {
    if (std::optional<Trajet> libre = trajet_libre(bulle, cible, obstacles, ecran)) return *libre;
    return trajet_direct(bulle, cible);
}

std::vector<QWidget*> Formation::_voisins_de_rangee(const QWidget* cible) {
    const QWidget* parent = cible ? cible->parentWidget() : nullptr;
    QLayout* rangee = parent ? tenant(parent->layout(), cible) : nullptr;
    std::vector<QWidget*> voisins;
    if (auto* formulaire = qobject_cast<QFormLayout*>(rangee)) {
        int ligne = -1;
        QFormLayout::ItemRole role{};
        formulaire->getWidgetPosition(const_cast<QWidget*>(cible), &ligne, &role);
        for (const QFormLayout::ItemRole r : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
            widgets_de(formulaire->itemAt(ligne, r), voisins);
    } else if (qobject_cast<QHBoxLayout*>(rangee) != nullptr) {
        for (int i = 0; i < rangee->count(); ++i) widgets_de(rangee->itemAt(i), voisins);
    }
    std::erase(voisins, cible);
    return voisins;
}

void Formation::_placer(QWidget* fenetre, QWidget* cible) {
    Bulle* b = bulle;
    if (!b) return;
    // Its style's font first, or the text's height is measured in another;
    // the whole text's height at its set width, whatever the layout cached.
    b->ensurePolished();
    for (QLabel* texte : {b->lbl, b->lbl_touches}) texte->setMinimumHeight(texte->heightForWidth(texte->width()));
    b->adjustSize();
    if (_pos_bulle) {
        // A longer text grows the bubble upward: its bottom edge stays.
        b->move(_pos_bulle->x(), _pos_bulle->y() - b->height());
        _garder_dans_l_ecran(b, fenetre);
    } else {
        const QScreen* ecran = p.screen();
        const QPoint coin = premiere_position(ecran ? ecran->availableGeometry() : ECRAN_INCONNU, p.geometry(), b->size());
        _pos_bulle = QPoint(coin.x(), coin.y() + b->height());
        b->move(coin);
        _garder_dans_l_ecran(b, &p);
    }
    b->show();
    b->raise();
    // The arrow covers the screen of the window that holds the target.
    _viser(fenetre, cible);
}

void Formation::_garder_dans_l_ecran(QWidget* b, QWidget* fenetre) {
    if (!b) return;
    QScreen* ecran = fenetre && fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran) return;
    const QRect geo = ecran->availableGeometry();
    b->setMaximumSize(geo.width() - 2 * MARGE, geo.height() - 2 * MARGE);
    b->adjustSize();
    // Too narrow or too low a room: the left and top margins win.
    const int x = std::max(std::min(b->x(), geo.right() - b->width() - MARGE), geo.left() + MARGE);
    const int y = std::max(std::min(b->y(), geo.bottom() - b->height() - MARGE), geo.top() + MARGE);
    if (QPoint(x, y) != b->pos()) b->move(x, y);
}

QRect Formation::_rect_global(const QWidget& w) { return {w.mapToGlobal(w.rect().topLeft()), w.size()}; }

void Formation::_viser(QWidget* fenetre, QWidget* cible) {
    if (!cible) {
        if (fleche) fleche->hide();
        return;
    }
    const QPointer<QWidget> garde_cible = cible;
    const QPointer<QWidget> garde_fenetre = fenetre;
    // Bringing into view runs pending events: the target, the window or the
    // bubble may be gone when it returns.
    _amener_en_vue(cible);
    if (!garde_cible) return;
    if (!garde_cible->isVisible()) {
        if (fleche) fleche->hide();
        return;
    }
    if (!bulle) return;
    if (!fleche) fleche = new Fleche;
    const QRect rect = _rect_global(*garde_cible);
    QScreen* ecran = garde_fenetre ? garde_fenetre->screen() : nullptr;
    const QRect sur_l_ecran = ecran ? ecran->geometry() : ECRAN_INCONNU;
    const QRegion obstacles = _obstacles(garde_fenetre, garde_cible, bulle);
    std::optional<Trajet> libre = trajet_libre(bulle->geometry(), rect, obstacles, sur_l_ecran);
    if (!libre) {
        // Boxed in by its neighbours closer than the arrow is wide: the way
        // may run over the target's own row, never elsewhere.
        QRegion hors_rangee = obstacles;
        for (const QWidget* w : _voisins_de_rangee(garde_cible)) hors_rangee -= _rect_global(*w);
        libre = _trajet(bulle->geometry(), rect, hors_rangee, sur_l_ecran);
    }
    const Trajet& choisi = *libre;
    fleche->viser(choisi.depart, choisi.coudes, choisi.pointe, rect, ecran);
    bulle->raise();
}

}  // namespace app::formation
