// The printed document, offscreen: building the HTML of a 20-line issued
// invoice (goal: under 20 ms at L) and writing its PDF (goal: under 300 ms at
// L), each at most 1.5 times its cost at S; and both for the longest
// document accepted, 1,000 lines (goal: under 10 s); and the clients' list
// PDF when every name is one word of the longest length accepted (goal: at
// most twice the same list with the names as they are).
// Rows as described in mesure.h.

#include "mesure.h"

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
    // The clients' list PDF with every name one unbroken word of the longest
    // length accepted, against the same list with the names as they are: the
    // page layout costs about the same whatever the names.
    conn.script("CREATE TEMP TABLE noms AS SELECT id, nom, compagnie FROM client");
    const auto noms = [&](bool longs) {
        conn.executer(longs ? "UPDATE client SET nom=substr(replace(hex(randomblob(100)), '0', 'W'), 1, 200), "
                              "compagnie=NULL WHERE COALESCE(systeme, 0)=0"
                            : "UPDATE client SET nom=(SELECT nom FROM noms WHERE noms.id=client.id), "
                              "compagnie=(SELECT compagnie FROM noms WHERE noms.id=client.id)");
        conn.commit();
    };
    const auto liste = [&] {
        moteur::rapport_listes::generer(conn, "clients", ctx.travail, std::nullopt, true, "pdf", "liste.pdf");
    };
    const banc::Paire paire = banc::mediane_paire({liste, [&] { noms(true); }}, {liste, [&] { noms(false); }}, 3);
    banc::rapporter_contre_plancher("PDF de la liste des clients, noms d'un seul mot de 200 caractères", paire,
                                    "plancher=2");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The logo store and the text layout need the widgets' application.
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_apercu", mesurer);
}
