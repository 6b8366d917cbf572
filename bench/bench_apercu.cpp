// The printed document, offscreen: building the HTML of a 20-line issued
// invoice (goal: under 20 ms at L) and writing its PDF (goal: under 300 ms at
// L), each at most 1.5 times its cost at S; and both for the longest
// document accepted, 1,000 lines (goal: under 10 s); the clients' list PDF
// with every column and the archived clients (2,000 rows at S, 6,500 at L;
// goals: under 1 s and at most twice its floor, the same rows read by the
// list's own row source and their cell texts drawn one by one by the
// painter); and that list when every name is one word of the longest length
// accepted (goal: at most twice the same floor).
// Rows as described in mesure.h.

#include "mesure.h"
#include "planchers.h"

#include "app/apercu/rendu.h"

#include "moteur/documents/factures.h"
#include "moteur/rapports/pdf.h"
#include "moteur/rapports/rapport_listes.h"
#include "moteur/stockage/bd.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// An invoice of `n` lines of the base's first client, issued today with the
// company's logo.
std::int64_t facture_de(moteur::bd::Connexion& conn, int n) {
    const std::int64_t client = conn.valeur("SELECT MIN(id) FROM client WHERE COALESCE(systeme, 0)=0").entier();
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client);
    for (int i = 1; i <= n; ++i)
        moteur::factures::ajouter_ligne(conn, id, "Travaux — étape " + std::to_string(i), moteur::Decimal(i),
                                        moteur::Decimal::depuis_texte("47.25"));
    moteur::factures::finaliser(conn, id);
    moteur::factures::figer_logo(conn, id);
    conn.commit();
    return id;
}

void mesurer(const banc::Contexte& ctx) {
    moteur::bd::Connexion conn = moteur::bd::connexion(banc::copie_de_travail(ctx, "apercu.db"));
    const std::int64_t id = facture_de(conn, 20);
    QString html;
    const double rendu = banc::mediane_ms([&] { html = app::apercu::construire_html(conn, id); });
    banc::rapporter("construire_html, facture émise de 20 lignes", rendu, "ms", "maxL=20;ratio=1.5");
    const fs::path pdf = ctx.travail / "facture.pdf";
    const double ecrit = banc::mediane_ms([&] { moteur::pdf::ecrire_html(pdf, html); }, {}, 11);
    banc::rapporter("PDF Lettre de la facture de 20 lignes", ecrit, "ms", "maxL=300;ratio=1.5");
    // The longest document accepted: a few seconds, never minutes.
    const std::int64_t longue = facture_de(conn, 1000);
    const double mille = banc::mediane_ms(
        [&] { moteur::pdf::ecrire_html(pdf, app::apercu::construire_html(conn, longue)); }, {}, 3);
    banc::rapporter("HTML et PDF de la facture de 1 000 lignes (la plus longue permise)", mille, "ms", "max=10000");
    const auto liste = [&] {
        moteur::rapport_listes::generer(conn, "clients", ctx.travail, std::nullopt, true, "pdf", "liste.pdf");
    };
    const auto plancher = [&] {
        const auto& colonnes = moteur::rapport_listes::COLONNES.at("clients");
        const auto t = moteur::rapport_listes::_tableau_pdf("", "", colonnes,
                                                            moteur::rapport_listes::_lignes_clients(conn, true));
        banc::tableau_au_peintre(ctx.travail / "plancher.pdf", t.lignes, colonnes.size() > 6);
    };
    banc::rapporter_contre_plancher("PDF de la liste des clients (toutes les colonnes, archivés compris)",
                                    banc::mediane_paire({liste}, {plancher}, 7), "max=1000,plancher=2");
    // The same list with every name one unbroken word of the longest length
    // accepted, against the same rows drawn by the painter: each name broken
    // over several lines costs no more than its letters.
    conn.script("CREATE TEMP TABLE noms AS SELECT id, nom, compagnie FROM client");
    const auto noms = [&](bool longs) {
        conn.executer(longs ? "UPDATE client SET nom=substr(replace(hex(randomblob(100)), '0', 'W'), 1, 200), "
                              "compagnie=NULL WHERE COALESCE(systeme, 0)=0"
                            : "UPDATE client SET nom=(SELECT nom FROM noms WHERE noms.id=client.id), "
                              "compagnie=(SELECT compagnie FROM noms WHERE noms.id=client.id)");
        conn.commit();
    };
    noms(true);
    banc::rapporter_contre_plancher("PDF de la liste des clients, noms d'un seul mot de 200 caractères",
                                    banc::mediane_paire({liste}, {plancher}, 3), "plancher=2");
    noms(false);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The logo store and the text layout need the widgets' application.
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_apercu", mesurer);
}
