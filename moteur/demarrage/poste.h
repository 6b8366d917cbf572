#pragma once
// The workstation: who opens the data, where the data lie, and the opening
// lock that warns when another computer has them open.

#include "moteur/commun/json.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/fichiers_des_donnees.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace moteur::poste {

// ------------------------------------------------------------ identity

// The computer and account that run the program.
struct Identite {
    std::string poste;    // host name, "inconnu" when the system gives none
    std::string session;  // USERNAME, else USER, else empty
    std::string systeme;  // operating system name, may be empty

    // {"poste", "session", "systeme"} in that order.
    Json en_json() const;
};

Identite identite();

// Same host name and same account, letter case ignored; the system plays no
// part. Missing members, or members that are not text, count as empty.
bool _meme_poste(const Json& a, const Json& b);

// ------------------------------------------------------------ last workstation

inline constexpr char CLE_POSTE[] = "dernier_poste";

struct ResultatPoste {
    bool change = false;                   // the previous marking names another workstation
    std::optional<std::string> precedent;  // host name of the previous marking
    std::optional<std::string> date;       // its "YYYY-MM-DD HH:MM"
};

// Compares this workstation with the last marking, records this one in its
// place and commits (a failed commit is ignored).
ResultatPoste verifier_et_marquer(bd::Connexion& conn);

// The warning shown when the data were last used elsewhere; empty otherwise.
std::string message_changement(const ResultatPoste& info);

// ------------------------------------------------------------ cloud folders

// The synchronisation service that manages `chemin`, judged from the path's
// folder names alone; absent when none does.
std::optional<std::string> dossier_synchronise(const std::optional<std::string>& chemin);
std::optional<std::string> dossier_synchronise(const std::filesystem::path& chemin);

// A warning for working data, or approval for a backup place.
std::string message_nuage(const std::string& service, bool pour_sauvegarde = false);

// ------------------------------------------------------------ opening lock
// (its reading, judging and writing live in poste_verrou.cpp)

inline constexpr auto& NOM_VERROU = fichiers_des_donnees::VERROU;
inline constexpr int MINUTES_PERIME = 15;

// The run that writes a lock: this computer (a fingerprint of its machine
// identifier, never the identifier itself), its boot (likewise), the process
// and the moment it started, and a jeton drawn at its start that no other
// run ever has (two sandboxed runs can both be process 1, started in the
// same tick). A run knows its own lock by it, whatever the computer is
// called meanwhile, and a run that ended (its hold on its byte let go, its
// process gone, or the computer restarted since) is known as such on this
// computer at once.
struct Execution {
    std::string machine;  // empty when the system gives none
    std::string amorce;
    std::int64_t processus = 0;
    std::string lancement;
    std::string jeton;  // empty in a lock an earlier version wrote
    // The process-number namespace its number means something in; empty in
    // a lock an earlier version wrote.
    std::string espace;

    // {"machine", "amorce", "processus", "lancement", "jeton", "espace"} in
    // that order.
    Json en_json() const;
    // A lock's `execution` member; none when it is not one (an earlier
    // version wrote none).
    static std::optional<Execution> lire(const Json& membre);
    bool operator==(const Execution&) const = default;
};

// This run.
Execution execution();

// The share of the company folder's bytes the runs of the computer whose
// machine fingerprint is `machine` hold theirs in (plateforme::TenueDeVie):
// a question about this computer's runs never meets another's (a folder's
// holds stay on their computer anyway; a test that passes for another
// computer keeps its own).
plateforme::Quartier quartier_du_dossier(const std::string& machine);

struct EtatVerrou {
    bool libre = true;    // no lock, this run's own, or stale
    bool moi = false;     // this run's own (an earlier version's: this computer and account's)
    bool perime = false;  // not refreshed for 15 minutes as seen from here, or its run ended on this computer
    bool ici = false;     // another run of this computer wrote it
    bool inconnu = false; // something else than a lock file stands at its name, or it cannot be read
    // A run holds the company, its byte held beside the data, though the lock
    // file names no live one (removed, spoilt, or put back from an older
    // copy): of this computer when `ici`.
    bool anonyme = false;
    // Another run of this computer that holds no byte (its file system keeps
    // none) in another process table: it cannot be judged from here, and
    // lives until its lock has stayed unchanged for 15 minutes.
    bool sans_tenue = false;
    Json poste;           // the lock's members as read; null when absent
    Json depuis;
    bool autre_nom = false; // the base bears another name on the disk (a hard link): never taken, never forced
};

std::filesystem::path _fichier_verrou(const std::filesystem::path& chemin_bd);
// Beside the lock, the file whose bytes the holders keep for their life
// (plateforme::TenueDeVie), beside the byte each holds on the company's
// folder: a share passes a file's holds on to the other computers, never a
// folder's. Made by the run that takes the company once its lock is
// written; never read, never written, never removed while the program runs.
inline constexpr auto& NOM_VIE = fichiers_des_donnees::VIE;

// The lock as written, or absent when there is none that reads as an object
// (or something else than a plain file stands at its name).
std::optional<Json> lire_verrou(const std::filesystem::path& chemin_bd);

// Every write of the lock is a take: the file is created only where none
// stands, and one that is there is replaced only under a guard file named
// after its content, after checking that it is still the lock that was
// judged. Two runs that start at the same moment, or that take over the
// same stale lock, can therefore never both hold it; the loser sees the
// winner's lock. Only a plain file is ever read or replaced: a folder, a
// link, a pipe or a device at the lock's name is held by someone unknown,
// never opened, never written over. Never raises.

enum class Prise {
    prise,   // the file now holds this run's lock
    occupe,  // another run's live lock holds it (possibly taken a moment ago)
    echec,   // the lock cannot be read or written, or something unknown stands there (no lock is held)
};

// Takes the lock for this run when it is free: no lock, an unreadable
// content, our own, or a stale one, and no other run's byte held beside the
// data. `meme_vivant`: also over another run's live lock (the user chose to
// open anyway), never over a base that bears another name on the disk. The
// lock taken is backed by the system's hold on this run's byte on the
// company's folder, and in `NOM_VIE` (made once the lock is written), kept
// until `retirer_verrou`. A lock file that cannot be replaced (immutable)
// fails the take before anything is made.
Prise prendre_verrou(const std::filesystem::path& chemin_bd, bool meme_vivant = false);

// "Open anyway": takes the lock whoever holds it. False when it cannot be
// written.
bool poser_verrou(const std::filesystem::path& chemin_bd);

enum class Rafraichi {
    garde,   // still ours, written again (or written anew when the file had gone)
    perdu,   // another run holds a live lock now: left to it, nothing written
    repris,  // another computer had taken it over and has gone silent: ours again
    echec,   // the lock cannot be read or written
};

// Keeps our lock fresh, and tells the window when another run took the lock
// over meanwhile (for instance while this computer slept): the window then
// tells the user and stops writing. Another run's live lock is left to it.
Rafraichi rafraichir_verrou(const std::filesystem::path& chemin_bd);

// Whether the lock file still names this run. Reads only the lock file;
// never raises.
bool verrou_encore_a_nous(const std::filesystem::path& chemin_bd);

// What the run that holds the company knows, before a write that counts, of
// other writers since it last found the lock its own: none (the base says
// no other connection wrote), some, or nothing either way.
enum class Ecrits { aucun, certains, inconnus };

enum class Maintien {
    garde,    // still this run's
    perdu,    // another run holds the company, or may have worked in it meanwhile
    deplace,  // the company's folder was moved, renamed or replaced since this run took it
};

// Before a write that counts, by the run that holds the company: its life
// file made again when it was removed, renamed or replaced; the company
// still its own when its lock names it, and also when no other run can hold
// it (this run's byte held, no other run's beside the data, and the lock
// naming nobody who may live). Then, when nobody wrote meanwhile
// (`Ecrits::aucun`), a lock removed or spoilt by hand is written again; a
// loss with someone's writes unknown is not decided. Never raises.
Maintien maintenir_verrou(const std::filesystem::path& chemin_bd, Ecrits ecrits);

// This run holds its byte on the company's folder (false where the system
// keeps no such holds: it is then judged by its lock alone).
bool octet_tenu(const std::filesystem::path& chemin_bd);
// Lets this run's bytes go (a run that lost the company), its lock left as
// it stands.
void lacher_verrou(const std::filesystem::path& chemin_bd) noexcept;

// Deletes the lock when it is this run's own or its content unreadable;
// another run's stays, even one that replaced ours a moment before, and so
// does anything that is no plain file.
void retirer_verrou(const std::filesystem::path& chemin_bd);

// A lock without a readable `vu` time: stale whatever this computer saw.
bool verrou_perime(const Json& verrou);
// The lock as this run judges it. Another computer's: stale once this
// computer has seen it unchanged (never refreshed) for more than 15 minutes
// by its own steady clock (`horloge::secondes_ecoulees`: its date and time
// set ahead or back change nothing), or when it has no readable time;
// alive the first time it is seen. Another run of this computer's: alive
// while it holds its byte on the company's folder, stale at once when it
// has let it go. Whatever the lock says, a byte another run holds beside the
// data keeps the company held (`anonyme`). Writes only this computer's own
// memory of the locks it saw, never beside the data.
EtatVerrou etat_verrou(const std::filesystem::path& chemin_bd);
std::string message_verrou(const EtatVerrou& etat);
// The sentence every write meets in a consultation while `etat` holds the
// company: who holds it.
std::string motif_consultation(const EtatVerrou& etat);
// What the user is told when the company was taken from this run while it
// worked: who holds it now (with `pendant_une_ecriture`, first that the
// write asked for was not made), that what was saved before stays, and that
// the window goes on as a consultation. `ecrit_entre_temps`: another
// connection is known to have written the base meanwhile.
std::string message_perte(const EtatVerrou& etat, bool pendant_une_ecriture, bool ecrit_entre_temps = false);

// What to do before starting again, while `etat` holds the company: close
// the other window of this computer, wait for the other computer, or take
// away what stands at the lock's name.
std::string avant_de_relancer(const EtatVerrou& etat);

// The same when the company's folder was moved, renamed or replaced under
// this run; and the sentence its writes then meet.
std::string message_deplace(bool pendant_une_ecriture);
std::string motif_deplace();
// What a run that took the company where the system keeps no byte locks is
// told: what that means for another window, and for a run that stops.
std::string message_sans_octets();

// A restore of the company was begun and is not finished, and `etat` holds
// the company (or something unknown stands at the lock's name): who may be
// making it, and that this run leaves it alone.
std::string message_restauration_en_cours(const EtatVerrou& etat);

namespace detail {
// Tests: this process passes for another computer named `nom`, with its own
// machine and boot; an empty name gives this computer back.
void passer_pour(const std::string& nom);
}  // namespace detail

}  // namespace moteur::poste
