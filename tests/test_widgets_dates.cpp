// The date field opens its calendar on a left click anywhere in its text,
// takes a date however it is typed, and is one Tab stop.

#include "app/commun/widgets_dates.h"
#include "app/commun/langue.h"
#include "app/fiches/fiche_depense.h"

#include "support/base_societe.h"
#include "support/clavier.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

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

// ------------------------------------------------------------ typed by keys

using namespace test::clavier;

// How the focus comes into the date before it is typed.
enum class Entree {
    tab,        // Tab from the field before
    maj_tab,    // Shift+Tab from the field after
    tout,       // Tab in, then the whole text selected (Ctrl+A)
};

const char* nom(Entree e) {
    switch (e) {
    case Entree::tab: return "Tab";
    case Entree::maj_tab: return "Maj+Tab";
    default: return "tout choisi";
    }
}

// A field before, the date, a field after, in a window made active.
class DateAuClavier : public ::testing::Test {
protected:
    void SetUp() override {
        date = new ChampDate(QDate(2026, 5, 10), &fenetre);
        date->setObjectName(QStringLiteral("date"));
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        auto* lay = new QVBoxLayout(&fenetre);
        for (QWidget* w : std::initializer_list<QWidget*>{avant, date, apres}) lay->addWidget(w);
        QWidget::setTabOrder(avant, date);
        QWidget::setTabOrder(date, apres);
        activer(fenetre);
    }

    // The date typed key by key from `depart`, entered as `entree`; the
    // focus must stay in the date until Tab takes it to the field after.
    // What the field holds then, or an invalid date with the fault told.
    QDate taper_date(const QDate& depart, Entree entree, const QString& tape, std::string& faute) {
        date->setDate(depart);
        if (entree == Entree::maj_tab) {
            apres->setFocus(Qt::OtherFocusReason);
            touche(Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            avant->setFocus(Qt::OtherFocusReason);
            touche(Qt::Key_Tab);
        }
        if (QApplication::focusWidget() != date) {
            faute = "le champ n'a pas le focus : " + focus_decrit();
            return {};
        }
        if (entree == Entree::tout) {
            touche(Qt::Key_A, Qt::ControlModifier);
            if (date->findChild<QLineEdit*>()->selectedText() != date->text()) {
                faute = "Ctrl+A ne choisit pas toute la date";
                return {};
            }
        }
        for (const QChar c : tape) {
            QTest::keyClick(destinataire(), c.toLatin1());
            if (QApplication::focusWidget() != date) {
                faute = std::string("le focus quitte la date en tapant « ") + c.toLatin1() + " » : " + focus_decrit();
                return {};
            }
        }
        touche(Qt::Key_Tab);
        if (QApplication::focusWidget() != apres) {
            faute = "Tab ne mène pas au champ suivant : " + focus_decrit();
            return {};
        }
        return date->date();
    }

    QDialog fenetre;
    QLineEdit* avant = new QLineEdit(&fenetre);
    ChampDate* date = nullptr;
    QLineEdit* apres = new QLineEdit(&fenetre);
};

// Every way people type a date, from every way into the field: the date
// typed is the date kept, and the focus leaves only on Tab.
TEST_F(DateAuClavier, ToutesLesFaconsDeTaperUneDate) {
    struct Cas {
        const char* tape;
        QDate attendue;
        QDate depart = QDate(2026, 5, 10);
    };
    const Cas cas[] = {
        {"2026-1-5", QDate(2026, 1, 5)},
        {"2026-12-31", QDate(2026, 12, 31)},
        {"2026-01-05", QDate(2026, 1, 5)},
        {"20261231", QDate(2026, 12, 31)},
        {"2026/1/5", QDate(2026, 1, 5)},
        {"2026/12/3", QDate(2026, 12, 3)},
        {"2026.1.15", QDate(2026, 1, 15)},
        {"2026 1 5", QDate(2026, 1, 5)},
        {"2026,11,2", QDate(2026, 11, 2)},
        {"2025-3-4", QDate(2025, 3, 4)},
        {"2027-10-1", QDate(2027, 10, 1)},
        {"2026-1-5-", QDate(2026, 1, 5)},
        {"2026--1--5", QDate(2026, 1, 5)},
        // A day the month before did not have, and a month the day does not fit.
        {"2026-2-28", QDate(2026, 2, 28), QDate(2026, 1, 31)},
        {"2028-2-29", QDate(2028, 2, 29), QDate(2026, 12, 31)},
        {"2026-12-31", QDate(2026, 12, 31), QDate(2026, 2, 28)},
    };
    for (const Entree entree : {Entree::tab, Entree::maj_tab, Entree::tout}) {
        for (const Cas& c : cas) {
            std::string faute;
            const QDate obtenue = taper_date(c.depart, entree, QString::fromLatin1(c.tape), faute);
            EXPECT_EQ(obtenue, c.attendue) << nom(entree) << " puis « " << c.tape << " » : " << faute << " "
                                           << obtenue.toString(Qt::ISODate).toStdString();
        }
    }
    // Back from the field after, then before it: one stop.
    apres->setFocus(Qt::OtherFocusReason);
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), date);
    touche(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), avant) << focus_decrit();
}

// Random dates, each typed in a random way: its separators, its month and
// day with or without their zero, from a random date and a random entry.
// ZELO_DATES_TAPEES gives more of them.
TEST_F(DateAuClavier, UneDateAuHasardTapeeAuHasardEstLaDateGardee) {
    const char* demande = std::getenv("ZELO_DATES_TAPEES");
    const int nombre = demande != nullptr ? std::atoi(demande) : 150;
    QRandomGenerator hasard(20260105);
    const QString separateurs = QStringLiteral("-/., ");
    const auto au_hasard = [&hasard] {
        // Edges first: the first and last days of months, leap days.
        const QDate d(2000 + hasard.bounded(100), 1 + hasard.bounded(12), 1);
        switch (hasard.bounded(4)) {
        case 0: return d;
        case 1: return d.addDays(d.daysInMonth() - 1);
        default: return d.addDays(hasard.bounded(d.daysInMonth()));
        }
    };
    const auto partie = [&hasard](int valeur) {
        return valeur < 10 && hasard.bounded(2) == 0 ? QString::number(valeur)
                                                     : QStringLiteral("%1").arg(valeur, 2, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < nombre; ++i) {
        const QDate voulue = au_hasard();
        const QDate depart = au_hasard();
        const QString sep = hasard.bounded(5) == 0 ? QString() : QString(separateurs.at(hasard.bounded(separateurs.size())));
        // Without separators, only full parts tell where each ends.
        const QString mois = sep.isEmpty() ? QStringLiteral("%1").arg(voulue.month(), 2, 10, QLatin1Char('0')) : partie(voulue.month());
        const QString jour = sep.isEmpty() ? QStringLiteral("%1").arg(voulue.day(), 2, 10, QLatin1Char('0')) : partie(voulue.day());
        const QString tape = QString::number(voulue.year()) + sep + mois + sep + jour;
        const Entree entree = static_cast<Entree>(hasard.bounded(3));
        std::string faute;
        const QDate obtenue = taper_date(depart, entree, tape, faute);
        ASSERT_EQ(obtenue, voulue) << "depuis " << depart.toString(Qt::ISODate).toStdString() << ", " << nom(entree)
                                   << " puis « " << tape.toStdString() << " » : " << faute;
    }
}

// A date that does not exist, typed every way into the field: the field
// keeps it as typed after Tab, and a line under the field says why; typing a
// real date over it ends the refusal.
TEST_F(DateAuClavier, UneDateQuiNExistePasResteCommeTapeeEtDitPourquoi) {
    const struct {
        const char* tape;
        const char* texte;
        const char* pourquoi;
    } cas[] = {
        {"2026-02-31", "2026-02-31", "Le 31 février 2026 n'existe pas (février 2026 compte 28 jours)."},
        {"2026-2-30", "2026-02-30", "Le 30 février 2026 n'existe pas (février 2026 compte 28 jours)."},
        {"20260231", "2026-02-31", "Le 31 février 2026 n'existe pas (février 2026 compte 28 jours)."},
        {"2026-04-31", "2026-04-31", "Le 31 avril 2026 n'existe pas (avril 2026 compte 30 jours)."},
        {"2027/2/29", "2027-02-29", "Le 29 février 2027 n'existe pas (février 2027 compte 28 jours)."},
        {"2026-13-05", "2026-13-05", "Le mois 13 n'existe pas (les mois vont de 01 à 12)."},
        {"2026-00-10", "2026-00-10", "Le mois 00 n'existe pas (les mois vont de 01 à 12)."},
        {"2026-05-32", "2026-05-32", "Le jour 32 n'existe pas (les jours vont de 01 à 31)."},
        {"2026-05-00", "2026-05-00", "Le jour 00 n'existe pas (les jours vont de 01 à 31)."},
    };
    const QDate depart(2026, 5, 10);
    for (const Entree entree : {Entree::tab, Entree::maj_tab, Entree::tout}) {
        for (const auto& c : cas) {
            SCOPED_TRACE(std::string(nom(entree)) + " puis « " + c.tape + " »");
            std::string faute;
            const QDate tenue = taper_date(depart, entree, QString::fromLatin1(c.tape), faute);
            ASSERT_TRUE(faute.empty()) << faute;
            EXPECT_EQ(date->text(), QString::fromLatin1(c.texte));
            // The date held is an earlier one, never a day the user did not type.
            EXPECT_NE(tenue.toString(Qt::ISODate), QString::fromLatin1(c.texte));
            ASSERT_TRUE(date->refus().has_value());
            const QLabel* ligne = fenetre.findChild<QLabel*>(QStringLiteral("date_refus"));
            ASSERT_TRUE(ligne);
            EXPECT_TRUE(ligne->isVisible());
            EXPECT_EQ(ligne->text(), QString::fromUtf8(c.pourquoi));
            // Hidden and shown again, as a dialog that comes back, then Return: still as typed.
            fenetre.hide();
            activer(fenetre);
            date->setFocus(Qt::OtherFocusReason);
            touche(Qt::Key_Return);
            EXPECT_EQ(date->text(), QString::fromLatin1(c.texte));
        }
    }
    // A real date typed over it: the refusal and its line are gone.
    std::string faute;
    EXPECT_EQ(taper_date(depart, Entree::tab, QStringLiteral("2026-02-28"), faute), QDate(2026, 2, 28)) << faute;
    EXPECT_FALSE(date->refus());
    EXPECT_FALSE(fenetre.findChild<QLabel*>(QStringLiteral("date_refus"))->isVisible());
    // A date set by the program replaces a refused one, even the date held before.
    taper_date(depart, Entree::tab, QStringLiteral("2026-02-31"), faute);
    ASSERT_TRUE(date->refus());
    date->setDate(depart);
    EXPECT_EQ(date->text(), QStringLiteral("2026-05-10"));
    EXPECT_FALSE(date->refus());
}

// Random days, each typed in a random way from a random date: a day of the
// calendar is the date kept, a day past the end of its month stays as typed
// and refused, never moved to one that exists. ZELO_DATES_TAPEES gives more.
TEST_F(DateAuClavier, UnJourAuHasardEstGardeOuRefuseJamaisDeplace) {
    const char* demande = std::getenv("ZELO_DATES_TAPEES");
    const int nombre = demande != nullptr ? std::atoi(demande) : 120;
    QRandomGenerator hasard(20260231);
    const QString separateurs = QStringLiteral("-/., ");
    for (int i = 0; i < nombre; ++i) {
        const int annee = 1990 + hasard.bounded(80);
        const int mois = 1 + hasard.bounded(12);
        // The edges: the month's last days, and up to three past them.
        const int fin = QDate(annee, mois, 1).daysInMonth();
        const int jour = hasard.bounded(3) == 0 ? 1 + hasard.bounded(31) : fin - 1 + hasard.bounded(5);
        if (jour > 31) continue;
        const QString sep = QString(separateurs.at(hasard.bounded(separateurs.size())));
        const QString deux = QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0'));
        const QString jj = QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0'));
        const QString tape = QString::number(annee) + sep + deux + sep + jj;
        const QDate depart(2000 + hasard.bounded(40), 1 + hasard.bounded(12), 1 + hasard.bounded(28));
        std::string faute;
        const Entree entree = static_cast<Entree>(hasard.bounded(3));
        const QDate tenue = taper_date(depart, entree, tape, faute);
        ASSERT_TRUE(faute.empty()) << tape.toStdString() << " : " << faute;
        const QString attendu = QString::number(annee) + QLatin1Char('-') + deux + QLatin1Char('-') + jj;
        ASSERT_EQ(date->text().toStdString(), attendu.toStdString())
            << "depuis " << depart.toString(Qt::ISODate).toStdString() << ", " << nom(entree) << " puis « "
            << tape.toStdString() << " »";
        if (jour <= fin) {
            ASSERT_EQ(tenue, QDate(annee, mois, jour)) << tape.toStdString();
            ASSERT_FALSE(date->refus()) << tape.toStdString();
        } else {
            ASSERT_TRUE(date->refus()) << tape.toStdString();
        }
    }
}

// On the user's path: the expense card's date typed with its separators, the
// card saved; the expense's date in the base is the one typed.
class DateDeLaCarte : public test::BaseSociete {};

TEST_F(DateDeLaCarte, LaDateTapeeEstCelleEnregistree) {
    s().fournisseur("Quincaillerie Côté");
    c().commit();
    app::fiches::DialogueDepense carte(c());
    activer(carte);
    auto* montant = carte.findChild<QLineEdit*>(QStringLiteral("montant"));
    auto* date = carte.findChild<ChampDate*>(QStringLiteral("date"));
    ASSERT_TRUE(montant && date);
    montant->setFocus(Qt::OtherFocusReason);
    taper("114.98");
    ASSERT_TRUE(tab_jusqu_a(*date)) << focus_decrit();
    taper("2025/1/5");
    touche(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), date) << focus_decrit();
    auto* fournisseur = carte.findChild<QComboBox*>(QStringLiteral("fournisseur"));
    ASSERT_TRUE(fournisseur);
    fournisseur->setCurrentText(QStringLiteral("Quincaillerie Côté"));
    ASSERT_TRUE(carte._sauver());
    EXPECT_EQ(compter("SELECT COUNT(*) FROM depense WHERE date_depense='2025-01-05'"), 1);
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
