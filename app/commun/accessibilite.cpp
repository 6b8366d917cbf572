#include "accessibilite.h"

#include "chemin_affiche.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPicture>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolButton>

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

QAccessible::Role role_de(const QAbstractButton* bouton) {
    if (qobject_cast<const QCheckBox*>(bouton)) return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton*>(bouton)) return QAccessible::RadioButton;
    if (const auto* outil = qobject_cast<const QToolButton*>(bouton); outil && outil->menu()) return QAccessible::ButtonMenu;
    return QAccessible::Button;
}

// A button is heard by what it does: the pictograph that opens its text on
// screen ("👁 Visualiser") is not read aloud. Otherwise it is heard as Qt's
// own button: pressed or toggled, checked, its Alt letter.
class Bouton : public QAccessibleWidget {
public:
    explicit Bouton(QAbstractButton* bouton) : QAccessibleWidget(bouton, role_de(bouton)) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text quoi) const override {
        if (quoi == QAccessible::Name) {
            if (!bouton()->accessibleName().isEmpty()) return sans_marques_de_chemin(bouton()->accessibleName());
            const QString nom = texte_entendu(bouton()->text());
            return nom.isEmpty() ? texte_entendu(bouton()->toolTip()) : nom;
        }
        if (quoi == QAccessible::Accelerator) return QKeySequence::mnemonic(bouton()->text()).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(quoi);
    }

    QAccessible::State state() const override {
        QAccessible::State etat = QAccessibleWidget::state();
        if (bouton()->isCheckable()) {
            etat.checkable = true;
            etat.checked = bouton()->isChecked();
            if (const auto* coche = qobject_cast<const QCheckBox*>(bouton())) {
                etat.checked = coche->checkState() == Qt::Checked;
                etat.checkStateMixed = coche->checkState() == Qt::PartiallyChecked;
            }
        }
        etat.pressed = bouton()->isDown();
        if (const auto* poussoir = qobject_cast<const QPushButton*>(bouton())) {
            etat.defaultButton = poussoir->isDefault();
            if (poussoir->menu() != nullptr) etat.hasPopup = true;
        }
        return etat;
    }

    QStringList actionNames() const override {
        const bool bascule = bouton()->isCheckable() && role() != QAccessible::Button;
        return QStringList{bascule ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (!bouton()->isEnabled()) return;
        if (action == pressAction() || action == toggleAction()) {
            bouton()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action != pressAction() && action != toggleAction()) return QAccessibleWidget::keyBindingsForAction(action);
        const QKeySequence touche = QKeySequence::mnemonic(bouton()->text());
        return touche.isEmpty() ? QStringList() : QStringList{touche.toString(QKeySequence::NativeText)};
    }

private:
    QAbstractButton* bouton() const { return static_cast<QAbstractButton*>(widget()); }
};

// Qt's "&x" mnemonic mark taken out of a label's text, "&&" read as "&".
QString sans_esperluette(const QString& texte) {
    QString t = texte;
    for (qsizetype i = t.indexOf(u'&'); i != -1 && i + 1 < t.size(); i = t.indexOf(u'&', i + 1)) t.remove(i, 1);
    return t;
}

// A label as Qt's own makes it heard (its words, its picture, the field it
// names), but a path in it is heard as the path: the marks that let it wrap
// on screen (chemin_affiche) are not read letter by letter.
class Etiquette : public QAccessibleWidget, public QAccessibleImageInterface {
public:
    explicit Etiquette(QLabel* etiquette) : QAccessibleWidget(etiquette, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        if (!etiquette()->pixmap().isNull() || !etiquette()->picture().isNull()) return QAccessible::Graphic;
        if (etiquette()->movie() != nullptr) return QAccessible::Animation;
        return QAccessible::StaticText;
    }

    QString text(QAccessible::Text quoi) const override {
        QString texte;
        if (quoi == QAccessible::Name) {
            texte = sans_marques_de_chemin(widget()->accessibleName());
            if (texte.isEmpty()) texte = sans_esperluette(sans_marques_de_chemin(mots(etiquette())));
        }
        if (texte.isEmpty()) texte = sans_marques_de_chemin(QAccessibleWidget::text(quoi));
        return texte;
    }

    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation quoi) const override {
        auto liens = QAccessibleWidget::relations(quoi);
        if ((quoi & QAccessible::Labelled) != 0) {
            if (QAccessibleInterface* champ = QAccessible::queryAccessibleInterface(etiquette()->buddy())) {
                liens.append({champ, QAccessible::Labelled});
            }
        }
        return liens;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString imageDescription() const override { return sans_marques_de_chemin(widget()->toolTip()); }
    QSize imageSize() const override { return etiquette()->pixmap().size(); }
    QPoint imagePosition() const override { return rect().topLeft(); }

private:
    QLabel* etiquette() const { return static_cast<QLabel*>(widget()); }
    // What the label says, in plain words when it is markup.
    static QString mots(const QLabel* etiquette) {
        const QString texte = etiquette->text();
        const bool balise = etiquette->textFormat() == Qt::RichText ||
                            (etiquette->textFormat() == Qt::AutoText && Qt::mightBeRichText(texte));
        return balise ? QTextDocumentFragment::fromHtml(texte).toPlainText() : texte;
    }
};

// A message box heard as Qt's own (its title, its text, then what it adds),
// a path in it heard as the path.
class BoiteDeMessage : public QAccessibleWidget {
public:
    explicit BoiteDeMessage(QMessageBox* boite) : QAccessibleWidget(boite, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text quoi) const override {
        QString texte;
        switch (quoi) {
        case QAccessible::Name:
            texte = QAccessibleWidget::text(quoi);
            if (texte.isEmpty()) texte = boite()->text();
            break;
        case QAccessible::Description: texte = widget()->accessibleDescription(); break;
        case QAccessible::Value: texte = boite()->text(); break;
        case QAccessible::Help: texte = boite()->informativeText(); break;
        default: break;
        }
        return sans_marques_de_chemin(texte);
    }

private:
    QMessageBox* boite() const { return static_cast<QMessageBox*>(widget()); }
};

QAccessibleInterface* fabrique(const QString& classe, QObject* objet) {
    if (classe == QLatin1String("QLabel")) {
        auto* etiquette = qobject_cast<QLabel*>(objet);
        return etiquette != nullptr ? new Etiquette(etiquette) : nullptr;
    }
    if (classe == QLatin1String("QMessageBox")) {
        auto* boite = qobject_cast<QMessageBox*>(objet);
        return boite != nullptr ? new BoiteDeMessage(boite) : nullptr;
    }
    if (classe == QLatin1String("QComboBox")) {
        auto* liste = qobject_cast<QComboBox*>(objet);
        return liste != nullptr ? new ListeDeroulante(liste) : nullptr;
    }
    if (classe == QLatin1String("QPushButton") || classe == QLatin1String("QCheckBox") ||
        classe == QLatin1String("QRadioButton") || classe == QLatin1String("QToolButton")) {
        auto* bouton = qobject_cast<QAbstractButton*>(objet);
        return bouton != nullptr ? new Bouton(bouton) : nullptr;
    }
    return nullptr;
}

// A pictograph, or a mark that only dresses a text, that a reader would say aloud.
bool pictogramme(char32_t c) {
    const QChar::Category sorte = QChar::category(c);
    return sorte == QChar::Symbol_Other || c == 0xFE0F || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF);
}

QString sans_pictogrammes(const QString& texte) {
    QString garde;
    for (const char32_t c : texte.toUcs4()) {
        if (!pictogramme(c)) garde += QString::fromUcs4(&c, 1);
    }
    garde = garde.simplified();
    // Qt's own "< Précédent" and "Suivant >": arrows drawn with text.
    if (garde.startsWith(QLatin1String("< "))) garde.remove(0, 2);
    if (garde.endsWith(QLatin1String(" >"))) garde.chop(2);
    return garde;
}

// The names a window's parts get once it shows: each field of a form row,
// the editable line of a drop-down (its owner's name), a tab without its
// pictograph, a bar of tabs by what it is rather than by its current tab.
void nommer_la_ligne(QComboBox* liste) {
    QLineEdit* ligne = liste->lineEdit();
    if (ligne != nullptr && ligne->accessibleName().isEmpty()) ligne->setAccessibleName(nom(liste));
}

void nommer_la_fenetre(QWidget* fenetre) {
    nommer_les_rangees(fenetre);
    for (QComboBox* liste : fenetre->findChildren<QComboBox*>()) nommer_la_ligne(liste);
    for (QTabBar* barre : fenetre->findChildren<QTabBar*>()) {
        if (barre->accessibleName().isEmpty()) barre->setAccessibleName(QObject::tr("Onglets"));
        for (int i = 0; i < barre->count(); ++i) {
            const QString entendu = texte_entendu(barre->tabText(i));
            if (entendu != barre->tabText(i)) barre->setAccessibleTabName(i, entendu);
        }
    }
}

// Names each window as it shows, and each drop-down or bar of tabs as it
// shows: rows and lines added later (a new line of a grid) are named too.
class Nommeur : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        if (evenement->type() != QEvent::Show || !objet->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(objet);
        if (w->isWindow()) {
            nommer_la_fenetre(w);
        } else if (auto* liste = qobject_cast<QComboBox*>(w)) {
            nommer_la_ligne(liste);
        }
        return false;
    }
};

}  // namespace

void installer() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    QAccessible::installFactory(fabrique);
    qApp->installEventFilter(new Nommeur(qApp));
}

QString texte_entendu(const QString& libelle) {
    QString texte = Qt::mightBeRichText(libelle) ? QTextDocumentFragment::fromHtml(libelle).toPlainText() : libelle;
    // "&&" is a written "&"; a lone "&" marks the mnemonic.
    texte.replace(QLatin1String("&&"), QStringLiteral("\u0001"));
    texte.remove(QLatin1Char('&'));
    texte.replace(QChar(0x0001), QLatin1Char('&'));
    return sans_pictogrammes(sans_marques_de_chemin(texte));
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
            if (tete == nullptr || tete->widget() == nullptr || champs == nullptr) continue;
            QWidget* champ = champs->layout() != nullptr ? premier_champ(champs->layout()) : champs->widget();
            if (champ == nullptr || (champ->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
            if (auto* etiquette = qobject_cast<QLabel*>(tete->widget())) {
                if (etiquette->buddy() == nullptr) etiquette->setBuddy(champ);
                if (libelle_de(champ).isEmpty() && champ->accessibleName().isEmpty()) {
                    champ->setAccessibleName(texte_entendu(etiquette->text()));
                }
            } else if (const auto* dedans = tete->widget()->findChild<QLabel*>(); dedans && champ->accessibleName().isEmpty()) {
                // A label dressed with its help sign: the field is named by its words.
                champ->setAccessibleName(texte_entendu(dedans->text()));
            }
        }
    }
}

QString nom(QWidget* champ) {
    if (!champ->accessibleName().isEmpty()) return champ->accessibleName();
    return libelle_de(champ);
}

QString nom_dans_une_phrase(QWidget* champ) {
    QString libelle = libelle_de(champ);
    while (libelle.endsWith(QLatin1Char('*')) || libelle.endsWith(QLatin1Char(' '))) libelle.chop(1);
    return libelle.isEmpty() ? champ->accessibleName() : libelle;
}

}  // namespace app::accessibilite
