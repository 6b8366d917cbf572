#include "moteur/plateforme/archives.h"

#include <fcntl.h>

namespace moteur::plateforme {

namespace {

// The library's own stream functions, but its "file name" is the stream
// already opened.
voidpf deja_ouvert(voidpf, const void* flux, int) { return const_cast<void*>(flux); }

zlib_filefunc64_def sur_flux() {
    zlib_filefunc64_def fonctions{};
    fill_fopen64_filefunc(&fonctions);
    fonctions.zopen64_file = deja_ouvert;
    return fonctions;
}

std::FILE* flux_de(Fichier fichier, const char* mode) {
    const std::filesystem::path chemin = fichier.chemin();
    std::FILE* flux = std::move(fichier).en_flux(mode);
    if (flux == nullptr) {
        throw std::filesystem::filesystem_error("ouverture impossible", chemin,
                                                std::error_code(errno, std::generic_category()));
    }
    return flux;
}

}  // namespace

unzFile ouvrir_archive_lue(const std::filesystem::path& chemin, Liens liens) {
    std::FILE* flux = flux_de(Fichier::lire(chemin, liens), "rb");
    zlib_filefunc64_def fonctions = sur_flux();
    // The library closes the stream itself when the archive does not open.
    return unzOpen2_64(flux, &fonctions);
}

zipFile ouvrir_archive_ecrite(const std::filesystem::path& chemin) {
    std::FILE* flux = flux_de(Fichier::ecrire(chemin, O_CREAT | O_TRUNC), "wb");
    zlib_filefunc64_def fonctions = sur_flux();
    zipFile archive = zipOpen2_64(flux, APPEND_STATUS_CREATE, nullptr, &fonctions);
    if (archive == nullptr) std::fclose(flux);
    return archive;
}

}  // namespace moteur::plateforme
