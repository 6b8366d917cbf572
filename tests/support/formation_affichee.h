#pragma once
// Ground for the guided tours' tests under a real X server: a company with
// its tabs, the main window shown at a fixed place, the tours started from
// it, and what they record.

#include "fenetre_test.h"
#include "theme.h"

#include "app/formation/formation.h"

#include "moteur/stockage/config.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

namespace test {

// Lets queued work (re-aims, deferred deletions) run, without waiting.
inline void vider_evenements() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

class FormationAffichee : public FenetreTest {
protected:
    // The windows as the user sees them: what the arrow must keep clear of
    // is where the theme puts it.
    Theme theme_;

    void SetUp() override {
        FenetreTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "ce test veut un vrai serveur X";
        ouvrir_avec_onglets();
        fen->setWindowState(Qt::WindowNoState);
        fen->setGeometry(40, 40, 900, 600);
        fen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fen.get()));
    }
    void TearDown() override {
        fen.reset();
        vider_evenements();
        FenetreTest::TearDown();
    }

    app::formation::Formation& demarrer(const QString& cle) {
        fen->_formation(cle);
        return dynamic_cast<app::formation::Formation&>(*fen->_form);
    }
    moteur::Json faites() { return moteur::config::lire(base(), "formation_faite"); }
};

}  // namespace test
