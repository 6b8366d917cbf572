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
#include "support/rangees_alignees.h"
#include "support/textes_entiers.h"
#include "support/theme.h"

#include "commun.h"

#include "app/commun/langue.h"


#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;

// A window of its own, not a tooltip or an open list standing over one.
bool est_une_fenetre(const QWidget& w) {
    const Qt::WindowType sorte = w.windowType();
    return sorte != Qt::ToolTip && sorte != Qt::Popup && sorte != Qt::SplashScreen;
}

// A widget that shows text, whose room is the text's business.
bool montre_du_texte(const QWidget& w) {
    if (const auto* l = qobject_cast<const QLabel*>(&w)) return l->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QLineEdit*>(&w) ||
           qobject_cast<const QComboBox*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
           qobject_cast<const QAbstractItemView*>(&w) || qobject_cast<const QTextEdit*>(&w) ||
           qobject_cast<const QPlainTextEdit*>(&w);
}

// Where `w` stands in its window, the same at every size of text: each
// widget from the window down, by class, name and rank among its like.
std::string place(const QWidget& w) {
    QStringList chemin;
    for (const QWidget* p = &w; p != nullptr && !p->isWindow(); p = p->parentWidget()) {
        int rang = 0;
        for (const QObject* frere : p->parentWidget()->children()) {
            if (frere == p) break;
            if (frere->metaObject() == p->metaObject() && frere->objectName() == p->objectName()) ++rang;
        }
        chemin.prepend(QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('#') + p->objectName() +
                       QLatin1Char('[') + QString::number(rang) + QLatin1Char(']'));
    }
    return chemin.join(QLatin1Char('/')).toStdString();
}

// The least and greatest width and height the program gave a widget, as
// it gave them (0 and the toolkit's most where it gave none).
using Bornes = std::array<int, 4>;
const char* const NOMS_BORNES[] = {"largeur minimale", "largeur maximale", "hauteur minimale", "hauteur maximale"};

Bornes bornes(const QWidget& w) { return {w.minimumWidth(), w.maximumWidth(), w.minimumHeight(), w.maximumHeight()}; }

// A bound the program gave: a least of one pixel is the toolkit's own.
bool donnee(int borne, std::size_t i) { return i % 2 == 0 ? borne > 1 : borne < QWIDGETSIZE_MAX; }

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
            // A list's rows alike: each widget of a column as its like.
            fautes << test::entiere::cellules_inegales(fenetre, ou);
            fautes << test::rangees::decalees(fenetre, ou);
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

// Every window at 10 then at 15 points: no bound the program gives a
// widget that shows text is the same number of pixels at both, which
// would hold a bigger text in the room of a smaller one (a message's width,
// a list's height, a field's). A box's text takes its room from its screen.
TEST_F(ChaqueFenetre, ChaqueLargeurDonneeSuitLaTailleDuTexte) {
    std::map<std::string, Bornes> releves[2];
    for (const int n : {0, 1}) {
        std::optional<test::Theme> theme;
        if (n == 0) {
            theme.emplace(10);
        } else {
            theme.emplace(15);
        }
        // Each pass on a data folder of its own: the fresh company is made anew.
        const fs::path dossier = chemin(n == 0 ? "a_10" : "a_15");
        fs::create_directories(dossier / "appdata");
        fs::create_directories(dossier / "home");
        setenv("LOCALAPPDATA", (dossier / "appdata").c_str(), 1);
        setenv("HOME", (dossier / "home").c_str(), 1);
        test::reinitialiser_etat_processus();
        const bool ok = captures::regarder_tout(dossier / "captures", [&](QWidget& fenetre, const fs::path& fichier) {
            // The toolkit's own file chooser is its business.
            if (!est_une_fenetre(fenetre) || qobject_cast<const QMessageBox*>(&fenetre) != nullptr ||
                qobject_cast<const QFileDialog*>(&fenetre) != nullptr)
                return true;
            for (const QWidget* w : fenetre.findChildren<QWidget*>()) {
                if (w->window() != &fenetre || !w->isVisible() || !montre_du_texte(*w)) continue;
                releves[n][fichier.filename().string() + " · " + place(*w)] = bornes(*w);
            }
            return true;
        });
        ASSERT_TRUE(ok) << "une fenêtre ne s'est pas ouverte";
    }
    QStringList fautes;
    int comparees = 0;
    for (const auto& [ou, a_10] : releves[0]) {
        const auto a_15 = releves[1].find(ou);
        if (a_15 == releves[1].end()) continue;
        ++comparees;
        for (std::size_t i = 0; i < a_10.size(); ++i) {
            if (donnee(a_10[i], i) && a_10[i] == a_15->second[i]) {
                fautes << QString::fromStdString(ou) + QStringLiteral(" · %1 de %2 px à 10 points comme à 15")
                                                           .arg(QLatin1String(NOMS_BORNES[i])).arg(a_10[i]);
            }
        }
    }
    EXPECT_GT(comparees, 1000);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChaqueFenetre, ChaqueControleEstNommeEtChaqueTexteEntier) {
    const QStringList fautes = regarder_tout(std::nullopt);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ChaqueFenetre, AQuinzePointsAussi) {
    const QStringList fautes = regarder_tout(15);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.size() << " fautes\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
