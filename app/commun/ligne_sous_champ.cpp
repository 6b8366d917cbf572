#include "ligne_sous_champ.h"

#include "style.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

#include <vector>

namespace app::ligne_sous_champ {

namespace {

const char* const PROPRIETE = "zelo_ligne_sous_champ";
const char* const PLACEE = "zelo_ligne_placee";

// The layouts from `racine` down to the one that holds `champ` itself.
bool chemin_vers(QLayout* racine, const QWidget* champ, std::vector<QLayout*>& chemin) {
    chemin.push_back(racine);
    for (int i = 0; i < racine->count(); ++i) {
        QLayoutItem* item = racine->itemAt(i);
        if (item->widget() == champ) return true;
        if (QLayout* sous = item->layout(); sous != nullptr && chemin_vers(sous, champ, chemin)) return true;
    }
    chemin.pop_back();
    return false;
}

bool verticale(const QBoxLayout& boite) {
    return boite.direction() == QBoxLayout::TopToBottom || boite.direction() == QBoxLayout::BottomToTop;
}

// The position of `element` (the field, or the layout of its row) in `lay`.
int position(QLayout& lay, QWidget* champ, QLayout* sous) {
    for (int i = 0; i < lay.count(); ++i) {
        QLayoutItem* item = lay.itemAt(i);
        if ((sous != nullptr && item->layout() == sous) || (sous == nullptr && item->widget() == champ)) return i;
    }
    return -1;
}

// Puts `ligne` right under the row of `element` in `lay` when `lay` stacks
// rows; false when it does not (a row of its own, a grid cell taken).
bool sous_la_rangee(QLayout& lay, QWidget* champ, QLayout* sous, QLabel* ligne) {
    if (auto* form = qobject_cast<QFormLayout*>(&lay)) {
        int rangee = -1;
        QFormLayout::ItemRole role{};
        if (sous != nullptr) form->getLayoutPosition(sous, &rangee, &role);
        else form->getWidgetPosition(champ, &rangee, &role);
        if (rangee < 0) return false;
        form->insertRow(rangee + 1, static_cast<QWidget*>(nullptr), ligne);
        return true;
    }
    if (auto* boite = qobject_cast<QBoxLayout*>(&lay); boite != nullptr && verticale(*boite)) {
        boite->insertWidget(position(lay, champ, sous) + 1, ligne);
        return true;
    }
    if (auto* grille = qobject_cast<QGridLayout*>(&lay)) {
        int rangee = 0, colonne = 0, hauteur = 0, largeur = 0;
        grille->getItemPosition(position(lay, champ, sous), &rangee, &colonne, &hauteur, &largeur);
        if (grille->itemAtPosition(rangee + hauteur, colonne) != nullptr) return false;
        grille->addWidget(ligne, rangee + hauteur, colonne, 1, largeur);
        return true;
    }
    return false;
}

// True when `ligne` found a place in the layouts that hold `champ`.
bool placer(QWidget& champ, QLabel* ligne) {
    QWidget* parent = champ.parentWidget();
    std::vector<QLayout*> chemin;
    if (parent == nullptr || parent->layout() == nullptr || !chemin_vers(parent->layout(), &champ, chemin)) return false;
    QLayout* sous = nullptr;
    for (auto lay = chemin.rbegin(); lay != chemin.rend(); ++lay) {
        if (sous_la_rangee(**lay, &champ, sous, ligne)) return true;
        sous = *lay;
    }
    // A field alone in a row of tools: the line goes beside it.
    auto* boite = qobject_cast<QBoxLayout*>(chemin.back());
    if (boite == nullptr) return false;
    boite->insertWidget(position(*boite, &champ, nullptr) + 1, ligne);
    return true;
}

QLabel* faire(QWidget& champ) {
    auto* ligne = new QLabel(champ.parentWidget());
    ligne->setObjectName(champ.objectName() + QStringLiteral("_refus"));
    ligne->setStyleSheet(QStringLiteral("color:#B42318;") + style::police(style::NOTE));
    ligne->setWordWrap(true);
    ligne->setTextFormat(Qt::PlainText);
    ligne->setProperty(PLACEE, placer(champ, ligne));
    champ.setProperty(PROPRIETE, QVariant::fromValue(static_cast<QObject*>(ligne)));
    // The field forgets a line gone with its window before it.
    QObject::connect(ligne, &QObject::destroyed, &champ, [&champ] { champ.setProperty(PROPRIETE, QVariant()); });
    return ligne;
}

}  // namespace

QLabel* ligne_de(const QWidget& champ) {
    return qobject_cast<QLabel*>(champ.property(PROPRIETE).value<QObject*>());
}

QLabel* montrer(QWidget& champ, const QString& texte) {
    QLabel* ligne = ligne_de(champ);
    if (ligne == nullptr) {
        if (texte.isEmpty()) return nullptr;
        ligne = faire(champ);
    }
    ligne->setText(texte);
    // A field in no layout keeps its line unseen rather than over its neighbours.
    ligne->setVisible(!texte.isEmpty() && ligne->property(PLACEE).toBool());
    return ligne;
}

}  // namespace app::ligne_sous_champ
