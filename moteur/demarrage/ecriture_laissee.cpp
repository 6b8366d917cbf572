/*
 * Finds what SQLite left beside a database file, by adding its suffixes to the path, and lets a
 * plain opening of the base recover it. `reprendre` opens the base only when `journaux` finds
 * something and `refus` finds nothing refused; the other functions only look. No state is kept
 * between calls, so each answer holds for the moment it is asked.
 */
#include "moteur/demarrage/ecriture_laissee.h"

#include "moteur/plateforme/ouverture.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/stockage/bd.h"

#include <array>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::ecriture_laissee {

namespace {

fs::path voisin(const fs::path& chemin_bd, const char* suffixe) {
    fs::path p = chemin_bd;
    // `+=` extends the file name itself, where `/=` would name a child: "x.db" gives "x.db-wal".
    p += suffixe;
    return p;
}

// A plain file's header: bytes 18 and 19 at 2 mark write-ahead logging.
bool en_tete_anticipe(const fs::path& chemin_bd) {
    plateforme::FluxLu f(chemin_bd);
    std::array<char, 20> entete{};
    // A file shorter than 20 bytes, an empty one included, fails this read and counts as not in
    // write-ahead logging.
    if (!f.read(entete.data(), entete.size())) return false;
    // The literal has 15 characters; comparing 16 bytes takes in its closing zero, which the
    // header has too.
    return std::memcmp(entete.data(), "SQLite format 3", 16) == 0 && (entete[18] == 2 || entete[19] == 2);
}

}  // namespace

std::vector<fs::path> journaux(const fs::path& chemin_bd) {
    std::vector<fs::path> r;
    for (const char* suffixe : {"-journal", "-wal"}) {
        fs::path journal = voisin(chemin_bd, suffixe);
        if (plateforme::existe(journal)) r.push_back(std::move(journal));
    }
    return r;
}

bool journal_anticipe(const fs::path& chemin_bd) {
    return plateforme::existe(voisin(chemin_bd, "-wal")) || en_tete_anticipe(chemin_bd);
}

bool ecritures_a_reporter(const fs::path& chemin_bd) {
    std::error_code ec;
    const auto taille = fs::file_size(voisin(chemin_bd, "-wal"), ec);
    // A log that is absent or cannot be measured sets `ec` and counts as holding nothing.
    return !ec && taille > 0;
}

PanneDisque refus(const fs::path& chemin_bd) {
    // A bare file name has an empty parent, so "." stands for its folder. The first refusal found
    // is returned, the folder's before the file's.
    std::vector<fs::path> concernes{chemin_bd.parent_path().empty() ? fs::path(".") : chemin_bd.parent_path(), chemin_bd};
    for (fs::path& journal : journaux(chemin_bd)) concernes.push_back(std::move(journal));
    concernes.push_back(voisin(chemin_bd, "-shm"));
    for (const fs::path& p : concernes) {
        if (!plateforme::existe(p)) continue;
        if (const PanneDisque r = plateforme::ecriture_refusee(p); r != PanneDisque::aucune) return r;
    }
    return PanneDisque::aucune;
}

bool reprendre(const fs::path& chemin_bd) {
    // True does not mean that anything was recovered: it is also the answer when no journal
    // exists, when the medium refuses, and when the opening fails for a reason other than a busy
    // base.
    if (journaux(chemin_bd).empty() || refus(chemin_bd) != PanneDisque::aucune) return true;
    try {
        // The opening itself plays the journal back, or puts the log back,
        // before it reads the catalogue.
        bd::Connexion c = bd::Connexion::ouvrir(chemin_bd, false);
    } catch (const ErreurBD& e) {
        return !bd::est_occupee(e);
    } catch (...) {
        // Left to the examination that follows, which says what it finds.
    }
    return true;
}

}  // namespace moteur::ecriture_laissee
