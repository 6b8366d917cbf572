#pragma once
// The names the program wrote in a data folder that its one list of the
// files it makes beside the data lacks: every such name is a fault of the
// list (the uninstaller would leave it, a sweep never take it).

#include "moteur/stockage/fichiers_des_donnees.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> hors_de_la_liste(const std::filesystem::path& dossier) {
    std::vector<std::string> r;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (!moteur::fichiers_des_donnees::sorte_de(nom)) r.push_back(nom);
    }
    return r;
}

}  // namespace test
