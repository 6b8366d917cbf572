#include "textes_entiers.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>

namespace test::textes {

namespace {

// Space the toolkit leaves between a button's icon and its text.
constexpr int ECART_ICONE = 4;
// Space a line keeps on each side of its text inside its contents.
constexpr int MARGE_LIGNE = 2;
// The cursor after a line's last letter.
constexpr int CURSEUR = 1;

QString chemin(const QWidget& w) {
    QStringList noms;
    for (const QWidget* p = &w; p != nullptr; p = p->isWindow() ? nullptr : p->parentWidget()) {
        noms.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    }
    return noms.join(QLatin1Char('/'));
}

class Releve {
public:
    void noter(const QWidget& w, const QString& texte, const QString& cause) {
        liste_.push_back({&w, chemin(w), texte, cause});
    }
    // A need wider than the room: noted with both figures.
    void comparer(const QWidget& w, const QString& texte, const char* quoi, int besoin, int place) {
        if (besoin > place) noter(w, texte, QStringLiteral("%1 %2 > %3").arg(QLatin1String(quoi)).arg(besoin).arg(place));
    }
    std::vector<Coupure> liste_;
};

// A shown text cut with "…" whose whole form is in the tooltip: the parts
// around the mark are pieces of the tooltip.
bool abrege(const QString& texte, const QString& bulle) {
    const qsizetype marque = texte.indexOf(QChar(0x2026));
    if (marque < 0 || bulle.isEmpty() || bulle == texte) return false;
    const QString avant = texte.left(marque).trimmed();
    const QString apres = texte.mid(marque + 1).trimmed();
    return bulle.size() > texte.size() && bulle.startsWith(avant) && bulle.endsWith(apres);
}

void libelle(const QLabel& l, Releve& r) {
    const QString t = l.text();
    if (t.isEmpty()) return;
    if (l.wordWrap()) {
        r.comparer(l, t, "hauteur", l.heightForWidth(l.width()), l.height());
        r.comparer(l, t, "mot le plus long", l.minimumSizeHint().width(), l.width());
    } else {
        const QSize voulue = l.sizeHint();
        r.comparer(l, t, "largeur", voulue.width(), l.width());
        r.comparer(l, t, "hauteur", voulue.height(), l.height());
    }
    if (abrege(t, l.toolTip())) r.noter(l, t, QStringLiteral("abrégé (le tout en infobulle)"));
}

// The width a button's text and icon take, its mnemonic mark left out.
int largeur_contenu(const QAbstractButton& b) {
    int largeur = QFontMetrics(b.font()).size(Qt::TextShowMnemonic, b.text()).width();
    if (!b.icon().isNull()) largeur += b.iconSize().width() + ECART_ICONE;
    return largeur;
}

void bouton_pousse(const QPushButton& b, Releve& r) {
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    opt.icon = b.icon();
    opt.iconSize = b.iconSize();
    if (b.isFlat()) opt.features |= QStyleOptionButton::Flat;
    if (b.menu() != nullptr) opt.features |= QStyleOptionButton::HasMenu;
    if (b.isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    const QRect interieur = b.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &b);
    int besoin = largeur_contenu(b);
    if (b.menu() != nullptr) besoin += b.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, &b);
    r.comparer(b, b.text(), "largeur", besoin, interieur.width());
    r.comparer(b, b.text(), "hauteur", QFontMetrics(b.font()).height(), b.height());
}

void bouton(const QAbstractButton& b, Releve& r) {
    if (b.text().isEmpty()) return;
    if (const auto* p = qobject_cast<const QPushButton*>(&b)) {
        bouton_pousse(*p, r);
        return;
    }
    // Boxes and tool buttons ask for their text, their mark and their margins.
    const QSize voulue = b.sizeHint();
    r.comparer(b, b.text(), "largeur", voulue.width(), b.width());
    r.comparer(b, b.text(), "hauteur", QFontMetrics(b.font()).height(), b.height());
}

// A line scrolls its text once the text and the cursor after it do not fit;
// it elides its placeholder once the placeholder alone does not.
void ligne(const QLineEdit& l, Releve& r) {
    const bool indication = l.text().isEmpty();
    const QString t = indication ? l.placeholderText() : l.displayText();
    if (t.isEmpty()) return;
    QStyleOptionFrame opt;
    opt.initFrom(&l);
    opt.lineWidth = l.hasFrame() ? l.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &l) : 0;
    opt.features = QStyleOptionFrame::None;
    const QRect interieur =
        l.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &l).marginsRemoved(l.textMargins());
    const int besoin = QFontMetrics(l.font()).horizontalAdvance(t) + (indication ? 0 : CURSEUR);
    r.comparer(l, t, "largeur", besoin, interieur.width() - 2 * MARGE_LIGNE);
}

// An empty multi-line field writes its placeholder wrapped at the width of
// its view, inside the document's margin (the plain one keeps none on the
// right and at the bottom), and clips what does not fit.
void indication(const QWidget& champ, const QWidget& vue, const QString& t, qreal marge_document, bool tout_autour,
                Releve& r) {
    if (t.isEmpty()) return;
    const int marge = int(marge_document);
    const QRect place = vue.rect().adjusted(marge, marge, tout_autour ? -marge : 0, tout_autour ? -marge : 0);
    const QRect besoin =
        QFontMetrics(vue.font()).boundingRect(QRect(0, 0, place.width(), 1 << 20), Qt::AlignTop | Qt::TextWordWrap, t);
    r.comparer(champ, t, "indication, largeur", besoin.width(), place.width());
    r.comparer(champ, t, "indication, hauteur", besoin.height(), place.height());
}

void texte_long(const QTextEdit& e, Releve& r) {
    if (!e.document()->isEmpty()) return;
    indication(e, *e.viewport(), e.placeholderText(), e.document()->documentMargin(), true, r);
}

void texte_long(const QPlainTextEdit& e, Releve& r) {
    if (!e.document()->isEmpty()) return;
    indication(e, *e.viewport(), e.placeholderText(), e.document()->documentMargin(), false, r);
}

// A closed list that cannot be typed in draws its current text in its field;
// an editable one holds a line, checked as a line.
void liste(const QComboBox& c, Releve& r) {
    if (c.isEditable() || c.currentText().isEmpty()) return;
    QStyleOptionComboBox opt;
    opt.initFrom(&c);
    opt.editable = false;
    opt.frame = c.hasFrame();
    opt.currentText = c.currentText();
    opt.currentIcon = c.itemIcon(c.currentIndex());
    opt.iconSize = c.iconSize();
    const QRect champ = c.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &c);
    // Measured by its ink, as the list measures its entries: the blank after
    // the last letter may fall outside.
    int besoin = QFontMetrics(c.font()).boundingRect(c.currentText()).width();
    if (!opt.currentIcon.isNull()) besoin += c.iconSize().width() + ECART_ICONE;
    // The toolkit draws the text one pixel in from each side of the field.
    r.comparer(c, c.currentText(), "largeur", besoin, champ.width() - 2);
}

// A column's title narrower than the toolkit's own measure of it (margins,
// the weight a style sheet gives it, a sort mark) shows elided. Row headers
// are as wide as their widest number.
void entete(const QHeaderView& h, Releve& r) {
    const QAbstractItemModel* modele = h.model();
    if (modele == nullptr || h.orientation() != Qt::Horizontal) return;
    for (int i = 0; i < h.count(); ++i) {
        if (h.isSectionHidden(i)) continue;
        const QString t = modele->headerData(i, h.orientation(), Qt::DisplayRole).toString();
        if (t.isEmpty()) continue;
        r.comparer(h, t, "section", h.sectionSizeHint(i), h.sectionSize(i));
    }
}

// A cell of a grid that wraps its texts holds a long one on several lines
// when its row is as tall as the text needs at the column's width.
bool tient_sur_plusieurs_lignes(const QTableView& v, const QModelIndex& index, int grille) {
    if (!v.wordWrap()) return false;
    const QString texte = index.data(Qt::DisplayRole).toString();
    const QSize une_ligne = v.sizeHintForIndex(index);
    const QFontMetrics mesure(v.font());
    // The text wraps at the width the cell's padding leaves, as it is drawn.
    const int place = v.columnWidth(index.column()) - grille - (une_ligne.width() - mesure.horizontalAdvance(texte));
    const QRect replie = mesure.boundingRect(QRect(0, 0, std::max(1, place), 100000), Qt::TextWordWrap, texte);
    return replie.width() <= place && replie.height() + une_ligne.height() - mesure.height() <= v.rowHeight(index.row());
}

// A cell needs what its delegate asks for its text; the grid takes a pixel.
void cellules(const QTableView& v, Releve& r) {
    const QAbstractItemModel* modele = v.model();
    if (modele == nullptr) return;
    const int grille = v.showGrid() ? 1 : 0;
    for (int c = 0; c < modele->columnCount(); ++c) {
        if (v.isColumnHidden(c)) continue;
        for (int rangee = 0; rangee < modele->rowCount(); ++rangee) {
            if (v.isRowHidden(rangee)) continue;
            const QModelIndex index = modele->index(rangee, c);
            const QString t = index.data(Qt::DisplayRole).toString();
            if (t.isEmpty()) continue;
            const int besoin = v.sizeHintForIndex(index).width() + grille;
            if (besoin > v.columnWidth(c) && !tient_sur_plusieurs_lignes(v, index, grille)) {
                r.noter(v, t, QStringLiteral("cellule (%1, %2) : largeur %3 > %4")
                                  .arg(rangee).arg(c).arg(besoin).arg(v.columnWidth(c)));
            }
        }
    }
}

// The text a widget shows, for the widgets that show one.
QString texte_montre(const QWidget& w) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) return b->text();
    if (const auto* l = qobject_cast<const QLineEdit*>(&w)) return l->text().isEmpty() ? l->placeholderText() : l->displayText();
    if (const auto* c = qobject_cast<const QComboBox*>(&w)) return c->currentText();
    return {};
}

// A text sized to its whole length is still cut where its widget stands
// past the edge of what holds it (a parent, its window), as a
// box whose text was made wider than the box. What a scrolling area holds
// may pass its view: it scrolls into sight. (Whether the window is on its
// screen is the window's own check.)
void dans_ce_qui_le_tient(const QWidget& w, Releve& r) {
    const QString t = texte_montre(w);
    if (t.isEmpty() || w.isWindow()) return;
    QRect zone = w.rect();
    const QWidget* enfant = &w;
    for (const QWidget* p = w.parentWidget(); p != nullptr; enfant = p, p = p->parentWidget()) {
        zone.translate(enfant->pos());
        if (const auto* zone_defilante = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            zone_defilante != nullptr && zone_defilante->viewport() == p) {
            return;
        }
        if (!p->rect().contains(zone)) {
            const QRect montre = p->rect().intersected(zone);
            r.noter(w, t, QStringLiteral("dépasse de %1 : %2 × %3 montrés sur %4 × %5")
                              .arg(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName())
                              .arg(montre.width()).arg(montre.height()).arg(zone.width()).arg(zone.height()));
            r.liste_.back().depasse = true;
            return;
        }
        if (p->isWindow()) return;
    }
}

// Only the hints of the fields still empty, as a new record shows them.
void verifier_indications(const QWidget& w, Releve& r) {
    if (const auto* l = qobject_cast<const QLineEdit*>(&w); l != nullptr && l->text().isEmpty()) ligne(*l, r);
    if (const auto* e = qobject_cast<const QTextEdit*>(&w)) texte_long(*e, r);
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(&w)) texte_long(*e, r);
}

void verifier(const QWidget& w, Releve& r) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) libelle(*l, r);
    if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) bouton(*b, r);
    if (const auto* l = qobject_cast<const QLineEdit*>(&w)) ligne(*l, r);
    if (const auto* c = qobject_cast<const QComboBox*>(&w)) liste(*c, r);
    if (const auto* e = qobject_cast<const QTextEdit*>(&w)) texte_long(*e, r);
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(&w)) texte_long(*e, r);
    if (const auto* h = qobject_cast<const QHeaderView*>(&w)) entete(*h, r);
    if (const auto* v = qobject_cast<const QTableView*>(&w)) cellules(*v, r);
    dans_ce_qui_le_tient(w, r);
}

// `regle` on every visible widget under `racine`, itself included.
std::vector<Coupure> parcourir(const QWidget& racine, void (*regle)(const QWidget&, Releve&)) {
    Releve r;
    if (racine.isVisible()) regle(racine, r);
    for (const QWidget* w : racine.findChildren<QWidget*>()) {
        if (w->isVisible()) regle(*w, r);
    }
    return r.liste_;
}

}  // namespace

std::vector<Coupure> coupures(const QWidget& racine) { return parcourir(racine, verifier); }

std::vector<Coupure> indications_coupees(const QWidget& racine) { return parcourir(racine, verifier_indications); }

QStringList lignes(const std::vector<Coupure>& liste, const QString& ou) {
    QStringList lignes;
    for (const Coupure& c : liste) {
        lignes << ou + QStringLiteral(" · ") + c.ou + QStringLiteral(" « ") + c.texte + QStringLiteral(" » coupé : ") + c.cause;
    }
    return lignes;
}

std::string decrire(const std::vector<Coupure>& liste) {
    std::string texte;
    for (const Coupure& c : liste) {
        texte += (c.ou + QStringLiteral(" « ") + c.texte.left(80) + QStringLiteral(" » : ") + c.cause).toStdString();
        texte += '\n';
    }
    return texte;
}

}  // namespace test::textes
