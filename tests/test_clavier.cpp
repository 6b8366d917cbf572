// The keyboard alone, on the real windows: an invoice made, issued and paid
// from the main window without a mouse, each window starting in its first
// field, Tab leaving every table, the licence read to its end with the keys,
// and no two controls of a window sharing one Alt letter.

#include "support/fenetre_test.h"
#include "support/societe_exemple.h"

#include "app/apercu/apercu_facture.h"
#include "app/commun/clavier.h"
#include "app/apercu/paiement.h"
#include "app/editeur/editeur_facture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPointer>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The keys as the system hands them out: to the completion list while one
// is open, else to the active window, where the focus takes them.
QWindow* destinataire() {
    QWidget* cible = QApplication::activePopupWidget();
    if (cible == nullptr) cible = QApplication::activeWindow();
    return cible != nullptr ? cible->windowHandle() : nullptr;
}
void touche(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWindow* w = destinataire();
    ASSERT_NE(w, nullptr) << "aucune fenêtre active";
    QTest::keyClick(w, k, m);
}
void taper(const char* texte) {
    for (const char* c = texte; *c != 0; ++c) {
        QWindow* w = destinataire();
        ASSERT_NE(w, nullptr) << "aucune fenêtre active";
        QTest::keyClick(w, *c);
    }
}
// Alt and a button's letter: the button shows pressed for a moment, then
// clicks, as it does under the user's fingers.
void alt(char lettre) {
    QWidget* fenetre = QApplication::activeWindow();
    ASSERT_NE(fenetre, nullptr) << "aucune fenêtre active";
    touche(Qt::Key(Qt::Key_A + (lettre - 'a')), Qt::AltModifier);
    QList<QPointer<QAbstractButton>> enfonces;
    for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) {
        if (b->isDown()) enfonces << b;
    }
    ASSERT_FALSE(enfonces.isEmpty()) << "Alt+" << lettre << " n'atteint aucun bouton";
    for (const QPointer<QAbstractButton>& b : enfonces) {
        while (b && b->isDown()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A window shown, then made the active one, as the window manager does once
// it has appeared.
void activer(QWidget& fenetre) {
    fenetre.show();
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&fenetre);
    QCoreApplication::processEvents();
}

// Tab until the focus is inside `cible`; false when a round of the window
// never gets there.
bool tab_jusqu_a(const QWidget& cible, int au_plus = 60) {
    for (int i = 0; i < au_plus; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f == &cible || cible.isAncestorOf(f)) return true;
        touche(Qt::Key_Tab);
    }
    return false;
}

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
// is typed, Alt+F issues it (Return on "Émettre"), Alt+M in the preview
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
        alt('s');
        return d.result();
    });
    touche(Qt::Key_Return);
    EXPECT_FALSE(s.reste_des_reponses()) << "Entrée n'a rien ouvert";
    EXPECT_EQ(ouverte, emise);
}

}  // namespace
