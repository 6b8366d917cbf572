// One of two copies of the program working on the same company at the same
// moment: a run of backups, or of year-end packages, started together with
// the other copy's, every run in the same second.
//
//   concurrence_pannes <company folder> <sauvegarde|paquet> <runs> <start file> <results file>
//
// "pret" is written on the standard output once the base is open; the runs
// begin when the start file appears, so that both copies begin together.
// Each run's outcome is one line of the results file: "ok <file written>",
// "refus <the sentence given>" or "echec <the failure's text>"; "fini" on
// the standard output once all have run.

#include "entreprise.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/rapports/paquet_comptable.h"
#include "moteur/rapports/pdf.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/chemins.h"

#include <QDateTime>
#include <QGuiApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The other copy is started a moment after this one: both wait for the
// start file, then begin at once.
bool attendre_depart(const fs::path& depart) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(depart)) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

fs::path un_travail(moteur::bd::Connexion& conn, const pannes::Entreprise& e, bool paquet) {
    if (!paquet) return moteur::sauvegarde::sauvegarder_destinations(conn, e.sauvegardes(1)).principale->donnees;
    const auto pdf = [](moteur::bd::Connexion&, std::int64_t, const fs::path& chemin) {
        moteur::pdf::ecrire_texte(chemin, QStringLiteral("Facture"));
    };
    return moteur::paquet_comptable::preparer(conn, "2026-01-01", "2026-12-31", pdf, {}, std::nullopt, 1).lisezmoi;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage : concurrence_pannes <dossier> <sauvegarde|paquet> <n> <depart> <resultats>\n";
        return 2;
    }
    const bool paquet = std::string(argv[2]) == "paquet";
    std::optional<QGuiApplication> application;
    if (paquet) {
        // The package's PDFs are laid out with fonts.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        application.emplace(argc, argv);
    }
    try {
        const pannes::Entreprise e{fs::path(argv[1])};
        moteur::chemins::definir_dossier_donnees(e.dossier);
        moteur::horloge::fixer(QDateTime(QDate(2026, 8, 6), QTime(19, 16, 7)));
        moteur::bd::Connexion conn = pannes::ouvrir(e.base(), std::nullopt);
        std::ofstream resultats(argv[5], std::ios::app);
        std::cout << "pret" << std::endl;
        if (!attendre_depart(argv[4])) throw std::runtime_error("départ jamais donné");
        for (int i = 0, n = std::stoi(argv[3]); i < n; ++i) {
            try {
                const fs::path fait = un_travail(conn, e, paquet);
                resultats << "ok " << fait.string() << std::endl;
            } catch (const moteur::ErreurValidation& refus) {
                resultats << "refus " << refus.what() << std::endl;
            } catch (const std::exception& echec) {
                resultats << "echec " << echec.what() << std::endl;
            }
        }
        std::cout << "fini" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "concurrence_pannes : " << e.what() << "\n";
        return 1;
    }
}
