// The invoice editor at one scale: opening it on a new document (20 blank
// rows, the clients and the catalogue listed) and on a 20-line document, and
// one keystroke in a quantity cell with its live totals. Rule "liste": at L
// under 50 ms and at most twice the time at S.

#include "mesure.h"

#include "app/editeur/editeur_facture.h"

#include "moteur/bd.h"

#include <QApplication>
#include <QTableWidget>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace bd = moteur::bd;
using app::editeur::EditeurFacture;

namespace {

void rapporter_liste(const std::string& mesure, double ms) { banc::rapporter(mesure, ms, "ms", "liste"); }

// A stored document of exactly 20 lines: opening it loads what a 20-line
// draft loads.
std::int64_t document_de_20_lignes(bd::Connexion& conn) {
    const bd::Valeur id = conn.valeur(
        "SELECT facture_id FROM ligne_facture GROUP BY facture_id HAVING COUNT(*)=20 ORDER BY facture_id DESC LIMIT 1");
    if (id.est_nul()) throw std::runtime_error("aucun document de 20 lignes");
    return id.entier();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_editeur", [](const banc::Contexte& ctx) {
        bd::Connexion conn = bd::connexion(ctx.base, true);
        std::unique_ptr<EditeurFacture> editeur;

        rapporter_liste("éditeur : ouvrir une nouvelle facture",
                        banc::mediane_ms([&] { editeur = std::make_unique<EditeurFacture>(conn); },
                                         [&] { editeur.reset(); }));
        const std::int64_t id = document_de_20_lignes(conn);
        rapporter_liste("éditeur : ouvrir un document de 20 lignes",
                        banc::mediane_ms([&] { editeur = std::make_unique<EditeurFacture>(conn, id); },
                                         [&] { editeur.reset(); }));

        // One more digit in a quantity: the row's amount and the totals follow.
        QTableWidgetItem* qte = editeur->table->item(3, 2);
        rapporter_liste("éditeur : une frappe dans une quantité",
                        banc::mediane_ms([&] { qte->setText(qte->text() + QStringLiteral("5")); },
                                         [&] { qte->setText(QStringLiteral("2")); }));
    });
}
