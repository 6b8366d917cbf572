// This run's holds beside the company's lock: its byte on the company's
// folder, which nothing put beside the data can take from it, and its byte
// in the life file, which a share passes on to the other computers.

#include "moteur/demarrage/poste_interne.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/processus.h"

#include <sys/stat.h>

#include <QCryptographicHash>

#include <map>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace moteur::poste::interne {

namespace {

// The folder as a take saw it: a folder moved away keeps it, one put in its
// place has another.
struct Noeud {
    dev_t appareil = 0;
    ino_t numero = 0;
    bool operator==(const Noeud&) const = default;
};

std::optional<Noeud> noeud(const fs::path& dossier) {
    struct stat vu {};
    if (::stat(dossier.c_str(), &vu) != 0) return std::nullopt;
    return Noeud{vu.st_dev, vu.st_ino};
}

// The holds of one folder, with the run they are held for (a child forked
// from this process inherits the table, not the run).
struct Tenue {
    std::string jeton;
    std::optional<Noeud> vu;
    std::optional<plateforme::TenueDeVie> dossier;
    std::optional<plateforme::TenueDeVie> fichier;
};

std::mutex& garde_tenues() {
    static std::mutex m;
    return m;
}

std::map<std::string, Tenue>& tenues() {
    static std::map<std::string, Tenue> t;
    return t;
}

std::string cle_de(const fs::path& fichier) { return fs::absolute(fichier).lexically_normal().string(); }

// This run's holds for the lock `fichier`, none when it holds nothing there
// or held them for another run. Called under the table's guard.
Tenue* trouvee(const fs::path& fichier) {
    const auto it = tenues().find(cle_de(fichier));
    if (it == tenues().end() || it->second.jeton != execution().jeton) return nullptr;
    return &it->second;
}

// This run's entry, made afresh when it held one for another run.
Tenue& entree(const fs::path& fichier) {
    const std::string jeton = execution().jeton;
    Tenue& t = tenues()[cle_de(fichier)];
    if (t.jeton != jeton) t = Tenue{jeton, {}, {}, {}};
    return t;
}

// Whether a run other than this one holds a byte there, asked through this
// run's own hold when it has one (its own byte is then no answer).
bool tenu_par_autrui(const std::optional<plateforme::TenueDeVie>& nous, const fs::path& chemin,
                     plateforme::Porteur porteur, plateforme::Quartier quartier) {
    if (nous && nous->en_place(chemin)) return nous->autre_tenue() == plateforme::Vie::vivante;
    return plateforme::tenue_quelconque(chemin, porteur, quartier) == plateforme::Vie::vivante;
}

}  // namespace

fs::path fichier_vie(const fs::path& fichier) { return fichier.parent_path() / NOM_VIE; }

bool tenir_dossier(const fs::path& fichier) {
    const fs::path dossier = dossier_de(fichier);
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    Tenue& t = entree(fichier);
    if (t.dossier && t.dossier->en_place(dossier)) return true;
    t.dossier = plateforme::TenueDeVie::prendre_dossier(dossier, t.jeton, quartier_du_dossier(execution().machine));
    t.vu = noeud(dossier);
    return t.dossier.has_value();
}

bool tenir_fichier_de_vie(const fs::path& fichier) {
    const fs::path vie = fichier_vie(fichier);
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    Tenue& t = entree(fichier);
    if (t.fichier && t.fichier->en_place(vie)) return true;
    t.fichier.reset();
    t.fichier = plateforme::TenueDeVie::prendre(vie, t.jeton);
    return t.fichier.has_value();
}

void lacher(const fs::path& fichier) noexcept {
    try {
        const std::lock_guard<std::mutex> verrou(garde_tenues());
        tenues().erase(cle_de(fichier));
    } catch (...) {
    }
}

bool dossier_tenu(const fs::path& fichier) {
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    const Tenue* t = trouvee(fichier);
    return t != nullptr && t->dossier && t->dossier->en_place(dossier_de(fichier));
}

bool dossier_deplace(const fs::path& fichier) {
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    const Tenue* t = trouvee(fichier);
    if (t == nullptr) return false;
    if (t->dossier) return !t->dossier->en_place(dossier_de(fichier));
    return t->vu && noeud(dossier_de(fichier)) != t->vu;
}

}  // namespace moteur::poste::interne

namespace moteur::poste {

plateforme::Quartier quartier_du_dossier(const std::string& machine) {
    const QByteArray empreinte = QCryptographicHash::hash(QByteArray::fromStdString(machine), QCryptographicHash::Sha256);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<std::uint8_t>(empreinte[i]);
    return 1 + n % (plateforme::QUARTIERS - 1);
}

}  // namespace moteur::poste

namespace moteur::poste::interne {

Autrui autrui(const fs::path& fichier) {
    const std::lock_guard<std::mutex> verrou(garde_tenues());
    const Tenue* t = trouvee(fichier);
    static const std::optional<plateforme::TenueDeVie> aucune;
    Autrui a;
    a.ici = tenu_par_autrui(t ? t->dossier : aucune, dossier_de(fichier), plateforme::Porteur::dossier,
                            quartier_du_dossier(execution().machine));
    a.ailleurs =
        !a.ici && tenu_par_autrui(t ? t->fichier : aucune, fichier_vie(fichier), plateforme::Porteur::fichier, 0);
    return a;
}

}  // namespace moteur::poste::interne
