#include "accessibilite.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocumentFragment>

namespace app::accessibilite {

namespace {

// The label a form gave `champ` (its buddy), in plain words.
QString libelle_de(const QWidget* champ) {
    const QWidget* parent = champ->parentWidget();
    if (parent == nullptr) return {};
    for (const QObject* enfant : parent->children()) {
        const auto* libelle = qobject_cast<const QLabel*>(enfant);
        if (libelle != nullptr && libelle->buddy() == champ) return texte_entendu(libelle->text());
    }
    return {};
}

// Qt names a drop-down by its current text on this system, whatever its
// label: the list is named here as every other field, by its own name or its
// label's, and its text stays its value.
class ListeDeroulante : public QAccessibleWidget {
public:
    explicit ListeDeroulante(QComboBox* liste) : QAccessibleWidget(liste, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QString text(QAccessible::Text quoi) const override {
        if (quoi == QAccessible::Value) return valeur();
        if (quoi != QAccessible::Name) return QAccessibleWidget::text(quoi);
        const QString nom_donne = nom(liste());
        return nom_donne.isEmpty() ? valeur() : nom_donne;
    }

    int childCount() const override { return liste()->lineEdit() != nullptr ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(liste()->view());
        if (index == 1 && liste()->lineEdit() != nullptr) return QAccessible::queryAccessibleInterface(liste()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* enfant) const override {
        if (enfant == nullptr) return -1;
        if (enfant->object() == liste()->view()) return 0;
        if (liste()->lineEdit() != nullptr && enfant->object() == liste()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            liste()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* liste() const { return static_cast<QComboBox*>(widget()); }
    QString valeur() const {
        return liste()->lineEdit() != nullptr ? liste()->lineEdit()->text() : liste()->currentText();
    }
};

// The first field in `rangee` (its buttons say their own name).
QWidget* premier_champ(const QLayout* rangee) {
    for (int i = 0; i < rangee->count(); ++i) {
        QLayoutItem* item = rangee->itemAt(i);
        if (QWidget* w = item->widget()) {
            if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && qobject_cast<QAbstractButton*>(w) == nullptr) return w;
        } else if (const QLayout* sous = item->layout()) {
            if (QWidget* w = premier_champ(sous)) return w;
        }
    }
    return nullptr;
}

QAccessibleInterface* fabrique(const QString& classe, QObject* objet) {
    if (classe != QLatin1String("QComboBox")) return nullptr;
    auto* liste = qobject_cast<QComboBox*>(objet);
    return liste != nullptr ? new ListeDeroulante(liste) : nullptr;
}

}  // namespace

void installer() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    QAccessible::installFactory(fabrique);
}

QString texte_entendu(const QString& libelle) {
    QString texte = Qt::mightBeRichText(libelle) ? QTextDocumentFragment::fromHtml(libelle).toPlainText() : libelle;
    // "&&" is a written "&"; a lone "&" marks the mnemonic.
    texte.replace(QLatin1String("&&"), QStringLiteral("\u0001"));
    texte.remove(QLatin1Char('&'));
    texte.replace(QChar(0x0001), QLatin1Char('&'));
    return texte.simplified();
}

QLabel* libelle(const QString& texte, QWidget* champ) {
    auto* etiquette = new QLabel(texte, champ->parentWidget());
    etiquette->setBuddy(champ);
    return etiquette;
}

void nommer_les_rangees(const QWidget* racine) {
    for (const QFormLayout* formulaire : racine->findChildren<QFormLayout*>()) {
        for (int r = 0; r < formulaire->rowCount(); ++r) {
            QLayoutItem* tete = formulaire->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* champs = formulaire->itemAt(r, QFormLayout::FieldRole);
            auto* etiquette = tete != nullptr ? qobject_cast<QLabel*>(tete->widget()) : nullptr;
            if (etiquette == nullptr || etiquette->buddy() != nullptr || champs == nullptr || champs->layout() == nullptr) {
                continue;
            }
            if (QWidget* champ = premier_champ(champs->layout())) etiquette->setBuddy(champ);
        }
    }
}

QString nom(QWidget* champ) {
    if (!champ->accessibleName().isEmpty()) return champ->accessibleName();
    return libelle_de(champ);
}

}  // namespace app::accessibilite
