#pragma once
// The zip archives (workbooks) opened through the program's checked
// opening: the archive library is handed a file already seen to be a plain
// one, never a name it would open by itself.

#include "moteur/plateforme/ouverture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <filesystem>

namespace moteur::plateforme {

// An archive to read; null when its bytes are no zip archive. Anything but
// a plain file raises FichierNonOrdinaire, a file that cannot be opened the
// system's error.
unzFile ouvrir_archive_lue(const std::filesystem::path& chemin, Liens liens = Liens::refuses);
// A new archive written at `chemin` (created, or emptied); same failures.
zipFile ouvrir_archive_ecrite(const std::filesystem::path& chemin);

}  // namespace moteur::plateforme
