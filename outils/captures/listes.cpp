// Captures of the main window's lists as the user works them: the invoices
// sorted by their total, highest first, a row current; an overdue line of
// "À faire" taken, its invoice chosen in the list for its reminder.

#include "commun.h"

#include "app/commun/roles.h"
#include "app/principale/fenetre_principale.h"

#include "moteur/demarrage/connexion_active.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

namespace fs = std::filesystem;

constexpr int COLONNE_TOTAL = 5;

bool capturer_tri(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    auto* table = fenetre.findChild<QTableWidget*>(QStringLiteral("tbl"));
    if (table == nullptr || table->rowCount() < 3) return false;
    table->setCurrentCell(2, 1);
    table->selectRow(2);
    // As two clicks on "Total" leave it.
    table->horizontalHeader()->setSortIndicator(COLONNE_TOTAL, Qt::DescendingOrder);
    return captures::enregistrer(fenetre, dossier / "principale_tri_total.png");
}

bool capturer_impayee(const fs::path& dossier) {
    moteur::bd::ConnexionActive source(moteur::migrations_moteur::ouvrir_et_migrer());
    app::FenetrePrincipale fenetre(source);
    auto* bascule = fenetre.findChild<QToolButton*>(QStringLiteral("b_a_faire"));
    if (bascule == nullptr) return false;
    bascule->setChecked(true);
    fenetre.onglets()->setCurrentIndex(2);
    const auto* liste = fenetre.findChild<QListWidget*>(QStringLiteral("liste_a_faire"));
    for (int i = 0; liste != nullptr && i < liste->count(); ++i) {
        if (liste->item(i)->data(app::ROLE_TYPE).toString() != QStringLiteral("en_retard")) continue;
        fenetre._executer_due(liste->item(i));
        return captures::enregistrer(fenetre, dossier / "principale_a_faire_impayee.png");
    }
    return false;
}

const captures::Inscription tri{{"principale_tri", captures::Compagnie::demonstration, capturer_tri}};
const captures::Inscription impayee{{"principale_a_faire_impayee", captures::Compagnie::demonstration, capturer_impayee}};

}  // namespace
