/*
 * Carries a benchmark program from its command line to its printed rows. `executer` reads the
 * arguments, hands the resulting Contexte to the program's measures, then reports peak memory. The
 * median functions time each Etape through `une_mesure`, which keeps preparation off the clock,
 * and drop their warm-up rounds. Figures reach stdout through `rapporter`, which fixes the row
 * layout.
 */
#include "mesure.h"

#include "generateur.h"
#include "moteur/commun/horloge.h"
#include "moteur/plateforme/plateforme.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace banc {

namespace {

// Exit code 2 sets a bad command line apart from a failed measure, which gives 1. `std::exit` does
// not unwind the stack, so `executer`'s catch is not involved.
[[noreturn]] void usage(const char* programme) {
    std::cerr << "usage : " << programme << " --base <fichier.db> --echelle S|L --travail <dossier>\n";
    std::exit(2);
}

}  // namespace

Contexte lire_arguments(int argc, char** argv) {
    Contexte ctx;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Options come in pairs, so a trailing name without a value ends here, before `++i` would
        // step onto the null that closes argv.
        if (i + 1 >= argc) usage(argv[0]);
        const char* valeur = argv[++i];
        if (option == "--base") ctx.base = valeur;
        else if (option == "--echelle") ctx.echelle = valeur;
        else if (option == "--travail") ctx.travail = valeur;
        else usage(argv[0]);
    }
    if (ctx.base.empty() || ctx.echelle.empty() || ctx.travail.empty()) usage(argv[0]);
    fs::create_directories(ctx.travail / "appdata");
    fs::create_directories(ctx.travail / "home");
    // The final 1 replaces values already in the environment. This must precede the measures, so
    // that folders looked up from these variables fall inside the work folder.
    setenv("LOCALAPPDATA", (ctx.travail / "appdata").c_str(), 1);
    setenv("HOME", (ctx.travail / "home").c_str(), 1);
    moteur::horloge::fixer(QDateTime(date_qt(AUJOURDHUI), QTime(10, 0)));
    return ctx;
}

int executer(int argc, char** argv, const std::string& programme, const std::function<void(const Contexte&)>& mesures) {
    // A program that measures windows makes its own widget application first.
    std::optional<QCoreApplication> app;
    // Qt allows one application object per process, so the optional stays empty when the program
    // already made its own.
    if (QCoreApplication::instance() == nullptr) app.emplace(argc, argv);
    try {
        mesures(lire_arguments(argc, argv));
        // Comes after the measures because the system reports a high-water mark: read earlier, it
        // would miss their memory. A measure that throws skips this row.
        rapporter_memoire_pointe(programme);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << programme << " : échec : " << e.what() << "\n";
        return 1;
    }
}

fs::path copie_de_travail(const Contexte& ctx, const std::string& nom) {
    const fs::path cible = ctx.travail / nom;
    // Overwriting means a second call with the same name starts again from the cached base,
    // without the writes of earlier measures.
    fs::copy_file(ctx.base, cible, fs::copy_options::overwrite_existing);
    // Written back now, not in the middle of a later measure.
    moteur::plateforme::synchroniser_fichier(cible);
    return cible;
}

double duree_ms(const std::function<void()>& travail) {
    const auto debut = std::chrono::steady_clock::now();
    travail();
    const auto fin = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(fin - debut).count();
}

namespace {

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. For 21
// values it returns index 10, the middle one; for an even count, the upper of the two middle ones,
// such as index 2 of 4.
double mediane(std::vector<double> valeurs) {
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs[valeurs.size() / 2];
}

double une_mesure(const Etape& e) {
    if (e.preparer) e.preparer();
    return duree_ms(e.travail);
}

}  // namespace

double mediane_ms(const std::function<void()>& mesurer, const std::function<void()>& preparer, int repetitions) {
    constexpr int ECHAUFFEMENT = 2;
    std::vector<double> durees;
    // With 21 repetitions the work runs 23 times, and rounds 0 and 1 are dropped. `repetitions`
    // must be at least 1 for a median to exist.
    for (int i = 0; i < ECHAUFFEMENT + repetitions; ++i) {
        const double ms = une_mesure({mesurer, preparer});
        if (i >= ECHAUFFEMENT) durees.push_back(ms);
    }
    return mediane(durees);
}

Paire mediane_paire(const Etape& a, const Etape& b, int repetitions) {
    constexpr int ECHAUFFEMENT = 1;
    std::vector<double> durees_a;
    std::vector<double> durees_b;
    std::vector<double> ratios;
    for (int i = 0; i < ECHAUFFEMENT + repetitions; ++i) {
        // The order alternates too: neither always runs on a warmer cache.
        const bool a_dabord = i % 2 == 0;
        const double premier = une_mesure(a_dabord ? a : b);
        const double second = une_mesure(a_dabord ? b : a);
        if (i < ECHAUFFEMENT) continue;
        // Puts the two times back under their own step, since in odd rounds b ran first.
        const double ms_a = a_dabord ? premier : second;
        const double ms_b = a_dabord ? second : premier;
        durees_a.push_back(ms_a);
        durees_b.push_back(ms_b);
        ratios.push_back(ms_a / ms_b);
    }
    // The ratio is not a_ms / b_ms. Rounds of 10/5, 30/10 and 12/8 ms have medians 12 and 8, which
    // would give 1.5, while the ratios 2, 3 and 1.5 have median 2.
    return {mediane(durees_a), mediane(durees_b), mediane(ratios)};
}

void rapporter(const std::string& mesure, double valeur, const std::string& unite, const std::string& regle,
               const std::optional<Plancher>& plancher) {
    // Four significant digits: 12.3456 prints as 12.35. The trailing tab opens the floor column,
    // and a row without a floor still gets its last tab, so every row has six fields.
    std::printf("%s\t%.4g\t%s\t%s\t", mesure.c_str(), valeur, unite.c_str(), regle.c_str());
    if (plancher) std::printf("%.4g\t%.3g\n", plancher->valeur, plancher->ratio);
    else std::printf("\t\n");
    std::fflush(stdout);
}

void rapporter_interactif(const std::string& mesure, double ms) { rapporter(mesure, ms, "ms", "interactif"); }

void rapporter_contre_plancher(const std::string& mesure, const Paire& p, const std::string& regle) {
    rapporter(mesure, p.a_ms, "ms", regle, Plancher{p.b_ms, p.ratio});
}

double memoire_pointe_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void rapporter_memoire_pointe(const std::string& programme) {
    rapporter("mémoire de pointe (" + programme + ")", memoire_pointe_mib(), "MiB", "max=200");
}

}  // namespace banc
