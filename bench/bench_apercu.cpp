// The printed document, offscreen: building the HTML of a 20-line issued
// invoice (goal: under 20 ms at L) and writing its PDF (goal: under 300 ms at
// L), each at most 1.5 times its cost at S.
// Rows as described in mesure.h.

#include "mesure.h"

#include "app/apercu/rendu.h"

#include "moteur/documents/factures.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/bd.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A 20-line invoice of the base's first client, issued today with the
// company's logo.
std::int64_t facture_20_lignes(moteur::bd::Connexion& conn) {
    const std::int64_t client = conn.valeur("SELECT MIN(id) FROM client WHERE COALESCE(systeme, 0)=0").entier();
    const std::int64_t id = moteur::factures::creer_brouillon(conn, client);
    for (int i = 1; i <= 20; ++i)
        moteur::factures::ajouter_ligne(conn, id, "Travaux — étape " + std::to_string(i), moteur::Decimal(i),
                                        moteur::Decimal::depuis_texte("47.25"));
    moteur::factures::finaliser(conn, id);
    moteur::factures::figer_logo(conn, id);
    conn.commit();
    return id;
}

void mesurer(const banc::Contexte& ctx) {
    moteur::bd::Connexion conn = moteur::bd::connexion(banc::copie_de_travail(ctx, "apercu.db"));
    const std::int64_t id = facture_20_lignes(conn);
    QString html;
    const double rendu = banc::mediane_ms([&] { html = app::apercu::construire_html(conn, id); });
    banc::rapporter("construire_html, facture émise de 20 lignes", rendu, "ms", "maxL=20;ratio=1.5");
    const fs::path pdf = ctx.travail / "facture.pdf";
    const double ecrit = banc::mediane_ms([&] { moteur::pdf::ecrire_html(pdf, html); }, {}, 11);
    banc::rapporter("PDF Lettre de la facture de 20 lignes", ecrit, "ms", "maxL=300;ratio=1.5");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The logo store and the text layout need the widgets' application.
    QApplication application(argc, argv);
    return banc::executer(argc, argv, "zelo_bench_apercu", mesurer);
}
