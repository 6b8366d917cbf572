#include "ordre_tab.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>

namespace test::ordre_tab {

namespace {

// Below this many pixels, two frames that touch are taken as side by side.
constexpr int TOLERANCE = 2;

// The widget the focus given to `w` lands on.
QWidget* mandataire(QWidget* w) {
    QWidget* p = w->focusProxy();
    while (p != nullptr && p->focusProxy() != nullptr) p = p->focusProxy();
    return p;
}

// Whether Tab stops on `w` on its way round `fenetre`, as the toolkit
// decides it: its own policy (or its proxy's) takes the focus by Tab, it is
// shown and enabled, and it is no part of its own proxy.
bool tab_s_y_arrete(QWidget* w, const QWidget& fenetre) {
    if (w->window() != &fenetre) return false;
    QWidget* p = mandataire(w);
    const Qt::FocusPolicy politique = p != nullptr ? p->focusPolicy() : w->focusPolicy();
    if ((politique & Qt::TabFocus) != Qt::TabFocus) return false;
    if (p != nullptr && p->isAncestorOf(w)) return false;
    return w->isVisibleTo(&fenetre) && w->isEnabled();
}

// The scrolling pages that hold `w`, the outermost first.
std::vector<const QScrollArea*> zones(const QWidget& w) {
    std::vector<const QScrollArea*> z;
    for (const QWidget* p = w.parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        const auto* zone = qobject_cast<const QScrollArea*>(p);
        if (zone != nullptr && zone->widget() != nullptr && zone->widget()->isAncestorOf(&w)) z.insert(z.begin(), zone);
    }
    return z;
}

QRect dans_la_fenetre(const QWidget& w) { return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size()); }

// Where `a` stands for a reader who compares it with `b`: a scrolling page
// that holds `a` and not `b` is one block to `b`, wherever `a` is inside it.
QRect place_vue(const QWidget& a, const QWidget& b) {
    const std::vector<const QScrollArea*> de_b = zones(b);
    for (const QScrollArea* zone : zones(a)) {
        if (std::find(de_b.begin(), de_b.end(), zone) == de_b.end()) return dans_la_fenetre(*zone);
    }
    return dans_la_fenetre(a);
}

int chevauchement(int debut_a, int fin_a, int debut_b, int fin_b) {
    return std::min(fin_a, fin_b) - std::max(debut_a, debut_b);
}

// Whether a reader reads `a` before `b`: `b` stands under `a` (their columns
// meet), or on its right in the same row (they share half the smaller height).
bool lu_avant(const QWidget& a, const QWidget& b) {
    const QRect ra = place_vue(a, b);
    const QRect rb = place_vue(b, a);
    if (ra == rb) return false;
    const int en_largeur = chevauchement(ra.left(), ra.left() + ra.width(), rb.left(), rb.left() + rb.width());
    const int en_hauteur = chevauchement(ra.top(), ra.top() + ra.height(), rb.top(), rb.top() + rb.height());
    const bool dessous = rb.top() >= ra.top() + ra.height() - TOLERANCE && en_largeur > TOLERANCE;
    const bool meme_rangee = 2 * en_hauteur >= std::min(ra.height(), rb.height()) &&
                             rb.left() >= ra.left() + ra.width() - TOLERANCE;
    return dessous || meme_rangee;
}

QString nom(const QWidget& w) {
    QString texte = w.accessibleName();
    if (texte.isEmpty()) texte = w.property("text").toString();
    if (texte.isEmpty()) texte = w.objectName();
    texte.remove(QLatin1Char('&'));
    return QString::fromLatin1(w.metaObject()->className()) + QStringLiteral(" « ") + texte.left(40) + QStringLiteral(" »");
}

// The stop a reader reads first: one that no other stop must come before,
// the highest then the leftmost of them.
std::size_t premier_lu(const std::vector<QWidget*>& a) {
    const auto haut_gauche = [&](std::size_t i, std::size_t j) {
        const QRect ri = dans_la_fenetre(*a[i]);
        const QRect rj = dans_la_fenetre(*a[j]);
        return std::pair(ri.top(), ri.left()) < std::pair(rj.top(), rj.left());
    };
    std::optional<std::size_t> choisi;
    std::size_t plus_haut = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (haut_gauche(i, plus_haut)) plus_haut = i;
        const bool precede = std::any_of(a.begin(), a.end(), [&](const QWidget* x) { return x != a[i] && lu_avant(*x, *a[i]); });
        if (!precede && (!choisi || haut_gauche(i, *choisi))) choisi = i;
    }
    return choisi.value_or(plus_haut);
}

}  // namespace

QWidget* controle(QWidget* w) {
    QWidget* c = w;
    for (QWidget* p = w->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) c = p;
    }
    return c;
}

std::vector<QWidget*> arrets(const QWidget& fenetre) {
    std::vector<QWidget*> a;
    auto* depart = const_cast<QWidget*>(&fenetre);
    for (QWidget* w = depart->nextInFocusChain(); w != nullptr && w != depart; w = w->nextInFocusChain()) {
        if (!tab_s_y_arrete(w, fenetre)) continue;
        QWidget* p = mandataire(w);
        QWidget* c = controle(p != nullptr ? p : w);
        if (a.empty() || a.back() != c) a.push_back(c);
    }
    while (a.size() > 1 && a.front() == a.back()) a.pop_back();
    if (a.empty()) return a;
    std::rotate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(premier_lu(a)), a.end());
    return a;
}

QStringList fautes(const QWidget& fenetre, const QString& ou) {
    QStringList f;
    // A control reached twice in one round (a list's cell widget made after
    // the window's last field) parts the round: each is judged where Tab
    // first reaches it.
    std::vector<QWidget*> a;
    for (QWidget* w : arrets(fenetre)) {
        if (std::find(a.begin(), a.end(), w) == a.end()) {
            a.push_back(w);
        } else {
            f << ou + QStringLiteral(" · Tab revient dans ") + nom(*w) + QStringLiteral(" dans un même tour de la fenêtre");
        }
    }
    for (std::size_t j = 1; j < a.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            if (!lu_avant(*a[j], *a[i])) continue;
            f << ou + QStringLiteral(" · Tab mène à ") + nom(*a[i]) + QStringLiteral(" avant ") + nom(*a[j]) +
                     QStringLiteral(", qui se lit avant lui");
            break;
        }
    }
    f.removeDuplicates();
    return f;
}

}  // namespace test::ordre_tab
