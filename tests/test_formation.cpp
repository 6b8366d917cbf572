// The guided tours played over the real windows of a company, under a real
// X server: every lesson from its first step to its end, the skip and quit
// buttons, the bubble and the arrow on screen, the windows the tours open
// and their closing with the main window's connection.

#include "support/formation_affichee.h"

#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/formation/bulle.h"
#include "app/formation/fleche.h"
#include "app/formation/formation.h"
#include "app/principale/lecons.h"
#include "app/formation/scenarios.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/stockage/config.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

using app::formation::Etape;
using app::formation::ETAPES;
using app::formation::Formation;
using app::LECONS;

namespace {

const QString MAIN = QStringLiteral("main");

using test::vider_evenements;

// The window class each screen opens.
const std::map<QString, std::function<bool(QWidget*)>> FENETRE_DE{
    {"editeur", [](QWidget* w) { return dynamic_cast<app::editeur::EditeurFacture*>(w) != nullptr; }},
    {"editeur_soumission", [](QWidget* w) { return dynamic_cast<app::editeur::EditeurFacture*>(w) != nullptr; }},
    {"fiche_client", [](QWidget* w) { return dynamic_cast<app::fiches::DialogueClient*>(w) != nullptr; }},
    {"parametres", [](QWidget* w) { return dynamic_cast<app::parametres::DialogueParametres*>(w) != nullptr; }},
};

// A window's own tabs: the main window's are the ones it shows now.
QTabWidget* onglets(QWidget* fenetre) {
    if (auto* principale = qobject_cast<app::FenetrePrincipale*>(fenetre)) return principale->onglets();
    return fenetre->findChild<QTabWidget*>(QStringLiteral("onglets"));
}

class VisiteFormation : public test::FormationAffichee {
protected:
    QRect ecran() const { return fen->screen()->geometry(); }

    // What a step shows: its window in front, its tab, its target in view
    // with the arrow on it, the bubble whole on the screen.
    void verifier_etape(const Formation& f) {
        const Etape& e = *f.etapes.at(static_cast<std::size_t>(f.i));
        SCOPED_TRACE(f.cle.toStdString() + " étape " + std::to_string(f.i + 1) + " : " + e.texte.left(40).toStdString());
        ASSERT_TRUE(f.bulle);
        EXPECT_TRUE(f.bulle->isVisible());
        EXPECT_TRUE(fen->screen()->availableGeometry().contains(f.bulle->frameGeometry()));
        EXPECT_EQ(f.bulle->lbl->text(), QStringLiteral("👉 ") + e.texte);
        EXPECT_FALSE(f.bulle->lbl_ou->text().isEmpty());

        QWidget* w = f._cible_courante.first;
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        if (e.ecran == MAIN) {
            EXPECT_EQ(w, fen.get());
        } else {
            EXPECT_TRUE(FENETRE_DE.at(e.ecran)(w));
            EXPECT_EQ(w->parentWidget(), fen.get());
            EXPECT_FALSE(w->isModal());
        }
        if (e.onglet) {
            EXPECT_EQ(onglets(w)->currentIndex(), *e.onglet);
        }

        QWidget* c = f._cible_courante.second;
        if (e.widget.isEmpty()) {
            EXPECT_FALSE(c);
            EXPECT_TRUE(!f.fleche || !f.fleche->isVisible());
            return;
        }
        ASSERT_TRUE(c) << e.widget.toStdString();
        EXPECT_EQ(c->objectName(), e.widget);
        EXPECT_TRUE(w->isAncestorOf(c));
        // Shown: on the current page of its tabs, scrolled into its window,
        // its middle on the screen.
        EXPECT_TRUE(c->isVisible());
        EXPECT_FALSE(c->visibleRegion().isEmpty());
        const QRect r = Formation::_rect_global(*c);
        EXPECT_TRUE(ecran().contains(r.center()));
        ASSERT_TRUE(f.fleche);
        EXPECT_TRUE(f.fleche->isVisible());
        EXPECT_EQ(f.fleche->_cible, r);
        EXPECT_EQ(f.fleche->geometry(), ecran());
        verifier_rien_ne_couvre(f);
        // A window the tour opens shows every title of its tabs whole.
        if (QTabWidget* t = onglets(w); t && w != fen.get()) {
            for (int i = 0; i < t->count(); ++i) EXPECT_TRUE(t->tabBar()->rect().contains(t->tabBar()->tabRect(i))) << i;
        }
    }

    // Neither the halo, the shaft nor the head covers the target or the
    // text of its label; the shaft and the head cross no other label nor
    // any button on screen. The threshold's field alone has labels closer
    // than the arrow is wide on its four sides: its arrow may run over its
    // own row (the unit after it, its ⓘ), never elsewhere.
    static void verifier_rien_ne_couvre(const Formation& f) {
        QWidget* c = f._cible_courante.second;
        ASSERT_TRUE(c && f.fleche);
        const QPoint origine = f.fleche->geometry().topLeft();
        const QRegion dessin = f.fleche->_region_dessin().translated(origine);
        ASSERT_FALSE(dessin.isEmpty());
        EXPECT_FALSE(dessin.intersects(Formation::_rect_global(*c))) << c->objectName().toStdString();
        if (const std::optional<QRect> libelle = Formation::_libelle_global(c)) {
            EXPECT_FALSE(dessin.intersects(*libelle)) << c->objectName().toStdString();
        }
        const QRegion trait = f.fleche->_region_trait().translated(origine);
        const std::vector<QWidget*> rangee =
            c->objectName() == QLatin1String("seuil_montant") ? Formation::_voisins_de_rangee(c) : std::vector<QWidget*>{};
        for (const auto& [w, vu] : lus_ou_cliques(f)) {
            if (std::find(rangee.begin(), rangee.end(), w) != rangee.end()) continue;
            EXPECT_FALSE(trait.intersects(vu)) << "la flèche vers " << c->objectName().toStdString() << " passe sur "
                                               << w->metaObject()->className() << " « " << texte_de(*w) << " »";
        }
    }

    // What shows on screen of every label's text and every button but the
    // target and what it holds: a window under the step's window shows only
    // around it, and nothing under the bubble.
    static std::vector<std::pair<const QWidget*, QRegion>> lus_ou_cliques(const Formation& f) {
        const QWidget* fenetre = f._cible_courante.first;
        const QWidget* cible = f._cible_courante.second;
        std::vector<std::pair<const QWidget*, QRegion>> vus;
        for (const QWidget* haut : QApplication::topLevelWidgets()) {
            if (!haut->isVisible() || haut == f.bulle || haut == f.fleche) continue;
            QRegion cache(f.bulle->frameGeometry());
            if (haut != fenetre) cache += fenetre->frameGeometry();
            for (const QWidget* w : haut->findChildren<QWidget*>()) {
                if (!w->isVisible() || w == cible || cible->isAncestorOf(w)) continue;
                QRect dessin = w->rect();
                if (const auto* l = qobject_cast<const QLabel*>(w)) {
                    if (l->text().isEmpty() && l->pixmap().isNull()) continue;
                    dessin = Formation::_texte_local(*l);
                } else if (qobject_cast<const QAbstractButton*>(w) == nullptr) {
                    continue;
                }
                const QRegion vu = w->visibleRegion().intersected(dessin).translated(w->mapToGlobal(QPoint(0, 0))) - cache;
                if (!vu.isEmpty()) vus.emplace_back(w, vu);
            }
        }
        return vus;
    }
    static std::string texte_de(const QWidget& w) {
        if (const auto* l = qobject_cast<const QLabel*>(&w)) return l->text().left(40).toStdString();
        if (const auto* b = qobject_cast<const QAbstractButton*>(&w)) return b->text().toStdString();
        return {};
    }

    // Plays a lesson to its end text with "Suivant →", checking every step.
    void jouer_jusqu_a_la_fin(const QString& cle) {
        Formation& f = demarrer(cle);
        const auto n = static_cast<int>(f.etapes.size());
        ASSERT_EQ(f.etapes, ETAPES().at(cle));
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(f.i, i);
            verifier_etape(f);
            ASSERT_TRUE(f.bulle);
            QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
        }
        ASSERT_TRUE(f.bulle);
        EXPECT_EQ(f.bulle->lbl_ou->text(), QString());
        EXPECT_TRUE(f.bulle->lbl->text().startsWith(QStringLiteral("🎉 <b>Module terminé!</b>")));
        EXPECT_EQ(f.bulle->b_suivant->text(), QStringLiteral("Terminé 🎉"));
        EXPECT_TRUE(f.bulle->b_passer->isHidden());
        EXPECT_TRUE(!f.fleche || !f.fleche->isVisible());
        EXPECT_FALSE(f._pouls->isActive());
        QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
        EXPECT_FALSE(f.bulle);
        EXPECT_FALSE(f.fleche);
    }
};

}  // namespace

TEST_F(VisiteFormation, UneLeconAtteintLesOngletsDeLaFenetrePrincipaleSeulement) {
    // Settings closed by an earlier lesson live on until deleted, and a
    // rebuild of the dashboard puts the main window's tabs after them.
    auto* parametres = new app::parametres::DialogueParametres(fen->source(), fen.get());
    parametres->show();
    ASSERT_TRUE(parametres->close());
    fen->onglets()->setCurrentIndex(0);
    fen->rafraichir();
    ASSERT_NE(fen->findChild<QTabWidget*>(QStringLiteral("onglets")), fen->onglets());
    Formation& f = demarrer(QStringLiteral("catalogue"));
    verifier_etape(f);
    EXPECT_EQ(fen->onglets()->currentIndex(), 3);
    EXPECT_EQ(fen->onglets()->tabText(3), QStringLiteral("Catalogue"));
    EXPECT_EQ(onglets(parametres)->currentIndex(), 0);
    f.quitter();
    delete parametres;
}

TEST_F(VisiteFormation, ChaqueLeconSeJoueJusquAuBoutEtSeNoteUneFois) {
    test::DemandesScriptees demandes;
    moteur::Json attendues = moteur::Json::array();
    for (const auto& [cle, titre] : LECONS) {
        jouer_jusqu_a_la_fin(QString::fromUtf8(cle));
        attendues.push_back(cle);
        EXPECT_EQ(faites(), attendues);
    }
    // Finished again: still once, in the order first finished.
    jouer_jusqu_a_la_fin(QStringLiteral("aide"));
    EXPECT_EQ(faites(), attendues);
}

// The full tour again in a larger window, as the screen captures show it:
// every step's arrow clear of what the user reads or clicks there too.
TEST_F(VisiteFormation, ToutLeTourDansUneFenetrePlusGrande) {
    test::DemandesScriptees demandes;
    fen->setGeometry(20, 30, 1100, 700);
    QApplication::processEvents();
    jouer_jusqu_a_la_fin(QStringLiteral("tout"));
}

TEST_F(VisiteFormation, ChaqueLeconPasseSonPremierEcranPuisSeQuitte) {
    test::DemandesScriptees demandes;
    for (const auto& [cle, titre] : LECONS) {
        SCOPED_TRACE(cle);
        Formation& f = demarrer(QString::fromUtf8(cle));
        const app::formation::ListeEtapes& etapes = f.etapes;
        // The first step of another screen, or the end of the lesson.
        std::size_t autre = 0;
        while (autre < etapes.size() && etapes[autre]->ecran == etapes.front()->ecran) ++autre;
        QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
        if (autre == etapes.size()) {
            EXPECT_FALSE(f.bulle);
            continue;
        }
        ASSERT_EQ(f.i, static_cast<int>(autre));
        verifier_etape(f);
        QTest::mouseClick(f.bulle->b_quitter, Qt::LeftButton);
        EXPECT_FALSE(f.bulle);
        EXPECT_FALSE(f.fleche);
    }
    // Neither skipping nor quitting finishes a lesson.
    EXPECT_TRUE(faites().is_null());
}

TEST_F(VisiteFormation, LegendeDesTroisFormes) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("tout"));
    EXPECT_EQ(f.bulle->lbl_ou->text(), QStringLiteral("Bienvenue — 1/3"));
    for (int k = 0; k < 3; ++k) QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    EXPECT_EQ(f.bulle->lbl_ou->text(), QStringLiteral("👤 Mes clients — 1/9   ·   bloc 1/10"));
    demarrer(QStringLiteral("clients"));
    EXPECT_EQ(f.bulle->lbl_ou->text(), QStringLiteral("👤 Mes clients — étape 1/9"));
}

TEST_F(VisiteFormation, PasserSauteLEcranEnCours) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("clients"));
    QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
    ASSERT_EQ(f.i, 4);  // the client card
    verifier_etape(f);
    const QPointer<QWidget> fiche = f._cible_courante.first;
    // The card's steps are the last: skipping ends the lesson, unrecorded,
    // and the card stays for the user.
    QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
    vider_evenements();
    EXPECT_FALSE(f.bulle);
    EXPECT_FALSE(f.fleche);
    EXPECT_TRUE(faites().is_null());
    ASSERT_TRUE(fiche);
    EXPECT_TRUE(fiche->isVisible());

    // In the full tour, steps 24 to 38 all play on the main window.
    demarrer(QStringLiteral("tout"));
    f.i = 22;
    f.suivant();
    ASSERT_EQ(f.i, 23);
    QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
    ASSERT_EQ(f.i, 38);
    verifier_etape(f);
    EXPECT_EQ(f._cible_courante.second->objectName(), QStringLiteral("dossier"));
    // The card, on another screen, went when the main window's steps came.
    vider_evenements();
    EXPECT_FALSE(fiche);
}

TEST_F(VisiteFormation, QuitterLaisseLaFenetreEtCeQuiEstTape) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("facture"));
    QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    ASSERT_EQ(f._cible_courante.second->objectName(), QStringLiteral("po"));
    const QPointer<QWidget> editeur = f._cible_courante.first;
    auto* po = static_cast<QLineEdit*>(f._cible_courante.second.data());
    QTest::keyClicks(po, QStringLiteral("PO-4411"));
    QTest::mouseClick(f.bulle->b_quitter, Qt::LeftButton);
    vider_evenements();
    EXPECT_FALSE(f.bulle);
    EXPECT_FALSE(f.fleche);
    EXPECT_FALSE(f._pouls->isActive());
    ASSERT_TRUE(editeur);
    EXPECT_TRUE(editeur->isVisible());
    EXPECT_EQ(po->text(), QStringLiteral("PO-4411"));
    EXPECT_TRUE(faites().is_null());
    // Nothing left to aim at: the pulse and the watch do nothing.
    f._reviser();
    EXPECT_FALSE(f.fleche);
}

TEST_F(VisiteFormation, UneBulleAGaucheNeFaitPasPasserLaFlecheSurLeLibelle) {
    // The bubble dragged to the left of the editor, level with the purchase
    // order: the straight way would run over « Bon de commande : ».
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("facture"));
    for (int i = 0; i < 3; ++i) QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    ASSERT_EQ(f._cible_courante.second->objectName(), QStringLiteral("po"));
    QWidget* editeur = f._cible_courante.first;
    QWidget* po = f._cible_courante.second;
    editeur->move(editeur->pos() + QPoint(f.bulle->width() + 40, 0));
    QApplication::processEvents();
    const std::optional<QRect> libelle = Formation::_libelle_global(po);
    ASSERT_TRUE(libelle);
    const QRect cible = Formation::_rect_global(*po);
    ASSERT_LT(libelle->right(), cible.left());
    f.bulle->move(editeur->frameGeometry().left() - f.bulle->width() - 20, cible.center().y() - f.bulle->height() / 2);
    QApplication::processEvents();
    f._viser(editeur, po);
    ASSERT_TRUE(f.fleche && f.fleche->isVisible());
    EXPECT_LT(f.fleche->_depart->x(), libelle->left());
    verifier_rien_ne_couvre(f);
}

TEST(TrajetFleche, LaPointeResteHorsDuHaloEtLeTraitEviteLeLibelle) {
    const QRect cible(300, 200, 200, 30);
    const QRect libelle(200, 206, 80, 18);
    const QRect ecran(0, 0, 1600, 1000);
    const auto touche = [](const Formation::Trajet& t, const QRect& r) {
        // The shaft and its head: its points, every pixel, grown by 6.
        const QPointF d = t.pointe - t.depart;
        const int pas = std::max(1, static_cast<int>(std::hypot(d.x(), d.y())));
        for (int i = 0; i <= pas; ++i) {
            const QPointF p = QPointF(t.depart) + d * (double(i) / pas);
            if (QRectF(r).adjusted(-6, -6, 6, 6).contains(p)) return true;
        }
        return false;
    };
    const struct {
        const char* cas;
        QRect bulle;
        bool depart_du_milieu;
    } cas[] = {
        {"à droite", {700, 120, 300, 200}, true},
        {"à gauche, à la hauteur du champ", {0, 120, 150, 200}, false},
        {"à gauche, bien plus haut", {0, 0, 150, 60}, true},
        {"en dessous", {250, 400, 300, 120}, true},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.cas);
        const Formation::Trajet t = Formation::_trajet(k.bulle, cible, QRegion(libelle), ecran);
        EXPECT_TRUE(t.coudes.empty());
        EXPECT_EQ(t.depart == app::formation::depart_vers(k.bulle, cible), k.depart_du_milieu);
        EXPECT_FALSE(touche(t, cible));
        EXPECT_FALSE(touche(t, libelle));
        // The tip stops just beyond the halo, a dozen pixels from the target.
        EXPECT_FALSE(cible.adjusted(-11, -11, 11, 11).contains(t.pointe));
        EXPECT_TRUE(cible.adjusted(-14, -14, 14, 14).contains(t.pointe));
        EXPECT_TRUE(k.bulle.contains(t.depart));
    }
}

// A wall of buttons between the bubble and the target, open only above:
// no straight arrow is clear, so it bends over the wall, every stretch clear
// of it, the last one heading into the target.
TEST(TrajetFleche, SansVoieDroiteLaFlecheContourneCeQuiBarreLeChemin) {
    const QRect ecran(0, 0, 1600, 1000);
    const QRect cible(300, 200, 200, 30);
    const QRect bulle(700, 120, 300, 200);
    const QRect mur(550, 100, 50, 700);
    const Formation::Trajet t = Formation::_trajet(bulle, cible, QRegion(mur), ecran);
    ASSERT_FALSE(t.coudes.empty());
    std::vector<QPointF> points{QPointF(t.depart)};
    for (const QPoint& c : t.coudes) points.emplace_back(c);
    points.emplace_back(t.pointe);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF d = points[i] - points[i - 1];
        const int pas = std::max(1, static_cast<int>(std::hypot(d.x(), d.y())));
        for (int k = 0; k <= pas; ++k) {
            const QPointF p = points[i - 1] + d * (double(k) / pas);
            EXPECT_FALSE(QRectF(mur).adjusted(-6, -6, 6, 6).contains(p)) << i << " : " << p.x() << "," << p.y();
            EXPECT_FALSE(QRectF(cible).adjusted(-10, -10, 10, 10).contains(p)) << i;
            EXPECT_TRUE(QRectF(ecran).contains(p));
        }
    }
    EXPECT_TRUE(bulle.adjusted(-1, -1, 1, 1).contains(t.depart));
    EXPECT_FALSE(cible.adjusted(-11, -11, 11, 11).contains(t.pointe));
    EXPECT_TRUE(cible.adjusted(-14, -14, 14, 14).contains(t.pointe));
    // Carried on past the tip, the last stretch meets the target.
    const QPointF dernier = points[points.size() - 1] - points[points.size() - 2];
    const QPointF plus_loin = QPointF(t.pointe) + dernier / std::hypot(dernier.x(), dernier.y()) * 15;
    EXPECT_TRUE(QRectF(cible).adjusted(-1, -1, 1, 1).contains(plus_loin)) << plus_loin.x() << "," << plus_loin.y();
}

TEST_F(VisiteFormation, LaFlecheSuitLaFenetreDeplacee) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("clients"));
    QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
    QWidget* fiche = f._cible_courante.first;
    QWidget* nom = f._cible_courante.second;
    ASSERT_TRUE(fiche && nom && f.fleche);
    const QRect avant = f.fleche->_cible.value();
    fiche->move(fiche->pos() + QPoint(60, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Formation::_rect_global(*nom) != avant; }));
    // The window's move event re-aims at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.fleche->_cible == Formation::_rect_global(*nom); }));
    EXPECT_TRUE(f.fleche->isVisible());
}

TEST_F(VisiteFormation, LaBulleSeGlisseEtLaFlecheLaSuit) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("aide"));
    ASSERT_TRUE(f.fleche && f.fleche->isVisible());
    // Grabbed by its caption, not by a button.
    const QPoint prise(10, 5);
    QWidget* b = f.bulle;
    QTest::mousePress(b, Qt::LeftButton, {}, prise);
    QMouseEvent deplacement(QEvent::MouseMove, QPointF(prise), QPointF(b->mapToGlobal(prise) + QPoint(-200, 150)),
                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &deplacement);
    QTest::mouseRelease(b, Qt::LeftButton, {}, prise);
    const QRect bulle = f.bulle->geometry();
    EXPECT_EQ(f._pos_bulle, QPoint(bulle.x(), bulle.y() + bulle.height()));
    // Aimed again from the bubble where it now stands, still clear.
    EXPECT_TRUE(bulle.adjusted(-1, -1, 1, 1).contains(f.fleche->_depart.value()));
    verifier_rien_ne_couvre(f);
    // The next step shows the bubble where the user left it.
    QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    EXPECT_EQ(f.bulle->x(), bulle.x());
    EXPECT_EQ(f.bulle->geometry().bottom(), bulle.bottom());
}

TEST_F(VisiteFormation, LaFlecheLaissePasserLesClicsEtNeCouvrePasLEcran) {
    test::DemandesScriptees demandes;

    Formation& f = demarrer(QStringLiteral("clients"));
    ASSERT_TRUE(f.fleche && f.fleche->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.fleche));
    const QPoint depart = f.fleche->_depart.value();
    const QPoint cible = f.fleche->_cible->center();
    // Half way along the shaft's first stretch.
    const QPoint milieu = (depart + (f.fleche->_coudes.empty() ? f.fleche->_pointe.value() : f.fleche->_coudes.front())) / 2;

    // A button right under the shaft gets the click the user aims at it.
    QPushButton bouton(QStringLiteral("Sous la flèche"));
    bouton.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bouton.setGeometry(QRect(milieu - QPoint(40, 15), QSize(80, 30)));
    bouton.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bouton));
    f.fleche->raise();
    QApplication::processEvents();
    int clics = 0;
    QObject::connect(&bouton, &QPushButton::clicked, [&] { ++clics; });
    // The window system says what lies under the point: the button, not the overlay.
    QWidget* sous_le_point = QApplication::widgetAt(milieu);
    ASSERT_EQ(sous_le_point, &bouton);
    QTest::mouseClick(sous_le_point, Qt::LeftButton, {}, sous_le_point->mapFromGlobal(milieu));
    EXPECT_EQ(clics, 1);
    // Through the halo too: the target itself lies under its middle.
    QWidget* au_centre = QApplication::widgetAt(cible);
    QWidget* c = f._cible_courante.second;
    EXPECT_TRUE(au_centre == c || c->isAncestorOf(au_centre));

    if (!app::formation::transparence_composee()) {
        EXPECT_TRUE(f.fleche->mask().contains(f.fleche->mapFromGlobal(milieu)));
    }
}

TEST_F(VisiteFormation, SansCompositeurLaFlecheNeCouvreQueSonDessin) {
    if (app::formation::transparence_composee()) GTEST_SKIP() << "un compositeur montre la surcouche translucide";
    test::DemandesScriptees demandes;
    // The screen as the first clients step leaves it, the overlay aside:
    // the Clients tab in front, its search box in view and focused (where
    // F6 takes the keyboard from the bubble), the window active.
    fen->onglets()->setCurrentIndex(2);
    QWidget* recherche = test::trouver<QWidget>(*fen, "cli_filtre");
    Formation::_amener_en_vue(recherche);
    fen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fen.get()));
    recherche->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const QImage avant = fen->screen()->grabWindow(0).toImage();

    Formation& f = demarrer(QStringLiteral("clients"));
    ASSERT_TRUE(f.fleche && f.fleche->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.fleche));
    // The step takes the keyboard to its bubble; F6 gives it back to the
    // window, as it was, to type in (test_formation_clavier).
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.bulle));
    QTest::keyClick(f.bulle->windowHandle(), Qt::Key_F6);
    ASSERT_TRUE(QTest::qWaitForWindowActive(fen.get()));
    QApplication::processEvents();
    const QImage apres = fen->screen()->grabWindow(0).toImage();

    const QRegion dessin = f.fleche->mask().translated(f.fleche->geometry().topLeft());
    ASSERT_FALSE(dessin.isEmpty());
    const QRect cible = f.fleche->_cible.value();
    // The halo's inside is no part of it: the target shows as it is.
    EXPECT_FALSE(dessin.contains(cible.center()));
    const QRect bulle = f.bulle->frameGeometry();
    int comparees = 0;
    for (int y = ecran().top(); y < ecran().bottom(); y += 20) {
        for (int x = ecran().left(); x < ecran().right(); x += 20) {
            const QPoint pt(x, y);
            // The caret may blink in the target.
            if (dessin.contains(pt) || bulle.contains(pt) || cible.contains(pt)) continue;
            ++comparees;
            ASSERT_EQ(apres.pixel(pt), avant.pixel(pt)) << x << "," << y;
        }
    }
    EXPECT_GT(comparees, 3000);
}

TEST_F(VisiteFormation, AgrandirNeRetrecitJamais) {
    const struct {
        QSize fenetre;
        QSize attendue;
    } cas[] = {
        {{1000, 600}, {1250, 690}},
        {{1500, 900}, {1500, 900}},  // already large: nothing
        {{1500, 600}, {1500, 690}},  // taller, never narrower
        {{330, 200}, {412, 229}},  // products cut towards zero: 229.99… is 229
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Formation::_taille_agrandie(c.fenetre, {1920, 1040}), c.attendue) << c.fenetre.width();
    }

    test::DemandesScriptees demandes;
    const QSize dispo = fen->screen()->availableGeometry().size();
    const QSize large(dispo.width() * 9 / 10, dispo.height() / 2);
    fen->resize(large);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fen->size() == large; }));
    demarrer(QStringLiteral("tout"));
    EXPECT_EQ(fen->width(), large.width());
    EXPECT_GT(fen->height(), large.height());
}

TEST_F(VisiteFormation, FenetresFermeesAvantLeChangementDeConnexion) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("parametres"));
    QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    const QPointer<QWidget> parametres = f._cible_courante.first;
    ASSERT_TRUE(parametres && parametres != fen.get());
    const auto generation = source->generation();

    // Turning the vault off with a wrong password still reopens the base.
    demandes.saisir(QStringLiteral("pas le bon")).cliquer(QMessageBox::Ok);
    fen->_coffre_desactiver();
    vider_evenements();
    EXPECT_NE(source->generation(), generation);
    EXPECT_FALSE(parametres);
    EXPECT_FALSE(f.bulle);
    EXPECT_FALSE(f.fleche);
}

TEST_F(VisiteFormation, UneFenetreDeVisiteQuiResteOuverteRetientLeCoffre) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("facture"));
    for (int k = 0; k < 3; ++k) QTest::mouseClick(f.bulle->b_suivant, Qt::LeftButton);
    const QPointer<QWidget> editeur = f._cible_courante.first;
    QTest::keyClicks(f._cible_courante.second, QStringLiteral("PO-4411"));
    const auto generation = source->generation();

    // The user keeps the typed invoice open: the connection stays as it is.
    demandes.saisir(QStringLiteral("pas le bon")).cliquer(QStringLiteral("Annuler"));
    fen->_coffre_desactiver();
    vider_evenements();
    EXPECT_EQ(source->generation(), generation);
    EXPECT_TRUE(base().est_ouverte());
    ASSERT_TRUE(editeur);
    EXPECT_TRUE(editeur->isVisible());
    EXPECT_EQ(demandes.boite_no(0).titre, QStringLiteral("Modifications non enregistrées"));
}

TEST_F(VisiteFormation, RienNeSurvitALaFenetrePrincipale) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("clients"));
    QTest::mouseClick(f.bulle->b_passer, Qt::LeftButton);
    const QPointer<QWidget> fiche = f._cible_courante.first;
    const QPointer<QWidget> bulle = f.bulle.data();
    const QPointer<QWidget> fleche = f.fleche.data();
    ASSERT_TRUE(fiche && bulle && fleche);
    fen.reset();
    EXPECT_FALSE(fiche);
    EXPECT_FALSE(bulle);
    EXPECT_FALSE(fleche);
}

TEST_F(VisiteFormation, FermerLaPrincipaleFermeLesFenetresDeVisite) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("facture"));
    const QPointer<QWidget> editeur = f._cible_courante.first;
    ASSERT_TRUE(editeur && editeur != fen.get());
    demandes.cliquer(QMessageBox::No);  // no backup before closing
    EXPECT_TRUE(fen->close());
    vider_evenements();
    EXPECT_FALSE(editeur);
    EXPECT_FALSE(f.bulle);
}

namespace {

// The bubble dragged by its body: the moves of one turn of the event loop
// leave the arrow as it was (its whole way is found again once a frame, not
// on each move), and the arrow starts from the bubble's new place once the
// bubble is let go.
TEST_F(VisiteFormation, LaBulleGlisseeReviseLaFlecheUneFoisParImage) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("clients"));
    ASSERT_TRUE(f.bulle && f.fleche && f.fleche->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.bulle));
    const QPoint prise(12, 12);
    const QPoint depart_avant = f.fleche->_depart.value();
    const auto envoyer = [&](QEvent::Type sorte, QPoint ici, Qt::MouseButtons boutons) {
        QMouseEvent ev(sorte, QPointF(f.bulle->mapFromGlobal(ici)), QPointF(ici), Qt::LeftButton, boutons, Qt::NoModifier);
        QApplication::sendEvent(f.bulle, &ev);
    };
    QPoint ici = f.bulle->mapToGlobal(prise);
    envoyer(QEvent::MouseButtonPress, ici, Qt::LeftButton);
    for (int pas = 0; pas < 10; ++pas) {
        ici += QPoint(6, 4);
        envoyer(QEvent::MouseMove, ici, Qt::LeftButton);
    }
    EXPECT_EQ(f.fleche->_depart.value(), depart_avant) << "la flèche recalculée à chaque mouvement";
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.fleche->_depart.value() != depart_avant; })) << "la flèche ne suit plus";
    envoyer(QEvent::MouseButtonRelease, ici, Qt::NoButton);
    const QPoint depart_lache = f.fleche->_depart.value();
    ici += QPoint(30, 0);
    envoyer(QEvent::MouseButtonPress, f.bulle->mapToGlobal(prise), Qt::LeftButton);
    envoyer(QEvent::MouseMove, ici, Qt::LeftButton);
    envoyer(QEvent::MouseButtonRelease, ici, Qt::NoButton);
    EXPECT_NE(f.fleche->_depart.value(), depart_lache) << "lâchée, la bulle n'a pas fait viser la flèche";
}

}  // namespace
