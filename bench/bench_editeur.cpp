// The invoice editor at one scale: opening it on a new document (20 blank
// rows, the clients and the catalogue listed) and on a 20-line draft, and
// one keystroke in a quantity cell with its live totals. Rule "liste": at L
// under 50 ms and at most twice the time at S.

#include "mesure.h"

#include "app/editeur/editeur_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"

#include <QApplication>
#include <QTableWidget>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace bd = moteur::bd;
using app::editeur::EditeurFacture;

namespace {

void rapporter_liste(const std::string& mesure, double ms) { banc::rapporter(mesure, ms, "ms", "liste"); }

// A draft of 20 catalogue lines for a regular client, written through the
// engine in the working copy.
std::int64_t brouillon_de_20_lignes(bd::Connexion& conn) {
    const std::int64_t client = conn.valeur("SELECT id FROM client WHERE COALESCE(systeme,0)=0 ORDER BY id LIMIT 1").entier();
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client, "facture");
    int n = 0;
    conn.pour_chaque("SELECT id FROM article WHERE actif=1 ORDER BY id LIMIT 20", {}, [&](const bd::Ligne& a) {
        moteur::factures::ajouter_ligne(conn, id, std::nullopt, moteur::Decimal(1 + n++ % 3), moteur::Decimal(0),
                                        "taxable", a["id"].entier());
    });
    if (n != 20) throw std::runtime_error("catalogue trop court");
    conn.commit();
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_editeur", [](const banc::Contexte& ctx) {
        bd::Connexion conn = bd::connexion(banc::copie_de_travail(ctx, "editeur.db"));
        std::unique_ptr<EditeurFacture> editeur;

        rapporter_liste("éditeur : ouvrir une nouvelle facture",
                        banc::mediane_ms([&] { editeur = std::make_unique<EditeurFacture>(conn); },
                                         [&] { editeur.reset(); }));
        const std::int64_t id = brouillon_de_20_lignes(conn);
        rapporter_liste("éditeur : ouvrir un brouillon de 20 lignes",
                        banc::mediane_ms([&] { editeur = std::make_unique<EditeurFacture>(conn, id); },
                                         [&] { editeur.reset(); }));

        // One more digit in a quantity: the row's amount and the totals follow.
        QTableWidgetItem* qte = editeur->table->item(3, 2);
        rapporter_liste("éditeur : une frappe dans une quantité",
                        banc::mediane_ms([&] { qte->setText(qte->text() + QStringLiteral("5")); },
                                         [&] { qte->setText(QStringLiteral("2")); }));
    });
}
