// A guided tour by keys alone and by ear, under a real X server: started
// from its menu's letters, followed with Return and Space, its buttons
// reached with Tab, the step's window reached with F6 and left again, the
// tour left with Escape, the keys back where the user works; at every step
// what a screen reader hears of the bubble; the keyboard moved by the
// user's keys only.

#include "support/formation_affichee.h"
#include "support/noms_entendus.h"

#include "app/commun/accessibilite.h"
#include "app/fiches/fiche_client.h"
#include "app/formation/bulle.h"
#include "app/formation/fleche.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>

using app::formation::Formation;
using test::vider_evenements;

namespace {

class VisiteAuClavier : public test::FormationAffichee {};

// A key to whatever the system made active: a menu while one is open, else
// the active window.
void touche_active(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* cible = QApplication::activePopupWidget();
    if (cible == nullptr) cible = QApplication::activeWindow();
    ASSERT_NE(cible, nullptr) << "aucune fenêtre active";
    QTest::keyClick(cible->windowHandle(), k, m);
}

// Whether the keys go to `champ`, in its window made active by the system.
bool au_clavier(const QWidget* champ) {
    return champ != nullptr && QTest::qWaitFor([&] {
               return QApplication::activeWindow() == champ->window() && QApplication::focusWidget() == champ;
           });
}

// Whether the keys go to `fenetre`, made active by the system.
bool a_le_clavier(const QWidget* fenetre) {
    return fenetre != nullptr && QTest::qWaitFor([&] {
               const QWidget* champ = QApplication::focusWidget();
               return QApplication::activeWindow() == fenetre && champ != nullptr && champ->window() == fenetre;
           });
}

// Every move of the keyboard the system makes, against where the user's
// last key sends it: a window that takes the keyboard once it appears, or a
// delay that moves it, shows as a move no key asked for, on a fast machine
// as on a slow one.
class TrajetDuClavier {
public:
    using Fenetre = std::function<const QWidget*()>;
    TrajetDuClavier()
        : connexion_(QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp,
                                      [this](QWindow* w) { noter(w); })) {}
    ~TrajetDuClavier() { QObject::disconnect(connexion_); }
    TrajetDuClavier(const TrajetDuClavier&) = delete;
    TrajetDuClavier& operator=(const TrajetDuClavier&) = delete;

    // From now on the keyboard may go to `voulue` only, because of `touche`.
    void envoyer(Fenetre voulue, const QString& touche) {
        voulue_ = std::move(voulue);
        touche_ = touche;
    }
    const QStringList& egarements() const { return egarements_; }

private:
    void noter(QWindow* w) {
        // Between two windows the system may leave the keyboard nowhere.
        if (w == nullptr || !voulue_) return;
        const QWidget* voulue = voulue_();
        if (voulue != nullptr && w == voulue->windowHandle()) return;
        egarements_ << QStringLiteral("%1 après %2").arg(w->title().isEmpty() ? w->objectName() : w->title(), touche_);
    }

    QMetaObject::Connection connexion_;
    Fenetre voulue_;
    QString touche_;
    QStringList egarements_;
};

// What a screen reader hears of the bubble: a dialog named by the lesson,
// the step's text as its description, its focused button saying it too.
void verifier_entendu(const Formation& f) {
    QAccessibleInterface* bulle = QAccessible::queryAccessibleInterface(f.bulle.data());
    ASSERT_TRUE(bulle);
    EXPECT_EQ(bulle->role(), QAccessible::Dialog);
    const QString texte = app::accessibilite::texte_entendu(f.bulle->lbl->text());
    EXPECT_FALSE(texte.isEmpty());
    EXPECT_FALSE(texte.contains(QLatin1Char('<')));
    EXPECT_EQ(bulle->text(QAccessible::Description), texte);
    EXPECT_TRUE(bulle->text(QAccessible::Name).startsWith(QStringLiteral("Visite guidée")));
    const QString ou = app::accessibilite::texte_entendu(f.bulle->lbl_ou->text());
    if (!ou.isEmpty()) {
        EXPECT_TRUE(bulle->text(QAccessible::Name).contains(ou)) << ou.toStdString();
    }
    QAccessibleInterface* suivant = QAccessible::queryAccessibleInterface(f.bulle->b_suivant);
    EXPECT_EQ(suivant->text(QAccessible::Description), texte);
    EXPECT_TRUE(suivant->state().focused);
    EXPECT_EQ(test::noms::fautes(*f.bulle, QStringLiteral("bulle")), QStringList());
}

// Keys alone: Alt+M then C starts the clients lesson and the keyboard is in
// its bubble, on "Suivant →"; Tab goes round its buttons; Return and Space
// go on, into the client card the lesson opens; F6 goes to the card's field
// the step points at and back; Escape leaves the tour, the card active with
// what was typed in it. At every step the reader hears the step's text.
TEST_F(VisiteAuClavier, UneLeconSeSuitEtSeQuitteAuClavier) {
    test::DemandesScriptees demandes;
    fen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fen.get()));
    touche_active(Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(QApplication::activePopupWidget()) << "Alt+M n'ouvre pas le menu Montrez-moi";
    touche_active(Qt::Key_C);
    ASSERT_TRUE(fen->_form);
    Formation& f = dynamic_cast<Formation&>(*fen->_form);
    EXPECT_EQ(f.cle, QStringLiteral("clients"));
    ASSERT_TRUE(f.bulle);
    ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "la bulle n'a pas le clavier";
    verifier_entendu(f);

    // Tab and Shift+Tab go round the three buttons, as they read.
    for (QPushButton* b : {f.bulle->b_quitter, f.bulle->b_passer, f.bulle->b_suivant}) {
        touche_active(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), b);
    }
    touche_active(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.bulle->b_passer);
    touche_active(Qt::Key_Tab);

    touche_active(Qt::Key_Return);
    EXPECT_EQ(f.i, 1);
    touche_active(Qt::Key_Space);
    EXPECT_EQ(f.i, 2);
    ASSERT_TRUE(au_clavier(f.bulle->b_suivant));
    verifier_entendu(f);
    // On to the first step in the card the lesson opens: the keyboard is
    // back in the bubble once the card has shown.
    while (f.i < 4) {
        ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "étape " << f.i;
        touche_active(Qt::Key_Return);
    }
    QWidget* fiche = f._cible_courante.first;
    ASSERT_TRUE(dynamic_cast<app::fiches::DialogueClient*>(fiche));
    ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "la fiche garde le clavier";
    verifier_entendu(f);

    // F6: to the field the step points at, typed in, and back.
    QWidget* nom = f._cible_courante.second;
    ASSERT_TRUE(nom);
    touche_active(Qt::Key_F6);
    ASSERT_TRUE(au_clavier(nom)) << "F6 ne mène pas au champ de l'étape";
    for (const Qt::Key k : {Qt::Key_G, Qt::Key_A, Qt::Key_G, Qt::Key_N, Qt::Key_O, Qt::Key_N}) touche_active(k);
    touche_active(Qt::Key_F6);
    ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "F6 ne ramène pas à la bulle";

    // Escape: the tour is over, the card keeps the keys and what was typed.
    touche_active(Qt::Key_Escape);
    vider_evenements();
    EXPECT_FALSE(f.bulle);
    EXPECT_FALSE(f.fleche);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == fiche; })) << "la fiche n'a pas le clavier";
    EXPECT_EQ(qobject_cast<QLineEdit*>(nom)->text().toLower(), QStringLiteral("gagnon"));
}

// The whole tour by keys, F6 to each step's window and back before going
// on: the keyboard goes only where the user's keys send it, never to a
// window a step opens by itself nor on a delay that races the next key.
TEST_F(VisiteAuClavier, LeClavierNeVaQueLaOuLesTouchesLEnvoient) {
    test::DemandesScriptees demandes;
    fen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fen.get()));
    TrajetDuClavier trajet;
    const auto la_bulle = [this]() -> const QWidget* {
        const auto* f = dynamic_cast<const Formation*>(fen->_form.get());
        return f != nullptr ? f->bulle.data() : nullptr;
    };
    trajet.envoyer(la_bulle, QStringLiteral("le début de la visite"));
    Formation& f = demarrer(QStringLiteral("tout"));
    const auto n = static_cast<int>(f.etapes.size());
    while (f.i < n) {
        const QString& ecran = f.etapes[static_cast<std::size_t>(f.i)]->ecran;
        const QString etape = QStringLiteral(" (étape %1, %2)").arg(f.i).arg(ecran);
        ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << etape.toStdString();
        const QPointer<QWidget> fenetre = f._cible_courante.first;
        trajet.envoyer([fenetre] { return fenetre.data(); }, QStringLiteral("F6 vers la fenêtre") + etape);
        touche_active(Qt::Key_F6);
        ASSERT_TRUE(a_le_clavier(fenetre)) << "F6 ne mène pas à la fenêtre" << etape.toStdString();
        trajet.envoyer(la_bulle, QStringLiteral("F6 vers la bulle") + etape);
        touche_active(Qt::Key_F6);
        ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "F6 ne ramène pas à la bulle" << etape.toStdString();
        trajet.envoyer(la_bulle, QStringLiteral("Entrée") + etape);
        touche_active(Qt::Key_Return);
    }
    ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "la fin de la visite";
    trajet.envoyer([this] { return fen.get(); }, QStringLiteral("Entrée sur « Terminé »"));
    touche_active(Qt::Key_Return);
    EXPECT_TRUE(a_le_clavier(fen.get()));
    EXPECT_EQ(trajet.egarements(), QStringList());
}

// A whole lesson by Return alone, its end included: it is recorded as
// finished, and the keyboard is back in the main window.
TEST_F(VisiteAuClavier, UneLeconJusquAuBoutParEntree) {
    test::DemandesScriptees demandes;
    Formation& f = demarrer(QStringLiteral("rapports"));
    const auto n = static_cast<int>(f.etapes.size());
    for (int i = 0; i <= n; ++i) {
        ASSERT_TRUE(f.bulle);
        ASSERT_TRUE(au_clavier(f.bulle->b_suivant)) << "étape " << i;
        verifier_entendu(f);
        touche_active(Qt::Key_Return);
    }
    vider_evenements();
    EXPECT_FALSE(f.bulle);
    EXPECT_EQ(faites(), moteur::Json::array({"rapports"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == fen.get(); })) << "la fenêtre principale n'a pas le clavier";
}

}  // namespace
