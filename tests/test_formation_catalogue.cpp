// The guided tours' lessons: their shape, the caption of the bubble, and
// every anchor they point at, found in the real windows of a company.

#include "support/fenetre_test.h"

#include "app/assistant/assistant.h"
#include "app/coffre/feuille_secours.h"
#include "app/demarrage/dialogue_bienvenue.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_article.h"
#include "app/fiches/fiche_client.h"
#include "app/formation/legende.h"
#include "app/principale/lecons.h"
#include "app/formation/scenarios.h"
#include "app/parametres/dialogue_parametres.h"

#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/chemins.h"

#include "support/classeur_lu.h"
#include "support/textes_montres.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using app::formation::BLOCS_TOUT;
using app::formation::Etape;
using app::formation::ETAPES;
using app::formation::ListeEtapes;
using app::LECONS;
using app::formation::ou_suis_je;

namespace {

const QString TOUT = QStringLiteral("tout");
const QString ACCUEIL = QStringLiteral("accueil");

// An unknown key makes at() throw std::out_of_range, so a misspelt lesson fails the test instead
// of yielding an empty list.
const ListeEtapes& lecon(const QString& cle) { return ETAPES().at(cle); }

// Every lesson's steps, with the lesson's key, the full tour left out.
std::vector<std::pair<QString, const Etape*>> toutes_les_etapes() {
    // The full tour holds the same step pointers as the other lessons, so adding it would count
    // each step twice. What remains, the welcome included, comes to 68 pairs. The pointers still
    // belong to the catalogue; nothing is copied.
    std::vector<std::pair<QString, const Etape*>> etapes;
    for (const auto& [cle, liste] : ETAPES()) {
        if (cle == TOUT) continue;
        for (const Etape* e : liste) etapes.emplace_back(cle, e);
    }
    return etapes;
}

}  // namespace

// ---------------------------------------------------------------- shape

TEST(CatalogueFormation, MenuEtLecons) {
    // Eleven rows for twelve keys in the catalogue: the welcome is the one without a row. The full
    // tour has to stay first, since the caption tests read its title from LECONS.front().
    ASSERT_EQ(LECONS.size(), 11u);
    EXPECT_STREQ(LECONS.front().first, "tout");
    EXPECT_STREQ(LECONS.front().second, "🌟 Tout de A à Z");

    // The full tour's 68 is the sum of the others: 3 + 9 + 9 + 2 + 3 + 5 + 2 + 4 + 7 + 18 + 6. A
    // step added to a lesson therefore changes two figures here, and also the positions and
    // captions the tests below spell out.
    const std::map<QString, std::size_t> attendus{
        {"tout", 68},      {"accueil", 3},    {"clients", 9},     {"facture", 9},     {"soumission", 2},
        {"depenses", 3},   {"rapports", 5},   {"fin_annee", 2},   {"sauvegardes", 7}, {"parametres", 18},
        {"catalogue", 4},  {"aide", 6},
    };
    std::map<QString, std::size_t> lus;
    for (const auto& [cle, liste] : ETAPES()) lus[cle] = liste.size();
    // Comparing whole maps checks the keys as well as the sizes, so a lesson added to the
    // catalogue without a line above fails here too.
    EXPECT_EQ(lus, attendus);
    // Every menu row has its lesson; the welcome has no row of its own.
    for (const auto& [cle, titre] : LECONS) EXPECT_TRUE(ETAPES().count(QString::fromUtf8(cle))) << cle;
    for (const auto& [cle, titre] : LECONS) EXPECT_NE(QString::fromUtf8(cle), ACCUEIL);
}

TEST(CatalogueFormation, ToutPartageLesEtapesDansLOrdreDuTour) {
    const std::vector<QString> ordre{"clients",  "facture",   "soumission",  "depenses",   "rapports",
                                     "fin_annee", "catalogue", "sauvegardes", "parametres", "aide"};
    // The place in this list is also the block number a caption shows: clients is block 1 of 10,
    // aide block 10.
    EXPECT_EQ(BLOCS_TOUT(), ordre);

    const ListeEtapes& tout = lecon(TOUT);
    ASSERT_EQ(tout.size(), 68u);
    std::size_t position = 0;
    // The welcome opens the full tour but is not one of the ten blocks, so it is put in front by
    // hand before the blocks are walked in order.
    std::vector<QString> composition{ACCUEIL};
    composition.insert(composition.end(), ordre.begin(), ordre.end());
    for (const QString& cle : composition) {
        for (const Etape* e : lecon(cle)) {
            SCOPED_TRACE(cle.toStdString() + " → étape " + std::to_string(position + 1) + " du tour");
            // Stops the test before the next line indexes past the end, should the lessons
            // together hold more steps than the tour.
            ASSERT_LT(position, tout.size());
            EXPECT_EQ(tout[position++], e);  // the very record, not a copy
        }
    }
    // Catches the opposite case, a tour with steps left over after the last block.
    EXPECT_EQ(position, tout.size());
    // Fixed landmarks, counted from 0: the three welcome steps fill 0 to 2, so clients starts at
    // 3. The blocks before the catalogue add 9 + 9 + 2 + 3 + 5 + 2 = 30, so it starts at 33, and
    // its four steps end at 36.
    EXPECT_EQ(tout[3], lecon("clients").front());
    EXPECT_EQ(tout[33], lecon("catalogue").front());
    EXPECT_EQ(tout[36], lecon("catalogue").back());
    EXPECT_EQ(tout[67], lecon("aide").back());
    // A set of pointers drops repeats, so a size of 68 proves that no record is used twice in the
    // tour.
    const std::set<const Etape*> distincts(tout.begin(), tout.end());
    EXPECT_EQ(distincts.size(), 68u);
}

TEST(CatalogueFormation, AgrandirOngletsEtEcrans) {
    const ListeEtapes& tout = lecon(TOUT);
    // Of the whole tour, the first welcome step alone carries the flag; a later step that sets it
    // fails with its number, counted from 1.
    for (std::size_t i = 0; i < tout.size(); ++i) EXPECT_EQ(tout[i]->agrandir, i == 0) << "étape " << i + 1;

    for (const Etape* e : lecon("depenses")) EXPECT_FALSE(e->onglet.has_value());
    // The settings tour visits the tabs in their order and comes back to the first.
    std::vector<int> visites;
    for (const Etape* e : lecon("parametres")) {
        // Steps without a tab are skipped and a tab repeated by consecutive steps is kept once:
        // none, 0, 0, 1 would give 0, 1. A return to an earlier tab is recorded again, which is
        // how the closing 0 shows up in the expected list.
        if (e->onglet && (visites.empty() || visites.back() != *e->onglet)) visites.push_back(*e->onglet);
    }
    EXPECT_EQ(visites, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_FALSE(lecon("parametres").front()->onglet.has_value());
    // The -1 stands in for a missing tab, so the comparison fails cleanly instead of reading an
    // empty optional.
    EXPECT_EQ(lecon("parametres").back()->onglet.value_or(-1), 0);
    // This step points at a widget without asking for a tab, which shows that the steps with a
    // target and the steps with a tab are two different sets.
    EXPECT_EQ(lecon("rapports")[3]->widget, QStringLiteral("filtre_client"));
    EXPECT_FALSE(lecon("rapports")[3]->onglet.has_value());

    const std::set<QString> ecrans{"main", "editeur", "editeur_soumission", "fiche_client", "parametres"};
    int avec_onglet = 0;
    int sans_cible = 0;
    for (const auto& [cle, e] : toutes_les_etapes()) {
        EXPECT_TRUE(ecrans.count(e->ecran)) << cle.toStdString() << " : " << e->ecran.toStdString();
        avec_onglet += e->onglet ? 1 : 0;
        sans_cible += e->widget.isEmpty() ? 1 : 0;
    }
    // Both totals are over the 68 steps. With 41 steps lacking a target, 27 have one; that this
    // equals the number of steps with a tab is a coincidence, not a rule, so each figure has to be
    // updated on its own.
    EXPECT_EQ(avec_onglet, 27);
    EXPECT_EQ(sans_cible, 41);
}

TEST(CatalogueFormation, TextesEnTexteRicheSimple) {
    // Only bold and line breaks, bold always closed, « » with their spaces.
    const QRegularExpression balise(QStringLiteral("<[^>]*>"));
    for (const auto& [cle, e] : toutes_les_etapes()) {
        SCOPED_TRACE(cle.toStdString() + " : " + e->texte.left(40).toStdString());
        ASSERT_FALSE(e->texte.trimmed().isEmpty());
        for (const auto& m : balise.globalMatch(e->texte)) {
            EXPECT_TRUE(QStringList({"<b>", "</b>", "<br>"}).contains(m.captured())) << m.captured().toStdString();
        }
        EXPECT_EQ(e->texte.count(QStringLiteral("<b>")), e->texte.count(QStringLiteral("</b>")));
        // Either half of the pattern is a fault: a character other than the expected space just
        // after « or just before ». A text with «Taxes» written tight would match on both sides.
        EXPECT_FALSE(e->texte.contains(QRegularExpression(QStringLiteral("«[^ ]|[^ ]»"))));
        EXPECT_FALSE(e->texte.contains(QStringLiteral("<br><br><br>")));
    }
}

// ---------------------------------------------------------------- caption

TEST(LegendeFormation, TroisFormes) {
    // Steps are written from 1 here and passed from 0 below. In the full tour the block is found
    // by subtracting what comes before: step 13 follows 3 welcome and 9 client steps, so it is
    // step 1 of 9 in block 2. Step 38 follows 37 steps, 3 + 9 + 9 + 2 + 3 + 5 + 2 + 4, and opens
    // block 8. The rows sit mostly at the edges of blocks, where an error of one would show.
    const struct {
        const char* cle;
        int etape;  // from 1
        const char* legende;
    } cas[] = {
        {"parametres", 1, "⚙ Le tour des Paramètres — étape 1/18"},
        {"aide", 6, "🆘 Quand j'ai besoin d'aide — étape 6/6"},
        {"clients", 9, "👤 Mes clients — étape 9/9"},
        {"tout", 1, "Bienvenue — 1/3"},
        {"tout", 3, "Bienvenue — 3/3"},
        {"tout", 4, "👤 Mes clients — 1/9   ·   bloc 1/10"},
        {"tout", 12, "👤 Mes clients — 9/9   ·   bloc 1/10"},
        {"tout", 13, "🧾 Ma première facture — 1/9   ·   bloc 2/10"},
        {"tout", 33, "📆 La fin d'année — 2/2   ·   bloc 6/10"},
        {"tout", 34, "📦 Mon catalogue et mon stock — 1/4   ·   bloc 7/10"},
        {"tout", 38, "💾 Mes sauvegardes — 1/7   ·   bloc 8/10"},
        {"tout", 45, "⚙ Le tour des Paramètres — 1/18   ·   bloc 9/10"},
        {"tout", 62, "⚙ Le tour des Paramètres — 18/18   ·   bloc 9/10"},
        {"tout", 68, "🆘 Quand j'ai besoin d'aide — 6/6   ·   bloc 10/10"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.cle) + " " + std::to_string(c.etape));
        const QString cle = QString::fromUtf8(c.cle);
        EXPECT_EQ(ou_suis_je(cle, lecon(cle), c.etape - 1), QString::fromUtf8(c.legende));
    }
    // The separators are the em dash and the middle dot, not look-alikes.
    const QString bloc = ou_suis_je(TOUT, lecon(TOUT), 3);
    // Naming the characters by code point keeps this check independent of how the literals in the
    // table above were typed.
    EXPECT_TRUE(bloc.contains(QStringLiteral(" ") + QChar(0x2014) + QStringLiteral(" ")));
    EXPECT_TRUE(bloc.contains(QStringLiteral("   ") + QChar(0x00B7) + QStringLiteral("   bloc ")));
}

// Runs through every step of every menu row and checks the form only: the full tour's captions
// speak of blocks and not of an "étape", the single lessons open with their own menu title and do
// not mention a block.
TEST(LegendeFormation, ChaqueEtapeDeChaqueLecon) {
    const QString titre_tout = QString::fromUtf8(LECONS.front().second);
    for (const auto& [cle, titre] : LECONS) {
        const QString lecon_cle = QString::fromUtf8(cle);
        const ListeEtapes& etapes = lecon(lecon_cle);
        for (int i = 0; i < static_cast<int>(etapes.size()); ++i) {
            const QString legende = ou_suis_je(lecon_cle, etapes, i);
            SCOPED_TRACE(legende.toStdString());
            // The full tour's own title stays out of the caption even while that tour runs; the
            // block's title is shown in its place.
            EXPECT_FALSE(legende.contains(titre_tout));
            if (lecon_cle == TOUT) {
                EXPECT_FALSE(legende.contains(QStringLiteral(" — étape ")));
            } else {
                EXPECT_TRUE(legende.startsWith(QString::fromUtf8(titre)));
                EXPECT_FALSE(legende.contains(QStringLiteral("bloc")));
            }
        }
    }
}

TEST(LegendeFormation, UnBlocVideGardeSonRang) {
    // A catalogue where the invoice block is empty: one welcome step, then
    // two client steps and one quote step.
    const Etape e{.ecran = "main", .texte = "x"};
    // This catalogue is passed in place of the real one. Every entry points to the same record, so
    // a step's block can only be told from its position, not from its address. The lists hold bare
    // pointers, so the record has to outlive them.
    std::map<QString, ListeEtapes> catalogue{{"clients", {&e, &e}}, {"facture", {}}, {"soumission", {&e}}};
    const ListeEtapes tout{&e, &e, &e, &e};
    const struct {
        int i;
        const char* legende;
    } cas[] = {
        {0, "Bienvenue — 1/1"},
        {2, "👤 Mes clients — 2/2   ·   bloc 1/10"},
        {3, "📄 Les soumissions — 1/1   ·   bloc 3/10"},
    };
    // Index 3 comes after one welcome step, two client steps and no invoice step, so it is quote
    // step 1 of 1. The empty block takes up no position but still counts as block 2, which leaves
    // the quotes at 3. The total stays at 10 although this catalogue has three entries.
    for (const auto& c : cas) EXPECT_EQ(ou_suis_je(TOUT, tout, c.i, catalogue), QString::fromUtf8(c.legende));
}

// ---------------------------------------------------------------- anchors

namespace {

// Where an anchor lives: its window, the widget's class, and the tab of the
// window's `onglets` holding it (none: the window has no tabs, -1: outside them).
struct Ancre {
    const char* ecrans;  // screen keys, separated by spaces
    // Compared through QObject::inherits, so a widget of a derived class passes as well.
    const char* classe;
    std::optional<int> onglet;
};

// Each target named by a step needs a row here, or the test that walks the steps stops at it. The
// tab numbers count from 0 in the order checked by OngletsDansLOrdreDesLecons, so moving a tab
// means updating both.
const std::map<QString, Ancre> ANCRES{
    {"cli_filtre", {"main", "QLineEdit", 2}},
    {"tbl_cli", {"main", "QTableWidget", 2}},
    {"filtre_client", {"main", "QComboBox", 0}},
    {"_coin_bug", {"main", "QPushButton", -1}},
    {"combo_client", {"editeur editeur_soumission", "QComboBox", std::nullopt}},
    {"table", {"editeur", "QTableWidget", std::nullopt}},
    {"condition", {"editeur", "QComboBox", std::nullopt}},
    {"po", {"editeur", "QLineEdit", std::nullopt}},
    {"cb_livraison", {"editeur", "QCheckBox", std::nullopt}},
    {"nom_famille", {"fiche_client", "QLineEdit", std::nullopt}},
    {"note", {"fiche_client", "QTextEdit", std::nullopt}},
    {"exonere", {"fiche_client", "QCheckBox", std::nullopt}},
    {"note_facture", {"fiche_client", "QLineEdit", std::nullopt}},
    {"b_fac", {"fiche_client", "QPushButton", std::nullopt}},
    {"cond", {"parametres", "QComboBox", 0}},
    {"logo_apercu", {"parametres", "QLabel", 0}},
    {"seuil_montant", {"parametres", "QLineEdit", 1}},
    {"imp_nom", {"parametres", "QComboBox", 2}},
    {"dossier", {"parametres", "QLineEdit", 3}},
    {"listes_livraison", {"parametres", "QGroupBox", 5}},
    {"defaut_livraison", {"parametres", "QComboBox", 5}},
    {"fin_mois", {"parametres", "QComboBox", 6}},
};

// Keeps one window of each kind a lesson can point into, built afresh for every test, and gives
// access to them by the screen key the steps use.
class AncresFormation : public test::FenetreTest {
protected:
    // The base fixture goes first because the other windows are built on its database and data
    // source. The main window must be opened with its tabs, since most of its anchors sit inside
    // them.
    void SetUp() override {
        FenetreTest::SetUp();
        ouvrir_avec_onglets();
        editeur_ = std::make_unique<app::editeur::EditeurFacture>(base(), std::nullopt, "facture");
        soumission_ = std::make_unique<app::editeur::EditeurFacture>(base(), std::nullopt, "soumission");
        fiche_ = std::make_unique<app::fiches::DialogueClient>(base());
        parametres_ = std::make_unique<app::parametres::DialogueParametres>(*source);
        // Every page, as each lesson will have reached it.
        parametres_->construire_pages();
    }
    // The windows go in the reverse order of their creation, and before the base fixture is torn
    // down, because they were built on its database and data source.
    void TearDown() override {
        parametres_.reset();
        fiche_.reset();
        soumission_.reset();
        editeur_.reset();
        FenetreTest::TearDown();
    }

    // The keys are the values a step's screen may take. An unknown one throws from at(), so
    // callers get no null pointer for a mistyped screen.
    QWidget* fenetre(const QString& ecran) const {
        const std::map<QString, QWidget*> fenetres{{"main", fen.get()},
                                                   {"editeur", editeur_.get()},
                                                   {"editeur_soumission", soumission_.get()},
                                                   {"fiche_client", fiche_.get()},
                                                   {"parametres", parametres_.get()}};
        return fenetres.at(ecran);
    }
    // Null means that the window has no tabs, and callers rely on that answer. The search is by
    // object name through all descendants.
    static QTabWidget* onglets(QWidget* fenetre) {
        return fenetre->findChild<QTabWidget*>(QStringLiteral("onglets"));
    }
    // The index of the tab page holding `w`, -1 when it lies outside them.
    static int onglet_de(QTabWidget* onglets, QWidget* w) {
        // isAncestorOf looks through every level, so a widget nested in a group box or a layout
        // container of the page is still found. The caller must pass a tab widget that is not
        // null.
        for (int i = 0; i < onglets->count(); ++i) {
            if (onglets->widget(i)->isAncestorOf(w)) return i;
        }
        return -1;
    }

    std::unique_ptr<app::editeur::EditeurFacture> editeur_;
    std::unique_ptr<app::editeur::EditeurFacture> soumission_;
    std::unique_ptr<app::fiches::DialogueClient> fiche_;
    std::unique_ptr<app::parametres::DialogueParametres> parametres_;
};

}  // namespace

// Guards the meaning of the bare tab numbers used elsewhere: 2 in the main window is "Clients", 5
// in the settings is "Mes listes". Titles are compared in order and in full, so an inserted tab
// fails here with its name.
TEST_F(AncresFormation, OngletsDansLOrdreDesLecons) {
    const struct {
        const char* ecran;
        QStringList titres;
    } cas[] = {
        {"main", {"Factures et soumissions", "Dépenses", "Clients", "Catalogue", "Fournisseurs"}},
        {"parametres",
         {"Entreprise et textes", "Taxes", "Impression", "Sauvegarde", "🔐 Sécurité", "Mes listes", "Fin d'année",
          "Déménagement et désinstallation"}},
    };
    for (const auto& c : cas) {
        QTabWidget* o = onglets(fenetre(QString::fromUtf8(c.ecran)));
        ASSERT_TRUE(o) << c.ecran;
        QStringList titres;
        for (int i = 0; i < o->count(); ++i) titres << o->tabText(i);
        EXPECT_EQ(titres, c.titres) << c.ecran;
    }
    for (const char* ecran : {"editeur", "editeur_soumission", "fiche_client"}) {
        EXPECT_FALSE(onglets(fenetre(QString::fromLatin1(ecran)))) << ecran;
    }
}

TEST_F(AncresFormation, ChaqueAncreEstDansSaFenetreEtSonOnglet) {
    for (const auto& [nom, ancre] : ANCRES) {
        for (const QString& ecran : QString::fromLatin1(ancre.ecrans).split(QLatin1Char(' '))) {
            SCOPED_TRACE(nom.toStdString() + " dans " + ecran.toStdString());
            QWidget* w = test::trouver<QWidget>(*fenetre(ecran), nom);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->inherits(ancre.classe)) << w->metaObject()->className();
            QTabWidget* o = onglets(fenetre(ecran));
            // Having tabs and having a tab number must go together. This has to stop the test on a
            // mismatch, because the next check reads the optional without testing it again.
            ASSERT_EQ(o != nullptr, ancre.onglet.has_value());
            if (o) {
                EXPECT_EQ(onglet_de(o, w), *ancre.onglet);
            }
        }
    }
    // What the lessons say of these widgets.
    for (const char* ecran : {"editeur", "editeur_soumission"}) {
        EXPECT_TRUE(test::trouver<QComboBox>(*fenetre(QString::fromLatin1(ecran)), "combo_client")->isEditable());
    }
    EXPECT_TRUE(test::trouver<QComboBox>(*fen, "filtre_client")->isEditable());
    EXPECT_TRUE(test::trouver<QComboBox>(*fenetre("editeur"), "condition")->isEditable());
    EXPECT_TRUE(test::trouver<QComboBox>(*fenetre("parametres"), "cond")->isEditable());
    // The remaining checks tie limits and labels to the real widgets, so a change to one of them
    // signals that a lesson's wording may need the same change.
    EXPECT_EQ(test::trouver<QLineEdit>(*fenetre("editeur"), "po")->maxLength(), 20);
    EXPECT_EQ(test::trouver<QTableWidget>(*fenetre("editeur"), "table")->columnCount(), 5);
    EXPECT_EQ(test::trouver<QPushButton>(*fen, "_coin_bug")->text(), QStringLiteral("✉ Un problème?"));
    EXPECT_EQ(test::trouver<QCheckBox>(*fenetre("fiche_client"), "exonere")->text(),
              QStringLiteral("Ce client est exonéré de taxes"));
    EXPECT_EQ(test::trouver<QPushButton>(*fenetre("fiche_client"), "b_fac")->text(), QStringLiteral("🧾 Nouvelle facture"));
    EXPECT_EQ(test::trouver<QGroupBox>(*fenetre("parametres"), "listes_livraison")->title(),
              QStringLiteral("Modes de livraison"));
}

TEST_F(AncresFormation, ChaqueEtapeTrouveSaCibleEtSonOnglet) {
    for (const auto& [cle, e] : toutes_les_etapes()) {
        SCOPED_TRACE(cle.toStdString() + " : " + e->texte.left(40).toStdString());
        QWidget* f = fenetre(e->ecran);
        QTabWidget* o = onglets(f);
        if (e->onglet) {
            // Without tabs there is no count to compare with, so the test stops here before using
            // the pointer.
            ASSERT_TRUE(o);
            EXPECT_GE(*e->onglet, 0);
            EXPECT_LT(*e->onglet, o->count());
        }
        // Steps with no target have nothing more to check than their screen and the range of their
        // tab.
        if (e->widget.isEmpty()) continue;
        ASSERT_TRUE(ANCRES.count(e->widget)) << e->widget.toStdString();
        // The row must list this step's own screen: "combo_client" is good for both kinds of
        // editor, "table" for the invoice editor alone.
        EXPECT_TRUE(QString::fromLatin1(ANCRES.at(e->widget).ecrans).split(QLatin1Char(' ')).contains(e->ecran));
        QWidget* w = test::trouver<QWidget>(*f, e->widget);
        ASSERT_TRUE(w);
        // A step that switches the tab shows the one holding its target.
        if (e->onglet) {
            // A filter on the client list, for example, lies on tab 2 of the main window, so a
            // step that points at it and asks for tab 0 would fail. A step with a target but no
            // tab is not checked here.
            EXPECT_EQ(onglet_de(o, w), *e->onglet);
        }
    }
}

namespace {

using test::montres::lu;
using test::montres::recueillir;

// Words the lessons quote that are the user's, not the program's.
const QStringList PAROLES{QStringLiteral("il n'en reste plus"), QStringLiteral("Ça va ralentir avec les années?")};

}  // namespace

TEST_F(AncresFormation, ChaqueCommandeNommeeParUneLeconExiste) {
    // Gathers every text the program can show, from windows, menus, sheets and the workbook, then
    // looks up in it each phrase the lessons put between « ». A lesson that quotes a new place
    // needs that place added to the gathering below.
    QStringList montre;
    for (const char* ecran : {"main", "editeur", "editeur_soumission", "fiche_client", "parametres"}) {
        recueillir(*fenetre(QString::fromLatin1(ecran)), montre);
    }
    // The editor's menu of a line.
    editeur_->_executer_menu = [&montre](QMenu& menu, const QPoint&) -> QAction* {
        recueillir(menu, montre);
        // Action texts are added separately from what is gathered on the menu itself. Returning
        // null answers as a menu closed without a choice, so no command runs.
        for (const QAction* a : menu.actions()) montre << lu(a->text());
        return nullptr;
    };
    // The replacement above has to be set before this call, since it is what receives the menu
    // built here.
    editeur_->_menu_lignes(QPoint(5, 5));
    // An article's card, which the catalogue lesson describes.
    recueillir(app::fiches::DialogueArticle(base()), montre);
    // The first start: the welcome box and the set-up assistant.
    recueillir(app::demarrage::DialogueBienvenue(moteur::chemins::chemin_bd()), montre);
    recueillir(app::assistant::AssistantConfiguration(base()), montre);
    // The recovery sheet, and the folder the closing of a year fills.
    const std::unique_ptr<QDialog> feuille(app::coffre::construire_feuille_secours(nullptr, QStringLiteral("ABCD")));
    recueillir(*feuille, montre);
    montre << QString::fromUtf8(moteur::paquet_comptable::FERMETURES);
    // The accountant's workbook, with an article to order again.
    base().executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, quantite_stock, seuil_reappro) "
                    "VALUES ('V-1', 'Vis', 'produit', 1, 2, 5)");
    // The article has 2 in stock against a threshold of 5, so it is due for reordering when the
    // workbook is generated just after.
    base().commit();
    const test::ClasseurLu classeur(
        moteur::rapport_xlsx::generer(base(), "2026-01-01", "2026-12-31", chemin("rapport")));
    for (const std::string& onglet : classeur.onglets()) {
        montre << QString::fromStdString(onglet);
        // Cell texts count as shown text just like the tab names, so a lesson may quote a column
        // heading or a label from a sheet.
        for (const auto& [ref, cellule] : classeur.feuille(onglet).cellules) montre << QString::fromStdString(cellule.texte);
    }

    // The captured part is lazy, so spaces before the closing mark fall outside it: « Taxes »
    // gives "Taxes".
    const QRegularExpression guillemets(QStringLiteral("«\\s*([^»]+?)\\s*»"));
    // The Unicode option lets \w match accented letters; without it a name would be cut at its
    // first "é".
    const QRegularExpression feuille_de(QStringLiteral("feuille de (\\w+)"), QRegularExpression::UseUnicodePropertiesOption);
    int cites = 0;
    for (const auto& [cle, e] : toutes_les_etapes()) {
        const QString texte = lu(e->texte);
        SCOPED_TRACE(cle.toStdString() + " : " + texte.left(50).toStdString());
        for (auto m = guillemets.globalMatch(texte); m.hasNext();) {
            const QString cite = m.next().captured(1);
            // Skipped before the counter moves, so the user's own words do not help reach the
            // minimum checked after the loop.
            if (PAROLES.contains(cite)) continue;
            ++cites;
            // A quote may be part of a longer text, so a button whose label also carries an icon
            // still answers for its words. Case has to match here, unlike for the sheet names
            // below.
            const bool trouve = std::any_of(montre.begin(), montre.end(), [&](const QString& t) { return t.contains(cite); });
            EXPECT_TRUE(trouve) << "« " << cite.toStdString() << " » n'est nulle part dans le programme";
        }
        // Things are named as the program names them.
        for (auto m = feuille_de.globalMatch(texte); m.hasNext();) {
            // The whole phrase is looked up, "feuille de" included, not just the word after it.
            const QString nom = m.next().captured(0);
            EXPECT_TRUE(std::any_of(montre.begin(), montre.end(), [&](const QString& t) { return t.contains(nom, Qt::CaseInsensitive); }))
                << nom.toStdString();
        }
    }
    // If the pattern stopped matching, the loop would check nothing and still pass; the minimum
    // prevents that.
    EXPECT_GT(cites, 30);

    // The workbook's tabs, as many and as named as the lesson says.
    const QRegularExpression classeur_dit(QStringLiteral("un seul classeur, (\\w+) onglets — ([^.]+)\\."));
    const QRegularExpressionMatch dit = classeur_dit.match(lu(lecon(QStringLiteral("rapports"))[1]->texte));
    ASSERT_TRUE(dit.hasMatch());
    QStringList onglets;
    for (const std::string& o : classeur.onglets()) onglets << QString::fromStdString(o);
    // The index of a word is its number. Beyond seven tabs value() returns an empty string, which
    // cannot equal the captured word, so the comparison fails without reading out of range.
    const QStringList nombres{"zéro", "un", "deux", "trois", "quatre", "cinq", "six", "sept"};
    EXPECT_EQ(dit.captured(1), nombres.value(static_cast<int>(onglets.size())));
    // Names are compared in order, so the lesson must list the tabs as they follow each other in
    // the workbook.
    EXPECT_EQ(dit.captured(2).split(QStringLiteral(", ")), onglets);
}

using AccueilFormation = test::FenetreTest;

TEST_F(AccueilFormation, SansOngletsMaisAvecLEnveloppe) {
    // No client of the user's yet: the welcome screen, without the list tabs
    // the lessons switch to, but with the problem-report link they point at.
    ouvrir();
    EXPECT_FALSE(fen->onglets());
    // These are the main window's anchors that sit inside its tabs, so they are absent along with
    // them. "_coin_bug" is listed in ANCRES as outside the tabs, which is why it is still expected
    // below.
    for (const char* liste : {"cli_filtre", "tbl_cli", "filtre_client"}) {
        EXPECT_FALSE(fen->findChild<QWidget*>(QString::fromLatin1(liste))) << liste;
    }
    EXPECT_TRUE(test::trouver<QPushButton>(*fen, "_coin_bug"));
}
