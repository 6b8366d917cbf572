#include "largeur_ligne.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QStringList>

#include <algorithm>

namespace app::largeur_ligne {

namespace {

// On each side of its text, a line keeps this much inside its contents; the
// cursor after the last letter takes one pixel more.
constexpr int MARGE_INTERIEURE = 2;
constexpr int CURSEUR = 1;
// Any width: what a frame and padding take does not depend on it.
constexpr int LARGEUR_ESSAI = 1000;

}  // namespace

int pour_texte(const QLineEdit& ligne, const QString& texte) {
    ligne.ensurePolished();
    QStyleOptionFrame opt;
    opt.initFrom(&ligne);
    opt.rect = QRect(0, 0, LARGEUR_ESSAI, ligne.sizeHint().height());
    opt.lineWidth = ligne.hasFrame() ? ligne.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &ligne) : 0;
    const QRect contenu = ligne.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &ligne);
    const QMargins marges = ligne.textMargins();
    const int cadre = LARGEUR_ESSAI - contenu.width() + marges.left() + marges.right();
    return QFontMetrics(ligne.font()).horizontalAdvance(texte) + CURSEUR + 2 * MARGE_INTERIEURE + cadre;
}

int ajustee(int largeur, int ligne_a_taille, const QLineEdit& ligne, const QString& texte) {
    return largeur - ligne_a_taille + pour_texte(ligne, texte);
}

QSize elargie(QSize taille, int ligne_a_taille, const QLineEdit& ligne, const QString& texte) {
    taille.setWidth(std::max(taille.width(), ajustee(taille.width(), ligne_a_taille, ligne, texte)));
    return taille;
}

namespace {

// The widths of texts in one font, kept while the font stays: the editor
// measures the whole catalogue's codes each time it opens, and shaping each
// text is what measuring costs. Bounded, so that lists of names never make
// it grow without end.
class Largeurs {
public:
    int de(const QFontMetrics& mesure, const QString& police, const QString& texte) {
        if (police != police_ || largeurs_.size() > MAXIMUM) {
            largeurs_.clear();
            police_ = police;
        }
        auto it = largeurs_.constFind(texte);
        if (it == largeurs_.constEnd()) it = largeurs_.insert(texte, mesure.horizontalAdvance(texte));
        return it.value();
    }

private:
    static constexpr qsizetype MAXIMUM = 20000;
    QString police_;
    QHash<QString, int> largeurs_;
};

}  // namespace

QString la_plus_longue(const QLineEdit& ligne, const QStringList& textes) {
    if (textes.isEmpty()) return {};
    static Largeurs largeurs;
    const QFontMetrics mesure(ligne.font());
    const QString police = ligne.font().key() + QLatin1Char('@') + QString::number(mesure.fontDpi());
    qsizetype longue = 0;
    int largeur = largeurs.de(mesure, police, textes.front());
    for (qsizetype i = 1; i < textes.size(); ++i) {
        const int l = largeurs.de(mesure, police, textes[i]);
        if (l > largeur) {
            largeur = l;
            longue = i;
        }
    }
    return textes[longue];
}

int place_du_champ(const QWidget& champ, QSize taille, bool en_liste) {
    if (en_liste) {
        QStyleOptionComboBox opt;
        opt.initFrom(&champ);
        opt.editable = true;
        opt.subControls = QStyle::SC_ComboBoxEditField;
        opt.rect = QRect(QPoint(), taille);
        return champ.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &champ).width();
    }
    QStyleOptionSpinBox opt;
    opt.initFrom(&champ);
    opt.subControls = QStyle::SC_SpinBoxEditField;
    opt.rect = QRect(QPoint(), taille);
    return champ.style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, &champ).width();
}

void tenir_indication(QLineEdit* ligne) {
    ligne->setMinimumWidth(std::max(ligne->minimumWidth(), pour_texte(*ligne, ligne->placeholderText())));
}

namespace {

// Follows the line's width and font: the whole placeholder where it fits,
// else the short one.
class IndicationAuBesoin : public QObject {
public:
    IndicationAuBesoin(QLineEdit* ligne, QString courte)
        : QObject(ligne), ligne_(ligne), entiere_(ligne->placeholderText()), courte_(std::move(courte)),
          bulle_(ligne->toolTip()) {
        ligne->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* ev) override {
        const QEvent::Type sorte = ev->type();
        if (sorte == QEvent::Resize || sorte == QEvent::FontChange || sorte == QEvent::StyleChange) choisir();
        return false;
    }

private:
    void choisir() {
        // The placeholder takes no cursor after it.
        const bool tient = pour_texte(*ligne_, entiere_) - CURSEUR <= ligne_->width();
        const QString voulue = tient ? entiere_ : courte_;
        if (ligne_->placeholderText() == voulue) return;
        ligne_->setPlaceholderText(voulue);
        ligne_->setToolTip(tient ? bulle_ : entiere_);
    }

    QLineEdit* ligne_;
    const QString entiere_;
    const QString courte_;
    const QString bulle_;
};

}  // namespace

void indication_au_besoin(QLineEdit* ligne, const QString& courte) { new IndicationAuBesoin(ligne, courte); }

void tenir_un_montant(QLineEdit* ligne) {
    const int largeur = pour_texte(*ligne, QStringLiteral("9999999.99"));
    ligne->setMinimumWidth(largeur);
    ligne->setMaximumWidth(largeur);
}

void tenir_entrees(QComboBox* liste) {
    const QLineEdit* ligne = liste->lineEdit();
    if (ligne == nullptr) return;
    liste->ensurePolished();
    QStringList textes{liste->currentText()};
    for (int i = 0; i < liste->count(); ++i) textes << liste->itemText(i);
    const QSize taille = liste->sizeHint();
    const int place = place_du_champ(*liste, taille, true);
    liste->setMinimumWidth(
        std::max(liste->minimumWidth(), elargie(taille, place, *ligne, la_plus_longue(*ligne, textes)).width()));
}

}  // namespace app::largeur_ligne
