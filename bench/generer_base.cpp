// Writes the company base of one scale for the benchmarks, or tells the key
// under which scripts/bench caches the bases.
//
//     zelo_generer_base --cle
//     zelo_generer_base S|L <fichier.db>

#include "generateur.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        if (argc == 2 && std::string(argv[1]) == "--cle") {
            std::cout << banc::cle_cache() << "\n";
            return 0;
        }
        if (argc != 3) {
            std::cerr << "usage : " << argv[0] << " --cle | S|L <fichier.db>\n";
            return 2;
        }
        const auto debut = std::chrono::steady_clock::now();
        banc::generer(argv[2], banc::echelle(argv[1]), std::cout);
        const auto secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        std::cout << "Base " << argv[1] << " écrite en " << static_cast<int>(secondes) << " s\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "échec : " << e.what() << "\n";
        return 1;
    }
}
