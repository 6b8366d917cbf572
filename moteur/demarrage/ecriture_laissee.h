#pragma once
// What the last program to write the data left beside them, and whether the
// medium lets a start put it right: the journal of a write cut short, or the
// log of a base another tool keeps in write-ahead logging, whose latest
// writes wait there to be put back in the file.

#include "moteur/commun/erreurs.h"

#include <filesystem>
#include <vector>

namespace moteur::ecriture_laissee {

// The journals beside the data: the rollback journal of a write cut short,
// the write-ahead log.
std::vector<std::filesystem::path> journaux(const std::filesystem::path& chemin_bd);

// The base keeps its latest writes in a write-ahead log beside it (another
// tool set it so): its header says so, or its log lies beside it. SQLite
// then reads it only where it may write beside it, even to read.
bool journal_anticipe(const std::filesystem::path& chemin_bd);

// That log holds writes not yet put back in the file.
bool ecritures_a_reporter(const std::filesystem::path& chemin_bd);

// What the medium refuses of what putting things right needs: the folder (a
// journal played back is then removed), the file, the journals and the
// log's index (opened for writing); `aucune` when it refuses none of it.
PanneDisque refus(const std::filesystem::path& chemin_bd);

// Plays a journal back, or puts the log back in the file, as any opening
// does, when the medium refuses none of it: a playback half done, or rights
// the user set put back, would change what the user keeps there. False when
// another program's write kept it waiting too long.
bool reprendre(const std::filesystem::path& chemin_bd);

}  // namespace moteur::ecriture_laissee
