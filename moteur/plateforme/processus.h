#pragma once
// The runs of programs on this computer: which one this is (its machine, its
// boot, its process and the moment it started), and whether another one is
// still running. A process number alone is not enough: the system gives it
// again to another program once the first has ended.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace moteur::plateforme {

// This computer's machine identifier and its current boot's, as the system
// keeps them; empty when it gives none. Both are the system's own values:
// whoever writes them beside the data writes a fingerprint instead.
std::string identifiant_machine();
std::string identifiant_amorce();

// This process's number.
std::int64_t processus_courant();

// When the process `pid` started, in the system's own count since the boot,
// as text; empty when no such process runs (an ended one waiting to be
// reaped included) or the system does not say.
std::string lancement_processus(std::int64_t pid);

enum class Vie {
    vivante,  // the process runs, the same one that started then (stopped or asleep counts)
    finie,    // no process of that number runs, or another one took the number since
    inconnue, // the system does not say
};

// Whether the run `pid`, started at `lancement` (what lancement_processus
// gave for it), still runs on this computer. A process number means
// something only in the process table it was read from: a run in a sandbox
// (its own process-number namespace) has numbers this one never sees.
Vie vie_processus(std::int64_t pid, const std::string& lancement);

// A text no other run of any computer ever draws (64 random bits in hex).
std::string jeton_aleatoire();

// The process-number namespace this process sees ("pid:[4026531836]"):
// two runs of one boot read each other's process numbers only when they
// give the same one. Empty when the system does not say.
std::string espace_processus();

// The share of a file's or folder's bytes one computer's runs hold theirs
// in, so that a question about this computer's runs never meets another's
// (0 for a file whose holds every computer shares).
using Quartier = std::uint32_t;
inline constexpr Quartier QUARTIERS = 1u << 20;

// A run's life, as the system itself keeps it: one byte of a file or of a
// folder shared by the runs (never read or written, beyond its end) held for
// as long as the run holds it, which the system lets go when the process
// ends, however it ends and whatever process table it sees. The byte is named
// by the run's `jeton`; another run asks the system whether it is held, or
// whether any byte is.
//
// An open-file-description lock (F_OFD_SETLK), not a classic one: a classic
// lock goes as soon as the process closes any descriptor of the file (a
// judge of this very process opening it to ask), and its holder is named by
// a process number that means nothing in another namespace. This one lives
// with the descriptor: a child forked without exec shares it (it is part of
// the run), exec closes it (O_CLOEXEC). A folder's bytes are held shared
// (a folder opens only to be read), a file's exclusively; either way a
// question is answered "held" while one holder holds. A folder's holds stay
// on this computer (a network share passes only a file's to its server), so
// that a byte let go there proves nothing about another computer; a
// server lets go of a computer that stopped answering (asleep, cut off)
// after its lease, so a file's byte let go proves nothing about another
// computer either, only about a run of this very boot.
class TenueDeVie {
public:
    // Held in a plain file, created (private) when absent; nothing when the
    // file system keeps no such locks, or anything but a plain file stands
    // at its name. Never raises.
    static std::optional<TenueDeVie> prendre(const std::filesystem::path& fichier, const std::string& jeton);
    // Held on a folder (a link to one followed: the folder itself holds it,
    // whatever name leads there), in the share `quartier`; nothing where the
    // system keeps no such locks or no folder stands there. Never raises.
    static std::optional<TenueDeVie> prendre_dossier(const std::filesystem::path& dossier, const std::string& jeton,
                                                     Quartier quartier);

    TenueDeVie(TenueDeVie&& autre) noexcept;
    TenueDeVie& operator=(TenueDeVie&& autre) noexcept;
    TenueDeVie(const TenueDeVie&) = delete;
    TenueDeVie& operator=(const TenueDeVie&) = delete;
    // Let go.
    ~TenueDeVie();

    // Still held on what stands at the name (not on a file or folder
    // removed, renamed or replaced since it was taken).
    bool en_place(const std::filesystem::path& chemin) const;
    // Whether another holder holds any byte of the same file or folder, in
    // this hold's share (this one's own never counts): `inconnue` when the
    // system cannot say.
    Vie autre_tenue() const;

private:
    TenueDeVie(int fd, bool dossier, Quartier quartier) : fd_(fd), dossier_(dossier), quartier_(quartier) {}
    int fd_ = -1;
    bool dossier_ = false;
    Quartier quartier_ = 0;
};

// Where the bytes asked about lie: a plain file (never reached through a
// link), or a folder (a link to one followed).
enum class Porteur { fichier, dossier };

// Whether the byte of `jeton` is held in `chemin` by some run: `vivante`
// while it is, `finie` once it is let go, `inconnue` when the system cannot
// say (nothing of that kind there, a file system without these locks, a
// jeton that names no byte). Reads nothing, writes nothing.
Vie vie_tenue(const std::filesystem::path& chemin, const std::string& jeton, Porteur porteur = Porteur::fichier,
              Quartier quartier = 0);
// Whether any run holds any byte of the share there: the same answers.
Vie tenue_quelconque(const std::filesystem::path& chemin, Porteur porteur = Porteur::fichier, Quartier quartier = 0);

namespace detail {
// Tests: the file systems keep no byte locks (as some network shares), so
// that no hold is taken and no question answered.
extern bool sans_verrous_d_octets;
}  // namespace detail

}  // namespace moteur::plateforme
