#pragma once
// The workstation: who opens the data, where the data lie, and the opening
// lock that warns when another computer has them open.

#include "moteur/commun/json.h"
#include "moteur/stockage/bd.h"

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

inline constexpr char NOM_VERROU[] = "poste_actif.lock";
inline constexpr int MINUTES_PERIME = 15;

struct EtatVerrou {
    bool libre = true;   // no lock, our own, or stale
    bool moi = false;    // this workstation's own lock
    bool perime = false; // not refreshed for 15 minutes, as seen from here
    Json poste;          // the lock's members as read; null when absent
    Json depuis;
};

std::filesystem::path _fichier_verrou(const std::filesystem::path& chemin_bd);

// The lock as written, or absent when there is none that reads as an object.
std::optional<Json> lire_verrou(const std::filesystem::path& chemin_bd);

// Every write of the lock is a take: the file is created only where none
// stands, and one that is there is replaced only under a guard file named
// after its content, after checking that it is still the lock that was
// judged. Two computers that start at the same moment, or that take over
// the same stale lock, can therefore never both hold it; the loser sees the
// winner's lock. Never raises.

enum class Prise {
    prise,   // the file now holds this workstation's lock
    occupe,  // another computer's live lock holds it (possibly taken a moment ago)
    echec,   // the lock cannot be read or written (no lock is held)
};

// Takes the lock for this workstation when it is free: no lock, an
// unreadable one, our own, or a stale one. `meme_vivant`: also over another
// computer's live lock (the user chose to open anyway).
Prise prendre_verrou(const std::filesystem::path& chemin_bd, bool meme_vivant = false);

// "Open anyway": takes the lock whoever holds it. False when it cannot be
// written.
bool poser_verrou(const std::filesystem::path& chemin_bd);

enum class Rafraichi {
    garde,   // still ours, written again (or written anew when the file had gone)
    perdu,   // another computer holds a live lock now: left to it, nothing written
    repris,  // another computer had taken it over and has gone silent: ours again
    echec,   // the lock cannot be read or written
};

// Keeps our lock fresh, and tells the window when another computer took the
// lock over meanwhile (for instance while this one slept): the window then
// tells the user and may stop writing. Another computer's live lock is left
// to it.
Rafraichi rafraichir_verrou(const std::filesystem::path& chemin_bd);

// Deletes the lock when it is ours or unreadable; another computer's stays,
// even one that replaced ours a moment before.
void retirer_verrou(const std::filesystem::path& chemin_bd);

// A lock without a readable `vu` time: stale whatever this computer saw.
bool verrou_perime(const Json& verrou);
// The lock as this computer judges it: stale once this computer has seen it
// unchanged (never refreshed) for more than 15 minutes by its own steady
// clock (`horloge::secondes_ecoulees`: its date and time set ahead or back
// change nothing), or when it has no readable time; alive the first time it
// is seen. The holder's clock plays no part. Writes only this computer's
// own memory of the locks it saw, never beside the data.
EtatVerrou etat_verrou(const std::filesystem::path& chemin_bd);
std::string message_verrou(const EtatVerrou& etat);

}  // namespace moteur::poste
