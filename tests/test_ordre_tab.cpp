// Tab reads a window as the eyes do (support/ordre_tab.h, which the window
// walks hold for every window): the rule sees a control made after those it
// stands above, or beside on their right, and a control reached twice in one
// round; and real Tab keys go through the same stops as the rule reads, on
// the windows whose parts are made at different times (a correction shown
// under its field, a list's cell widgets, pages built as their tabs are
// reached, boxes made again for another list).

#include "support/clavier.h"
#include "support/fenetre_test.h"
#include "support/ordre_tab.h"
#include "support/placer.h"
#include "support/theme.h"

#include "app/commun/clavier.h"
#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/rapports/dialogue_listes.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using namespace test::clavier;

QString nom(const QWidget* w) {
    if (w == nullptr) return QStringLiteral("(aucun)");
    QString texte = w->accessibleName();
    if (texte.isEmpty()) texte = w->property("text").toString();
    if (texte.isEmpty()) texte = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" « ") + texte + QStringLiteral(" »");
}

QStringList noms(const std::vector<QWidget*>& widgets) {
    QStringList n;
    for (const QWidget* w : widgets) n << nom(w);
    return n;
}

// The controls real Tab keys reach from the first stop the rule reads, once
// round the window: each control as the user sees it (the cells of a grid
// are the grid, however many Tabs it takes to cross it).
std::vector<QWidget*> au_clavier(QWidget& fenetre) {
    const std::vector<QWidget*> arrets = test::ordre_tab::arrets(fenetre);
    if (arrets.empty()) return {};
    arrets.front()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> atteints{test::ordre_tab::controle(QApplication::focusWidget())};
    for (int i = 0; i < 2000; ++i) {
        touche(Qt::Key_Tab);
        QWidget* ici = test::ordre_tab::controle(QApplication::focusWidget());
        if (ici == atteints.back()) continue;
        if (ici == atteints.front()) break;
        atteints.push_back(ici);
    }
    return atteints;
}

class OrdreTab : public test::FenetreTest {
protected:
    const test::Theme theme;
};

// A small form whose correction button, shown under the address, is made
// last, and whose help button, on the right of the name, is made after the
// address: the rule names both; the Tab order made the layout's, it holds.
TEST_F(OrdreTab, LaRegleVoitUnControleFaitApresCeuxQuIlPrecede) {
    QDialog d;
    auto* form = new QFormLayout(&d);
    auto* nom_client = new QLineEdit(&d);
    auto* adresse = new QLineEdit(&d);
    auto* telephone = new QLineEdit(&d);
    auto* aide = new QToolButton(&d);
    aide->setText(QStringLiteral("ⓘ"));
    aide->setFocusPolicy(Qt::TabFocus);
    auto* corriger = new QPushButton(QStringLiteral("Corriger"), &d);
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(nom_client, 1);
    rangee->addWidget(aide);
    form->addRow(QStringLiteral("Nom"), rangee);
    form->addRow(QStringLiteral("Adresse"), adresse);
    form->addRow(QString(), corriger);
    form->addRow(QStringLiteral("Téléphone"), telephone);
    activer(d);
    test::laisser_placer();
    const QString fautes = test::ordre_tab::fautes(d, QStringLiteral("f")).join(QLatin1Char('\n'));
    EXPECT_TRUE(fautes.contains(QStringLiteral("« Corriger »"))) << fautes.toStdString();
    EXPECT_TRUE(fautes.contains(QStringLiteral("« ⓘ »"))) << fautes.toStdString();
    app::clavier::suivre_l_ecran(&d);
    EXPECT_TRUE(test::ordre_tab::fautes(d, QStringLiteral("f")).isEmpty());
    EXPECT_EQ(noms(test::ordre_tab::arrets(d)), noms({nom_client, aide, adresse, corriger, telephone}));
    EXPECT_EQ(noms(au_clavier(d)), noms({nom_client, aide, adresse, corriger, telephone}));
}

// A page that scrolls is one block to what stands around it: its last
// field, far down the page, comes before the button under the area; that
// button reached before the page's fields is refused, wherever they scroll.
TEST_F(OrdreTab, UnePageQuiDefileSeLitDUnBloc) {
    QDialog d;
    auto* lay = new QVBoxLayout(&d);
    auto* avant = new QPushButton(QStringLiteral("Avant"), &d);
    auto* zone = new QScrollArea(&d);
    app::clavier::zone_de_champs(zone);
    auto* page = new QWidget;
    auto* champs = new QVBoxLayout(page);
    std::vector<QWidget*> attendus{avant};
    for (int i = 0; i < 30; ++i) {
        auto* champ = new QLineEdit(page);
        champ->setObjectName(QStringLiteral("champ_%1").arg(i));
        champs->addWidget(champ);
        attendus.push_back(champ);
    }
    zone->setWidget(page);
    zone->setWidgetResizable(true);
    auto* apres = new QPushButton(QStringLiteral("Après"), &d);
    lay->addWidget(avant);
    lay->addWidget(zone);
    lay->addWidget(apres);
    attendus.push_back(apres);
    d.resize(300, 300);
    activer(d);
    test::laisser_placer();
    EXPECT_TRUE(test::ordre_tab::fautes(d, QStringLiteral("f")).isEmpty())
        << test::ordre_tab::fautes(d, QStringLiteral("f")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(noms(test::ordre_tab::arrets(d)), noms(attendus));
    QWidget::setTabOrder(avant, apres);
    EXPECT_FALSE(test::ordre_tab::fautes(d, QStringLiteral("f")).isEmpty());
}

// The windows whose parts are made at different times, on the complete
// demonstration company: real Tab keys go through the stops the rule
// reads, and those follow the screen.
TEST_F(OrdreTab, LesTouchesTabVontOuLaRegleLit) {
    demonstration_complete();
    base().executer("INSERT INTO client (nom, nom_famille, adresse, province) VALUES "
                    "('Tremblay', 'Tremblay', '100 Queen Street West, Toronto ON M5H 2N2', 'QC')");
    const std::int64_t toronto = base().dernier_id();
    base().commit();
    const struct {
        const char* nom;
        std::function<std::unique_ptr<QWidget>()> faire;
        std::function<void(QWidget&)> preparer = {};
    } fenetres[] = {
        {"fiche contredite", [&] { return std::make_unique<app::fiches::DialogueClient>(base(), toronto); }},
        {"nouvelle facture", [&] { return std::make_unique<app::editeur::EditeurFacture>(base()); }},
        {"paramètres, pages faites dans le désordre",
         [&] { return std::make_unique<app::parametres::DialogueParametres>(*source, nullptr, QStringLiteral("taxes")); },
         [](QWidget& w) {
             auto& p = dynamic_cast<app::parametres::DialogueParametres&>(w);
             p.construire_pages();
             p.onglets->setCurrentIndex(1);
         }},
        {"listes, une autre liste choisie", [&] { return std::make_unique<app::rapports::DialogueListes>(); },
         [](QWidget& w) {
             QComboBox* choix = dynamic_cast<app::rapports::DialogueListes&>(w).choix();
             choix->setCurrentIndex(choix->count() - 1);
         }},
    };
    for (const auto& f : fenetres) {
        SCOPED_TRACE(f.nom);
        const std::unique_ptr<QWidget> fenetre = f.faire();
        if (f.preparer) f.preparer(*fenetre);
        activer(*fenetre);
        test::laisser_placer();
        const QStringList fautes = test::ordre_tab::fautes(*fenetre, QString::fromUtf8(f.nom));
        EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(noms(au_clavier(*fenetre)), noms(test::ordre_tab::arrets(*fenetre)));
        fenetre->close();
    }
}

}  // namespace
