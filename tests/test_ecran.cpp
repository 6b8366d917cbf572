// Every window within its screen (app/commun/ecran.h), on this test's
// screen: a window opens showing all it holds, never beyond the room its
// screen gives, and a message that grows grows its window, whatever the
// message, at the usual text size and at 15 points.

#include "support/environnement.h"
#include "support/fenetre_entiere.h"
#include "support/placer.h"
#include "support/textes_entiers.h"
#include "support/theme.h"

#include "app/commun/demandes.h"
#include "app/commun/ecran.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace {

using test::laisser_placer;

// A box as the unlock dialog is made: a message above two fields, a red
// line under them that says each refusal, and its buttons.
struct BoiteARefus : QDialog {
    BoiteARefus() {
        auto* lay = new QVBoxLayout(this);
        message = new QLabel(QStringLiteral("Vos données sont protégées par votre mot de passe."), this);
        message->setWordWrap(true);
        lay->addWidget(message);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Mot de passe"), premier = new QLineEdit(this));
        form->addRow(QStringLiteral("Clé de secours"), new QLineEdit(this));
        lay->addLayout(form);
        refus = new QLabel(this);
        refus->setWordWrap(true);
        lay->addWidget(refus);
        // Grown for a long refusal, then given a short one: the spare
        // height stays below the texts, as in the program's dialogs.
        lay->addStretch(1);
        auto* rangee = new QHBoxLayout;
        rangee->addStretch(1);
        rangee->addWidget(new QPushButton(QStringLiteral("Ouvrir"), this));
        rangee->addWidget(new QPushButton(QStringLiteral("Quitter"), this));
        lay->addLayout(rangee);
    }
    QLabel* message;
    QLabel* refus;
    QLineEdit* premier;
};

// A sentence of `mots` words, some long, some short, now and then a new
// line when `lignes` (each line is one the label keeps, however wide).
QString phrase(std::mt19937& hasard, int mots, bool lignes = false) {
    std::uniform_int_distribution<int> longueur(1, 12);
    std::uniform_int_distribution<int> rare(0, 19);
    QString texte;
    for (int i = 0; i < mots; ++i) {
        const int n = rare(hasard) == 0 ? 24 : longueur(hasard);
        if (!texte.isEmpty()) texte += lignes && rare(hasard) == 1 ? QLatin1Char('\n') : QLatin1Char(' ');
        for (int k = 0; k < n; ++k) texte += QChar(u'a' + (i + k) % 26);
    }
    return texte;
}

int graines() {
    const char* n = std::getenv("ZELO_ECRAN_GRAINES");
    return n ? std::atoi(n) : 6;
}

class Ecran : public test::EnvironnementTest {};

// Notes each moment a window's room, as the program reckons it, passes its
// screen: while the system's answers to its sizes are on their way too.
class PlaceSurveillee : public QObject {
public:
    explicit PlaceSurveillee(QWidget& fenetre) : fenetre_(fenetre) { qApp->installEventFilter(this); }
    ~PlaceSurveillee() override { qApp->removeEventFilter(this); }
    PlaceSurveillee(const PlaceSurveillee&) = delete;
    PlaceSurveillee& operator=(const PlaceSurveillee&) = delete;
    QStringList sorties;

protected:
    bool eventFilter(QObject* objet, QEvent*) override {
        if (objet != &fenetre_ || fenetre_.screen() == nullptr) return false;
        const QRect ecran = fenetre_.screen()->availableGeometry();
        if (const QRect ici = app::ecran::place(fenetre_); !ici.isEmpty() && !ecran.contains(ici)) {
            sorties << QStringLiteral("%1 × %2 en (%3, %4)").arg(ici.width()).arg(ici.height()).arg(ici.x()).arg(ici.y());
        }
        return false;
    }

private:
    QWidget& fenetre_;
};

// Refusals one after the other, from none to more than the screen holds,
// and back: after each one, nothing of the box is squeezed and it is on its
// screen, or, for a message taller than the screen, the box takes the
// screen's whole height.
TEST_F(Ecran, UneBoiteGranditAvecChaqueRefusQuElleDit) {
    for (const qreal taille : {10.0, 15.0}) {
        const test::Theme theme(taille);
        for (int graine = 1; graine <= graines(); ++graine) {
            SCOPED_TRACE(testing::Message() << taille << " pt, graine " << graine);
            std::mt19937 hasard(static_cast<std::mt19937::result_type>(graine));
            BoiteARefus boite;
            const PlaceSurveillee surveillee(boite);
            boite.show();
            laisser_placer();
            const QRect place = app::ecran::place(boite);
            const int champ = boite.premier->height();
            std::uniform_int_distribution<int> mots(0, 60);
            std::uniform_int_distribution<int> beaucoup(0, 9);
            for (int n = 0; n < 12; ++n) {
                // Now and then a message far taller than the screen, in one paragraph.
                const bool enorme = beaucoup(hasard) == 0;
                const int combien = enorme ? 900 : mots(hasard);
                boite.refus->setText(phrase(hasard, combien, !enorme));
                laisser_placer();
                const QStringList fautes = test::entiere::fautes(boite, QStringLiteral("boîte"));
                if (boite.height() < place.height()) {
                    EXPECT_TRUE(fautes.isEmpty()) << combien << " mots\n" << fautes.join(QLatin1Char('\n')).toStdString();
                    EXPECT_EQ(boite.premier->height(), champ) << combien << " mots";
                } else {
                    EXPECT_EQ(boite.height(), place.height()) << combien << " mots";
                }
                EXPECT_TRUE(place.contains(boite.geometry())) << combien << " mots";
            }
            EXPECT_TRUE(surveillee.sorties.isEmpty()) << "une place plus grande que l'écran : "
                                                      << surveillee.sorties.join(QStringLiteral(", ")).toStdString();
        }
    }
}

// The toolkit would open it two thirds of the screen high, its fields
// squeezed: it opens with all it holds.
TEST_F(Ecran, UneFenetreSOuvreAvecToutCeQuElleTient) {
    const test::Theme theme;
    BoiteARefus boite;
    const QRect place = app::ecran::place(boite);
    // A message that takes three quarters of the screen.
    std::mt19937 hasard(3);
    for (int mots = 50; boite.layout()->totalHeightForWidth(boite.sizeHint().width()) < place.height() * 3 / 4; mots += 10) {
        boite.message->setText(phrase(hasard, mots));
    }
    ASSERT_LT(boite.layout()->totalHeightForWidth(boite.sizeHint().width()), place.height());
    boite.show();
    laisser_placer();
    EXPECT_GE(boite.height(), boite.layout()->totalHeightForWidth(boite.width()));
    EXPECT_TRUE(test::entiere::fautes(boite, QStringLiteral("boîte")).isEmpty())
        << test::entiere::fautes(boite, QStringLiteral("boîte")).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(place.contains(boite.geometry()));
}

// Sized beyond its screen by the program, or placed off it by a remembered
// geometry: it opens inside the room.
TEST_F(Ecran, UneFenetreNeSOuvreJamaisHorsDeSonEcran) {
    const test::Theme theme;
    BoiteARefus grande;
    grande.resize(5000, 4000);
    grande.show();
    laisser_placer();
    const QRect place = app::ecran::place(grande);
    EXPECT_TRUE(place.contains(grande.geometry())) << grande.width() << " × " << grande.height();

    BoiteARefus ailleurs;
    ailleurs.resize(300, 200);
    ailleurs.move(place.right() + 400, place.bottom() + 300);
    ailleurs.show();
    laisser_placer();
    EXPECT_TRUE(place.contains(ailleurs.geometry())) << ailleurs.x() << ", " << ailleurs.y();
    EXPECT_EQ(ailleurs.width(), 300);
    EXPECT_EQ(ailleurs.height(), std::max(200, app::ecran::hauteur_minimale(ailleurs, 300)));
}

// A message box with a long text, which the toolkit makes half the screen
// wide and taller than the screen: its text takes the screen's width, and
// the box, buttons included, is on its screen.
TEST_F(Ecran, UneLongueBoiteTientDansSonEcran) {
    const test::Theme theme;
    std::mt19937 hasard(11);
    app::Boite b;
    b.icone = QMessageBox::Question;
    b.texte = phrase(hasard, 350);
    b.boutons = {app::BoutonBoite::standard_(QMessageBox::Yes), app::BoutonBoite::standard_(QMessageBox::No)};
    QMessageBox boite;
    app::garnir_boite(boite, b);
    boite.show();
    laisser_placer();
    const QRect place = app::ecran::place(boite);
    EXPECT_TRUE(place.contains(boite.geometry())) << boite.width() << " × " << boite.height();
    EXPECT_GT(boite.width(), place.width() / 2);
    // Its text no wider than the box the toolkit allows.
    EXPECT_TRUE(test::textes::coupures(boite).empty()) << test::textes::decrire(test::textes::coupures(boite));
}

// A box's row of buttons wider than the toolkit lets the box be (many
// buttons, text at 15 points, a small screen) never lays one button over
// another: the buttons stand one above the other, each whole and in view,
// and a row that fits stays a row.
TEST_F(Ecran, LesBoutonsDUneBoiteNeSeChevauchentJamais) {
    const test::Theme theme;
    const struct {
        int boutons;
        bool rangee;
    } cas[] = {{2, true}, {6, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.boutons);
        app::Boite b;
        b.icone = QMessageBox::Information;
        b.texte = QStringLiteral("Le message est copié, avec l'adresse et l'objet : collez-le dans votre courriel.");
        for (int i = 0; i < c.boutons; ++i) {
            b.boutons.push_back(app::BoutonBoite::propre(QStringLiteral("Copier le chemin du PDF numéro %1").arg(i + 1),
                                                         QMessageBox::ActionRole));
        }
        QMessageBox boite;
        app::garnir_boite(boite, b);
        boite.show();
        laisser_placer();
        const QStringList fautes = test::entiere::fautes(boite, QStringLiteral("boîte"));
        EXPECT_TRUE(fautes.isEmpty()) << fautes.join(u'\n').toStdString();
        const auto* rangee = boite.findChild<QDialogButtonBox*>();
        ASSERT_NE(rangee, nullptr);
        EXPECT_EQ(rangee->orientation() == Qt::Horizontal, c.rangee);
        for (const QAbstractButton* bouton : rangee->buttons()) {
            EXPECT_GE(bouton->width(), bouton->minimumSizeHint().width()) << bouton->text().toStdString();
        }
    }
}

// A line break written inside a sentence is seen at every width, where
// the line before it wraps and where it fits: a bigger text wraps it; a
// break between sentences, before an item of a list or between
// paragraphs never; markup's breaks as the typed ones. An amount whose "$"
// a line may leave behind is seen too.
TEST_F(Ecran, UneCoupureDansUnePhraseSeVoitOuSaLigneSeReplie) {
    const test::Theme theme;
    const struct {
        const char* texte;
        int largeur;
        bool hachee;
    } cas[] = {
        {"Zelo applique les règles que vous configurez —\nles taux et les régimes.", 900, true},
        {"Zelo applique les règles que vous configurez —\nles taux et les régimes.", 160, true},
        {"Validez avec les autorités ou un\nspécialiste.", 120, true},
        {"L'ajustement sera complet au prochain démarrage de\nZelo.", 900, true},
        {"Il ne donne aucun conseil fiscal, jamais, en aucun cas.\nChaque saisie est journalisée.", 160, false},
        {"Colonnes reconnues :\n   nom → Nom\n   courriel → Courriel", 160, false},
        {"Deux choses à faire\n\nensuite le reste.", 900, false},
        {"Vos données sont <b>conservées</b> —<br>rien à reconfigurer.", 900, true},
        {"Vos données sont <b>conservées</b>.<br>Rien à reconfigurer.", 900, false},
        {"Total : 114.98 $.", 900, true},
        {"Total : 114.98\u00a0$.", 900, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.texte) + " à " + std::to_string(c.largeur));
        QWidget fenetre;
        auto* colonne = new QVBoxLayout(&fenetre);
        auto* l = new QLabel(QString::fromUtf8(c.texte));
        l->setWordWrap(true);
        colonne->addWidget(l);
        fenetre.resize(c.largeur, 400);
        fenetre.show();
        laisser_placer();
        EXPECT_EQ(!test::entiere::lignes_hachees(fenetre, QStringLiteral("f")).isEmpty(), c.hachee);
    }
}

// A maximised window is the desktop's business: its content's growth does
// not change it.
TEST_F(Ecran, UneFenetreAgrandieResteCommeElleEst) {
    const test::Theme theme;
    QMainWindow principale;
    auto* centre = new QWidget;
    auto* lay = new QVBoxLayout(centre);
    auto* texte = new QLabel(QStringLiteral("Court"));
    texte->setWordWrap(true);
    lay->addWidget(texte);
    principale.setCentralWidget(centre);
    principale.showMaximized();
    laisser_placer();
    const QRect avant = principale.geometry();
    std::mt19937 hasard(5);
    texte->setText(phrase(hasard, 2000));
    laisser_placer();
    EXPECT_EQ(principale.geometry(), avant);
}

// A body that scrolls asks for its whole page and keeps a few lines in
// view; its window opens showing the whole page where the screen has the
// room, and on a smaller one stays on it, the buttons under it in view.
TEST_F(Ecran, UnCorpsDemandeSaPageEntiereEtDefileSurUnPetitEcran) {
    const test::Theme theme;
    for (const int lignes : {3, 40, 400}) {
        SCOPED_TRACE(lignes);
        QDialog fenetre;
        const app::ecran::CorpsEtPied d = app::ecran::corps_et_pied(&fenetre);
        std::mt19937 hasard(static_cast<std::mt19937::result_type>(lignes));
        for (int i = 0; i < lignes; ++i) {
            auto* l = new QLabel(phrase(hasard, 12));
            l->setWordWrap(true);
            d.corps->addWidget(l);
        }
        auto* ouvrir = new QPushButton(QStringLiteral("Ouvrir"));
        d.pied->addWidget(ouvrir);
        EXPECT_LE(d.zone->minimumSizeHint().height(), fenetre.fontMetrics().height() * 4);
        fenetre.show();
        laisser_placer();
        const QRect place = app::ecran::place(fenetre);
        EXPECT_TRUE(place.contains(fenetre.geometry()));
        EXPECT_TRUE(fenetre.rect().contains(QRect(ouvrir->mapTo(&fenetre, QPoint()), ouvrir->size())));
        const bool tient = d.zone->widget()->height() <= d.zone->viewport()->height();
        EXPECT_EQ(tient, fenetre.height() < place.height()) << d.zone->widget()->height();
        EXPECT_EQ(d.zone->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(test::entiere::fautes(fenetre, QStringLiteral("fenêtre")).isEmpty())
            << test::entiere::fautes(fenetre, QStringLiteral("fenêtre")).join(QLatin1Char('\n')).toStdString();
    }
}

// A page made to scroll keeps its widgets, its layout and its Tab order.
TEST_F(Ecran, UnePageQuiDefileGardeSesChampsEtLeurOrdre) {
    QDialog fenetre;
    auto* page = new QWidget(&fenetre);
    auto* form = new QFormLayout(page);
    QList<QLineEdit*> champs;
    for (int i = 0; i < 3; ++i) {
        champs << new QLineEdit(page);
        form->addRow(QStringLiteral("Champ %1").arg(i), champs.back());
    }
    (new QVBoxLayout(&fenetre))->addWidget(page);
    app::ecran::Corps* zone = app::ecran::faire_defiler(page);
    EXPECT_EQ(zone->widget()->layout(), form);
    for (QLineEdit* c : champs) EXPECT_TRUE(zone->widget()->isAncestorOf(c));
    fenetre.show();
    laisser_placer();
    QApplication::setActiveWindow(&fenetre);
    champs.front()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < champs.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), champs.at(i));
    }
}

}  // namespace
