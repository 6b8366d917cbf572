// The date field opens its calendar on a left click anywhere in its text.

#include "app/commun/widgets_dates.h"
#include "app/commun/langue.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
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

TEST_F(ChampDateTest, UneDateTapeeEstLaDateGardee) {
    // Typed as the program writes dates, with or without separators or leading zeros.
    for (const char* tape : {"2025-03-04", "20250304", "2025-3-4"}) {
        champ.setDate(QDate(2026, 5, 10));
        champ.setFocus();
        champ.setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(&champ, QString::fromLatin1(tape));
        EXPECT_EQ(champ.date(), QDate(2025, 3, 4)) << tape;
    }
}

}  // namespace

namespace {

// The program's language on a machine that speaks none (the C locale of a
// fresh Debian): the date field's calendar is French and a date typed in it
// reads as the program writes dates.
TEST(LangueDuProgramme, LesChampsDeDateParlentFrancaisQuoiQueDiseLeSysteme) {
    const QLocale avant;
    QLocale::setDefault(QLocale::c());
    app::parler_francais_canadien(*qApp);
    EXPECT_EQ(QLocale().name(), QStringLiteral("fr_CA"));
    {
        ChampDate champ;
        champ.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        champ.setDate(QDate(2026, 5, 10));
        champ.resize(160, 30);
        champ.show();
        QCoreApplication::processEvents();
        QCalendarWidget* calendrier = champ.calendarWidget();
        EXPECT_EQ(calendrier->locale().name(), QStringLiteral("fr_CA"));
        EXPECT_EQ(calendrier->locale().dayName(1), QStringLiteral("lundi"));
        EXPECT_EQ(calendrier->locale().monthName(3), QStringLiteral("mars"));
        // Typed while the calendar is open, the date is the one typed.
        QLineEdit* ligne = champ.findChild<QLineEdit*>();
        QTest::mouseClick(ligne, Qt::LeftButton, Qt::NoModifier, QPoint(12, ligne->height() / 2));
        QCoreApplication::processEvents();
        ASSERT_TRUE(calendrier->isVisible());
        QWidget* vue = calendrier->findChild<QTableView*>();
        ASSERT_TRUE(vue);
        // The first key closes the calendar; the field takes it and the next ones.
        QTest::keyClick(vue, Qt::Key_2);
        EXPECT_FALSE(calendrier->isVisible());
        QTest::keyClicks(&champ, QStringLiteral("025-03-04"));
        QTest::keyClick(&champ, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(champ.date(), QDate(2025, 3, 4));
        EXPECT_EQ(champ.text(), QStringLiteral("2025-03-04"));
    }
    QLocale::setDefault(avant);
}

}  // namespace
