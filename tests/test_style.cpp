// The theme and its button marks, the please-wait indicator and the memory
// of window sizes.

#include "app/commun/patience.h"
#include "app/commun/style.h"

#include "support/environnement.h"
#include "support/theme.h"

#include "moteur/commun/polices.h"
#include "moteur/stockage/config.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

using app::style::Patience;

// --- Theme ---

class Theme : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so this member is constructed again
    // before each one and destroyed after it.
    const test::Theme theme_;

    // The colour drawn in the middle of a button without text.
    static QColor fond(QPushButton& bouton) {
        // The button need not be shown: grab() renders it at this size. The middle is taken from
        // the image and not from 120 x 40 because grab() scales with the screen: at a pixel ratio
        // of 2 the image is 240 x 80 and its middle is (120, 40).
        bouton.resize(120, 40);
        const QImage image = bouton.grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

TEST_F(Theme, ApplicationEnFusionNotoSans10Points) {
    EXPECT_EQ(qApp->styleSheet(), app::style::feuille(10));
    EXPECT_EQ(QApplication::font().families(), moteur::polices::familles());
    EXPECT_EQ(QApplication::font().pointSize(), 10);
    // While a sheet is set, Qt wraps the application's style in an internal one of its own, and
    // the cast below would give null. Clearing the sheet brings back the style that was installed.
    qApp->setStyleSheet(QString());  // the style under the sheet
    const auto* sous_la_feuille = qobject_cast<QProxyStyle*>(QApplication::style());
    // An assertion that stops the test, since the pointer is dereferenced just after.
    ASSERT_NE(sous_la_feuille, nullptr);
    EXPECT_EQ(sous_la_feuille->baseStyle()->name().toLower(), QStringLiteral("fusion"));
}

TEST_F(Theme, CouleursDesBoutons) {
    QPushButton ordinaire;
    EXPECT_EQ(fond(ordinaire), QColor(Qt::white));

    QPushButton principal;
    // The mark returns the very button it was given, so a call can wrap the creation of a button.
    EXPECT_EQ(app::style::primaire(&principal), &principal);
    // The mark is a dynamic property, which a style sheet selector can match without a subclass of
    // QPushButton.
    EXPECT_EQ(principal.property("classe").toString(), QStringLiteral("primaire"));
    EXPECT_EQ(fond(principal), QColor(QStringLiteral("#2563EB")));

    // Off, the primary button looks like any button that is off: nothing blue.
    QPushButton inactif;
    app::style::primaire(&inactif);
    inactif.setEnabled(false);
    QPushButton ordinaire_inactif;
    ordinaire_inactif.setEnabled(false);
    // Two checks are needed: equality alone would also pass if both buttons had the same wrong
    // colour, so the next line pins the colour itself.
    EXPECT_EQ(fond(inactif), fond(ordinaire_inactif));
    EXPECT_EQ(fond(inactif), QColor(QStringLiteral("#F3F4F6")));
    // The text comes after the colours are sampled: fond() reads the middle pixel, which is where
    // a label would be drawn. The label's colour is therefore compared through the palette.
    inactif.setText(QStringLiteral("Nouvelle facture"));
    ordinaire_inactif.setText(QStringLiteral("Nouvelle facture"));
    EXPECT_EQ(inactif.palette().color(QPalette::Disabled, QPalette::ButtonText),
              ordinaire_inactif.palette().color(QPalette::Disabled, QPalette::ButtonText));
    // And it keeps its size: nothing around it moves as it goes off.
    QPushButton allume;
    // Size hints depend on the text, so the enabled button gets the same label as the disabled one
    // before they are compared.
    app::style::primaire(&allume);
    allume.setText(QStringLiteral("Nouvelle facture"));
    EXPECT_EQ(allume.sizeHint(), inactif.sizeHint());

    QPushButton rouge;
    EXPECT_EQ(app::style::danger(&rouge), &rouge);
    EXPECT_EQ(fond(rouge), QColor(QStringLiteral("#B42318")));
}

TEST_F(Theme, UnBoutonMarqueApresAvoirEteMontreGardeSonAirOrdinaire) {
    // Qt matches property selectors when it polishes a widget, at its first show at the latest,
    // and a later change of the property does not restyle it. A button marked after that point
    // stays white instead of #2563EB, so marks belong before the first show.
    QPushButton bouton;
    bouton.resize(120, 40);
    bouton.show();
    QCoreApplication::processEvents();
    app::style::primaire(&bouton);
    EXPECT_EQ(fond(bouton), QColor(Qt::white));
}

TEST_F(Theme, LesBoutonsDesBoitesDeMessageOntAuMoins88Pixels) {
    QMessageBox boite(QMessageBox::Information, QStringLiteral("Zelo"), QStringLiteral("Bonjour"), QMessageBox::Ok);
    boite.show();
    // Lets the pending show and layout events run, so that the widths read below are the laid-out
    // ones.
    QCoreApplication::processEvents();
    const QList<QAbstractButton*> boutons = boite.buttons();
    // Without this, an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(boutons.isEmpty());
    for (QAbstractButton* b : boutons) EXPECT_GE(b->width(), 88);
}

TEST(Agrandissable, AjouteAgrandirReduireEtLaPoigneSansToucherAuxAutresDrapeaux) {
    QDialog dlg;
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Read after the stay-on-top flag is added, so that the exact comparison below proves both
    // that this flag survives and that nothing beyond the two buttons is added.
    const Qt::WindowFlags avant = dlg.windowFlags();
    EXPECT_EQ(app::style::agrandissable(&dlg), &dlg);
    EXPECT_EQ(dlg.windowFlags(), avant | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(dlg.isSizeGripEnabled());
}

// --- Please-wait indicator ---

// The please-wait boxes on screen.
int boites_visibles() {
    // Counts through the application's top-level widgets rather than through a Patience object, so
    // a box whose owner has lost track of it, or is already destroyed, is still seen.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<QDialog*>(w);
        // A box that is hidden but not yet deleted counts as gone.
        if (dlg == nullptr || !dlg->isVisible()) continue;
        const QLabel* libelle = dlg->findChild<QLabel*>();
        // The hourglass prefix tells these boxes from other dialogs that may be open.
        if (libelle != nullptr && libelle->text().startsWith(QStringLiteral("⏳  "))) ++n;
    }
    return n;
}

// Lets the event loop run until `condition` holds (at most a few seconds).
template <class F>
bool attendre(F condition) {
    // Up to 500 waits of 10 ms, about five seconds. QTest::qWait runs the event loop, so timers
    // can fire meanwhile. The condition is tested once more on return, which catches a change
    // during the last wait.
    for (int i = 0; i < 500 && !condition(); ++i) QTest::qWait(10);
    return condition();
}

TEST(Patience, ValeursParDefaut) {
    const Patience p;
    EXPECT_EQ(p.message(), QStringLiteral("Veuillez patienter un instant…"));
    EXPECT_EQ(p.delai_ms(), 250);
    EXPECT_EQ(Patience::DELAI_MS, 250);
    // A delay of 0 given explicitly is kept as it is and not replaced by the default of 250.
    EXPECT_EQ(Patience(nullptr, QString(), 0).delai_ms(), 0);
    EXPECT_EQ(Patience(nullptr, QStringLiteral("Rapport…")).message(), QStringLiteral("Rapport…"));
    // Construction alone touches nothing on screen: the box and the wait cursor belong to
    // executer.
    EXPECT_EQ(p.boite(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Patience, CurseurDAttenteAussitotEtBoiteSeulementApresLeDelai) {
    // A delay of one minute cannot run out during the test, so the box stays absent whatever the
    // speed of the machine.
    Patience p(nullptr, QString(), 60000);
    p.executer([&] {
        // ASSERT returns from the lambda and not from the test, so the checks after executer still
        // run if this one fails.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(p.boite(), nullptr);
        EXPECT_TRUE(p.attend());
        // Runs the event loop for a moment: the box is missing because its delay has not elapsed,
        // not because events were blocked.
        QTest::qWait(20);
        EXPECT_EQ(boites_visibles(), 0);
    });
    EXPECT_FALSE(p.attend());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Patience, LaBoiteParaitQuandLeDelaiEstEcouleEtQueLesEvenementsPassent) {
    Patience p(nullptr, QStringLiteral("Rapport en préparation…"), 15);
    p.executer([&] {
        // The delay is counted by a timer, which needs the event loop; attendre keeps it turning
        // until the 15 ms have passed and the box exists.
        EXPECT_TRUE(attendre([&] { return p.boite() != nullptr; }));
        ASSERT_NE(p.boite(), nullptr);
        EXPECT_TRUE(p.boite()->isVisible());
        EXPECT_TRUE(p.boite()->isModal());
        EXPECT_TRUE(p.boite()->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(p.boite()->findChild<QLabel*>()->text(), QStringLiteral("⏳  Rapport en préparation…"));
    });
    EXPECT_EQ(p.boite(), nullptr);
    EXPECT_EQ(boites_visibles(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Patience, DelaiZeroMontreLaBoiteAvantLeTravail) {
    // The work below does not run the event loop before looking, so with no delay executer itself
    // has to show the box before calling the work.
    Patience p(nullptr, QString(), 0);
    p.executer([&] {
        ASSERT_NE(p.boite(), nullptr);
        EXPECT_TRUE(p.boite()->isVisible());
        EXPECT_EQ(p.boite()->findChild<QLabel*>()->text(), QStringLiteral("⏳  Veuillez patienter un instant…"));
    });
    EXPECT_EQ(boites_visibles(), 0);
}

TEST(Patience, UneErreurDuTravailPasseApresQueToutSoitRemisEnPlace) {
    Patience p(nullptr, QString(), 0);
    // A QPointer turns null when its dialog is destroyed. The final check can thus accept a box
    // that was deleted or one merely hidden, without touching freed memory.
    QPointer<QDialog> boite;
    // The exception has to cross executer unchanged, after the cursor, the box and the waiting
    // state have been put back.
    EXPECT_THROW(p.executer([&] {
        boite = p.boite();
        throw std::runtime_error("imprimante débranchée");
    }),
                 std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(p.boite(), nullptr);
    EXPECT_FALSE(p.attend());
    EXPECT_TRUE(boite.isNull() || !boite->isVisible());
}

TEST(Patience, LeMinuteurArreteALaSortieNeMontreJamaisLaBoitePlusTard) {
    {
        // The work ends at once, well before the 20 ms, and the object dies with the block. The 60
        // ms wait that follows gives a timer left running ample time to fire and show a box.
        Patience p(nullptr, QString(), 20);
        p.executer([] {});
    }
    QTest::qWait(60);
    EXPECT_EQ(boites_visibles(), 0);
}

TEST(Patience, PorteesImbriqueesEtRentreeDuMemeObjet) {
    // Qt keeps override cursors on a stack. Each executer has to remove just its own: after the
    // inner one ends, the outer cursor is still there, and after the outer one ends the stack is
    // empty.
    Patience exterieure(nullptr, QString(), 0);
    Patience interieure(nullptr, QString(), 0);
    exterieure.executer([&] {
        interieure.executer([&] { EXPECT_EQ(boites_visibles(), 2); });
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The same object goes in a second time: it must build one new box, not count on the one from
    // its first run.
    exterieure.executer([&] { EXPECT_EQ(boites_visibles(), 1); });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(boites_visibles(), 0);
}

TEST(Patience, MontrerDeuxFoisNeFaitQuUneBoite) {
    Patience p(nullptr, QString(), 60000);
    p.executer([&] {
        // Called directly in place of the timer, which is a minute away. The second call must find
        // the box already up and leave it alone.
        p._montrer();
        p._montrer();
        EXPECT_EQ(boites_visibles(), 1);
    });
}

TEST(Patience, UneBoiteDetruiteAvecSaFenetreNEstPasFermeeDeNouveau) {
    // The window is the parent of the box, so deleting it inside the work deletes the box too. On
    // leaving, executer must see that the box is gone instead of closing it through a dangling
    // pointer.
    auto* fenetre = new QWidget;
    Patience p(fenetre, QString(), 0);
    p.executer([&] {
        ASSERT_NE(p.boite(), nullptr);
        delete fenetre;
        EXPECT_EQ(p.boite(), nullptr);
    });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Work that counts tells the box: the bar shows where it stands, as a
// count or, for a unit the user never counts, as a share; the last count
// always shows.
TEST(Patience, LesComptesArriventAuTexteDeLaBarre) {
    using Compte = Patience::Compte;
    // The bar's value is out of 1000 and is cut, not rounded: 1500 of 3001 is 499.8 thousandths
    // and gives 499. A count past its total is held at the total, so 20 of 12 reads as 12, and a
    // total of zero gives 0 without dividing. The percent sign follows a no-break space.
    const struct {
        Compte compte;
        std::uint64_t fait, total;
        QString texte;
        int valeur;
    } cas[] = {
        {Compte::nombre, 3, 12, QStringLiteral("3 sur 12"), 250},
        {Compte::nombre, 12, 12, QStringLiteral("12 sur 12"), 1000},
        {Compte::nombre, 20, 12, QStringLiteral("12 sur 12"), 1000},
        {Compte::nombre, 1500, 3001, QStringLiteral("1500 sur 3001"), 499},
        {Compte::pourcentage, 420, 1000, QStringLiteral("42\u00A0%"), 420},
        {Compte::pourcentage, 0, 0, QStringLiteral("0\u00A0%"), 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        Patience p(nullptr, QString(), 0);
        // The unit is chosen before executer, which with no delay puts the box up before the work
        // starts.
        p.compter_en(c.compte);
        p.executer([&] {
            ASSERT_NE(p.barre(), nullptr);
            // isHidden() tells that the bar itself was hidden; isVisible() would also be false
            // because of a hidden parent.
            EXPECT_TRUE(p.barre()->isHidden()) << "pas de barre sans compte";
            // The return value tells the work whether to go on: true as long as nobody has
            // cancelled.
            EXPECT_TRUE(p.avancer(c.fait, c.total));
            EXPECT_TRUE(p.barre()->isVisible());
            EXPECT_EQ(p.barre()->text(), c.texte);
            EXPECT_EQ(p.barre()->value(), c.valeur);
        });
    }
    // Told before the box is up: the box shows the count when it comes.
    Patience tardive(nullptr, QString(), 60000);
    // The count is given while there is no box, so it has to be remembered and applied when
    // _montrer builds the bar.
    tardive.executer([&] {
        EXPECT_TRUE(tardive.avancer(7, 9));
        tardive._montrer();
        EXPECT_EQ(tardive.barre()->text(), QStringLiteral("7 sur 9"));
    });
}

// Only work that can stop offers "Annuler"; the button, Escape or the box's
// own close stop it at its next count, and the box stays up until the work
// is over. Elsewhere Escape and the close do nothing.
TEST(Patience, AnnulerArreteLeTravailQuiLePermetSeulement) {
    // Hands a close event straight to the box, the event Qt sends a window that is asked to close.
    const auto fermer = [](QDialog* boite) {
        QCloseEvent fermeture;
        QApplication::sendEvent(boite, &fermeture);
    };
    // Three ways to cancel that must have the same effect; each runs below on a Patience of its
    // own.
    const struct {
        const char* comment;
        std::function<void(Patience&)> annuler;
    } facons[] = {
        {"bouton", [](Patience& p) { QTest::mouseClick(p.bouton_annuler(), Qt::LeftButton); }},
        {"Échap", [](Patience& p) { QTest::keyClick(p.boite(), Qt::Key_Escape); }},
        {"fermeture", [&](Patience& p) { fermer(p.boite()); }},
    };
    for (const auto& f : facons) {
        SCOPED_TRACE(f.comment);
        Patience p(nullptr, QString(), 0);
        // Has to come before executer: with no delay the box, and the button in it, already exist
        // when the work begins.
        p.annulable();
        std::uint64_t fait = 0;
        p.executer([&] {
            ASSERT_NE(p.bouton_annuler(), nullptr);
            EXPECT_EQ(p.bouton_annuler()->text(), QStringLiteral("Annuler"));
            // The callable given to the engine to report progress. It returns true at count 1,
            // false at count 2 once cancelled, and at count 3 moteur::avancer turns that false
            // into a TravailAnnule exception.
            const moteur::Suivi suivi = p.suivi();
            EXPECT_TRUE(suivi(++fait, 10));
            f.annuler(p);
            EXPECT_TRUE(p.annulee());
            EXPECT_TRUE(p.boite()->isVisible());
            // The button goes off once used, while the box stays visible until the work has really
            // ended.
            EXPECT_FALSE(p.bouton_annuler()->isEnabled());
            EXPECT_FALSE(suivi(++fait, 10));
            EXPECT_THROW(moteur::avancer(suivi, ++fait, 10), moteur::TravailAnnule);
        });
        EXPECT_EQ(boites_visibles(), 0);
    }
    Patience sans(nullptr, QString(), 0);
    sans.executer([&] {
        EXPECT_EQ(sans.bouton_annuler(), nullptr);
        // A plain QDialog rejects itself and hides on Escape; this box has to swallow the key.
        QTest::keyClick(sans.boite(), Qt::Key_Escape);
        fermer(sans.boite());
        EXPECT_TRUE(sans.boite()->isVisible());
        EXPECT_FALSE(sans.annulee());
        EXPECT_TRUE(sans.avancer(1, 2));
    });
    // Entered again, the work starts afresh.
    Patience p(nullptr, QString(), 0);
    p.annulable();
    // The first run ends with a cancellation pending; the second must clear it, or its first count
    // would be refused.
    p.executer([&] { QTest::mouseClick(p.bouton_annuler(), Qt::LeftButton); });
    p.executer([&] { EXPECT_TRUE(p.avancer(1, 2)); });
}

// --- Window size memory ---

class MemoireFenetres : public test::EnvironnementTest {
protected:
    // The environment is prepared first, then the base is opened in it; conn_ is an optional
    // because it has no connection until this point.
    void SetUp() override {
        test::EnvironnementTest::SetUp();
        conn_.emplace(nouvelle_base());
    }
    // The default "absent" separates a key that was never written from one stored as JSON null,
    // which means the window was closed maximised.
    moteur::Json stocke(const char* cle) { return moteur::config::lire(*conn_, cle, "absent"); }

    std::optional<moteur::bd::Connexion> conn_;
};

TEST_F(MemoireFenetres, PremiereOuvertureAgrandie) {
    QWidget fen;
    // With nothing stored under this name, the window is both maximised and shown by the call.
    app::style::ouvrir_grand(&fen, *conn_, QStringLiteral("editeur"));
    EXPECT_TRUE(fen.isMaximized());
    EXPECT_TRUE(fen.isVisible());
}

TEST_F(MemoireFenetres, FermeeATailleNormaleRouvreALaMemeTailleSansSeMontrer) {
    {
        QWidget fen;
        fen.setGeometry(60, 70, 500, 400);
        fen.show();
        app::style::retenir_taille(&fen, *conn_, QStringLiteral("editeur"));
    }
    // The key is "geometrie_" followed by the name given to retenir_taille.
    const moteur::Json valeur = stocke("geometrie_editeur");
    ASSERT_TRUE(valeur.is_string());
    const std::string hex = valeur.get<std::string>();
    // The geometry is stored as text in lowercase hexadecimal digits.
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;

    QWidget fen;
    app::style::ouvrir_grand(&fen, *conn_, QStringLiteral("editeur"));
    // With a normal size restored, the call sets the size but leaves showing the window to the
    // caller, unlike the maximised case.
    EXPECT_FALSE(fen.isVisible());
    EXPECT_FALSE(fen.isMaximized());
    EXPECT_EQ(fen.size(), QSize(500, 400));
}

TEST_F(MemoireFenetres, FermeeAgrandieEnregistreNullEtRouvreAgrandie) {
    // A normal size is stored first under the same name, so the null left by the maximised window
    // has to replace it; otherwise the old size would come back.
    QWidget normale;
    normale.setGeometry(60, 70, 500, 400);
    normale.show();
    app::style::retenir_taille(&normale, *conn_, QStringLiteral("parametres"));
    QWidget agrandie;
    agrandie.showMaximized();
    app::style::retenir_taille(&agrandie, *conn_, QStringLiteral("parametres"));
    EXPECT_TRUE(stocke("geometrie_parametres").is_null());

    QWidget fen;
    app::style::ouvrir_grand(&fen, *conn_, QStringLiteral("parametres"));
    EXPECT_TRUE(fen.isMaximized());
}

TEST_F(MemoireFenetres, UnReglageInutilisableOuvreAgrandieSansRienDire) {
    // Values of the wrong type, texts that are not hexadecimal, and "0a1b", which is valid
    // hexadecimal but no window geometry: each must fall back to maximised without an exception.
    for (const moteur::Json& valeur : {moteur::Json("abc"), moteur::Json("0a1b"), moteur::Json(""), moteur::Json("é0"),
                                       moteur::Json(42), moteur::Json::array()}) {
        moteur::config::ecrire(*conn_, "geometrie_principale", valeur);
        QWidget fen;
        app::style::ouvrir_grand(&fen, *conn_, QStringLiteral("principale"));
        EXPECT_TRUE(fen.isMaximized()) << valeur.dump();
    }
    // Written in SQL because config::ecrire takes a Json value and so cannot store text that is
    // not JSON.
    conn_->executer("INSERT OR REPLACE INTO config (cle, valeur) VALUES ('geometrie_principale', '{pas du json')");
    QWidget fen;
    app::style::ouvrir_grand(&fen, *conn_, QStringLiteral("principale"));
    EXPECT_TRUE(fen.isMaximized());
}

TEST_F(MemoireFenetres, RetenirLaTailleValideAussiCeQuiAttendait) {
    // Left uncommitted on purpose: retenir_taille commits on this connection and takes the pending
    // setting along.
    moteur::config::ecrire(*conn_, "autre_reglage", "en attente");
    QWidget fen;
    fen.showMaximized();
    app::style::retenir_taille(&fen, *conn_, QStringLiteral("principale"));

    // A second connection sees committed data only, so reading both settings here proves that the
    // commit took place.
    moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
    EXPECT_EQ(moteur::config::lire(autre, "autre_reglage"), moteur::Json("en attente"));
    EXPECT_TRUE(moteur::config::lire(autre, "geometrie_principale", "absent").is_null());
}

TEST_F(MemoireFenetres, UneEcritureImpossibleLaisseFermerEtGardeLAncienneValeur) {
    // Committed before the connection is closed, so that the old value is on disk for the last
    // check.
    moteur::config::ecrire(*conn_, "geometrie_editeur", "0102");
    conn_->commit();
    QWidget fen;
    fen.showMaximized();
    conn_->fermer();
    // Writing on a closed connection fails, yet no exception may come out, since this call is made
    // while a window closes.
    app::style::retenir_taille(&fen, *conn_, QStringLiteral("editeur"));

    moteur::bd::Connexion autre = moteur::bd::connexion(chemin("donnees.db"));
    EXPECT_EQ(moteur::config::lire(autre, "geometrie_editeur"), moteur::Json("0102"));
}

}  // namespace
