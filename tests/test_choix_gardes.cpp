// The record the user chose in a list stays chosen, wherever it now stands,
// through every filter, period, sort, refresh and reload of its list while
// it is listed; while it is not, no row is chosen (never another record),
// and once a filter lists it again, it is chosen again.
// Every list of the main window's tabs is driven at random, at fixed seeds,
// through its own controls as the user reaches them (filters, period,
// sorts, the window refreshed, the tab left and taken again), and so are
// the lists of the recurring invoices, the closed years and the settings'
// taxes.

#include "support/clavier.h"
#include "support/demandes_scriptees.h"
#include "support/fenetre_test.h"
#include "support/graines.h"
#include "support/placer.h"

#include "app/annee/registre.h"
#include "app/apercu/apercu_facture.h"
#include "app/commun/roles.h"
#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_fournisseurs.h"
#include "app/parametres/dialogue_parametres.h"
#include "app/parametres/fenetre_recurrences.h"

#include "moteur/documents/fermeture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using test::laisser_placer;

// A row's record: its first cell's id and kind.
using Fiche = std::pair<QVariant, QVariant>;

std::optional<Fiche> fiche_de(const QTableWidget& t, int rangee) {
    const QTableWidgetItem* tete = rangee >= 0 ? t.item(rangee, 0) : nullptr;
    if (tete == nullptr) return std::nullopt;
    return Fiche{tete->data(app::ROLE_ID), tete->data(app::ROLE_TYPE)};
}

int rangee_de(const QTableWidget& t, const Fiche& f) {
    for (int r = 0; r < t.rowCount(); ++r) {
        if (fiche_de(t, r) == f) return r;
    }
    return -1;
}

// A row chosen as the user chooses it: a click on one of its texts.
void cliquer_rangee(QTableWidget& t, int rangee) {
    const int colonne = std::min(2, t.columnCount() - 1);
    t.scrollToItem(t.item(rangee, colonne));
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(t.item(rangee, colonne)).center());
}

void cliquer_titre(QTableWidget& t, int colonne) {
    QHeaderView* entete = t.horizontalHeader();
    t.scrollToItem(t.item(std::max(t.currentRow(), 0), colonne));
    const QPoint ici(entete->sectionViewportPosition(colonne) + entete->sectionSize(colonne) / 2, entete->height() / 2);
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {}, ici);
}

void cliquer(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

QPushButton* bouton(const QWidget& racine, const QString& texte) {
    for (QPushButton* b : racine.findChildren<QPushButton*>()) {
        if (b->text().contains(texte)) return b;
    }
    ADD_FAILURE() << "pas de bouton « " << texte.toStdString() << " »";
    return nullptr;
}

// One list walked: what it holds, what is chosen, what was done to it.
struct Marche {
    QTableWidget* table;
    std::optional<Fiche> choisie;
    QStringList gestes;
    QStringList fautes;
    // Looks where the record chosen was listed, and chosen.
    int gardees = 0;

    // After each gesture: the record chosen is the current row, alone
    // selected, while it is listed (hidden by a filter, then listed again
    // too); else no row is selected (the keyboard may stand on one, as a
    // list it reaches does).
    void regarder(const QString& geste) {
        gestes << geste;
        const int attendue = choisie ? rangee_de(*table, *choisie) : -1;
        QSet<int> choisies;
        for (const QModelIndex& i : table->selectionModel()->selectedIndexes()) choisies << i.row();
        if (attendue < 0 ? choisies.isEmpty() : (table->currentRow() == attendue && choisies == QSet<int>{attendue})) {
            if (attendue >= 0) ++gardees;
            return;
        }
        fautes << table->objectName() + QStringLiteral(" : après « ") + gestes.join(QStringLiteral(" › ")) +
                      QStringLiteral(" », rangée courante %1 au lieu de %2, %3 rangée(s) choisie(s)")
                          .arg(table->currentRow())
                          .arg(attendue)
                          .arg(choisies.size());
    }

    void choisir(QRandomGenerator& hasard) {
        if (table->rowCount() == 0) return;
        const int r = hasard.bounded(table->rowCount());
        cliquer_rangee(*table, r);
        choisie = fiche_de(*table, r);
        regarder(QStringLiteral("rangée %1 choisie").arg(r));
    }

    void trier(QRandomGenerator& hasard) {
        if (table->rowCount() == 0) return;
        const int colonne = 1 + hasard.bounded(table->columnCount() - 1);
        cliquer_titre(*table, colonne);
        regarder(QStringLiteral("tri par la colonne %1").arg(colonne));
    }
};

// A list's period set to random days of the demonstration's years, then
// « Appliquer ».
void changer_periode(QWidget& onglet, const char* du, const char* au, QRandomGenerator& hasard) {
    auto* champ_du = onglet.findChild<app::widgets_dates::ChampDate*>(QString::fromLatin1(du));
    auto* champ_au = onglet.findChild<app::widgets_dates::ChampDate*>(QString::fromLatin1(au));
    ASSERT_TRUE(champ_du && champ_au);
    const QDate debut = QDate(2025, 1, 1).addDays(hasard.bounded(700));
    champ_du->setDate(debut);
    champ_au->setDate(debut.addDays(hasard.bounded(400)));
    cliquer(bouton(onglet, QStringLiteral("Appl&iquer")));
}

class ChoixGardes : public test::FenetreTest {
protected:
    void SetUp() override {
        FenetreTest::SetUp();
        demonstration_complete();
    }

    std::vector<unsigned> graines() { return test::graines_demandees("ZELO_GRAINES_CHOIX", {1, 2, 3}); }

    void montrer_onglet(app::FenetrePrincipale& f, QWidget* onglet) {
        QTabWidget* onglets = f.onglets();
        for (int i = 0; i < onglets->count(); ++i) {
            if (onglets->widget(i) == onglet || onglets->widget(i)->isAncestorOf(onglet)) onglets->setCurrentIndex(i);
        }
        laisser_placer();
    }

    // The window refreshed, or the tab left for another and taken again.
    void rafraichir_ou_revenir(app::FenetrePrincipale& f, QWidget* onglet, Marche& m, QRandomGenerator& hasard) {
        if (hasard.bounded(2) == 0) {
            f.rafraichir();
            m.regarder(QStringLiteral("fenêtre rafraîchie"));
            return;
        }
        QTabWidget* onglets = f.onglets();
        onglets->setCurrentIndex((onglets->currentIndex() + 1) % onglets->count());
        f.rafraichir();
        montrer_onglet(f, onglet);
        m.regarder(QStringLiteral("onglet quitté puis repris"));
    }
};

TEST_F(ChoixGardes, LaFactureChoisieResteChoisieParLeFiltreEtSeVisualise) {
    app::FenetrePrincipale& f = ouvrir();
    f.show();
    auto* onglet = f.findChild<app::onglets::OngletFactures*>();
    ASSERT_NE(onglet, nullptr);
    montrer_onglet(f, onglet);
    QTableWidget* t = onglet->tbl();
    // Sorted by total, largest first, an invoice still to receive chosen.
    cliquer_titre(*t, 5);
    cliquer_titre(*t, 5);
    int a_recevoir = -1;
    for (int r = 0; r < t->rowCount() && a_recevoir < 0; ++r) {
        if (t->item(r, 0)->data(app::ROLE_STATUT).toString() == QStringLiteral("a_recevoir")) a_recevoir = r;
    }
    ASSERT_GE(a_recevoir, 0);
    cliquer_rangee(*t, a_recevoir);
    const qlonglong id = t->item(a_recevoir, 0)->data(app::ROLE_ID).toLongLong();
    auto* statut = onglet->findChild<QComboBox*>(QStringLiteral("filtre_statut"));
    ASSERT_NE(statut, nullptr);
    for (const QString& filtre : {QStringLiteral("🟠 À recevoir"), QStringLiteral("Tous les statuts")}) {
        SCOPED_TRACE(filtre.toStdString());
        statut->setFocus(Qt::TabFocusReason);
        while (statut->currentText() != filtre) {
            QTest::keyClick(statut, statut->currentIndex() < statut->findText(filtre) ? Qt::Key_Down : Qt::Key_Up);
        }
        ASSERT_GE(t->currentRow(), 0) << "plus aucune rangée choisie";
        EXPECT_EQ(t->item(t->currentRow(), 0)->data(app::ROLE_ID).toLongLong(), id);
        EXPECT_EQ(t->selectionModel()->selectedRows().size(), 1);
        test::DemandesScriptees q;
        std::int64_t vu = 0;
        q.executer_avec([&](QDialog& d) {
            vu = dynamic_cast<app::apercu::ApercuFacture&>(d).fid;
            return int(QDialog::Rejected);
        });
        cliquer(bouton(*onglet, QStringLiteral("&Visualiser")));
        EXPECT_EQ(vu, id);
        EXPECT_TRUE(q.boites().empty());
    }
}

TEST_F(ChoixGardes, LaFicheChoisieResteChoisieAuHasardDansChaqueListe) {
    app::FenetrePrincipale& f = ouvrir();
    f.show();
    auto* factures = f.findChild<app::onglets::OngletFactures*>();
    auto* depenses = f.findChild<app::onglets::OngletDepenses*>();
    auto* clients = f.findChild<app::onglets::OngletClients*>();
    auto* catalogue = f.findChild<app::onglets::OngletCatalogue*>();
    auto* fournisseurs = f.findChild<app::onglets::OngletFournisseurs*>();
    ASSERT_TRUE(factures && depenses && clients && catalogue && fournisseurs);
    QStringList fautes;
    int choisies_gardees = 0;
    // Each list keeps the record chosen in it from one seed to the next, as
    // the program does.
    std::map<QTableWidget*, std::optional<Fiche>> choisies;
    for (const unsigned graine : graines()) {
        QRandomGenerator hasard(graine);
        const struct {
            QWidget* onglet;
            QTableWidget* table;
            // The list's own filters, one at random.
            std::function<QString(QRandomGenerator&)> filtrer;
        } listes[] = {
            {factures, factures->tbl(),
             [&](QRandomGenerator& h) {
                 if (h.bounded(3) == 0) {
                     changer_periode(*factures, "f_du", "f_au", h);
                     return QStringLiteral("période");
                 }
                 const bool client = h.bounded(2) == 0;
                 QComboBox* c = client ? factures->filtre_client()
                                       : factures->findChild<QComboBox*>(QStringLiteral("filtre_statut"));
                 c->setCurrentIndex(h.bounded(c->count()));
                 return (client ? QStringLiteral("client ") : QStringLiteral("statut ")) + c->currentText();
             }},
            {depenses, depenses->tbl_dep(),
             [&](QRandomGenerator& h) {
                 changer_periode(*depenses, "d_du", "d_au", h);
                 return QStringLiteral("période");
             }},
            {clients, clients->tbl_cli(),
             [&](QRandomGenerator& h) {
                 if (h.bounded(3) == 0) {
                     clients->findChild<QCheckBox*>(QStringLiteral("cli_archives"))->click();
                     return QStringLiteral("archivés");
                 }
                 auto* recherche = clients->findChild<QLineEdit*>(QStringLiteral("cli_filtre"));
                 const QStringList bouts{QString(), QStringLiteral("a"), QStringLiteral("ri"), QStringLiteral("Tr"),
                                         QStringLiteral("é"), QStringLiteral("zz")};
                 recherche->clear();
                 test::clavier::taper(recherche, bouts.at(h.bounded(bouts.size())));
                 return QStringLiteral("recherche « ") + recherche->text() + QStringLiteral(" »");
             }},
            // Lists without a filter of their own: filled again as they stand.
            {catalogue, catalogue->tbl_art(),
             [&](QRandomGenerator&) {
                 catalogue->recharger();
                 return QStringLiteral("rechargée");
             }},
            {fournisseurs, fournisseurs->tbl_fo(),
             [&](QRandomGenerator&) {
                 fournisseurs->recharger();
                 return QStringLiteral("rechargée");
             }},
        };
        for (const auto& l : listes) {
            montrer_onglet(f, l.onglet);
            Marche m{l.table, choisies[l.table], {QStringLiteral("graine %1").arg(graine)}, {}};
            m.regarder(QStringLiteral("onglet montré"));
            m.choisir(hasard);
            for (int pas = 0; pas < 15; ++pas) {
                switch (hasard.bounded(5)) {
                case 0: m.choisir(hasard); break;
                case 1: m.trier(hasard); break;
                case 2: rafraichir_ou_revenir(f, l.onglet, m, hasard); break;
                default: m.regarder(l.filtrer(hasard)); break;
                }
            }
            choisies_gardees += m.gardees;
            choisies[l.table] = m.choisie;
            fautes << m.fautes;
        }
    }
    // The walk kept records chosen through its gestures, not only none.
    EXPECT_GT(choisies_gardees, 40);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

// The lists of the windows of their own: a row chosen, sorted, the list
// filled again as its actions fill it.
TEST_F(ChoixGardes, LaFicheChoisieResteChoisieDansLesListesDesFenetres) {
    // Three years closed, one of them reopened since.
    for (const char* annee : {"2022", "2023", "2024"}) {
        moteur::fermeture::fermer(base(), std::string(annee) + "-01-01", std::string(annee) + "-12-31");
    }
    moteur::fermeture::rouvrir(base(), moteur::fermeture::liste(base()).back()["id"].entier(), std::string("Oubli"));
    base().commit();
    ouvrir();
    app::parametres::FenetreRecurrences recurrences(*source, [](QWidget*, std::int64_t) {});
    app::annee::RegistreAnnees registre([this]() -> moteur::bd::Connexion& { return base(); }, [] {});
    app::parametres::DialogueParametres parametres(*source, nullptr, QStringLiteral("taxes"));
    const struct {
        const char* nom;
        QWidget* fenetre;
        QTableWidget* table;
        std::function<void()> recharger;
    } listes[] = {
        {"récurrences", &recurrences, recurrences.table, [&] { recurrences._recharger(); }},
        {"années fermées", &registre, registre.table(), [&] { registre.recharger(); }},
        {"taxes", &parametres, parametres._tbl_taxes, [&] { parametres._recharger_taxes(); }},
    };
    QStringList fautes;
    std::map<QTableWidget*, std::optional<Fiche>> choisies;
    for (const unsigned graine : graines()) {
        QRandomGenerator hasard(graine);
        for (const auto& l : listes) {
            SCOPED_TRACE(l.nom);
            ASSERT_NE(l.table, nullptr);
            l.fenetre->show();
            laisser_placer();
            ASSERT_GT(l.table->rowCount(), 0) << "une liste vide ne montre rien";
            Marche m{l.table, choisies[l.table], {QStringLiteral("%1, graine %2").arg(QString::fromUtf8(l.nom)).arg(graine)}, {}};
            m.choisir(hasard);
            for (int pas = 0; pas < 12; ++pas) {
                switch (hasard.bounded(3)) {
                case 0: m.choisir(hasard); break;
                case 1:
                    if (l.table->isSortingEnabled()) m.trier(hasard);
                    break;
                default:
                    l.recharger();
                    m.regarder(QStringLiteral("rechargée"));
                    break;
                }
            }
            fautes << m.fautes;
            choisies[l.table] = m.choisie;
            l.fenetre->hide();
        }
    }
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
