// Feeds arbitrary bytes to the table readers, as a workbook and as delimited
// text: each input must be read or refused with an error, never crash or hang.

#include "moteur/commun/erreurs.h"
#include "moteur/echange/echange.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path fichier(const char* extension) {
    return std::filesystem::temp_directory_path() / ("zelo-fuzz-" + std::to_string(getpid()) + extension);
}

void lire(const std::filesystem::path& chemin, const std::uint8_t* donnees, std::size_t taille) {
    {
        std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
    }
    try {
        (void)moteur::echange::lire_tableau(chemin);
    } catch (const moteur::ErreurValidation&) {
        // A refused workbook is an expected outcome.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    lire(fichier(".xlsx"), donnees, taille);
    lire(fichier(".csv"), donnees, taille);
    return 0;
}
