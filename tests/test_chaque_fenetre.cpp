// Every window the program shows, opened as the captures open them (the
// fresh company's, then the complete demonstration company's), at the size
// it opens with on a 1280 × 800 screen, at the usual text size and at
// 15 points: each control the keyboard reaches has a name of its own in plain
// words, no text is cut (nor stands past the edge of its window), and each
// message box is whole on its screen.

#include "support/environnement.h"
#include "support/fenetre_entiere.h"
#include "support/noms_entendus.h"
#include "support/ordre_tab.h"
#include "support/textes_entiers.h"
#include "support/theme.h"

#include "commun.h"

#include "app/commun/langue.h"


#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

// A window of its own, not a tooltip or an open list standing over one.
bool est_une_fenetre(const QWidget& w) {
    const Qt::WindowType sorte = w.windowType();
    return sorte != Qt::ToolTip && sorte != Qt::Popup && sorte != Qt::SplashScreen;
}

class ChaqueFenetre : public test::EnvironnementTest {
protected:
    void SetUp() override {
        EnvironnementTest::SetUp();
        app::traduire_boite_a_outils(*qApp);
    }

    // Runs every capture with `taille` points of text; the faults seen.
    QStringList regarder_tout(std::optional<qreal> taille) {
        std::optional<test::Theme> theme;
        if (taille) {
            theme.emplace(*taille);
        } else {
            theme.emplace();
        }
        QStringList fautes;
        std::set<std::string> vues;
        const bool ok = captures::regarder_tout(chemin("captures"), [&](QWidget& fenetre, const fs::path& fichier) {
            if (!est_une_fenetre(fenetre)) return true;
            const QString ou = QString::fromStdString(fichier.filename().string());
            vues.insert(fichier.filename().string());
            fautes << test::noms::fautes(fenetre, ou);
            // A form that scrolls sideways hides the end of its rows.
            fautes << test::entiere::defilent_de_cote(fenetre, ou);
            // A text that wraps at its width keeps its sentences whole on its lines.
            fautes << test::entiere::lignes_hachees(fenetre, ou);
            // Tab goes through the window as the eyes read it.
            fautes << test::ordre_tab::fautes(fenetre, ou);
            // A box sizes and places itself: whole on its screen, nothing in it squeezed.
            if (qobject_cast<const QMessageBox*>(&fenetre) != nullptr) fautes << test::entiere::fautes(fenetre, ou);
            std::vector<test::textes::Coupure> coupees = test::textes::coupures(fenetre);
            // A path is the user's own value, as long as the folder's: this
            // test's temporary folder is far longer than a user's. A widget
            // past the edge of its window is cut whatever path it names.
            std::erase_if(coupees, [&](const test::textes::Coupure& c) {
                return !c.depasse && c.texte.contains(QString::fromStdString(racine().string()));
            });
            fautes << test::textes::lignes(coupees, ou);
            return true;
        });
        EXPECT_TRUE(ok) << "une fenêtre ne s'est pas ouverte";
        // Every family of windows was looked at.
        EXPECT_GT(vues.size(), 100u);
        fautes.removeDuplicates();
        return fautes;
    }
};

TEST_F(ChaqueFenetre, ChaqueControleEstNommeEtChaqueTexteEntier) {
    const QStringList fautes = regarder_tout(std::nullopt);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChaqueFenetre, AQuinzePointsAussi) {
    const QStringList fautes = regarder_tout(15);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
