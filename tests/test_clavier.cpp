// The keyboard alone, on the real windows: an invoice made, issued and paid
// from the main window without a mouse, each window starting in its first
// field, Tab leaving every table, the licence read to its end with the keys,
// no two controls of a window sharing one Alt letter, and every menu and
// menu entry of the main window with a letter of its own.

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/clavier.h"
#include "app/apercu/paiement.h"
#include "app/commun/style.h"
#include "app/demarrage/cluf.h"
#include "app/editeur/editeur_facture.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/demarrage/premier_demarrage.h"
#include "moteur/stockage/chemins.h"
#include "support/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace test::clavier;

class Clavier : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        test::entreprise_inscrite_quebec(base());
        roy_ = client("Roy");
    }
    std::int64_t roy_ = 0;
};

// From the main window, keys only: Alt+N opens a new invoice whose client
// field has the focus; the client typed, Tab reaches the lines grid, a line
// is typed, Alt+F issues it (Return on "Finaliser"), Alt+M in the preview
// records its payment (Return in the payment box), Escape closes; back in
// the list, Return on its row opens it again.
TEST_F(Clavier, UneFactureFaiteEmiseEtPayeeAuClavierSeulement) {
    ouvrir();
    activer(*fen);
    test::DemandesScriptees s;
    std::int64_t emise = 0;
    s.executer_avec([&](QDialog& d) {
         auto& e = dynamic_cast<app::editeur::EditeurFacture&>(d);
         activer(e);
         EXPECT_EQ(QApplication::focusWidget(), e.combo_client) << "l'éditeur commence par le client, pas par "
                                                                 << QApplication::focusWidget()->metaObject()->className() << " "
                                                                 << QApplication::focusWidget()->objectName().toStdString();
         taper("Roy");
         touche(Qt::Key_Return);
         EXPECT_EQ(e.combo_client->currentText(), QStringLiteral("Roy"));
         EXPECT_TRUE(tab_jusqu_a(*e.table)) << "Tab n'atteint pas la grille";
         // The code box first, then the description, the quantity and the price.
         touche(Qt::Key_Tab);
         taper("Pose de plancher");
         touche(Qt::Key_Tab);
         taper("2");
         touche(Qt::Key_Tab);
         taper("40");
         // Tab past the grid's last column goes on in the grid; Ctrl+Tab leaves it.
         touche(Qt::Key_Tab, Qt::ControlModifier);
         EXPECT_FALSE(e.table->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == e.table);
         alt('f');
         return e.result();
     })
        .executer_avec([&](QDialog& boite) {
            activer(boite);
            touche(Qt::Key_Return);
            return boite.result();
        })
        .executer_avec([&](QDialog& d) {
            auto& apercu = dynamic_cast<app::apercu::ApercuFacture&>(d);
            emise = base().valeur("SELECT id FROM facture WHERE statut='emise'").entier();
            activer(apercu);
            alt('m');
            activer(apercu);
            touche(Qt::Key_Escape);
            return apercu.result();
        })
        .executer_avec([&](QDialog& d) {
            auto& paiement = dynamic_cast<app::apercu::DialoguePaiement&>(d);
            activer(paiement);
            // To the reference, then Return accepts.
            EXPECT_TRUE(tab_jusqu_a(*paiement.ref));
            taper("ABC123");
            touche(Qt::Key_Return);
            return paiement.result();
        })
        .echapper();
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "b_nouvelle_facture")
        << "la fenêtre principale commence par son premier champ";
    alt('n');
    EXPECT_FALSE(s.reste_des_reponses());
    ASSERT_NE(emise, 0);
    const auto f = base().premiere("SELECT numero, statut, total FROM facture WHERE id=?", {emise});
    ASSERT_TRUE(f);
    EXPECT_FALSE((*f)["numero"].texte().empty());
    EXPECT_EQ((*f)["statut"].texte(), "payee");
    EXPECT_EQ((*f)["total"].decimal(), moteur::Decimal::depuis_texte("91.98"));
    EXPECT_EQ(base().valeur("SELECT description FROM ligne_facture WHERE facture_id=?", {emise}).texte(),
              "Pose de plancher");
    const auto p = base().premiere("SELECT montant, reference FROM paiement WHERE facture_id=?", {emise});
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)["montant"].decimal(), moteur::Decimal::depuis_texte("91.98"));
    EXPECT_EQ((*p)["reference"].texte(), "ABC123");

    // Back in the main window: Tab reaches the list, Return opens the row.
    activer(*fen);
    auto* liste = fen->findChild<QTableWidget*>(QStringLiteral("tbl"));
    ASSERT_TRUE(liste);
    ASSERT_TRUE(tab_jusqu_a(*liste));
    touche(Qt::Key_Home, Qt::ControlModifier);
    std::int64_t ouverte = 0;
    s.executer_avec([&](QDialog& d) {
        ouverte = dynamic_cast<app::apercu::ApercuFacture&>(d).fid;
        activer(d);
        alt('r');
        return d.result();
    });
    touche(Qt::Key_Return);
    EXPECT_FALSE(s.reste_des_reponses()) << "Entrée n'a rien ouvert";
    EXPECT_EQ(ouverte, emise);
}

// The licence read to its end with the keys alone, each way a reader goes
// down a text, then accepted with them: the text has the focus at first.
TEST_F(Clavier, LeContratSeLitJusquAuBoutEtSAccepteAuClavier) {
    const struct {
        const char* geste;
        Qt::Key touche;
        Qt::KeyboardModifiers modificateurs;
    } cas[] = {{"Ctrl+Fin", Qt::Key_End, Qt::ControlModifier},
               {"Page suivante", Qt::Key_PageDown, Qt::NoModifier},
               {"Flèche vers le bas", Qt::Key_Down, Qt::NoModifier}};
    for (const auto& k : cas) {
        SCOPED_TRACE(k.geste);
        app::demarrage::DialogueCLUF d(base());
        d.resize(640, 560);
        activer(d);
        ASSERT_EQ(QApplication::focusWidget(), d.texte);
        ASSERT_FALSE(d.case_->isEnabled());
        for (int i = 0; i < 2000 && !d.case_->isEnabled(); ++i) touche(k.touche, k.modificateurs);
        EXPECT_TRUE(d.case_->isEnabled());
        EXPECT_GE(d.texte->verticalScrollBar()->value(), d.texte->verticalScrollBar()->maximum() - 2);
        touche(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.nom);
        taper("Marie Tremblay");
        touche(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.case_);
        touche(Qt::Key_Space);
        EXPECT_TRUE(d.case_->isChecked());
        touche(Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(moteur::premier_demarrage::cluf_accepte(base()));
}

// The settings start in a field of their first page, not on the page.
TEST_F(Clavier, LesParametresCommencentParLeurPremierChamp) {
    ouvrir();
    app::parametres::DialogueParametres parametres(*source);
    activer(parametres);
    QWidget* champ = QApplication::focusWidget();
    ASSERT_TRUE(champ);
    EXPECT_TRUE(parametres.onglets->currentWidget()->isAncestorOf(champ))
        << champ->metaObject()->className() << " " << champ->objectName().toStdString();
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(champ), nullptr) << "une zone qui défile n'est pas un champ";
}

// The focused control shows it, the same size: the blue primary button gets
// a dark ring, an ordinary button and the licence's text a blue one.
TEST_F(Clavier, LeControleQuiALeFocusLeMontre) {
    const test::Theme theme;
    app::demarrage::DialogueCLUF d(base());
    d.resize(640, 560);
    activer(d);
    auto* principal = app::style::primaire(new QPushButton(QStringLiteral("Finaliser…"), &d));
    auto* ordinaire = new QPushButton(QStringLiteral("Enregistrer"), &d);
    principal->show();
    ordinaire->show();
    for (QWidget* w : std::initializer_list<QWidget*>{principal, ordinaire, d.texte}) {
        SCOPED_TRACE(w->metaObject()->className());
        d.nom->setFocus();
        QCoreApplication::processEvents();
        const QSize taille = w->size();
        const QImage sans = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
        const QImage avec = w->grab().toImage();
        EXPECT_EQ(w->size(), taille);
        // The ring: the pixels along the middle of the left edge change.
        int changes = 0;
        for (int x = 0; x < 3; ++x) changes += sans.pixel(x, sans.height() / 2) != avec.pixel(x, avec.height() / 2);
        EXPECT_GT(changes, 0);
    }
}

// No letter presses two things at once, in each tab of the main window and
// in the editor, whose main buttons have one.
TEST_F(Clavier, UneLettreAltNeDesigneQuUnSeulBouton) {
    ouvrir();
    activer(*fen);
    for (int i = 0; i < fen->onglets()->count(); ++i) {
        fen->onglets()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_EQ(doublons(lettres(*fen)), QStringList()) << fen->onglets()->tabText(i).toStdString();
    }
    app::editeur::EditeurFacture editeur(base());
    activer(editeur);
    const QStringList dans_l_editeur = lettres(editeur);
    EXPECT_EQ(doublons(dans_l_editeur), QStringList());
    for (const char* l : {"Alt+F", "Alt+E", "Alt+V", "Alt+R"}) EXPECT_TRUE(dans_l_editeur.contains(QString::fromLatin1(l))) << l;
}

// The entries of one menu (or of the bar) each with a letter of its own,
// then the menus under them; what is wrong goes to `fautes`.
void verifier_lettres(const QList<QAction*>& actions, const QString& ou, QStringList& fautes) {
    QStringList vues;
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QString l = lettre(a->text());
        if (l.isEmpty()) fautes << ou + QStringLiteral(" · sans lettre : ") + a->text();
        if (!l.isEmpty() && vues.contains(l)) fautes << ou + QStringLiteral(" · ") + l + QStringLiteral(" deux fois : ") + a->text();
        vues << l;
        if (a->menu() != nullptr) verifier_lettres(a->menu()->actions(), ou + QStringLiteral(" / ") + a->text(), fautes);
    }
}

// Every menu of the main window and every entry in them answers to a letter
// of its own among its neighbours, in the user's company and in a
// demonstration one, whose menus differ; and the letters work: Alt+R then
// A opens "Années fermées", Alt+M then X offers the demonstration company.
TEST_F(Clavier, ChaqueMenuEtChaqueEntreeOntLeurLettre) {
    ouvrir();
    activer(*fen);
    QStringList fautes;
    verifier_lettres(fen->menuBar()->actions(), QStringLiteral("barre"), fautes);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
    {
        test::DemandesScriptees s;
        QString ouverte;
        s.executer_avec([&](QDialog& d) {
            ouverte = d.windowTitle();
            return int(QDialog::Rejected);
        });
        touche(Qt::Key_R, Qt::AltModifier);
        ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget())) << "Alt+R n'ouvre pas le menu Rapports";
        touche(Qt::Key_A);
        QCoreApplication::processEvents();
        EXPECT_EQ(ouverte, QStringLiteral("Années fermées"));
    }
    {
        test::DemandesScriptees s;
        s.echapper();
        activer(*fen);
        touche(Qt::Key_M, Qt::AltModifier);
        ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget())) << "Alt+M n'ouvre pas le menu Montrez-moi";
        touche(Qt::Key_X);
        QCoreApplication::processEvents();
        EXPECT_FALSE(s.reste_des_reponses()) << "Alt+M puis X n'offre pas la démonstration";
    }

    fen.reset();
    source.reset();
    moteur::chemins::activer_mode_demo("complete");
    ouvrir();
    fautes.clear();
    verifier_lettres(fen->menuBar()->actions(), QStringLiteral("barre"), fautes);
    EXPECT_TRUE(fautes.isEmpty()) << "démo : " << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
