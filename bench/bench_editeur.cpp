// The invoice editor at one scale: opening it on a new document (20 blank
// rows, the clients and the catalogue listed) and on a 20-line draft, and
// one keystroke in a quantity cell with its live totals; then a keystroke in
// a credit note of a long invoice issued before its lines froze their
// exemptions, whose taxes its frozen bases cannot tell line by line (the
// live totals ask which lines bore them at every keystroke). Rule "liste":
// at L under 50 ms and at most twice the time at S.

#include "mesure.h"

#include "app/editeur/editeur_facture.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/notes_credit.h"
#include "moteur/documents/taxes.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/lignes_emises.h"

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

// Pairs of catalogue articles at the same price, the first of each pair
// exempt of the TVQ, so that the invoice's TVQ base fits more than one
// choice of lines.
constexpr int PAIRES = 80;

// A credit note of every line of an invoice of `PAIRES` pairs of lines,
// issued through the engine, whose lines then lose what they froze as an
// older base holds them and are decided by the upgrade's own step.
std::int64_t note_d_une_facture_a_verifier(bd::Connexion& conn) {
    const std::int64_t client =
        conn.valeur("SELECT id FROM client WHERE COALESCE(systeme,0)=0 AND COALESCE(exonere,0)=0 ORDER BY id LIMIT 1")
            .entier();
    std::vector<std::int64_t> articles;
    conn.pour_chaque("SELECT id FROM article WHERE actif=1 ORDER BY id DESC LIMIT ?", {2 * PAIRES},
                     [&](const bd::Ligne& a) { articles.push_back(a["id"].entier()); });
    if (articles.size() != 2 * PAIRES) throw std::runtime_error("catalogue trop court");
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client, "facture");
    for (int i = 0; i < PAIRES; ++i) {
        const moteur::Decimal prix = moteur::Decimal(500 + 7 * i) + moteur::Decimal::depuis_texte("0.13");
        for (int j = 0; j < 2; ++j) {
            const std::int64_t article = articles[static_cast<std::size_t>(2 * i + j)];
            moteur::taxes::poser_exemptions(conn, "article", article,
                                            j == 0 ? std::vector<std::string>{"TVQ"} : std::vector<std::string>{},
                                            std::string("Banc"));
            moteur::factures::ajouter_ligne_saisie(conn, id, {"Ligne", moteur::Decimal(1), prix, article});
        }
    }
    conn.commit();
    moteur::factures::finaliser(conn, id, std::string("2025-06-30"));
    const std::string verrou = conn.valeur("SELECT sql FROM sqlite_master WHERE name='verrou_ligne_modification'").texte();
    conn.script("DROP TRIGGER verrou_ligne_modification");
    conn.executer("UPDATE ligne_facture SET exemptions_figees=NULL, exemptions_a_verifier=NULL WHERE facture_id=?", {id});
    conn.script(verrou);
    moteur::lignes_emises::decider_lignes_anciennes(conn);
    conn.commit();
    if (conn.valeur("SELECT COUNT(*) FROM ligne_facture WHERE facture_id=? AND exemptions_a_verifier IS NOT NULL", {id})
            .entier() == 0)
        throw std::runtime_error("la facture dit ce que chaque ligne a porté");
    const std::int64_t note = moteur::notes_credit::creer(conn, id);
    conn.commit();
    return note;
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

        // The same in the credit note: its invoice's frozen bases are read
        // again, what they say of each line is not searched again.
        const std::int64_t note = note_d_une_facture_a_verifier(conn);
        editeur = std::make_unique<EditeurFacture>(conn, note);
        QTableWidgetItem* qte_note = editeur->table->item(3, 2);
        rapporter_liste("éditeur : une frappe dans une note de crédit de " + std::to_string(2 * PAIRES) +
                            " lignes à vérifier",
                        banc::mediane_ms([&] { qte_note->setText(QStringLiteral("0.5")); },
                                         [&] { qte_note->setText(QStringLiteral("1")); }));
    });
}
