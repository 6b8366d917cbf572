// The main window's five list tabs on the complete demonstration company:
// the real tabs with their rows, rebuilt on the current connection by every
// refresh, and their requests answered by the window where it has a handler.

#include "support/fenetre_test.h"

#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_fournisseurs.h"

#include "moteur/demarrage/demo.h"
#include "moteur/documents/factures.h"
#include "moteur/fiches/archivage.h"

#include <QHeaderView>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace moteur;
using namespace app::onglets;

namespace {

class OngletsPrincipale : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        chemins::activer_mode_demo("complete");
        demo::preparer("complete");
        ouvrir();
    }
    // The tab's page, shown as the user would: a page reads its rows when
    // it is first shown.
    template <class T>
    T* onglet(int index) const {
        fen->onglets()->setCurrentIndex(index);
        return qobject_cast<T*>(fen->onglets()->widget(index));
    }
    QPushButton* bouton(QWidget* page, const QString& texte) const {
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (QString(b->text()).remove(QLatin1Char('&')) == texte) return b;
        }
        return nullptr;
    }
    std::int64_t compter(const std::string& sql) { return base().valeur(sql).entier(); }
};

}  // namespace

TEST_F(OngletsPrincipale, LesCinqVraisOngletsAvecLeursLignes) {
    ASSERT_TRUE(fen->onglets());
    ASSERT_EQ(fen->onglets()->count(), 5);
    const QStringList noms{"onglet_factures", "onglet_depenses", "onglet_clients", "onglet_catalogue",
                           "onglet_fournisseurs"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fen->onglets()->widget(i)->objectName(), noms[i]);

    auto* factures = onglet<OngletFactures>(0);
    auto* depenses = onglet<OngletDepenses>(1);
    auto* clients = onglet<OngletClients>(2);
    auto* catalogue = onglet<OngletCatalogue>(3);
    auto* fournisseurs = onglet<OngletFournisseurs>(4);
    ASSERT_TRUE(factures && depenses && clients && catalogue && fournisseurs);

    EXPECT_GT(factures->tbl()->rowCount(), 0);
    EXPECT_GT(depenses->tbl_dep()->rowCount(), 0);
    // Every living client of the demonstration, the walk-in one included.
    EXPECT_EQ(clients->tbl_cli()->rowCount(), compter("SELECT COUNT(*) FROM client WHERE COALESCE(actif,1)=1"));
    EXPECT_EQ(catalogue->tbl_art()->rowCount(), compter("SELECT COUNT(*) FROM article"));
    EXPECT_EQ(fournisseurs->tbl_fo()->rowCount(), compter("SELECT COUNT(*) FROM fournisseur"));
    EXPECT_GT(clients->tbl_cli()->rowCount(), 1);
    EXPECT_GT(catalogue->tbl_art()->rowCount(), 0);
    EXPECT_GT(fournisseurs->tbl_fo()->rowCount(), 0);
}

TEST_F(OngletsPrincipale, RafraichirRechargeApresUneEcritureDuMoteur) {
    const int documents = onglet<OngletFactures>(0)->tbl()->rowCount();
    const int clients = onglet<OngletClients>(2)->tbl_cli()->rowCount();
    const std::int64_t cible =
        base().valeur("SELECT id FROM client WHERE COALESCE(systeme,0)=0 AND COALESCE(actif,1)=1 LIMIT 1").entier();

    factures::creer_brouillon(base(), cible);
    archivage::archiver(base(), "client", cible);
    base().commit();
    fen->onglets()->setCurrentIndex(2);
    QTabWidget* avant = fen->onglets();
    fen->rafraichir();

    // The same tabs, moved into the new dashboard, the one shown kept.
    EXPECT_EQ(fen->onglets(), avant);
    EXPECT_EQ(fen->onglets()->currentIndex(), 2);
    EXPECT_EQ(onglet<OngletClients>(2)->tbl_cli()->rowCount(), clients - 1);
    EXPECT_EQ(onglet<OngletFactures>(0)->tbl()->rowCount(), documents + 1);
}

TEST_F(OngletsPrincipale, UnOngletLitSesLignesQuandIlEstMontre) {
    // Built on the invoices tab: the catalogue has not read its rows yet.
    auto* catalogue = qobject_cast<OngletCatalogue*>(fen->onglets()->widget(3));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->tbl_art()->rowCount(), 0);
    fen->onglets()->setCurrentIndex(3);
    EXPECT_EQ(catalogue->tbl_art()->rowCount(), compter("SELECT COUNT(*) FROM article"));

    // An article added while another tab is shown appears when the catalogue
    // is shown again after the window's refresh.
    fen->onglets()->setCurrentIndex(0);
    base().executer("INSERT INTO article(code, libelle_court, type_art, prix_unitaire, nature, actif) "
                    "VALUES('ZZ-NOUVEAU', 'Nouvel article', 'service', '10', 'taxable', 1)");
    base().commit();
    fen->rafraichir();
    const int avant = catalogue->tbl_art()->rowCount();
    fen->onglets()->setCurrentIndex(3);
    EXPECT_EQ(catalogue->tbl_art()->rowCount(), avant + 1);
}

TEST_F(OngletsPrincipale, UneConnexionRemplaceeDonneDeNouveauxOnglets) {
    QPointer<QTabWidget> avant = fen->onglets();
    source->remplacer(moteur::migrations_moteur::ouvrir_et_migrer());
    fen->rafraichir();
    EXPECT_NE(fen->onglets(), avant.data());
}

TEST_F(OngletsPrincipale, LesBoutonsDeCreationPassentParLaFenetre) {
    // The window's handler answers with the window as the parent of its box
    // or of the card it opens; the menu entry does the same.
    const struct {
        int onglet;
        const char* bouton;
        const char* fenetre;  // the title of the window it opens
    } cas[] = {{0, "Nouvelle facture", "Facture (brouillon)"},
               {0, "Nouvelle soumission", "Soumission (brouillon)"},
               {1, "Nouvelle dépense", "Facture fournisseur (dépense)"},
               {2, "Nouveau client", "Client"},
               {3, "Nouvel article", "Article du catalogue"},
               {4, "Nouveau fournisseur", "Fournisseur"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.bouton);
        test::DemandesScriptees d;
        d.executer_avec([](QDialog&) { return QDialog::Rejected; });
        QPushButton* b = bouton(fen->onglets()->widget(c.onglet), QString::fromUtf8(c.bouton));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_EQ(d.posees().size(), 1u);
        EXPECT_EQ(d.posees().front().titre, QString::fromUtf8(c.fenetre));
        EXPECT_EQ(d.posees().front().parent, fen.get());
    }
}

TEST_F(OngletsPrincipale, LaFicheDuClientSOuvreDepuisSonOnglet) {
    auto* clients = onglet<OngletClients>(2);
    clients->tbl_cli()->setCurrentCell(1, 1);
    const QString nom = clients->tbl_cli()->item(1, 1)->text();
    test::DemandesScriptees d;
    QString nom_vu;
    d.executer_avec([&](QDialog& fiche) {
        for (QLineEdit* champ : fiche.findChildren<QLineEdit*>()) {
            if (!champ->text().isEmpty() && nom.contains(champ->text())) nom_vu = champ->text();
        }
        return QDialog::Rejected;
    });
    QTest::mouseClick(bouton(clients, QStringLiteral("Modifier ✏")), Qt::LeftButton);
    ASSERT_EQ(d.posees().size(), 1u);
    EXPECT_EQ(d.posees().front().titre, QStringLiteral("Client"));
    EXPECT_EQ(d.posees().front().parent, fen.get());
    // The card shows the chosen row's client.
    EXPECT_FALSE(nom_vu.isEmpty()) << nom.toStdString();
}

TEST_F(OngletsPrincipale, UneCopieOuvreLEditeurDeLaFenetreQuiReconstruit) {
    auto* factures = onglet<OngletFactures>(0);
    ASSERT_GT(factures->tbl()->rowCount(), 0);
    factures->tbl()->setCurrentCell(0, 1);
    const std::int64_t avant = compter("SELECT COUNT(*) FROM facture");
    QPointer<QWidget> ancienne = fen->centralWidget();
    test::DemandesScriptees d;
    d.executer_avec([](QDialog&) { return QDialog::Rejected; });
    factures->copier_sel();
    EXPECT_EQ(compter("SELECT COUNT(*) FROM facture"), avant + 1);
    ASSERT_EQ(d.posees().size(), 1u);
    EXPECT_EQ(d.posees().front().genre, test::Demande::Genre::Dialogue);
    EXPECT_TRUE(d.posees().front().titre.endsWith(QStringLiteral("(brouillon)")));
    EXPECT_EQ(d.posees().front().parent, fen.get());
    // The window rebuilt its central area: the new draft is listed there.
    EXPECT_NE(fen->centralWidget(), ancienne.data());
    EXPECT_EQ(onglet<OngletFactures>(0)->tbl()->rowCount(), factures->tbl()->rowCount());
}

TEST_F(OngletsPrincipale, AucunEnteteDeColonneNEstCoupe) {
    for (int i = 0; i < fen->onglets()->count(); ++i) {
        fen->onglets()->setCurrentIndex(i);
        auto* table = fen->onglets()->widget(i)->findChild<QTableWidget*>();
        ASSERT_TRUE(table);
        const QHeaderView* entete = table->horizontalHeader();
        for (int c = 1; c < table->columnCount(); ++c) {
            if (entete->sectionResizeMode(c) == QHeaderView::Stretch) continue;
            SCOPED_TRACE(table->horizontalHeaderItem(c)->text().toStdString());
            EXPECT_GE(table->columnWidth(c), std::min(entete->sectionSizeHint(c), 260));
        }
    }
}
