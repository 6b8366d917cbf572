#include "ecran.h"

#include "app/commun/clavier.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace app::ecran {

namespace {

// Lines of a scrolling body kept in view however small its window.
constexpr int LIGNES_EN_VUE = 4;

bool suivie(const QWidget& w) {
    if (!w.isWindow() || qobject_cast<const QMessageBox*>(&w) != nullptr) return false;
    if (qobject_cast<const QDialog*>(&w) == nullptr && qobject_cast<const QMainWindow*>(&w) == nullptr) return false;
    const Qt::WindowType sorte = w.windowType();
    return sorte == Qt::Window || sorte == Qt::Dialog;
}

bool libre(const QWidget& w) {
    return (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) == 0;
}

// A frame as the toolkit reckons it: before the system has shown the
// window, and while an answer to a size it asked is on its way, from two
// sizes that disagree, so that a side can come out negative (a room larger
// than the screen): never a frame.
std::optional<QMargins> cadre_de(const QWidget& w) {
    const QWindow* h = w.windowHandle();
    if (h == nullptr) return std::nullopt;
    const QMargins m = h->frameMargins();
    if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return std::nullopt;
    return m;
}

bool montree(const QWidget& w) { return w.isVisible() && w.windowHandle() != nullptr && w.windowHandle()->isExposed(); }

// A window knows its frame once the desktop has shown it framed: before
// that, the frame of a window already shown stands for it, else its own as
// far as it can be known.
QMargins cadre(const QWidget& fenetre) {
    if (montree(fenetre)) return cadre_de(fenetre).value_or(QMargins());
    for (const QWidget* autre : QApplication::topLevelWidgets()) {
        if (autre == &fenetre || !montree(*autre)) continue;
        if (const std::optional<QMargins> m = cadre_de(*autre)) return *m;
    }
    return cadre_de(fenetre).value_or(QMargins());
}

int hauteur_voulue(const QWidget& fenetre, int largeur) {
    const QLayout* l = fenetre.layout();
    if (l == nullptr) return fenetre.sizeHint().height();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(largeur) : l->totalSizeHint().height();
}

QSize dans_la_place(const QWidget& fenetre, QSize taille, const QRect& ici) {
    return taille.boundedTo(ici.size()).expandedTo(fenetre.minimumSize()).boundedTo(fenetre.maximumSize());
}

// Moved as little as it takes for its frame to be inside its screen's room.
void garder_dedans(QWidget& fenetre) {
    const QRect ici = place(fenetre);
    if (ici.isEmpty()) return;
    QRect g = fenetre.geometry();
    g.moveRight(std::min(g.right(), ici.right()));
    g.moveBottom(std::min(g.bottom(), ici.bottom()));
    g.moveLeft(std::max(g.left(), ici.left()));
    g.moveTop(std::max(g.top(), ici.top()));
    // A window is moved by its frame's corner.
    const QMargins bord = cadre(fenetre);
    if (g.topLeft() != fenetre.geometry().topLeft()) fenetre.move(g.topLeft() - QPoint(bord.left(), bord.top()));
}

// As it shows, before the toolkit places it.
void ouvrir(QWidget& fenetre) {
    const QRect ici = place(fenetre);
    if (ici.isEmpty()) return;
    QSize taille = fenetre.size();
    if (!fenetre.testAttribute(Qt::WA_Resized)) {
        // The toolkit's size, two thirds of the screen at most: the content's whole size instead.
        taille.setWidth(std::min(std::max(taille.width(), fenetre.sizeHint().width()), ici.width()));
        taille.setHeight(std::max(taille.height(), hauteur_voulue(fenetre, taille.width())));
    } else {
        taille.setWidth(std::min(taille.width(), ici.width()));
        taille.setHeight(std::max(taille.height(), hauteur_minimale(fenetre, taille.width())));
    }
    taille = dans_la_place(fenetre, taille, ici);
    if (taille != fenetre.size()) fenetre.resize(taille);
    // A place of its own (a size remembered) kept on the screen now; the
    // toolkit places the others, with a guess of the frame that can leave
    // an edge off it: kept on it once placed.
    if (fenetre.testAttribute(Qt::WA_Moved)) garder_dedans(fenetre);
    QTimer::singleShot(0, &fenetre, [f = QPointer<QWidget>(&fenetre)] {
        if (f && f->isVisible() && libre(*f)) garder_dedans(*f);
    });
}

// While it shows: its content asks for more height than it has.
void suivre(QWidget& fenetre) {
    const int besoin = hauteur_minimale(fenetre, fenetre.width());
    if (fenetre.height() >= besoin) return;
    const QRect ici = place(fenetre);
    if (ici.isEmpty()) return;
    QRect g = fenetre.geometry();
    g.setHeight(std::min(besoin, std::max(ici.height(), g.height())));
    if (g.height() <= fenetre.height()) return;
    // Its foot stays on the screen: the window goes up as far as it must.
    if (g.bottom() > ici.bottom()) g.moveBottom(ici.bottom());
    if (g.top() < ici.top()) g.moveTop(ici.top());
    fenetre.setGeometry(g);
}

// A box whose content changed sizes itself again at once, and is placed
// again once the desktop has its new size.
void mesurer_de_nouveau(QMessageBox& boite) {
    QEvent demande(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&boite, &demande);
    QTimer::singleShot(0, &boite, [b = QPointer<QMessageBox>(&boite)] {
        if (b) garder_dedans(*b);
    });
}

// The widest the toolkit lets a message box be, whatever its text asks: the
// screen's width on a small screen, else that width less 480 pixels, at most
// 1000. A text wider than that is cut at the box's edge.
int largeur_permise(const QMessageBox& boite) {
    const QScreen* s = boite.screen();
    if (s == nullptr) return 0;
    const int ecran = s->availableGeometry().width();
    return ecran <= 1024 ? ecran : std::min(ecran - 480, 1000);
}

// A message box takes at most half its screen's width, and as much height
// as its text then needs: on a small screen, more than the screen has. Its
// text then takes the widest room the box may have on the screen; the box
// sizes itself again as its layout is asked for again.
void tenir_la_boite(QMessageBox& boite) {
    const QRect ici = place(boite);
    auto* texte = boite.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (ici.isEmpty() || texte == nullptr || boite.height() <= ici.height()) return;
    // What stands beside the text: the mark, the margins (the buttons' row
    // can be the box's widest, which says nothing of the text's room).
    const int autour = std::max(0, boite.width() - texte->width());
    const int largeur = std::min(ici.width(), largeur_permise(boite)) - autour;
    if (texte->minimumWidth() >= largeur) return;
    texte->setMinimumWidth(largeur);
    mesurer_de_nouveau(boite);
}

// The toolkit reckons a box's height on the width its text would have, then
// shares the width otherwise where a long word (a path) sets the text's
// least width: a text can come out a line taller than its room, its last
// line cut. Such a text asks for the height it needs at the width it has,
// and the box sizes itself again on it; once it has asked, it asks again
// for what each later text or width needs, no more.
void donner_ses_lignes(QMessageBox& boite) {
    static constexpr char DEMANDEE[] = "_hauteur_demandee";
    for (QLabel* l : boite.findChildren<QLabel*>()) {
        if (!l->isVisible() || !l->wordWrap()) continue;
        const int voulue = l->heightForWidth(l->width());
        const bool demandee = l->property(DEMANDEE).toBool();
        if (voulue > l->height() || (demandee && l->minimumHeight() != voulue)) {
            l->setProperty(DEMANDEE, true);
            l->setMinimumHeight(voulue);
        }
    }
}

// A row of buttons wider than the box may be (many of them, large text, a
// small screen) would be squeezed past their size, each over the next: the
// buttons then stand one above the other, whole.
void ranger_les_boutons(QMessageBox& boite) {
    auto* rangee = boite.findChild<QDialogButtonBox*>();
    if (rangee == nullptr || rangee->orientation() == Qt::Vertical || boite.layout() == nullptr) return;
    const QMargins marges = boite.layout()->contentsMargins();
    const int permise = std::min(place(boite).width(), largeur_permise(boite));
    if (permise <= 0 || rangee->sizeHint().width() + marges.left() + marges.right() <= permise) return;
    rangee->setOrientation(Qt::Vertical);
    mesurer_de_nouveau(boite);
}

// What the box must hold once it has sized itself.
void tenir(QMessageBox& boite) {
    ranger_les_boutons(boite);
    tenir_la_boite(boite);
    donner_ses_lignes(boite);
}

constexpr char TITREES[] = "_rangees_titrees";

// A wrapped text (or a row of one) in a form's field, without a title.
bool texte_sans_titre(const QFormLayout& formulaire, int rangee) {
    const QLayoutItem* champ = formulaire.itemAt(rangee, QFormLayout::FieldRole);
    return champ != nullptr && champ->hasHeightForWidth() && formulaire.itemAt(rangee, QFormLayout::LabelRole) == nullptr;
}

// A wrapped text in a form's row without a title is given the height
// it takes on some eighty characters, however wide it stands (Qt's form
// reads a row's height for its width only in a row that has a title): in a
// form whose other rows have titles, an empty one lets it take the lines it
// needs, no blank about it.
void titrer_les_rangees(QFormLayout& formulaire) {
    if (formulaire.property(TITREES).toBool()) return;
    formulaire.setProperty(TITREES, true);
    bool titree = false;
    for (int r = 0; r < formulaire.rowCount() && !titree; ++r) {
        titree = formulaire.itemAt(r, QFormLayout::LabelRole) != nullptr;
    }
    if (!titree) return;
    for (int r = 0; r < formulaire.rowCount(); ++r) {
        if (texte_sans_titre(formulaire, r)) formulaire.setWidget(r, QFormLayout::LabelRole, new QLabel);
    }
}

class Tenue : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* ev) override {
        const QEvent::Type sorte = ev->type();
        if (sorte == QEvent::Show) {
            // Before the box sizes itself and the toolkit centres it on that size.
            if (auto* boite = qobject_cast<QMessageBox*>(objet)) ranger_les_boutons(*boite);
        }
        if (sorte == QEvent::Show && objet->isWidgetType()) {
            // As each part of a window shows, however late it is built (a
            // page made on demand): its own layout and those inside it.
            if (QLayout* l = static_cast<QWidget*>(objet)->layout()) {
                if (auto* f = qobject_cast<QFormLayout*>(l)) titrer_les_rangees(*f);
                for (QFormLayout* f : l->findChildren<QFormLayout*>()) titrer_les_rangees(*f);
            }
        }
        if ((sorte == QEvent::ShowToParent || sorte == QEvent::Resize) && objet->isWidgetType()) {
            auto* boite = qobject_cast<QMessageBox*>(objet);
            if (boite == nullptr || !boite->isVisible()) return false;
            // Once the box has sized itself as it showed; once it is laid
            // out again after it took another text.
            if (sorte == QEvent::ShowToParent) {
                tenir(*boite);
            } else {
                QTimer::singleShot(0, boite, [b = QPointer<QMessageBox>(boite)] {
                    if (b && b->isVisible()) tenir(*b);
                });
            }
            return false;
        }
        if (sorte == QEvent::Expose && objet->isWindowType()) {
            // Shown by the system: what its content asked for meanwhile is looked at now.
            if (QWidget* w = fenetre_de(*objet); w != nullptr && suivie(*w) && libre(*w) && w->isVisible()) suivre(*w);
            return false;
        }
        if ((sorte != QEvent::Show && sorte != QEvent::LayoutRequest) || !objet->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(objet);
        if (!suivie(*w) || !libre(*w)) return false;
        if (sorte == QEvent::Show) {
            if (!ev->spontaneous()) ouvrir(*w);
        } else if (w->isVisible() && montree(*w)) {
            // Until the system shows it, the size it reports may answer an
            // older request (its first, tiny size): it grows from its own.
            suivre(*w);
        }
        return false;
    }

private:
    static QWidget* fenetre_de(const QObject& fenetre) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() == &fenetre) return w;
        }
        return nullptr;
    }
};

}  // namespace

void installer() {
    // Once, however often it is called.
    [[maybe_unused]] static const Tenue* const tenue = [] {
        auto* t = new Tenue(qApp);
        qApp->installEventFilter(t);
        return t;
    }();
}

QRect place(const QWidget& fenetre) {
    const QScreen* s = fenetre.screen();
    if (s == nullptr) return {};
    return s->availableGeometry().marginsRemoved(cadre(fenetre));
}

int hauteur_minimale(const QWidget& fenetre, int largeur) {
    const QLayout* l = fenetre.layout();
    if (l == nullptr) return fenetre.minimumSizeHint().height();
    return l->hasHeightForWidth() ? l->totalMinimumHeightForWidth(largeur) : l->totalMinimumSize().height();
}

Corps::Corps(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(page);
    // On its window's own background, as if it did not scroll.
    viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    clavier::zone_de_champs(this);
    page->installEventFilter(this);
}

bool Corps::eventFilter(QObject* objet, QEvent* ev) {
    // Once the page is laid out again, its wrapped texts are checked.
    if (objet == widget() && (ev->type() == QEvent::LayoutRequest || ev->type() == QEvent::Show)) {
        QTimer::singleShot(0, this, [this] { remesurer(); });
    }
    return QScrollArea::eventFilter(objet, ev);
}

// A form's rows laid out again after one of them changed (a refusal said
// under its fields) can keep the heights its wrapped texts had before, and
// cut some: measured again, they take the height they need. A second try
// that changes nothing is the last.
void Corps::remesurer() {
    if (widget() == nullptr) return;
    const QList<QLabel*> textes = widget()->findChildren<QLabel*>();
    const bool coupe = std::any_of(textes.begin(), textes.end(), [](const QLabel* l) {
        return l->isVisible() && l->wordWrap() && !l->text().isEmpty() && l->height() < l->heightForWidth(l->width());
    });
    if (!coupe) {
        essais_ = 0;
        return;
    }
    if (++essais_ > 2) return;
    for (QLabel* l : textes) {
        if (l->wordWrap()) l->updateGeometry();
    }
}

QSize Corps::sizeHint() const {
    const QWidget* page = widget();
    if (page == nullptr) return QScrollArea::sizeHint();
    const int barre = verticalScrollBar()->sizeHint().width();
    const int largeur = page->sizeHint().width() + barre;
    return {largeur, hauteur_page(largeur)};
}

int Corps::hauteur_page(int largeur) const {
    const QWidget* page = widget();
    if (page == nullptr) return 0;
    if (!page->hasHeightForWidth()) return page->sizeHint().height();
    // Where the page is taller than the body, the scroll bar takes its width.
    return page->heightForWidth(std::max(page->minimumSizeHint().width(), largeur - verticalScrollBar()->sizeHint().width()));
}

QSize Corps::minimumSizeHint() const {
    const QWidget* page = widget();
    if (page == nullptr) return QScrollArea::minimumSizeHint();
    const int lignes = fontMetrics().height() * LIGNES_EN_VUE;
    return {page->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
            std::min(lignes, sizeHint().height())};
}

void amener_en_vue(QWidget* w) {
    QTimer::singleShot(0, w, [w] {
        for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
            if (auto* zone = qobject_cast<QScrollArea*>(p)) zone->ensureWidgetVisible(w);
        }
    });
}

namespace {

// Whether a column gives its spare height to one of its items or spaces.
bool donne_sa_place(const QBoxLayout& colonne) {
    for (int i = 0; i < colonne.count(); ++i) {
        if (colonne.stretch(i) > 0 || colonne.itemAt(i)->spacerItem() != nullptr) return true;
    }
    return false;
}

}  // namespace

Corps* faire_defiler(QWidget* page) {
    auto* contenu = new QWidget;
    // The page's layout, and the widgets it places, move into the body.
    if (QLayout* l = page->layout()) {
        // A page shorter than its body keeps its lines together: the room
        // left stays below them, rather than parting each text from the next.
        if (auto* colonne = qobject_cast<QBoxLayout*>(l);
            colonne != nullptr && colonne->direction() == QBoxLayout::TopToBottom && !donne_sa_place(*colonne)) {
            colonne->addStretch(1);
        }
        contenu->setLayout(l);
    }
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* zone = new Corps(contenu, page);
    lay->addWidget(zone);
    return zone;
}

CorpsEtPied corps_et_pied(QWidget* fenetre) {
    CorpsEtPied d;
    auto* page = new QWidget;
    d.corps = new QVBoxLayout(page);
    d.corps->setContentsMargins(0, 0, 0, 0);
    d.pied = new QVBoxLayout(fenetre);
    d.zone = new Corps(page, fenetre);
    d.zone->setObjectName(QStringLiteral("corps"));
    d.pied->addWidget(d.zone, 1);
    return d;
}

}  // namespace app::ecran
