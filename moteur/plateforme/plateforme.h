#pragma once
// What the operating system offers, behind one door. The program was designed
// for Windows; this is the Linux implementation that is built and tested here.

#include "moteur/commun/erreurs.h"
#include "moteur/plateforme/ouverture.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace moteur::plateforme {

// An environment variable, absent when unset (an empty value counts as set).
std::optional<std::string> variable_env(const char* nom);

// The user's home folder: HOME, else the account's home, each only when it
// is a full path other than the root; fails with a French sentence when
// neither is (never the current folder nor the root).
std::filesystem::path dossier_personnel();

// The local application-data folder: LOCALAPPDATA, else XDG_DATA_HOME, each
// only when it is a full path other than the root; else ~/.local/share.
std::filesystem::path dossier_appdata_local();

// The user's account name: USERNAME, then USER, else the account database.
std::string nom_utilisateur();

// True when something (a file, a folder, a dangling link) stands at the
// path; links are not followed. Never fails.
bool existe(const std::filesystem::path& chemin);

// Copies a folder tree into `cible` (created when missing): folders (made
// private), files with their contents and modification times, links as
// links. A file of the same name is replaced. Anything else (a pipe, a
// device) is an error.
void copier_arbre(const std::filesystem::path& source, const std::filesystem::path& cible);

// A path as the system resolves it (links, "..", a trailing separator),
// whether it exists yet or not.
std::filesystem::path forme_canonique(const std::filesystem::path& chemin);

// True when `interieur` is `exterieur` or lies below it, part by part (both
// in canonical form).
bool est_dans(const std::filesystem::path& interieur, const std::filesystem::path& exterieur);

// Renames without ever replacing an existing file; false when the target
// exists. Other failures raise.
bool renommer_sans_ecraser(const std::filesystem::path& de, const std::filesystem::path& vers);

// Exchanges two existing paths in one step, each taking the other's name:
// at no moment is either name missing. False, and nothing changed, where
// the file system cannot (some removable media). Other failures raise.
bool echanger(const std::filesystem::path& a, const std::filesystem::path& b);

// The operating system's name ("Linux") and release, empty when unknown.
std::string nom_systeme();
std::string version_systeme();

// Total physical memory in bytes; absent when it cannot be known.
std::optional<std::uint64_t> memoire_totale_octets();

// Logical processors online; 0 when the system cannot tell.
int nombre_coeurs();

// Available height of the primary screen in pixels; absent without a screen.
std::optional<int> hauteur_ecran();

// The system's folder for temporary files.
std::filesystem::path dossier_temporaire();

// The system's reason for a failure, as a short French phrase for the user
// ("le disque est en lecture seule"), whatever the system's own language.
std::string raison_en_francais(const std::error_code& code);

// --- Private files ---------------------------------------------------------
// Files holding company data (the base, its backups, settings copies, the
// vault file, the journal, the lock) are readable by their owner only, in
// folders the program creates for its owner only. The readers and writers
// below open through `ouverture.h`: anything but a plain file at a name
// they read or replace raises FichierNonOrdinaire and is left as it is.

inline constexpr std::filesystem::perms DROITS_PRIVES =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates the folder and its missing parents, each one created 0700;
// folders already there are left as they are. Failures raise the system's
// error.
void creer_dossier_prive(const std::filesystem::path& dossier);

// Narrows a folder and every folder below it to its owner (0700), links
// not followed. Never fails: what cannot be narrowed stays as it is.
void rendre_prive(const std::filesystem::path& dossier) noexcept;

// Makes sure a file exists for a writer that creates it on its own (SQLite,
// a stream) with the owner's rights only: an existing file is narrowed to
// 0600, a missing one is created empty with 0600. Never fails: a writer
// that then cannot write reports it.
void preparer_fichier_prive(const std::filesystem::path& fichier) noexcept;

// Writes a whole file through a temporary file renamed over it, so the file
// is either the old one or the complete new one; private unless other rights
// are given. Failures raise the system's error.
void ecrire_fichier_atomique(const std::filesystem::path& chemin, std::string_view contenu,
                             std::filesystem::perms droits = DROITS_PRIVES);

// Same, private, without waiting for the disk: for a file rewritten often
// whose loss at a power cut costs nothing (its reader takes a missing or
// empty one for none). Failures raise the system's error.
void ecrire_fichier_remplacable(const std::filesystem::path& chemin, std::string_view contenu);

// Same as ecrire_fichier_atomique, but never replaces: false, and nothing
// written, when a file of that name already exists.
bool ecrire_fichier_nouveau(const std::filesystem::path& chemin, std::string_view contenu);

// A file this write holds from its creation (empty, private) until the
// object goes: `retirer_restes` never takes it for a leftover meanwhile.
// Anything but a plain file at its name raises FichierNonOrdinaire; a
// refusal of the system is left to the writer that comes next.
class FichierTenu {
public:
    explicit FichierTenu(const std::filesystem::path& chemin);
    ~FichierTenu();
    FichierTenu(const FichierTenu&) = delete;
    FichierTenu& operator=(const FichierTenu&) = delete;

private:
    int fd_ = -1;
};

// What tells one state of a plain file from another without reading it:
// its device, its node, the time of its last change (of content or of
// name, to the nanosecond) and its size, as a text. Nothing for a link or
// anything but a plain file.
std::optional<std::string> etat_du_fichier(const std::filesystem::path& chemin);

// The temporary files the writers above left beside `chemin` when a stop
// came before their rename: ".<name>.XXXXXX", the six characters the
// system picks.
bool est_temporaire_de(const std::string& nom, const std::string& final);

// Removes, from the folder of `destination`, the program's own leftovers of
// a write of it: regular files (never links) whose name `des_notres` knows,
// that are this user's and private (as the program makes every file it
// writes), and that no running write holds. A file of the user's that only
// looks alike stays. Never fails.
void retirer_restes(const std::filesystem::path& destination,
                    const std::function<bool(const std::string& nom)>& des_notres);

// Copies a file the same way, with its modification time; the copy keeps
// only the owner's rights of the source. An existing target is replaced.
void copier_fichier_atomique(const std::filesystem::path& source, const std::filesystem::path& cible);
// The same, but never replaces: false, and nothing written, when a file of
// that name already exists.
bool copier_fichier_nouveau(const std::filesystem::path& source, const std::filesystem::path& cible);

// A file larger than its reader accepts.
class FichierTropVolumineux : public ErreurFichier {
public:
    explicit FichierTropVolumineux(const std::filesystem::path& chemin)
        : ErreurFichier("Le fichier « " + chemin.filename().string() + " » est trop volumineux.", chemin,
                        "fichier trop volumineux") {}
};

// The whole content of a file of at most `max` bytes; a larger one raises
// FichierTropVolumineux before more than that is read, so an outside file
// cannot fill the memory. Other failures raise the system's error.
std::string lire_fichier_borne(const std::filesystem::path& chemin, std::uintmax_t max, Liens liens = Liens::refuses);

// Flushes a file, or a folder's entries, to disk.
void synchroniser(const std::filesystem::path& chemin);
// The same for a file whose flush must not fail silently: failures raise
// the system's error.
void synchroniser_fichier(const std::filesystem::path& chemin);

// Copies the first `taille` bytes of a file this process already holds open
// (found among its own descriptors, read by offset so that the holder's
// locks and position stay as they are) into `cible`, inside the kernel.
// Nothing when no such descriptor exists or the system cannot copy so (the
// caller copies another way); 0 on success; the system's error number when
// writing the copy failed.
std::optional<int> copier_fichier_ouvert(const std::filesystem::path& ouvert, std::int64_t taille,
                                         const std::filesystem::path& cible);

// The computer's host name; absent when the system cannot give it.
std::optional<std::string> nom_hote();

// --- Removable media ----------------------------------------------------------

// Removable media are mounted below these folders.
extern const std::vector<std::filesystem::path> RACINES_AMOVIBLES;

// The folders that hold the accounts' home folders.
extern const std::vector<std::filesystem::path> RACINES_DES_COMPTES;

// The mount points of this process's mount table (empty when unreadable).
std::set<std::filesystem::path> points_de_montage();

// True when `chemin` lies below one of `racines` but no folder between that
// root and the path is one of `montages`: the medium is not mounted, and a
// folder made there would land on the system disk instead.
bool hors_montage(const std::filesystem::path& chemin, const std::vector<std::filesystem::path>& racines,
                  const std::set<std::filesystem::path>& montages);

// True when `chemin` belongs on a removable medium that is not mounted now,
// whether or not the folder exists: the empty folder a medium leaves at its
// mount point lies on the system disk.
bool support_amovible_absent(const std::filesystem::path& chemin);

// The running program's executable file.
std::filesystem::path executable_courant();

namespace detail {
// Called at each step of a file written whole (its bytes written, then
// flushed and renamed, then its folder flushed), with the destination; tests
// stop the process there to see what every moment leaves.
extern std::function<void(std::string_view etape, const std::filesystem::path& fichier)> point_de_coupure;
// The folders removable media are mounted below, in place of
// RACINES_AMOVIBLES when set: tests lay out a medium's mount folder in a
// folder of their own, the mount table itself staying the system's.
extern std::optional<std::vector<std::filesystem::path>> racines_amovibles;
}  // namespace detail

// --- Desktop shortcuts (freedesktop .desktop files, no shell) -------------

// The user's desktop folder: XDG_DESKTOP_DIR, else the desktop of the
// user-dirs file, else ~/Bureau, else ~/Desktop; the first that exists.
// Absent when none does.
std::optional<std::filesystem::path> dossier_bureau();

// Folders a deletion must never take whole: the root, the temporary
// folder, the home folder, its desktop and documents folders (by their
// usual names and as user-dirs names them), the application-data root.
std::vector<std::filesystem::path> dossiers_proteges();

// One argument of an Exec line, quoted by the Desktop Entry rules and
// escaped for the key file, so it reaches the program unchanged.
std::string argument_exec(std::string_view argument);

// A shortcut that starts `programme` with `arguments` in `dossier_travail`.
// The file is `nom` (made a safe file name) + ".desktop" directly in
// `bureau`; an existing one is replaced. The path only when this call wrote
// the file; never raises.
std::optional<std::filesystem::path> creer_raccourci_programme(const std::filesystem::path& bureau,
                                                               const std::string& nom,
                                                               const std::filesystem::path& programme,
                                                               const std::vector<std::string>& arguments,
                                                               const std::filesystem::path& dossier_travail);

// A shortcut that opens the folder `dossier`, with a folder icon; same rules.
std::optional<std::filesystem::path> creer_raccourci_dossier(const std::filesystem::path& bureau,
                                                             const std::string& nom,
                                                             const std::filesystem::path& dossier);

}  // namespace moteur::plateforme
