// The accountant's full workbook for one calendar year, the last one closed
// (2024: the whole year at L, its second half at S). Goal: under 2 s.
// Rows as described in mesure.h.

#include "mesure.h"

#include "moteur/bd.h"
#include "moteur/rapport_xlsx.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int REPETITIONS_RAPPORT = 3;

void mesurer_classeur(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "rapport.db");
    moteur::bd::Connexion conn = moteur::bd::connexion(base);
    const fs::path dossier = ctx.travail / "rapports";
    const double ms = banc::mediane_ms(
        [&] { moteur::rapport_xlsx::generer(conn, "2024-01-01", "2024-12-31", dossier); },
        [&] { fs::remove_all(dossier); }, REPETITIONS_RAPPORT);
    banc::rapporter("rapport_xlsx::generer (classeur de l'année 2024)", ms, "ms", "max=2000");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_rapport", mesurer_classeur); }
