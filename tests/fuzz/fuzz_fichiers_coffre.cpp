// Feeds arbitrary bytes to the readers of the small files beside the data:
// the vault file, its access journal and the opening lock. Each input must be
// read or refused, never crash, hang or run out of memory.

#include "moteur/demarrage/poste.h"
#include "moteur/securite/coffre.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path dossier() {
    static const std::filesystem::path d = [] {
        auto p = std::filesystem::temp_directory_path() / ("zelo-fuzz-coffre-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return d;
}

void ecrire(const std::filesystem::path& chemin, const std::uint8_t* donnees, std::size_t taille) {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    namespace coffre = moteur::coffre;
    const auto d = dossier();
    ecrire(coffre::chemin_coffre(d), donnees, taille);
    ecrire(coffre::chemin_journal(d), donnees, taille);
    ecrire(moteur::poste::_fichier_verrou(d / "donnees.db"), donnees, taille);
    try {
        (void)coffre::deverrouiller("Mot-de-passe-1", std::nullopt, d);
    } catch (const std::exception&) {
        // A damaged vault file is refused with a sentence saying so.
    }
    try {
        (void)coffre::verifier_journal(d);
    } catch (const std::exception&) {
        // Any journal gets a verdict; an unreadable file raises.
    }
    (void)moteur::poste::message_verrou(moteur::poste::etat_verrou(d / "donnees.db"));
    return 0;
}
