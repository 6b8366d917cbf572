// The date field opens its calendar on a left click anywhere in its text.

#include "app/commun/widgets_dates.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

namespace {

using app::widgets_dates::ChampDate;

class ChampDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        champ.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        champ.setDate(QDate(2026, 5, 10));
        champ.resize(160, 30);
        champ.show();
        QCoreApplication::processEvents();
    }
    bool calendrier_ouvert() { return champ.calendarWidget()->isVisible(); }
    void cliquer_dans_le_texte(Qt::MouseButton bouton) {
        QLineEdit* ligne = champ.findChild<QLineEdit*>();
        QTest::mouseClick(ligne, bouton, Qt::NoModifier, QPoint(12, ligne->height() / 2));
        QCoreApplication::processEvents();
    }

    ChampDate champ;
};

TEST_F(ChampDateTest, LeCalendrierEstActiveALaConstruction) {
    EXPECT_TRUE(champ.calendarPopup());
    EXPECT_FALSE(calendrier_ouvert());
    const ChampDate avec_date(QDate(2026, 1, 2));
    EXPECT_EQ(avec_date.date(), QDate(2026, 1, 2));
    EXPECT_TRUE(avec_date.calendarPopup());
}

TEST_F(ChampDateTest, UnClicGaucheAuMilieuDuTexteOuvreLeCalendrierSansBougerLeCurseur) {
    champ.findChild<QLineEdit*>()->setCursorPosition(10);
    cliquer_dans_le_texte(Qt::LeftButton);
    EXPECT_TRUE(calendrier_ouvert());
    EXPECT_EQ(champ.findChild<QLineEdit*>()->cursorPosition(), 10);
    EXPECT_EQ(champ.date(), QDate(2026, 5, 10));
}

TEST_F(ChampDateTest, LesAutresBoutonsVontAuTexte) {
    cliquer_dans_le_texte(Qt::RightButton);
    EXPECT_FALSE(calendrier_ouvert());
    cliquer_dans_le_texte(Qt::MiddleButton);
    EXPECT_FALSE(calendrier_ouvert());
}

TEST_F(ChampDateTest, LeClavierResteCeluiDUnChampDeDate) {
    champ.setFocus();
    champ.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&champ, Qt::Key_Up);
    EXPECT_EQ(champ.date(), QDate(2026, 5, 11));
    EXPECT_FALSE(calendrier_ouvert());
}

}  // namespace
