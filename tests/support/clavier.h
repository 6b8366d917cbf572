#pragma once
// The keys as a user's fingers give them, to the real windows: each key to
// the window the system has made active, where the focus takes it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWindow>

namespace test::clavier {

// Typed into `champ` key by key, accented letters too (which QTest's
// key names do not hold).
inline void taper(QWidget* champ, const QString& texte) {
    for (const QChar c : texte) QTest::sendKeyEvent(QTest::Click, champ, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
inline void taper(QWidget* champ, const char* texte) { taper(champ, QString::fromUtf8(texte)); }

// To the completion list while one is open, else to the active window.
inline QWindow* destinataire() {
    QWidget* cible = QApplication::activePopupWidget();
    if (cible == nullptr) cible = QApplication::activeWindow();
    return cible != nullptr ? cible->windowHandle() : nullptr;
}

inline void touche(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWindow* w = destinataire();
    ASSERT_NE(w, nullptr) << "aucune fenêtre active";
    QTest::keyClick(w, k, m);
}

// The menu key: the system turns it into a keyboard context menu for the
// window, which gives it to its focused widget.
inline void touche_menu() {
    QWindow* w = destinataire();
    ASSERT_NE(w, nullptr) << "aucune fenêtre active";
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(w, &menu);
}

inline void taper(const char* texte) {
    for (const char* c = texte; *c != 0; ++c) {
        QWindow* w = destinataire();
        ASSERT_NE(w, nullptr) << "aucune fenêtre active";
        QTest::keyClick(w, *c);
    }
}

// Alt and a button's letter: the button shows pressed for a moment, then
// clicks, as it does under the user's fingers. The press is seen as it
// happens: on a busy machine the moment may be over, and the click done,
// before the key's events are all handled.
inline void alt(char lettre) {
    QWidget* fenetre = QApplication::activeWindow();
    ASSERT_NE(fenetre, nullptr) << "aucune fenêtre active";
    QList<QPointer<QAbstractButton>> enfonces;
    QList<QMetaObject::Connection> liens;
    for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) {
        liens << QObject::connect(b, &QAbstractButton::pressed, b, [&enfonces, b] { enfonces << b; });
    }
    touche(Qt::Key(Qt::Key_A + (lettre - 'a')), Qt::AltModifier);
    for (const QMetaObject::Connection& l : liens) QObject::disconnect(l);
    ASSERT_FALSE(enfonces.isEmpty()) << "Alt+" << lettre << " n'atteint aucun bouton";
    for (const QPointer<QAbstractButton>& b : enfonces) {
        while (b && b->isDown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A double-click on `index` of a list, as the mouse gives it: a press and a
// release, then the second press that the system turns into a double-click.
inline void double_clic(QAbstractItemView& vue, const QModelIndex& index) {
    const QPoint ici = vue.visualRect(index).center();
    QTest::mousePress(vue.viewport(), Qt::LeftButton, {}, ici);
    QTest::mouseRelease(vue.viewport(), Qt::LeftButton, {}, ici);
    QTest::mouseDClick(vue.viewport(), Qt::LeftButton, {}, ici);
    QTest::mouseRelease(vue.viewport(), Qt::LeftButton, {}, ici);
}

// A window shown, then made the active one, as the window manager does once
// it has appeared.
inline void activer(QWidget& fenetre) {
    fenetre.show();
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&fenetre);
    QCoreApplication::processEvents();
}

// Tab until the focus is inside `cible`; false when a round of the window
// never gets there.
inline bool tab_jusqu_a(const QWidget& cible, int au_plus = 60) {
    for (int i = 0; i < au_plus; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f == &cible || cible.isAncestorOf(f)) return true;
        touche(Qt::Key_Tab);
    }
    return false;
}

// The class and object name of the focused widget, for a message.
inline std::string focus_decrit() {
    const QWidget* f = QApplication::focusWidget();
    if (f == nullptr) return "(aucun)";
    return std::string(f->metaObject()->className()) + " « " + f->objectName().toStdString() + " »";
}

// The letter Alt gives `texte` ("Alt+E"), or nothing.
inline QString lettre(const QString& texte) {
    const QKeySequence m = QKeySequence::mnemonic(texte);
    return m.isEmpty() ? QString() : m.toString();
}

// The letters Alt gives in a window: the menu titles and each control in
// sight that shows one.
inline QStringList lettres(QWidget& fenetre) {
    QStringList l;
    if (auto* principale = qobject_cast<QMainWindow*>(&fenetre)) {
        for (QAction* a : principale->menuBar()->actions()) l << lettre(a->text());
    }
    for (QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) {
        if (b->isVisible()) l << lettre(b->text());
    }
    for (QLabel* e : fenetre.findChildren<QLabel*>()) {
        if (e->isVisible() && e->buddy() != nullptr) l << lettre(e->text());
    }
    l.removeAll(QString());
    return l;
}

inline QStringList doublons(QStringList l) {
    QStringList d;
    l.sort();
    for (int i = 1; i < l.size(); ++i) {
        if (l[i] == l[i - 1] && !d.contains(l[i])) d << l[i];
    }
    return d;
}

}  // namespace test::clavier
