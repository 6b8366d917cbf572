// What must not move or sit askew once the theme is on: the tabs of the main
// window and of the settings keep their width when one is chosen, every
// ⓘ is centred on what it explains, in the settings, a card and the editor,
// and the words of a list's row stand on one line.

#include "support/encre.h"
#include "support/fenetre_test.h"
#include "support/rangees_alignees.h"
#include "support/theme.h"

#include "app/commun/ligne_de_base.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/parametres/dialogue_parametres.h"


#include <QBoxLayout>
#include <QVBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

class Alignements : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        ouvrir_avec_onglets();
    }
    void TearDown() override {
        fenetres_.clear();
        FenetreTest::TearDown();
    }

    // Shown at a common size, laid out and styled.
    QWidget& montrer(QWidget& w) {
        w.show();
        w.resize(1100, 800);
        QApplication::processEvents();
        return w;
    }
    // The windows of the cases, each built once.
    QWidget& principale() { return montrer(*fen); }
    QWidget& parametres() { return garder(std::make_unique<app::parametres::DialogueParametres>(fen->source())); }
    QWidget& fiche_article() { return garder(std::make_unique<app::fiches::DialogueArticle>(base())); }
    QWidget& editeur() {
        return garder(std::make_unique<app::editeur::EditeurFacture>(base(), std::nullopt, "facture"));
    }

    test::Theme theme_;

private:
    QWidget& garder(std::unique_ptr<QWidget> w) {
        fenetres_.push_back(std::move(w));
        return montrer(*fenetres_.back());
    }
    std::vector<std::unique_ptr<QWidget>> fenetres_;
};

// The middle of the rows that a widget's drawing darkens, on white, in
// global coordinates; nothing drawn gives its rectangle's middle.
double milieu_de_l_encre(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    const auto [haut, bas] = test::rangees_d_encre(image, 200);
    const double dedans = haut < 0 ? w.height() / 2.0 : (haut + bas + 1) / 2.0;
    return w.mapToGlobal(QPoint(0, 0)).y() + dedans;
}

// What a ⓘ explains: the widget shown just before it in its row.
QWidget* explique(QToolButton& info) {
    for (QBoxLayout* rangee : info.window()->findChildren<QBoxLayout*>()) {
        const int ici = rangee->indexOf(&info);
        for (int i = ici - 1; ici > 0 && i >= 0; --i) {
            QWidget* w = rangee->itemAt(i)->widget();
            if (w != nullptr && w->isVisible() && !w->size().isEmpty()) return w;
        }
        if (ici >= 0) return nullptr;
    }
    return nullptr;
}

}  // namespace

// The chosen title is bold: every tab keeps that room, chosen or not, so no
// tab moves or changes width when another is chosen.
TEST_F(Alignements, UnOngletChoisiNeChangePasLaLargeurDesOnglets) {
    const struct {
        const char* fenetre;
        std::function<QTabWidget*()> onglets;
    } cas[] = {
        {"principale", [&] { return principale(), fen->onglets(); }},
        {"paramètres", [&] { return parametres().findChild<QTabWidget*>(QStringLiteral("onglets")); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fenetre);
        QTabWidget* onglets = c.onglets();
        ASSERT_NE(onglets, nullptr);
        const QTabBar* barre = onglets->tabBar();
        ASSERT_GE(barre->count(), 5);
        onglets->setCurrentIndex(0);
        QApplication::processEvents();
        std::vector<int> avant;
        for (int i = 0; i < barre->count(); ++i) avant.push_back(barre->tabRect(i).width());
        for (int choisi = 0; choisi < barre->count(); ++choisi) {
            onglets->setCurrentIndex(choisi);
            QApplication::processEvents();
            for (int i = 0; i < barre->count(); ++i) {
                EXPECT_EQ(barre->tabRect(i).width(), avant[i]) << "choisi " << choisi << ", onglet " << i << " « "
                                                       << barre->tabText(i).toStdString() << " »";
            }
        }
    }
}

// Each ⓘ's ink sits level with the middle of what it explains, within a
// pixel, on every page of the settings, in the article card and the editor.
TEST_F(Alignements, ChaqueInfoEstCentreeSurSonChamp) {
    const struct {
        const char* fenetre;
        std::function<QWidget&()> ouvrir;
    } cas[] = {
        {"paramètres", [&]() -> QWidget& { return parametres(); }},
        {"fiche d'article", [&]() -> QWidget& { return fiche_article(); }},
        {"éditeur", [&]() -> QWidget& { return editeur(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fenetre);
        QWidget& fenetre = c.ouvrir();
        auto* onglets = fenetre.findChild<QTabWidget*>(QStringLiteral("onglets"));
        int infos = 0;
        for (int page = 0; page < (onglets ? onglets->count() : 1); ++page) {
            if (onglets) onglets->setCurrentIndex(page);
            QApplication::processEvents();
            for (QToolButton* info : fenetre.findChildren<QToolButton*>()) {
                if (!info->isVisible() || info->text() != QStringLiteral("ⓘ")) continue;
                QWidget* champ = explique(*info);
                ASSERT_NE(champ, nullptr) << info->accessibleName().toStdString();
                ++infos;
                const double milieu = champ->mapToGlobal(QPoint(0, 0)).y() + champ->height() / 2.0;
                EXPECT_NEAR(milieu_de_l_encre(*info), milieu, 1.0)
                    << info->accessibleName().toStdString() << " à côté de " << champ->metaObject()->className()
                    << " " << champ->objectName().toStdString();
            }
        }
        EXPECT_GE(infos, 3);
    }
}

namespace {

// The label whose bottom is nearest above `dessous`'s top, among the shown ones of `fenetre`.
const QLabel* libelle_au_dessus(const QWidget& fenetre, const QWidget& dessous) {
    const int haut = dessous.mapToGlobal(QPoint(0, 0)).y();
    const QLabel* proche = nullptr;
    int bas_proche = 0;
    for (const QLabel* l : fenetre.findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l == &dessous) continue;
        const int bas = l->mapToGlobal(QPoint(0, l->height())).y();
        if (bas <= haut && (proche == nullptr || bas > bas_proche)) {
            proche = l;
            bas_proche = bas;
        }
    }
    return proche;
}

}  // namespace

// "Bon de commande" is a row of the heading: it starts where the label just
// above it starts, delivery shown or not, and Tab reaches it in that order.
TEST_F(Alignements, LeBonDeCommandeCommenceSousLesLibellesDuHaut) {
    auto& e = static_cast<app::editeur::EditeurFacture&>(editeur());
    for (const bool livraison : {false, true}) {
        SCOPED_TRACE(livraison ? "livraison" : "sans livraison");
        e.cb_livraison->setChecked(livraison);
        QApplication::processEvents();
        ASSERT_TRUE(e.lbl_po->isVisible());
        const QLabel* dessus = libelle_au_dessus(e, *e.lbl_po);
        ASSERT_NE(dessus, nullptr);
        EXPECT_EQ(e.lbl_po->mapToGlobal(QPoint(0, 0)).x(), dessus->mapToGlobal(QPoint(0, 0)).x())
            << dessus->text().toStdString();
        EXPECT_LT(e.lbl_po->mapToGlobal(QPoint(0, 0)).y(), e.cb_livraison->mapToGlobal(QPoint(0, 0)).y());
    }
    // Forward along the focus chain, the delivery follows the purchase order closely.
    const auto pas = [](QWidget* de, const QWidget* a) {
        int n = 0;
        for (QWidget* w = de; w != a && n < 10000; w = w->nextInFocusChain()) ++n;
        return n;
    };
    EXPECT_LT(pas(e.po, e.cb_livraison), pas(e.cb_livraison, e.po));
}

// A list's row of a date and a status that begins with a pictograph of a
// taller font: the list's rule (support/rangees_alignees.h) sees its words
// lifted where a cell draws as the toolkit alone would, and the program's
// own cells (every list's, at 10 and at 15 points) put both on one line.
TEST_F(Alignements, LesMotsDUneRangeeSontSurUneMemeLigne) {
    for (const qreal taille : {10.0, 15.0}) {
        SCOPED_TRACE(taille);
        const test::Theme theme(taille);
        QWidget fenetre;
        auto* colonne = new QVBoxLayout(&fenetre);
        auto* tableau = new QTableWidget(1, 2);
        QTableWidget& liste = *tableau;
        colonne->addWidget(tableau);
        liste.setItem(0, 0, new QTableWidgetItem(QStringLiteral("2026-12-26")));
        liste.setItem(0, 1, new QTableWidgetItem(QString::fromUtf8("🟠 À recevoir")));
        liste.resizeColumnsToContents();
        liste.resizeRowsToContents();
        fenetre.resize(600, 200);
        fenetre.show();
        QApplication::processEvents();
        EXPECT_TRUE(test::rangees::decalees(fenetre, QStringLiteral("liste")).isEmpty())
            << test::rangees::decalees(fenetre, QStringLiteral("liste")).join(u'\n').toStdString();
        QStyleOptionViewItem option;
        option.initFrom(&liste);
        option.font = liste.font();
        option.rect = liste.visualRect(liste.model()->index(0, 1));
        option.text = QString::fromUtf8("🟠 À recevoir");
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.widget = &liste;
        // Where the pictograph's font lifts the line, the toolkit's own cells show it.
        if (app::ligne_de_base::decalage(option) == 0) continue;
        liste.setItemDelegate(new QStyledItemDelegate(&liste));
        liste.viewport()->update();
        QApplication::processEvents();
        EXPECT_FALSE(test::rangees::decalees(fenetre, QStringLiteral("liste")).isEmpty());
    }
}
