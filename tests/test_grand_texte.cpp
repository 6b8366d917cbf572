// Bigger text and dense screens: every text size follows one base, the
// desktop's own; with text one and a half times larger the main window, the
// editor and the settings at 1280 × 800 show every text whole without
// scrolling sideways; the logo and the arrows are drawn at the screen's
// density.

#include "support/placer.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/theme.h"

#include "app/aide/aide.h"
#include "app/assistant/assistant.h"
#include "app/commun/demandes.h"
#include "app/commun/logo_outils.h"
#include "app/commun/rangee_souple.h"
#include "app/commun/style.h"
#include "app/commun/largeur_ligne.h"
#include "app/editeur/editeur_facture.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/commun/polices.h"
#include "moteur/demarrage/demo.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

using app::parametres::DialogueParametres;

constexpr qreal GRAND = 15;  // the usual 10 points, one and a half times
constexpr QSize ECRAN(1280, 800);

using test::laisser_placer;

std::string nom_de(const QWidget& w, const QString& texte) {
    const QString nom = w.objectName().isEmpty() ? QString() : w.objectName() + QLatin1Char(' ');
    return (nom + QStringLiteral("« ") + texte.left(60) + QStringLiteral(" »")).toStdString();
}

// A button or a label of `fenetre` shows its whole text: its text fits its
// contents, it has the room it asks for, and it ends inside `cadre` (the view
// it is seen through).
void verifier_entier(const QWidget& w, const QWidget& cadre, const std::string& ou) {
    const int droite = w.mapTo(&cadre, QPoint(w.width(), 0)).x();
    if (const auto* bouton = qobject_cast<const QAbstractButton*>(&w)) {
        if (bouton->text().isEmpty()) return;
        const int texte = bouton->fontMetrics().size(Qt::TextShowMnemonic, bouton->text()).width();
        EXPECT_LE(texte, bouton->contentsRect().width()) << ou << " : " << nom_de(w, bouton->text());
        EXPECT_GE(bouton->width(), bouton->sizeHint().width()) << ou << " : " << nom_de(w, bouton->text());
        EXPECT_LE(droite, cadre.width()) << ou << " : " << nom_de(w, bouton->text());
    } else if (const auto* libelle = qobject_cast<const QLabel*>(&w)) {
        if (libelle->text().isEmpty()) return;
        if (libelle->wordWrap()) {
            EXPECT_GE(libelle->height() + 2, libelle->heightForWidth(libelle->width()))
                << ou << " : " << nom_de(w, libelle->text());
        } else {
            EXPECT_GE(libelle->width(), libelle->minimumSizeHint().width())
                << ou << " : " << nom_de(w, libelle->text());
        }
        EXPECT_LE(droite, cadre.width()) << ou << " : " << nom_de(w, libelle->text());
    }
}

// Every visible button and label under `racine`, seen through `cadre`.
void verifier_textes(const QWidget& racine, const QWidget& cadre, const std::string& ou) {
    for (const QWidget* w : racine.findChildren<QWidget*>()) {
        if (w->isVisible() && (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w))) {
            verifier_entier(*w, cadre, ou);
        }
    }
}

// The style-sheet font sizes of a sheet, in points, in their order; a size
// in pixels counts as a negative one.
QList<double> tailles(const QString& feuille) {
    static const QRegularExpression motif(QStringLiteral(R"(font-size:\s*([0-9.]+)(pt|px))"));
    QList<double> r;
    for (auto it = motif.globalMatch(feuille); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r << m.captured(1).toDouble() * (m.captured(2) == QLatin1String("px") ? -1 : 1);
    }
    return r;
}

// Puts an environment variable for one test and takes it back after.
class Variable {
public:
    Variable(const char* nom, std::optional<QByteArray> valeur)
        : nom_(nom), avant_(qgetenv(nom)), existait_(qEnvironmentVariableIsSet(nom)) {
        if (valeur)
            qputenv(nom_, *valeur);
        else
            qunsetenv(nom_);
    }
    ~Variable() {
        if (existait_)
            qputenv(nom_, avant_);
        else
            qunsetenv(nom_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* nom_;
    QByteArray avant_;
    bool existait_;
};

// ------------------------------------------------------------ the base size

TEST(TailleDuTexte, LeBureauDonneLaTailleEtLaVariableNeSertQueSansLui) {
    EXPECT_EQ(app::style::taille_de(QFont(QStringLiteral("Noto Sans"), 11)), 11.0);
    // Qt's stand-in where the desktop names no font, and a size in pixels: none.
    EXPECT_EQ(app::style::taille_de(QFont(QStringLiteral("Sans Serif"), 9)), std::nullopt);
    QFont pixels(QStringLiteral("Noto Sans"));
    pixels.setPixelSize(14);
    EXPECT_EQ(app::style::taille_de(pixels), std::nullopt);
    // The test platform names none.
    EXPECT_EQ(app::style::taille_du_bureau(), std::nullopt);

    const struct {
        std::optional<QByteArray> variable;
        std::optional<qreal> bureau;
        qreal base;
    } cas[] = {
        {std::nullopt, std::nullopt, 10}, {"15", std::nullopt, 15},
        {"12.5", std::nullopt, 12.5},     {"15", 11.0, 11},  // the desktop's own size wins
        {"abc", std::nullopt, 10},        {"100", std::nullopt, 10},
        {"0", std::nullopt, 10},          {std::nullopt, 9.0, 9},
    };
    for (const auto& c : cas) {
        const Variable v("ZELO_TAILLE_TEXTE", c.variable);
        EXPECT_EQ(app::style::taille_choisie(c.bureau), c.base) << c.variable.value_or("(rien)").toStdString();
    }
}

TEST(TailleDuTexte, LaFeuilleSuitLaBaseSansAucuneTailleFixe) {
    const QList<double> normales = tailles(app::style::feuille(10));
    const QList<double> grandes = tailles(app::style::feuille(GRAND));
    ASSERT_FALSE(normales.isEmpty());
    ASSERT_EQ(grandes.size(), normales.size());
    for (qsizetype i = 0; i < normales.size(); ++i) {
        EXPECT_GT(normales[i], 0) << "a size in pixels";
        EXPECT_DOUBLE_EQ(grandes[i], normales[i] * GRAND / 10) << i;
    }
    EXPECT_TRUE(app::style::feuille(GRAND).startsWith(
        QStringLiteral("* { font-family: %1; font-size: 15pt;").arg(moteur::polices::familles_css())));
    EXPECT_EQ(app::style::police(app::style::NOTE, GRAND), QStringLiteral("font-size: 13.5pt"));
    EXPECT_EQ(app::style::police(app::style::TITRE, 10), QStringLiteral("font-size: 12pt"));
}

// The lines of the windows' sources (app/) that match `motif`, as
// "folder/file.cpp:line", the files of `laisses` left out.
QStringList lignes_des_fenetres(const QRegularExpression& motif, const QStringList& laisses) {
    const QString app = QStringLiteral(ZELO_SOURCES "/app");
    QStringList trouvees;
    for (QDirIterator it(app, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString fichier = it.next();
        const QString relatif = fichier.mid(app.size() + 1);
        if (laisses.contains(relatif)) continue;
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << relatif.toStdString() << " illisible";
            continue;
        }
        const QStringList lignes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lignes.size(); ++n) {
            if (lignes[n].contains(motif)) trouvees << relatif + QLatin1Char(':') + QString::number(n + 1);
        }
    }
    return trouvees;
}

// No window fixes a text size of its own: each is a share of the base. The
// printed page keeps its sizes: they are the paper's.
TEST(TailleDuTexte, AucuneFenetreNeFixeSaTaille) {
    static const QRegularExpression fixe(QStringLiteral(R"(font-size\s*:\s*[0-9])"));
    const QStringList fautes = lignes_des_fenetres(fixe, {QStringLiteral("apercu/page_document.cpp")});
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char(' ')).toStdString();
}

// No window gives what holds text a width or a height in pixels of its
// own, as a number or a constant: each grows with the text
// (app::style::a_l_echelle, a font's measure); the window walks find those
// a computation gives (test_chaque_fenetre). A picture keeps its pixels.
TEST(TailleDuTexte, AucuneLargeurNEstFixeeEnPixels) {
    static const QRegularExpression fixe(QStringLiteral(
        R"((?:set(?:Fixed|Minimum|Maximum)(?:Width|Height|Size)\(\s*(?:[1-9][0-9]*|[A-Z][A-Z_]*)\s*[,)])|)"
        R"((?:resize\(\s*(?:[1-9][0-9]*|[A-Z][A-Z_]*)\s*,)|(?:(?:min|max)-(?:width|height)\s*:\s*[0-9]+px))"));
    // The logo's preview holds a picture; the style's arrows and scroll bars are no text.
    const QStringList fautes =
        lignes_des_fenetres(fixe, {QStringLiteral("parametres/bloc_logo.cpp"), QStringLiteral("commun/style.cpp")});
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char(' ')).toStdString();
}

TEST(TailleDuTexte, LeThemeEtLesPetitsTextesSuiventLaBase) {
    for (const qreal base : {10.0, GRAND}) {
        const test::Theme theme(base);
        EXPECT_EQ(app::style::taille_base(), base);
        EXPECT_EQ(QApplication::font().pointSizeF(), base);
        EXPECT_EQ(qApp->styleSheet(), app::style::feuille(base));
        QWidget fenetre;
        QLabel ordinaire(QStringLiteral("Texte"), &fenetre);
        std::unique_ptr<QLabel> avis(app::aide::avis_fiscal(false, &fenetre));
        std::unique_ptr<QToolButton> info(app::aide::bouton_info("logo", &fenetre));
        fenetre.ensurePolished();
        for (QWidget* w : std::initializer_list<QWidget*>{&ordinaire, avis.get(), info.get()}) w->ensurePolished();
        EXPECT_NEAR(ordinaire.font().pointSizeF(), base, 0.05);
        EXPECT_NEAR(avis->font().pointSizeF(), base * app::style::NOTE, 0.05);
        EXPECT_NEAR(info->font().pointSizeF(), base * app::style::FORT, 0.05);
    }
}

// A check box's and a radio button's marks grow with their text: at 10
// points Fusion's own size, one and a half times as large at 15, and the
// widget gives them that room.
TEST(TailleDuTexte, LesCasesEtLesBoutonsRadioSuiventLaTaille) {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_EQ(fusion->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth), fusion->pixelMetric(QStyle::PM_IndicatorWidth));
    for (const qreal base : {10.0, GRAND}) {
        const test::Theme theme(base);
        QWidget fenetre;
        QCheckBox coche(QStringLiteral("Coché"), &fenetre);
        QRadioButton radio(QStringLiteral("Choisi"), &fenetre);
        fenetre.ensurePolished();
        coche.ensurePolished();
        radio.ensurePolished();
        const int attendu = qRound(fusion->pixelMetric(QStyle::PM_IndicatorWidth) * base / 10);
        const QStyle* style = coche.style();
        for (const auto mesure : {QStyle::PM_IndicatorWidth, QStyle::PM_IndicatorHeight}) {
            EXPECT_EQ(style->pixelMetric(mesure, nullptr, &coche), attendu) << base;
        }
        for (const auto mesure : {QStyle::PM_ExclusiveIndicatorWidth, QStyle::PM_ExclusiveIndicatorHeight}) {
            EXPECT_EQ(radio.style()->pixelMetric(mesure, nullptr, &radio), attendu) << base;
        }
        QStyleOptionButton option;
        option.initFrom(&coche);
        EXPECT_EQ(style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &coche).height(), attendu) << base;
        option.initFrom(&radio);
        EXPECT_EQ(radio.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio).height(), attendu)
            << base;
        EXPECT_GE(coche.sizeHint().height(), attendu);
    }
}

// ------------------------------------------------------------ the widest text

// Each line's own font decides, however often the same texts were measured
// in another: narrow letters many, wide letters few.
TEST(LaPlusLongue, ChaqueLigneMesureDansSaProprePolice) {
    const QStringList textes{QStringLiteral("WWWWW"), QStringLiteral("iiiiiiiiiiii"), QStringLiteral("MMmm")};
    QLineEdit proportionnelle;
    QLineEdit chasse_fixe;
    QFont fixe(QStringLiteral("Monospace"));
    fixe.setStyleHint(QFont::TypeWriter);
    chasse_fixe.setFont(fixe);
    QLineEdit grande;
    QFont grosse = grande.font();
    grosse.setPointSizeF(grosse.pointSizeF() * 2);
    grosse.setBold(true);
    grande.setFont(grosse);
    const auto attendue = [&](const QLineEdit& ligne) {
        const QFontMetrics mesure(ligne.font());
        return *std::max_element(textes.cbegin(), textes.cend(), [&](const QString& a, const QString& b) {
            return mesure.horizontalAdvance(a) < mesure.horizontalAdvance(b);
        });
    };
    for (int tour = 0; tour < 2; ++tour) {
        for (const QLineEdit* ligne : {&proportionnelle, &chasse_fixe, &grande}) {
            EXPECT_EQ(app::largeur_ligne::la_plus_longue(*ligne, textes), attendue(*ligne)) << ligne->font().key().toStdString();
        }
    }
    EXPECT_EQ(app::largeur_ligne::la_plus_longue(proportionnelle, {}), QString());
}

// ------------------------------------------------------------ a row that wraps

TEST(RangeeSouple, UneRangeeTropLonguePasseALaLigneSansRienCouper) {
    QWidget fenetre;
    auto* rangee = new app::RangeeSouple(&fenetre);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(6);
    QList<QWidget*> elements;
    for (int i = 1; i <= 6; ++i) {
        auto* b = new QPushButton(QStringLiteral("Bouton numéro %1").arg(i));
        rangee->addWidget(b);
        elements << b;
    }
    auto* libelle = new QLabel(QStringLiteral("Client :"));
    auto* champ = new QComboBox;
    champ->addItem(QStringLiteral("Tous les clients"));
    rangee->addGroupe({libelle, champ});
    rangee->addStretch();
    auto* fin = new QPushButton(QStringLiteral("Ouvrir"));
    rangee->addWidget(fin);
    elements << libelle << champ << fin;
    const auto placer = [&](int largeur) {
        fenetre.resize(largeur, rangee->heightForWidth(largeur));
        fenetre.show();
        laisser_placer();
    };

    // Room for all: one line, the last button pushed to the right end.
    const int une_ligne = rangee->sizeHint().width();
    placer(une_ligne + 100);
    for (QWidget* w : elements) EXPECT_EQ(w->geometry().center().y(), fin->geometry().center().y());
    EXPECT_EQ(fin->geometry().right(), fenetre.width() - 1);
    const int hauteur_une_ligne = fenetre.height();

    // Half the room: more lines, every element whole, inside, and on its own
    // ground; the label stays with its field.
    const int etroite = une_ligne / 2;
    placer(etroite);
    EXPECT_GT(fenetre.height(), hauteur_une_ligne);
    for (QWidget* w : elements) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << nom_de(*w, QString());
        EXPECT_LE(w->geometry().right(), etroite - 1) << nom_de(*w, QString());
        for (QWidget* autre : elements) {
            if (autre != w) {
                EXPECT_FALSE(w->geometry().intersects(autre->geometry()));
            }
        }
    }
    EXPECT_EQ(libelle->geometry().center().y(), champ->geometry().center().y());
    EXPECT_LT(libelle->x(), champ->x());
    // As narrow as its widest element, which then has a line of its own.
    EXPECT_GE(rangee->minimumSize().width(), elements.front()->sizeHint().width());
    EXPECT_LT(rangee->minimumSize().width(), etroite);
}

// ------------------------------------------------------------ 1280 × 800, text × 1.5

// The main window on the complete demonstration company, on a busy day, at
// text one and a half times larger.
class GrandTexte : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        theme_ = std::make_unique<test::Theme>(GRAND);
        demonstration_complete();
    }
    void TearDown() override {
        FenetreTest::TearDown();
        theme_.reset();
    }
    void montrer(QWidget& w, QSize taille = ECRAN) {
        w.show();
        laisser_placer();
        w.showNormal();
        w.resize(taille);
        laisser_placer();
    }

    std::unique_ptr<test::Theme> theme_;
};

TEST_F(GrandTexte, LaFenetrePrincipaleNeDefilePasDeCoteEtNeCoupeAucunTexte) {
    app::FenetrePrincipale& f = ouvrir();
    montrer(f);
    ASSERT_EQ(f.size(), ECRAN);
    auto* zone = f.findChild<QScrollArea*>(QStringLiteral("zone_centrale"));
    ASSERT_TRUE(zone);
    // The texts the user could not read whole.
    auto* revenir = dans_page<QPushButton>(QStringLiteral("b_revenir"));
    auto* a_faire = dans_page<QToolButton>(QStringLiteral("b_a_faire"));
    ASSERT_TRUE(revenir);
    ASSERT_TRUE(a_faire);
    EXPECT_TRUE(revenir->text().contains(QStringLiteral("Revenir à ma compagnie")));
    EXPECT_TRUE(a_faire->text().startsWith(QStringLiteral("À faire")));
    QPushButton* ajouter = nullptr;
    for (QPushButton* b : page()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Ajouter un 2e endroit…")) ajouter = b;
    }
    ASSERT_TRUE(ajouter);
    for (int i = 0; i < f.onglets()->count(); ++i) {
        const std::string onglet = f.onglets()->tabText(i).toStdString();
        f.onglets()->setCurrentIndex(i);
        laisser_placer();
        EXPECT_EQ(zone->horizontalScrollBar()->maximum(), 0) << onglet;
        EXPECT_LE(page()->width(), zone->viewport()->width()) << onglet;
        verifier_textes(*page(), *zone->viewport(), onglet);
    }
    // The corner link grew with the text too.
    EXPECT_NEAR(f._coin_bug()->font().pointSizeF(), GRAND * app::style::PETIT, 0.06);
}

// A code of the catalogue longer than the old fixed column held.
constexpr char CODE_LONG[] = "PLOMBERIE-URGENCE-24H";

// Whether the code box of grid row `r` shows `code` whole, its cursor after it.
bool code_entier(app::editeur::EditeurFacture& e, int r, const QString& code) {
    auto* boite = qobject_cast<QComboBox*>(e.table->cellWidget(r, 0));
    return boite != nullptr && app::largeur_ligne::pour_texte(*boite->lineEdit(), code) <= boite->lineEdit()->width();
}

TEST_F(GrandTexte, LEditeurMontreLesCodesEntiersEtTousSesTextes) {
    base().executer(
        "INSERT INTO article (code, libelle_court, description, type_art, prix_unitaire, nature, actif) "
        "VALUES (?, 'Urgence', 'Appel d''urgence', 'service', '120.00', 'taxable', 1)",
        {std::string(CODE_LONG)});
    base().commit();
    for (const qreal taille : {10.0, GRAND}) {
        SCOPED_TRACE(taille);
        const test::Theme theme(taille);
        app::editeur::EditeurFacture e(base());
        e._ajouter_rangee();
        e._ajouter_rangee();
        auto* boite = qobject_cast<QComboBox*>(e.table->cellWidget(1, 0));
        ASSERT_TRUE(boite);
        const int index = boite->findText(QString::fromLatin1(CODE_LONG));
        ASSERT_GT(index, 0);
        boite->setCurrentIndex(index);
        montrer(e);
        // Every code the catalogue offers fits its box, the longest too.
        int plus_long = 0;
        const QFontMetrics mesure = boite->lineEdit()->fontMetrics();
        for (int i = 0; i < boite->count(); ++i)
            plus_long = std::max(plus_long, mesure.horizontalAdvance(boite->itemText(i)));
        EXPECT_EQ(plus_long, mesure.horizontalAdvance(QString::fromLatin1(CODE_LONG)));
        for (int r = 0; r < e.table->rowCount(); ++r)
            EXPECT_TRUE(code_entier(e, r, QString::fromLatin1(CODE_LONG))) << "row " << r;
        // The box is as tall as its row lets it be.
        EXPECT_GE(boite->height(), boite->sizeHint().height());
        if (taille == GRAND) verifier_textes(e, e, "éditeur");
    }
}

TEST_F(GrandTexte, LesParametresTiennentDansLEcranEtMontrentChaqueTitreEntier) {
    base().commit();
    DialogueParametres d(*source);
    montrer(d);
    EXPECT_LE(d.minimumWidth(), ECRAN.width());
    ASSERT_EQ(d.width(), ECRAN.width());
    const QTabBar* barre = d.onglets->tabBar();
    for (int i = 0; i < barre->count(); ++i) {
        EXPECT_LE(barre->tabRect(i).right(), barre->width()) << barre->tabText(i).toStdString();
        const int titre = barre->fontMetrics().size(Qt::TextShowMnemonic, barre->tabText(i)).width();
        EXPECT_GT(barre->tabRect(i).width(), titre) << barre->tabText(i).toStdString();
    }
    for (int i = 0; i < d.onglets->count(); ++i) {
        const std::string onglet = d.onglets->tabText(i).toStdString();
        d.onglets->setCurrentIndex(i);
        laisser_placer();
        const auto* zone = qobject_cast<QScrollArea*>(d.onglets->currentWidget());
        ASSERT_TRUE(zone) << onglet;
        EXPECT_EQ(zone->horizontalScrollBar()->maximum(), 0) << onglet;
        verifier_textes(*zone->widget(), *zone->viewport(), onglet);
    }
}

// ------------------------------------------------------------ density
// Also run on a screen of density 2 (QT_SCALE_FACTOR=2, see CMakeLists.txt).

// The screen's density: 2 in the run that asks for it.
qreal densite_attendue() { return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? 2 : 1; }

// The style sheet names the 10 × 6 arrows; Qt takes the drawing of the
// screen's density beside them.
TEST(Densite, LesFlechesOntUnDessinPourChaqueDensite) {
    EXPECT_EQ(qApp->devicePixelRatio(), densite_attendue());
    EXPECT_TRUE(
        app::style::feuille(10).contains(QStringLiteral("image: url(:/fleches/bas.png); width: 10px; height: 6px;")));
    for (const QString& nom : {QStringLiteral("bas"), QStringLiteral("haut")}) {
        for (const int densite : {1, 2, 3}) {
            const QString fichier = QStringLiteral(":/fleches/") + nom +
                                    (densite == 1 ? QString() : QStringLiteral("@%1x").arg(densite)) +
                                    QStringLiteral(".png");
            EXPECT_EQ(QImage(fichier).size(), QSize(10, 6) * densite) << fichier.toStdString();
        }
        // As the style sheet takes its url(): an icon, drawn at the screen's density.
        const QIcon icone(QStringLiteral(":/fleches/") + nom + QStringLiteral(".png"));
        EXPECT_EQ(icone.pixmap(QSize(10, 6), qApp->devicePixelRatio()).size(), QSize(10, 6) * qApp->devicePixelRatio())
            << nom.toStdString();
    }
}

// A message box's mark is drawn with as many pixels as the screen has, as
// large as Qt's own: sharp at density 2, for every kind of box.
TEST(Densite, LesMarquesDesBoitesSontDessineesALaDensiteDeLEcran) {
    const test::Theme theme;
    for (const QMessageBox::Icon icone :
         {QMessageBox::Information, QMessageBox::Question, QMessageBox::Warning, QMessageBox::Critical}) {
        app::Boite b;
        b.icone = icone;
        b.texte = QStringLiteral("Texte");
        b.feuille_style = QStringLiteral("QLabel { color: #111827; }");
        QMessageBox mb;
        app::garnir_boite(mb, b);
        mb.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(mb.icon(), icone);
        const auto* etiquette = mb.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        ASSERT_TRUE(etiquette);
        const QPixmap image = etiquette->pixmap();
        ASSERT_FALSE(image.isNull()) << icone;
        EXPECT_EQ(image.devicePixelRatio(), densite_attendue()) << icone;
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 32)) << icone;
        EXPECT_EQ(image.size(), QSize(32, 32) * densite_attendue()) << icone;
        // Drawn, not empty: its middle holds the mark's colour or its sign.
        EXPECT_GT(image.toImage().pixelColor(image.width() / 2, image.height() * 2 / 3).alpha(), 0) << icone;
    }
    // A box without a mark keeps none.
    app::Boite sans;
    sans.texte = QStringLiteral("Texte");
    QMessageBox mb;
    app::garnir_boite(mb, sans);
    EXPECT_TRUE(mb.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))->pixmap().isNull());
}

class DensiteLogo : public test::FenetreTest {
protected:
    // A logo image on disk, wider than high.
    QString fichier_logo() {
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString fichier = QString::fromStdString(chemin("logo.png").string());
        EXPECT_TRUE(image.save(fichier));
        return fichier;
    }
    // A label's picture: as high as asked in the label's own pixels, drawn
    // with as many pixels as the screen has.
    static void verifier_net(const QLabel& apercu, int hauteur, const std::string& ou) {
        const QPixmap image = apercu.pixmap();
        ASSERT_FALSE(image.isNull()) << ou;
        EXPECT_EQ(apercu.devicePixelRatioF(), densite_attendue()) << ou;
        EXPECT_EQ(image.devicePixelRatio(), apercu.devicePixelRatioF()) << ou;
        EXPECT_EQ(image.height(), qRound(hauteur * apercu.devicePixelRatioF())) << ou;
        EXPECT_EQ(image.deviceIndependentSize().height(), hauteur) << ou;
    }
};

TEST_F(DensiteLogo, LeLogoDesParametresEtDeLAssistantEstDessineALaDensiteDeLEcran) {
    const QString fichier = fichier_logo();
    const auto id = app::logo_outils::enregistrer(base(), fichier.toStdString());
    ASSERT_TRUE(id);
    const std::optional<QPixmap> double_ = app::logo_outils::pixmap(base(), *id, 60, 2.0);
    ASSERT_TRUE(double_);
    EXPECT_EQ(double_->size(), QSize(360, 120));
    EXPECT_EQ(double_->deviceIndependentSize(), QSizeF(180, 60));

    test::DemandesScriptees q;
    q.choisir(fichier).cliquer(QMessageBox::Ok);
    base().commit();
    DialogueParametres d(*source);
    d.construire_pages();
    d._choisir_logo();
    verifier_net(*d.logo_apercu, 64, "paramètres");

    q.choisir(fichier);
    app::assistant::AssistantConfiguration a(base());
    a._choisir_logo();
    verifier_net(*a._logo_apercu, 60, "assistant");
}

}  // namespace
