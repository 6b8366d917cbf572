// The list tabs at one scale: reloading each tab as its window does, and one
// keystroke in the clients search. Rows as described in mesure.h, under the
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

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_onglets", [](const banc::Contexte& ctx) {
        bd::Connexion conn = bd::connexion(ctx.base, true);

        onglets::OngletFactures factures(conn);
        une_annee(factures.f_du(), factures.f_au());
        mesurer_recharger("onglet factures : recharger (une année)", factures);

        onglets::OngletDepenses depenses(conn);
        une_annee(depenses.d_du(), depenses.d_au());
        mesurer_recharger("onglet dépenses : recharger (une année)", depenses);

        onglets::OngletClients clients(conn);
        mesurer_recharger("onglet clients : recharger", clients);
        onglets::OngletCatalogue catalogue(conn);
        mesurer_recharger("onglet catalogue : recharger", catalogue);
        onglets::OngletFournisseurs fournisseurs(conn);
        mesurer_recharger("onglet fournisseurs : recharger", fournisseurs);

        // One more letter typed after a first one: the list follows at once.
        QLineEdit* recherche = clients.cli_filtre();
        rapporter_liste("recherche client : une frappe",
                        banc::mediane_ms([&] { recherche->insert(QStringLiteral("r")); },
                                         [&] { recherche->setText(QStringLiteral("t")); }));
    });
}
