// The year-end package for the accountant, for the year 2024 of the cached
// company: the workbook, a PDF of every invoice and credit note of the year
// drawn through the program's renderer by one thread per core, the database
// copy and the read-me. Goal: under 15 s, and at most 1.5 times its floor:
// one PDF's time on one thread, times the documents, divided by the cores
// (the PDFs are nearly all of the work). One PDF's time is the mean of a
// sample of the year's documents drawn one after the other by one thread, half
// before the package and half after, so that the machine's moment weighs on
// both. The workbook alone has its own goal in bench_rapport.

#include "mesure.h"

#include "app/rapports/document_pdf.h"

#include "moteur/commun/json.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/config.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace paquet = moteur::paquet_comptable;

namespace {

constexpr char DEBUT[] = "2024-01-01";
constexpr char FIN[] = "2024-12-31";
// Documents drawn for one PDF's time, in each of the two halves.
constexpr std::size_t ECHANTILLON = 120;

// Every n-th document of the year, from `premier`: a sample spread over it.
std::vector<paquet::DocumentPaquet> echantillon(const std::vector<paquet::DocumentPaquet>& docs, std::size_t premier) {
    std::vector<paquet::DocumentPaquet> choisis;
    const std::size_t pas = std::max<std::size_t>(1, docs.size() / ECHANTILLON);
    for (std::size_t i = premier; i < docs.size() && choisis.size() < ECHANTILLON; i += pas) choisis.push_back(docs[i]);
    return choisis;
}

// Wall time of drawing `docs` one after the other on one thread, reading
// through its own connection, as one thread of the package does.
double un_fil_ms(const fs::path& base, const paquet::EcrirePdf& ecrire, const std::vector<paquet::DocumentPaquet>& docs,
                 const fs::path& dossier) {
    fs::create_directories(dossier);
    double ms = 0;
    std::thread fil([&] {
        moteur::bd::Connexion conn = moteur::bd::connexion_consultation(base, std::nullopt);
        ms = banc::duree_ms([&] {
            for (const paquet::DocumentPaquet& d : docs) ecrire(conn, d.id, dossier / fs::path(d.fichier));
        });
    });
    fil.join();
    return ms;
}

void mesurer_paquet(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "paquet.db");
    moteur::bd::Connexion conn = moteur::bd::connexion(base);
    moteur::config::ecrire(conn, "sauvegarde", moteur::Json{{"dossier", (ctx.travail / "paquets").string()}});
    conn.commit();
    const paquet::EcrirePdf ecrire = app::rapports::ecrire_pdf_document;
    const std::vector<paquet::DocumentPaquet> docs = paquet::documents(conn, DEBUT, FIN);
    const auto avant = echantillon(docs, 0);
    const auto apres = echantillon(docs, 1);

    const double ms_avant = un_fil_ms(base, ecrire, avant, ctx.travail / "echantillon");
    std::size_t nb_pdf = 0;
    const double ms = banc::duree_ms([&] { nb_pdf = paquet::preparer(conn, DEBUT, FIN, ecrire).pdfs.size(); });
    const double ms_apres = un_fil_ms(base, ecrire, apres, ctx.travail / "echantillon");

    const double un_pdf_ms = (ms_avant + ms_apres) / static_cast<double>(avant.size() + apres.size());
    const unsigned coeurs = std::max(1u, std::thread::hardware_concurrency());
    const double plancher = un_pdf_ms * static_cast<double>(docs.size()) / coeurs;
    std::fprintf(stderr, "%s : %zu PDF, %.2f ms par PDF sur un fil, %u cœurs\n", ctx.echelle.c_str(), nb_pdf, un_pdf_ms,
                 coeurs);
    banc::rapporter("paquet de fin d'année (année 2024, un PDF par document)", ms, "ms", "max=15000,plancher=1.5",
                    banc::Plancher{plancher, ms / plancher});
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
