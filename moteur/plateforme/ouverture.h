#pragma once
// Every file the program reads or writes is opened here. Whatever stands at
// its name, the opening never blocks (a pipe, a device), never follows a
// link where the file must be the program's own, and anything but a plain
// file is refused in words, left exactly as it was. A library that opens a
// path by itself (the database, the workbook writer, the printer) is handed
// it only once `exiger_ordinaire_ou_absent` has seen what stands there.

#include "moteur/commun/erreurs.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace moteur::plateforme {

// Whether the name may be a link to a plain file: never for the program's
// own files, yes for a file the user picked (an import, a logo).
enum class Liens { refuses, suivis };

// Something other than a plain file stands at a file's name: a folder, a
// link, a pipe, a device. Nothing was read from it nor written into it.
class FichierNonOrdinaire : public ErreurFichier {
public:
    FichierNonOrdinaire(const std::filesystem::path& chemin, const std::string& present);
};

// What stands at the name, in a few words ("un dossier", "un lien"…); empty
// for a plain file (a link to one when `liens` is `suivis`) or nothing.
std::string autre_chose_que_fichier(const std::filesystem::path& chemin, Liens liens = Liens::refuses);

// True when a plain file stands at the name (a link to one when `liens` is
// `suivis`). Never fails.
bool fichier_ordinaire(const std::filesystem::path& chemin, Liens liens = Liens::refuses);

// A plain file that bears another name on the disk as well: a hard link
// (as « cp -al » or a backup by links makes) or a file mounted over its
// name. Whoever works through the other name never meets this one's
// neighbours (its lock among them). Never fails.
bool autre_nom_sur_le_disque(const std::filesystem::path& chemin);

// A file made unchangeable (immutable, or append-only): neither replaced,
// removed nor rewritten, by anyone. Never fails.
bool fichier_inalterable(const std::filesystem::path& chemin);

// A file of the program's own that bears another name on the disk, which
// it never writes: whoever works through the other name would never know.
class FichierAutreNom : public ErreurFichier {
public:
    explicit FichierAutreNom(const std::filesystem::path& chemin);
};

// Raises FichierAutreNom when the plain file at the name bears another name.
void exiger_sans_autre_nom(const std::filesystem::path& chemin);

// Raises FichierNonOrdinaire unless the name is free or holds a plain file.
void exiger_ordinaire_ou_absent(const std::filesystem::path& chemin, Liens liens = Liens::refuses);
// The same for a folder of the program's own: free, or a folder (never a
// link to one).
void exiger_dossier_ou_absent(const std::filesystem::path& chemin);

// A plain file held open, closed when the object goes.
class Fichier {
public:
    // For reading. Raises FichierNonOrdinaire for anything but a plain file,
    // the system's error otherwise (a missing file among them).
    static Fichier lire(const std::filesystem::path& chemin, Liens liens = Liens::refuses);
    // The same, nothing when no file of that name exists.
    static std::optional<Fichier> lire_si_present(const std::filesystem::path& chemin, Liens liens = Liens::refuses);
    // For writing, with the open(2) flags given beside the access mode
    // (O_APPEND, O_CREAT, O_EXCL, O_TRUNC); a file created is private.
    // Never through a link. Same failures.
    static Fichier ecrire(const std::filesystem::path& chemin, int drapeaux);

    Fichier(Fichier&& autre) noexcept;
    Fichier& operator=(Fichier&& autre) noexcept;
    Fichier(const Fichier&) = delete;
    Fichier& operator=(const Fichier&) = delete;
    ~Fichier();

    int fd() const { return fd_; }
    const std::filesystem::path& chemin() const { return chemin_; }
    std::uintmax_t taille() const;
    // Up to `n` bytes at the current position, or at `position`; 0 at the
    // end. Failures raise the system's error.
    std::size_t lire(char* ou, std::size_t n);
    std::size_t lire_a(char* ou, std::size_t n, std::uintmax_t position);
    // Everything, or the system's error.
    void ecrire_tout(std::string_view octets);
    // Flushed to disk, or the system's error.
    void synchroniser();
    // The descriptor handed to a C stream (`mode` as fdopen's), which then
    // owns it; null, the descriptor closed, when the stream cannot be made.
    std::FILE* en_flux(const char* mode) &&;
    // The descriptor, now the caller's to close.
    int garder() && { return std::exchange(fd_, -1); }
    // Closes now: 0, or the system's error number.
    int fermer() noexcept;

private:
    Fichier(int fd, std::filesystem::path chemin) : fd_(fd), chemin_(std::move(chemin)) {}
    int fd_ = -1;
    std::filesystem::path chemin_;
};

// A new file `cible` (never one that exists) holding the bytes of `source`
// with its rights, both opened as above. Failures raise; what was written then stays for the
// caller to remove.
void copier_contenu(const std::filesystem::path& source, const std::filesystem::path& cible,
                    Liens liens = Liens::refuses);

// std::ifstream's stand-in: the file opened as `Fichier::lire` opens it.
// Anything but a readable plain file leaves the stream failed (as a missing
// file leaves an ifstream) without ever blocking; `erreur` says why.
class FluxLu : public std::istream {
public:
    explicit FluxLu(const std::filesystem::path& chemin, Liens liens = Liens::refuses);
    ~FluxLu() override;
    FluxLu(const FluxLu&) = delete;
    FluxLu& operator=(const FluxLu&) = delete;

    // Empty when the file opened; else the reason: the system's error, or
    // `errc::invalid_argument` for anything but a plain file.
    std::error_code erreur() const { return erreur_; }
    bool non_ordinaire() const { return non_ordinaire_; }

private:
    class Tampon;
    std::unique_ptr<Tampon> tampon_;
    std::error_code erreur_;
    bool non_ordinaire_ = false;
};

}  // namespace moteur::plateforme
