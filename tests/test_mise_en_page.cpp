// What a user sees of the settings, vault and report windows once the theme
// is on: every tab's title shows at a modest width, wrapped texts take the
// height their words need and no empty band, the recovery sheet opens as tall
// as its text, and Qt's own buttons speak French.

#include "app/coffre/feuille_secours.h"
#include "app/commun/style.h"
#include "app/commun/langue.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/rapports/dialogue_rapport.h"

#include "support/base_active.h"
#include "support/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

#include <memory>

namespace {

using app::parametres::DialogueParametres;

// A screen a little wider than the old laptops'.
constexpr QSize TAILLE_MODESTE(1024, 900);

class MiseEnPage : public test::BaseActive {
protected:
    void TearDown() override {
        dlg_.reset();
        BaseActive::TearDown();
    }
    const test::Theme theme_;
    DialogueParametres& ouvrir() {
        conn().commit();
        dlg_ = std::make_unique<DialogueParametres>(*source_);
        dlg_->show();
        QCoreApplication::processEvents();  // the size memory's first call
        dlg_->showNormal();
        dlg_->resize(TAILLE_MODESTE);
        QCoreApplication::processEvents();
        return *dlg_;
    }

    std::unique_ptr<DialogueParametres> dlg_;
};

TEST_F(MiseEnPage, ChaqueOngletDesParametresSeVoitSansFlechesDeDefilement) {
    DialogueParametres& d = ouvrir();
    const QTabBar* barre = d.onglets->tabBar();
    for (int i = 0; i < barre->count(); ++i) {
        EXPECT_LE(barre->tabRect(i).right(), barre->width()) << barre->tabText(i).toStdString();
    }
}

// A wrapped text placed with its preferred width's height leaves empty bands
// above and below it once the page is wider.
TEST_F(MiseEnPage, LesTextesReplierDesParametresNOntPasDeBandesVides) {
    DialogueParametres& d = ouvrir();
    for (int i = 0; i < d.onglets->count(); ++i) {
        d.onglets->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const auto* zone = qobject_cast<QScrollArea*>(d.onglets->currentWidget());
        ASSERT_NE(zone, nullptr);
        for (QLabel* texte : zone->widget()->findChildren<QLabel*>()) {
            if (!texte->isVisible() || !texte->wordWrap() || texte->text().isEmpty()) continue;
            EXPECT_LE(texte->height(), texte->heightForWidth(texte->width()) + 8)
                << d.onglets->tabText(i).toStdString() << " : " << texte->text().left(50).toStdString();
        }
    }
}

TEST_F(MiseEnPage, LaFeuilleDeSecoursSOuvreALaHauteurDeSonTexte) {
    std::unique_ptr<QDialog> feuille(
        app::coffre::construire_feuille_secours(nullptr, QStringLiteral("K7QF-2MXA-3PLE-W4RT-BN3H-ZC6D-YU5J-VG7S")));
    feuille->show();
    QCoreApplication::processEvents();
    auto* vue = feuille->findChild<QTextBrowser*>(QStringLiteral("vue"));
    ASSERT_NE(vue, nullptr);
    // All the text in sight, and not a page of white under it.
    EXPECT_EQ(vue->verticalScrollBar()->maximum(), 0);
    const int texte = static_cast<int>(vue->document()->documentLayout()->documentSize().height());
    EXPECT_LT(feuille->height(), texte + 150) << "texte : " << texte;
}

TEST_F(MiseEnPage, LesBoutonsDeQtSontEnFrancais) {
    app::traduire_boite_a_outils(*qApp);
    app::rapports::DialogueRapport rapport;
    const auto* boite = rapport.findChild<QDialogButtonBox*>();
    ASSERT_NE(boite, nullptr);
    ASSERT_NE(boite->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(boite->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
}

}  // namespace
