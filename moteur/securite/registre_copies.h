#pragma once
// What the backup run wrote in one folder of a company's backups (its
// Donnees or its Configuration): each copy by name, size and SHA-256, in the
// order written, and the temporary files of the runs under way. The
// thinning, the clean-up and the test restore act only on what it lists, and
// only on a plain file that is still the one written: a user's file, a
// planted one or a link never is, whatever its name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace moteur::registre_copies {

inline constexpr char NOM_REGISTRE[] = "registre_des_copies.json";

struct Copie {
    std::string nom;
    std::uintmax_t octets = 0;
    std::string empreinte;  // see `empreinte`
    bool operator==(const Copie&) const = default;
};

// A temporary file a run is writing: its name, or the system's model of it
// ending in "XXXXXX" (six characters the system picks), and when the run
// recorded it (seconds since 1970, by the system's clock).
struct EnCours {
    std::string nom;
    std::int64_t depuis = 0;
};

struct Registre {
    std::vector<Copie> copies;  // oldest first
    std::vector<EnCours> en_cours;
};

// The folder's record: empty when there is none, when it cannot be read or
// when it is not a plain file.
Registre lire(const std::filesystem::path& dossier);
// Writes it whole, replacing the former one (never through a link); an
// empty record leaves no file.
void ecrire(const std::filesystem::path& dossier, const Registre& registre);

// True for a plain file: neither a link nor a folder nor a device.
bool fichier_simple(const std::filesystem::path& chemin);
// True for a folder that is not a link.
bool dossier_simple(const std::filesystem::path& chemin);

// What a file holds, in a few bytes: the SHA-256 (lower-case hexadecimal) of
// its size, its first and its last mebibyte, so that a copy of a large base is
// told from any other file without reading it whole. A database copy's first
// page alone carries its change counter and page count. Failures raise the
// system's error.
std::string empreinte(const std::filesystem::path& fichier);

// The copy as it was written: a plain file of the recorded size and content.
bool intacte(const std::filesystem::path& dossier, const Copie& copie);
// The same, the size only (cheap): what a listing trusts before the content
// is read.
bool de_la_bonne_taille(const std::filesystem::path& dossier, const Copie& copie);

// Records `fichier` in its folder's record as the copy written last,
// replacing an entry of the same name.
void noter_copie(const std::filesystem::path& fichier);

// A copy being written: its temporary file (or the model of its name)
// recorded in the folder's record before anything is written, until the copy
// is recorded in its place (`terminer`) or the run gives up (the object's end).
class Ecriture {
public:
    explicit Ecriture(const std::filesystem::path& temporaire);
    // Records `fichier` as the copy written last and forgets the temporary
    // file, in one write of the record.
    void terminer(const std::filesystem::path& fichier);
    ~Ecriture();
    Ecriture(const Ecriture&) = delete;
    Ecriture& operator=(const Ecriture&) = delete;

private:
    std::filesystem::path temporaire_;
    bool termine_ = false;
};

// Removes the temporary files that runs recorded more than an hour ago
// (runs that died) and forgets them; links and other files are never
// touched.
void retirer_restes(const std::filesystem::path& dossier);

}  // namespace moteur::registre_copies
