// A client workbook as large as the reader accepts (200,000 rows of ten
// columns, 2,000,000 cells, every text shared, some 8 MB on disk) read the
// way the import dialog reads it, then imported into the company, the
// progress told all the way. Goal: the window is never left without a word
// (both steps run under a progress box the user may stop), each step within
// a bounded time, and the whole within the memory of every benchmark.

#include "classeur_geant.h"
#include "mesure.h"

#include "moteur/echange/echange.h"
#include "moteur/stockage/bd.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// The progress as the box hears it: how often, and whether it reached the end.
struct Ecoute {
    std::uint64_t appels = 0;
    bool fini = false;
    moteur::Suivi suivi() {
        return [this](std::uint64_t fait, std::uint64_t total) {
            ++appels;
            fini = fait == total;
            return true;
        };
    }
};

void mesurer(const banc::Contexte& ctx) {
    const auto fichier = ctx.travail / "clients.xlsx";
    const banc::ClasseurGeant forme;
    const std::uint64_t octets = banc::ecrire_classeur_geant(fichier, forme);
    banc::rapporter("classeur de clients lu (taille sur disque)", static_cast<double>(octets) / (1024.0 * 1024.0),
                    "MiB", "info");

    Ecoute lecture;
    moteur::echange::Tableau tableau;
    const double lire_ms = banc::duree_ms([&] { tableau = moteur::echange::lire_tableau(fichier, lecture.suivi()); });
    if (tableau.lignes.size() != forme.lignes || !lecture.fini) throw std::runtime_error("classeur mal lu");
    banc::rapporter("lire_tableau (classeur de 2 000 000 cellules)", lire_ms, "ms", "max=6000");

    const auto base = banc::copie_de_travail(ctx, "classeur.db");
    moteur::bd::Connexion conn = moteur::bd::connexion(base);
    Ecoute import;
    moteur::echange::RapportClients r;
    const double importer_ms = banc::duree_ms([&] {
        r = moteur::echange::importer_clients(conn, tableau.entetes, tableau.lignes, {}, true, import.suivi());
    });
    conn.rollback();
    if (r.importes + static_cast<std::int64_t>(r.doublons.size()) != static_cast<std::int64_t>(forme.lignes) ||
        !import.fini)
        throw std::runtime_error("lignes perdues");
    banc::rapporter("importer_clients (ses 200 000 lignes)", importer_ms, "ms", "max=15000");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_classeur", mesurer); }
