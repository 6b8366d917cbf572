#pragma once
// The workstation: who opens the data, where the data lie, and the opening
// lock that warns when another computer has them open.

#include "bd.h"
#include "json.h"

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
    bool perime = false; // last written more than 15 minutes ago
    Json poste;          // the lock's members as read; null when absent
    Json depuis;
};

std::filesystem::path _fichier_verrou(const std::filesystem::path& chemin_bd);

// The lock as written, or absent when there is none that reads as an object.
std::optional<Json> lire_verrou(const std::filesystem::path& chemin_bd);

// Writes this workstation's lock, replacing the file at once (never half
// written). False when it cannot be written; never raises.
bool poser_verrou(const std::filesystem::path& chemin_bd);

// Keeps our lock fresh. A live lock that another computer has taken since is
// left to it: the last one to open the data holds the lock.
void rafraichir_verrou(const std::filesystem::path& chemin_bd);

// Deletes the lock when it is ours or unreadable; another computer's stays.
void retirer_verrou(const std::filesystem::path& chemin_bd);

bool verrou_perime(const Json& verrou);
EtatVerrou etat_verrou(const std::filesystem::path& chemin_bd);
std::string message_verrou(const EtatVerrou& etat);

}  // namespace moteur::poste
