// The year-end package for the accountant, for the year 2024 of the cached
// company: the workbook, a PDF of every invoice and credit note of the year
// drawn through the program's renderer, the database copy and the read-me.
// Reported at S and L without a goal of its own; the workbook alone has its
// goal in bench_rapport.

#include "mesure.h"

#include "app/rapports/document_pdf.h"

#include "moteur/commun/json.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char DEBUT[] = "2024-01-01";
constexpr char FIN[] = "2024-12-31";

void mesurer_paquet(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "paquet.db");
    moteur::bd::Connexion conn = moteur::bd::connexion(base);
    const fs::path destination = ctx.travail / "paquets";
    moteur::config::ecrire(conn, "sauvegarde", moteur::Json{{"dossier", destination.string()}});
    conn.commit();
    std::size_t nb_pdf = 0;
    const double ms = banc::duree_ms([&] {
        nb_pdf = moteur::paquet_comptable::preparer(conn, DEBUT, FIN, app::rapports::pdf_document(conn, nullptr))
                     .pdfs.size();
    });
    std::fprintf(stderr, "%s : %zu PDF\n", ctx.echelle.c_str(), nb_pdf);
    banc::rapporter("paquet de fin d'année (année 2024, un PDF par document)", ms, "ms", "");
}

}  // namespace

// The PDFs are drawn by the widgets' application: it is made before
// banc::executer, which then keeps it.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    return banc::executer(argc, argv, "zelo_bench_paquet", mesurer_paquet);
}
