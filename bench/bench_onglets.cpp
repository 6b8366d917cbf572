// The list tabs at one scale: reloading each tab as its window does, a click
// on a column's title and a reload that keeps its order, and one keystroke
// in the clients search. Rows as described in mesure.h, under the
// lists' own goal: at L under 50 ms and at most twice the time at S.

#include "mesure.h"

#include "app/commun/widgets_dates.h"
#include "app/onglets/onglet_catalogue.h"
#include "app/onglets/onglet_clients.h"
#include "app/onglets/onglet_depenses.h"
#include "app/onglets/onglet_factures.h"
#include "app/onglets/onglet_fournisseurs.h"

#include "moteur/commun/horloge.h"
#include "moteur/stockage/bd.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QLineEdit>

#include <cstdlib>

namespace bd = moteur::bd;
namespace onglets = app::onglets;

namespace {

void rapporter_liste(const std::string& mesure, double ms) { banc::rapporter(mesure, ms, "ms", "liste"); }

// A year's period ending today, as the user widens the bar.
void une_annee(app::widgets_dates::ChampDate* du, app::widgets_dates::ChampDate* au) {
    const QDate aujourdhui = moteur::horloge::aujourdhui();
    du->setDate(aujourdhui.addYears(-1).addDays(1));
    au->setDate(aujourdhui);
}

void mesurer_recharger(const std::string& mesure, onglets::OngletListe& onglet) {
    rapporter_liste(mesure, banc::mediane_ms([&] { onglet.recharger(); }));
}

// A click on the title of `colonne`, each time the other way round, as two
// clicks on one title go; then the reloads that keep the order chosen. A
// sort grows as n log n: at L, with nearly three times the rows of S (the
// catalogue), it may take up to four times as long, a click staying well
// under what a keystroke may take, a reload under a list's.
void mesurer_tri(const std::string& liste, onglets::OngletListe& onglet, QTableWidget* table, int colonne) {
    QHeaderView* entete = table->horizontalHeader();
    Qt::SortOrder ordre = Qt::AscendingOrder;
    const QString titre = table->horizontalHeaderItem(colonne)->text();
    banc::rapporter(liste + " : trier par " + titre.toLower().toStdString(), banc::mediane_ms([&] {
                        entete->setSortIndicator(colonne, ordre);
                        ordre = ordre == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
                    }),
                    "ms", "maxL=20;ratio=4");
    banc::rapporter(liste + " : recharger trié", banc::mediane_ms([&] { onglet.recharger(); }), "ms",
                    "maxL=50;ratio=4");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_onglets", [](const banc::Contexte& ctx) {
        bd::Connexion conn = bd::connexion(ctx.base, true);

        onglets::OngletFactures factures(conn);
        une_annee(factures.f_du(), factures.f_au());
        mesurer_recharger("onglet factures : recharger (une année)", factures);
        mesurer_tri("onglet factures", factures, factures.tbl(), 5);

        onglets::OngletDepenses depenses(conn);
        une_annee(depenses.d_du(), depenses.d_au());
        mesurer_recharger("onglet dépenses : recharger (une année)", depenses);

        onglets::OngletClients clients(conn);
        mesurer_recharger("onglet clients : recharger", clients);
        onglets::OngletCatalogue catalogue(conn);
        mesurer_recharger("onglet catalogue : recharger", catalogue);
        // Names in French order: the slowest comparison.
        mesurer_tri("onglet catalogue", catalogue, catalogue.tbl_art(), 2);
        onglets::OngletFournisseurs fournisseurs(conn);
        mesurer_recharger("onglet fournisseurs : recharger", fournisseurs);

        // One more letter typed after a first one: the list follows at once.
        QLineEdit* recherche = clients.cli_filtre();
        rapporter_liste("recherche client : une frappe",
                        banc::mediane_ms([&] { recherche->insert(QStringLiteral("r")); },
                                         [&] { recherche->setText(QStringLiteral("t")); }));
    });
}
