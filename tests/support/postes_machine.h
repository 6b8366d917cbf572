#pragma once
// Runs of the real program on one company inside what a sandbox or a
// changed machine gives them: namespaces of their own made with `unshare`
// (the tests run as root, as CI does), a bind over the machine identifier or
// the boot's, a base mounted under another name. Where the namespaces cannot
// be made, the tests say so and are skipped.

#include "postes.h"

#include "moteur/demarrage/poste.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace test::postes {

inline const char* const UNSHARE = "/usr/bin/unshare";

// Whether this system lets the tests make the namespaces, and why not.
inline std::string espaces_impossibles() {
    if (::access(UNSHARE, X_OK) != 0) return "la commande unshare est absente";
    const std::string essai = std::string(UNSHARE) +
                              " --uts --mount --pid --fork --mount-proc /bin/sh -c 'hostname essai-zelo' >/dev/null 2>&1";
    if (std::system(essai.c_str()) != 0) return "unshare ne peut pas créer d'espaces de noms ici (il faut être root)";
    return {};
}

class PostesMachine : public Postes {
protected:
    void SetUp() override {
        if (const std::string raison = espaces_impossibles(); !raison.empty()) GTEST_SKIP() << raison;
        Postes::SetUp();
        test::ecrire_fichier(chemin("vide"), "");
        test::ecrire_fichier(chemin("amorce_du_clone"), "0c1d2e3f-4a5b-4c6d-8e7f-90a1b2c3d4e5\n");
    }

    // Inside namespaces of its own (`espaces`, unshare's options), `script`
    // run there first by the shell.
    static Facon dans(std::vector<std::string> espaces, const std::string& script) {
        const bool pid = std::find(espaces.begin(), espaces.end(), "--pid") != espaces.end();
        Facon f;
        f.avant = {UNSHARE};
        f.avant.insert(f.avant.end(), espaces.begin(), espaces.end());
        if (pid) f.avant.insert(f.avant.end(), {"--fork", "--mount-proc", "--kill-child=SIGKILL"});
        f.avant.insert(f.avant.end(), {"/bin/sh", "-c", "set -e\n" + script + "\nexec \"$@\"", "sh"});
        f.enfant = pid;
        return f;
    }
    // A sandbox: its own process numbers, this one process 1.
    static Facon bac_a_sable() { return dans({"--pid"}, ":"); }
    // Its own host name, `nom` (the computer's own at first when empty).
    static Facon renommable(const std::string& nom = {}) {
        return dans({"--uts"}, nom.empty() ? ":" : "hostname '" + nom + "'");
    }
    // A machine that shows no machine identifier.
    Facon sans_identifiant() const {
        const std::string vide = chemin("vide").string();
        return dans({"--mount"}, "mount --bind '" + vide + "' /etc/machine-id\n"
                                 "if [ -e /var/lib/dbus/machine-id ]; then mount --bind '" + vide +
                                     "' /var/lib/dbus/machine-id; fi");
    }
    // A clone of this computer: its machine identifier, another boot; with
    // another name and account when `nom` is given.
    Facon clone(const std::string& nom = {}) const {
        std::string script = "mount --bind '" + chemin("amorce_du_clone").string() + "' /proc/sys/kernel/random/boot_id";
        if (!nom.empty()) script += "\nhostname '" + nom + "'\nexport USERNAME=clone USER=clone";
        return dans({"--mount", "--uts"}, script);
    }

    // Waits until this computer sees the run that holds the company as
    // ended: a run killed inside its sandbox ends a moment after the
    // command that made it.
    void attendre_qu_il_soit_fini() const {
        for (int i = 0; i < 6000 && !moteur::poste::etat_verrou(bd()).perime; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(moteur::poste::etat_verrou(bd()).perime);
    }

    // The leftovers of takes beside the lock: guards and temporary files.
    std::vector<std::string> restes_de_prise() const {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(dossier())) {
            const std::string nom = e.path().filename().string();
            if (nom.starts_with(".poste_actif.lock.") && nom != moteur::poste::NOM_VIE) r.push_back(nom);
        }
        return r;
    }

    static std::vector<std::string> consulter() { return {"--choix", CONSULTER.toStdString()}; }
};

}  // namespace test::postes
