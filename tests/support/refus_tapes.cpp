/*
 * Reads a window's fields into text lines, and works the window through simulated keys and mouse
 * clicks. A test can take releve before and after taper and accepter, and compare the two lists to
 * see what a refused entry changed. Nothing is kept between calls: each one searches the window's
 * children again.
 */
#include "refus_tapes.h"

#include "clavier.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace test::refus_tapes {

namespace {

// The text of a field that takes input; none for any other widget (a line
// inside a date or a list is its owner's).
std::optional<QString> valeur(const QWidget& w) {
    if (const auto* date = qobject_cast<const QAbstractSpinBox*>(&w)) return date->text();
    if (const auto* liste = qobject_cast<const QComboBox*>(&w)) return liste->currentText();
    if (const auto* ligne = qobject_cast<const QLineEdit*>(&w)) {
        // The search in releve goes down through all descendants, so it also meets the inner line
        // of a spin box or combo box; without this test that value would be listed twice.
        const QWidget* parent = ligne->parentWidget();
        if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)) return std::nullopt;
        return ligne->text();
    }
    if (const auto* texte = qobject_cast<const QTextEdit*>(&w)) return texte->toPlainText();
    if (const auto* texte = qobject_cast<const QPlainTextEdit*>(&w)) return texte->toPlainText();
    if (const auto* bouton = qobject_cast<const QAbstractButton*>(&w); bouton && bouton->isCheckable()) {
        return bouton->isChecked() ? QStringLiteral("☑") : QStringLiteral("☐");
    }
    return std::nullopt;
}

}  // namespace

QStringList releve(const QWidget& fenetre) {
    QStringList lignes;
    int rang = 0;
    for (const QWidget* w : fenetre.findChildren<QWidget*>()) {
        const std::optional<QString> v = valeur(*w);
        if (!v) continue;
        // rang counts the fields already listed, named ones included: an unnamed QCheckBox listed
        // after one named field becomes "QCheckBox#1".
        const QString nom = w->objectName().isEmpty()
                                ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + QString::number(rang)
                                : w->objectName();
        lignes << nom + QStringLiteral(" = ") + *v;
        ++rang;
    }
    return lignes;
}

bool taper(QWidget& fenetre, const QString& nom, const QString& texte) {
    QWidget* champ = fenetre.findChild<QWidget*>(nom);
    if (champ == nullptr) return false;
    // Only an editable combo box has a line edit; the keys must then go to that line.
    if (auto* liste = qobject_cast<QComboBox*>(champ); liste && liste->lineEdit()) champ = liste->lineEdit();
    champ->setFocus(Qt::TabFocusReason);
    if (auto* ligne = qobject_cast<QLineEdit*>(champ)) ligne->selectAll();
    if (qobject_cast<QTextEdit*>(champ) || qobject_cast<QPlainTextEdit*>(champ)) clavier::touche(Qt::Key_A, Qt::ControlModifier);
    // With no text the loop below types nothing, so the selected content has to be deleted here.
    if (texte.isEmpty()) clavier::touche(Qt::Key_Delete);
    // The receiver is asked for again at each key. Characters must be within Latin-1, since
    // toLatin1 gives 0 for others.
    for (const QChar c : texte) QTest::keyClick(clavier::destinataire(), c.toLatin1());
    clavier::touche(Qt::Key_Tab);
    return true;
}

int accepter(QDialog& dialogue) {
    for (QDialogButtonBox* boite : dialogue.findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* b : boite->buttons()) {
            if (boite->buttonRole(b) != QDialogButtonBox::AcceptRole) continue;
            QTest::mouseClick(b, Qt::LeftButton);
            return dialogue.result();
        }
    }
    // This marks the test failed without stopping it, so a result must still be returned.
    ADD_FAILURE() << "aucun bouton qui accepte « " << dialogue.windowTitle().toStdString() << " »";
    return QDialog::Rejected;
}

}  // namespace test::refus_tapes
