// What the user sees once the theme is on: the main window's lists at a
// common laptop size, controls that cannot be changed looking so, one height
// and one baseline per row of buttons, and one primary action per window.

#include "support/placer.h"
#include "support/encre.h"
#include "support/fenetre_test.h"
#include "support/theme.h"

#include "app/apercu/apercu_facture.h"
#include "app/coffre/ceremonie.h"
#include "app/coffre/feuille_secours.h"
#include "app/commun/style.h"
#include "app/editeur/editeur_facture.h"
#include "app/onglets/onglet_liste.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/principale/a_propos.h"
#include "app/probleme/probleme.h"

#include "moteur/demarrage/demo.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>
#include <memory>

namespace {

// The darkest grey of an image's left part (right of `bord`, clear of a
// field's arrows): its text.
int encre(const QImage& image) {
    int plus_sombre = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width() * 2 / 3; ++x) plus_sombre = std::min(plus_sombre, qGray(image.pixel(x, y)));
    }
    return plus_sombre;
}

// The first and last rows holding ink (a dark pixel) in the right half of a
// button: where its text's letters sit.
std::pair<int, int> lignes_d_encre(const QImage& image) {
    int haut = -1;
    int bas = -1;
    for (int y = 3; y < image.height() - 3; ++y) {
        for (int x = image.width() / 2; x < image.width() - 4; ++x) {
            if (qGray(image.pixel(x, y)) >= 128) continue;
            if (haut < 0) haut = y;
            bas = y;
        }
    }
    return {haut, bas};
}

// Every row of visible buttons in `fenetre`: buttons of one parent whose
// heights overlap share their top and their height.
void verifier_rangees(QWidget& fenetre, const std::string& nom) {
    QList<QAbstractButton*> boutons;
    for (QAbstractButton* b : fenetre.findChildren<QAbstractButton*>()) {
        if (!b->isVisible()) continue;
        if (qobject_cast<QPushButton*>(b) || b->property("classe") == QStringLiteral("menu")) boutons << b;
    }
    for (int i = 0; i < boutons.size(); ++i) {
        for (int j = i + 1; j < boutons.size(); ++j) {
            QAbstractButton* a = boutons[i];
            QAbstractButton* b = boutons[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            const int haut_a = a->mapTo(&fenetre, QPoint()).y();
            const int haut_b = b->mapTo(&fenetre, QPoint()).y();
            if (haut_a + a->height() <= haut_b || haut_b + b->height() <= haut_a) continue;
            EXPECT_EQ(a->height(), b->height()) << nom << " : « " << a->text().toStdString() << " » et « "
                                                << b->text().toStdString() << " »";
            EXPECT_EQ(haut_a, haut_b) << nom << " : « " << a->text().toStdString() << " » et « "
                                      << b->text().toStdString() << " »";
        }
    }
}

// Lets shown windows lay themselves out.
using test::laisser_placer;

class Theme : public ::testing::Test {
protected:
    const test::Theme theme_;
};

// A control the user cannot change shows it: its text greys, and a field's
// ground greys too.
TEST_F(Theme, UnControleInactifSeVoitInactif) {
    const auto paire = [](auto fabrique) {
        std::pair<std::unique_ptr<QWidget>, std::unique_ptr<QWidget>> p{fabrique(), fabrique()};
        p.second->setEnabled(false);
        for (QWidget* w : {p.first.get(), p.second.get()}) {
            w->resize(220, 36);
            w->show();
        }
        laisser_placer();
        return p;
    };
    const struct {
        const char* nom;
        std::function<QWidget*()> fabrique;
        bool champ;
    } cas[] = {
        {"QLineEdit", [] { return new QLineEdit(QStringLiteral("30000")); }, true},
        {"QSpinBox", [] { auto* s = new QSpinBox; s->setValue(5); return s; }, true},
        {"QComboBox", [] { auto* c = new QComboBox; c->addItem(QStringLiteral("Mensuelle")); return c; }, true},
        {"QCheckBox", [] { return new QCheckBox(QStringLiteral("J'accepte")); }, false},
        {"QLabel", [] { return new QLabel(QStringLiteral("Fréquence :")); }, false},
        {"QListWidget", [] { auto* l = new QListWidget; l->addItem(QStringLiteral("Interac")); return l; }, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto [actif, inactif] = paire([&] { return std::unique_ptr<QWidget>(c.fabrique()); });
        const QImage a = actif->grab().toImage();
        const QImage i = inactif->grab().toImage();
        EXPECT_LT(encre(a), 80) << "active text too light";
        EXPECT_GT(encre(i), encre(a) + 60) << "disabled text as dark as the active";
        if (c.champ) {
            const QPoint fond(a.width() - 30, a.height() - 5);
            EXPECT_NE(a.pixelColor(fond), i.pixelColor(fond)) << "same ground";
        }
    }
}

// An emoji in a button's text changes neither its height nor where its
// letters sit.
TEST_F(Theme, UnEmojiNeChangeNiLaHauteurNiLaLigneDeBase) {
    QPushButton simple(QStringLiteral("Ouvrir"));
    const QSize taille(200, simple.sizeHint().height());
    simple.resize(taille);
    const auto reference = lignes_d_encre(simple.grab().toImage());
    ASSERT_GE(reference.first, 0);
    for (const char* texte : {"🗑 Ouvrir", "📦 Ouvrir", "👁 Ouvrir", "🖨 Ouvrir", "🎓 Ouvrir"}) {
        QPushButton emoji(QString::fromUtf8(texte));
        EXPECT_EQ(emoji.sizeHint().height(), taille.height()) << texte;
        emoji.resize(taille);
        EXPECT_EQ(lignes_d_encre(emoji.grab().toImage()), reference) << texte;
    }
}

// A plain text that wraps keeps all its lines inside its label.
TEST_F(Theme, UnTexteReplieResteDansSonCadre) {
    QLabel texte(QStringLiteral("📅 Votre fin d'année (2026-12-31) arrive dans 14 jours — un bon moment pour "
                                "rassembler vos reçus et prévenir votre comptable. Pensez à noter votre odomètre!"));
    texte.setWordWrap(true);
    texte.resize(260, texte.heightForWidth(260));
    texte.show();
    laisser_placer();
    const QImage image = texte.grab().toImage();
    const auto [haut, bas] = test::rangees_d_encre(image, 128);
    EXPECT_GE(haut, 0);
    EXPECT_LT(haut, texte.fontMetrics().height());
    EXPECT_LT(bas, image.height() - 1) << "the last line runs out of the label";
}

// The vault's activation: the two password fields and the "JE COMPRENDS"
// field in one column.
TEST_F(Theme, LesChampsDeLaCeremonieSontAlignes) {
    app::coffre::DialogueCeremonie dlg;
    dlg.show();
    laisser_placer();
    for (QLineEdit* champ : {dlg.m2, dlg.je}) {
        EXPECT_EQ(champ->mapTo(&dlg, QPoint()).x(), dlg.m1->mapTo(&dlg, QPoint()).x()) << champ->objectName().toStdString();
        EXPECT_EQ(champ->width(), dlg.m1->width()) << champ->objectName().toStdString();
    }
}

// The main window on the complete demonstration company, on a day when the
// year-end reminder shows, with every band it has.
class Principale1280 : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
        ouvrir();
        fen->showNormal();
        fen->resize(1280, 800);
        laisser_placer();
    }
    const test::Theme theme_;
};

TEST_F(Principale1280, ChaqueListeMontreDouzeLignesEtSonTotalSansDefilerLaPage) {
    ASSERT_EQ(fen->size(), QSize(1280, 800));
    // Every band of a busy day is there.
    for (const char* nom : {"bandeau_demo", "lbl_stats", "bandeau_deux_copies", "bande_avant"}) {
        EXPECT_TRUE(dans_page(QString::fromLatin1(nom))) << nom;
    }
    auto* zone = fen->findChild<QScrollArea*>(QStringLiteral("zone_centrale"));
    ASSERT_TRUE(zone);
    QTabWidget* onglets = fen->onglets();
    ASSERT_TRUE(onglets);
    for (int i = 0; i < onglets->count(); ++i) {
        SCOPED_TRACE(onglets->tabText(i).toStdString());
        onglets->setCurrentIndex(i);
        laisser_placer();
        EXPECT_EQ(zone->verticalScrollBar()->maximum(), 0) << "the page itself scrolls";
        auto* table = onglets->widget(i)->findChild<QTableWidget*>();
        ASSERT_TRUE(table);
        const int ligne = table->rowCount() > 0 ? table->rowHeight(0) : table->verticalHeader()->defaultSectionSize();
        EXPECT_GE(table->viewport()->height(), 12 * ligne);
        for (QLabel* total : onglets->widget(i)->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lbl_tot")))) {
            EXPECT_TRUE(total->isVisible());
            EXPECT_LE(total->mapTo(fen.get(), QPoint(0, total->height())).y(), fen->height()) << "totals below the fold";
        }
    }
}

// Each window and each settings page, with the main window's tabs one by
// one: its rows of buttons, one height and one top each.
TEST_F(Principale1280, UneHauteurParRangeeDeBoutons) {
    for (int i = 0; i < fen->onglets()->count(); ++i) {
        fen->onglets()->setCurrentIndex(i);
        laisser_placer();
        verifier_rangees(*fen, "principale " + fen->onglets()->tabText(i).toStdString());
    }
    std::vector<std::pair<std::string, std::unique_ptr<QDialog>>> fenetres;
    fenetres.emplace_back("À propos", std::make_unique<app::_FenetreAPropos>(fen->_page_a_propos(), fen.get()));
    fenetres.emplace_back("feuille de secours", std::unique_ptr<QDialog>(app::coffre::construire_feuille_secours(
                                                    nullptr, QStringLiteral("K7QF-2MXA-3PLE-W4RT-BN3H-ZC6D-YU5J-VG7S"))));
    app::probleme::sonde_internet() = [] { return true; };
    fenetres.emplace_back("signaler un problème",
                          std::make_unique<app::probleme::DialogueProbleme>(fen.get(), &base(), fen.get()));
    fenetres.emplace_back("éditeur", std::make_unique<app::editeur::EditeurFacture>(base()));
    for (auto& [nom, fenetre] : fenetres) {
        fenetre->show();
        laisser_placer();
        verifier_rangees(*fenetre, nom);
    }
    app::parametres::DialogueParametres parametres(*source);
    parametres.show();
    parametres.resize(1024, 900);
    for (int i = 0; i < parametres.onglets->count(); ++i) {
        parametres.onglets->setCurrentIndex(i);
        laisser_placer();
        verifier_rangees(parametres, "paramètres " + parametres.onglets->tabText(i).toStdString());
    }
}

// The primary buttons shown at once in `fenetre`.
QList<QPushButton*> principaux(QWidget& fenetre) {
    QList<QPushButton*> trouves;
    for (QPushButton* b : fenetre.findChildren<QPushButton*>()) {
        if (b->isVisible() && b->property("classe") == QStringLiteral("primaire")) trouves << b;
    }
    return trouves;
}

// The colour in the middle of a button's left edge: its ground.
QColor fond(QPushButton* bouton) {
    const QImage image = bouton->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// One primary action in sight per window (per page of the settings), and it
// shows as one.
TEST_F(Principale1280, UnSeulBoutonPrincipalParFenetre) {
    const QColor accent(QString::fromLatin1(app::style::ACCENT));
    for (int i = 0; i < fen->onglets()->count(); ++i) {
        fen->onglets()->setCurrentIndex(i);
        laisser_placer();
        EXPECT_EQ(principaux(*fen).size(), 1) << fen->onglets()->tabText(i).toStdString();
    }

    app::editeur::EditeurFacture editeur(base());
    editeur.show();
    laisser_placer();
    ASSERT_EQ(principaux(editeur).size(), 1);
    EXPECT_EQ(principaux(editeur).front(), editeur.b_finaliser);

    const std::int64_t emise = base().valeur("SELECT id FROM facture WHERE statut='emise' AND type_doc='facture' LIMIT 1").entier();
    app::apercu::ApercuFacture apercu(base(), emise);
    apercu.show();
    laisser_placer();
    const QList<QPushButton*> apercu_principaux = principaux(apercu);
    ASSERT_EQ(apercu_principaux.size(), 1);
    EXPECT_EQ(apercu_principaux.front()->text(), QStringLiteral("Enregistrer en &PDF…"));
    EXPECT_EQ(fond(apercu_principaux.front()), accent);

    app::parametres::DialogueParametres parametres(*source);
    parametres.show();
    for (int i = 0; i < parametres.onglets->count(); ++i) {
        parametres.onglets->setCurrentIndex(i);
        laisser_placer();
        EXPECT_LE(principaux(parametres).size(), 1) << parametres.onglets->tabText(i).toStdString();
    }
}

}  // namespace
