#include "moteur/plateforme/processus.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

namespace moteur::plateforme {

namespace {

// The first line of a small file of the system, blanks around it removed;
// empty when it cannot be read.
std::string premiere_ligne(const char* chemin) {
    std::ifstream f(chemin);
    std::string ligne;
    if (!f || !std::getline(f, ligne)) return {};
    const auto debut = ligne.find_first_not_of(" \t\r");
    const auto fin = ligne.find_last_not_of(" \t\r");
    return debut == std::string::npos ? std::string() : ligne.substr(debut, fin - debut + 1);
}

struct Etat {
    bool lu = false;
    char lettre = '?';       // the process's state: R, S, T, Z…
    std::string lancement;   // its start time since the boot
};

// /proc/<pid>/stat: the state is the first field after the command's closing
// parenthesis (the command may hold blanks and parentheses), the start time
// the twentieth.
Etat lire_etat(std::int64_t pid) {
    Etat e;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string texte;
    if (!f || !std::getline(f, texte)) return e;
    const auto fin_commande = texte.rfind(')');
    if (fin_commande == std::string::npos) return e;
    std::istringstream champs(texte.substr(fin_commande + 1));
    std::string champ;
    for (int i = 0; i < 20 && champs >> champ; ++i) {
        if (i == 0) e.lettre = champ.empty() ? '?' : champ.front();
        if (i == 19) {
            e.lancement = champ;
            e.lu = true;
        }
    }
    return e;
}

bool existe_selon_le_systeme(std::int64_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string identifiant_machine() {
    for (const char* chemin : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (std::string id = premiere_ligne(chemin); !id.empty()) return id;
    }
    return {};
}

std::string identifiant_amorce() { return premiere_ligne("/proc/sys/kernel/random/boot_id"); }

std::int64_t processus_courant() { return static_cast<std::int64_t>(::getpid()); }

std::string lancement_processus(std::int64_t pid) {
    if (pid <= 0) return {};
    const Etat e = lire_etat(pid);
    if (!e.lu || e.lettre == 'Z' || e.lettre == 'X') return {};
    return e.lancement;
}

Vie vie_processus(std::int64_t pid, const std::string& lancement) {
    if (pid <= 0 || pid > static_cast<std::int64_t>(INT32_MAX)) return Vie::finie;
    const Etat e = lire_etat(pid);
    if (!e.lu) return existe_selon_le_systeme(pid) ? Vie::inconnue : Vie::finie;
    if (e.lettre == 'Z' || e.lettre == 'X') return Vie::finie;
    if (lancement.empty()) return Vie::inconnue;
    return e.lancement == lancement ? Vie::vivante : Vie::finie;
}

}  // namespace moteur::plateforme
