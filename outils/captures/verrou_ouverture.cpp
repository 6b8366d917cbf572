// Captures of what the start and a window say of the lock beside the data:
// a window of this computer holds the company though its lock file was
// removed, the start on a disk that keeps no byte locks, the company's
// folder moved under a window, and an upgrade stopped for lack of room.

#include "boites.h"
#include "commun.h"

#include "app/commun/demandes.h"
#include "app/demarrage/verifications.h"
#include "app/demarrage/verrou_ouverture.h"

#include "moteur/demarrage/poste.h"
#include "moteur/plateforme/processus.h"
#include "moteur/stockage/migrations_moteur.h"

namespace {

namespace fs = std::filesystem;

int fermer(const app::Boite& b) { return std::max(0, b.position(QStringLiteral("Fermer"))); }

// A scratch company folder, removed when the capture is done.
struct Essai {
    explicit Essai(const fs::path& dossier) : ici(dossier / "verrou_essai") {
        fs::remove_all(ici);
        fs::create_directories(ici);
        moteur::migrations_moteur::ouvrir_et_migrer(ici / "donnees.db", std::nullopt).fermer();
    }
    ~Essai() { fs::remove_all(ici); }
    Essai(const Essai&) = delete;
    Essai& operator=(const Essai&) = delete;
    fs::path base() const { return ici / "donnees.db"; }
    fs::path ici;
};

// Another window's byte held on the folder, its lock file gone.
bool capturer_anonyme(const fs::path& dossier) {
    const Essai essai(dossier);
    const std::optional<moteur::plateforme::TenueDeVie> autre =
        moteur::plateforme::TenueDeVie::prendre_dossier(essai.ici, moteur::plateforme::jeton_aleatoire(),
                                                        moteur::poste::quartier_du_dossier(moteur::poste::execution().machine));
    captures::BoitesCapturees boites({dossier / "verrou_sans_fichier.png"}, fermer);
    const app::demarrage::Decision d = app::demarrage::lire_verrou_ouverture(essai.base());
    return autre && boites.ok() && d.choix == app::demarrage::ChoixVerrou::fermer;
}

bool capturer_sans_octets(const fs::path& dossier) {
    const Essai essai(dossier);
    moteur::plateforme::detail::sans_verrous_d_octets = true;
    bool ok = false;
    {
        captures::BoitesCapturees boites({dossier / "verrou_sans_octets.png"}, captures::repondre_oui);
        app::demarrage::VerrouOuverture verrou(essai.base());
        ok = verrou.prendre(false) == moteur::poste::Prise::prise && boites.ok();
    }
    moteur::plateforme::detail::sans_verrous_d_octets = false;
    return ok;
}

bool capturer_dossier_deplace(const fs::path& dossier) {
    captures::BoitesCapturees boites({dossier / "verrou_dossier_deplace.png"}, captures::repondre_oui);
    app::avertissement(nullptr, QStringLiteral("Émettre"), QString::fromStdString(moteur::poste::message_deplace(true)));
    return boites.ok();
}

bool capturer_sans_place(const fs::path& dossier) {
    moteur::demarrage::Analyse a;
    a.situation = moteur::demarrage::MISE_A_JOUR;
    a.schema = 20;
    captures::BoitesCapturees boites({dossier / "mise_a_jour_sans_place.png"}, fermer);
    app::demarrage::dire_mise_a_jour_sans_place(a, moteur::PanneDisque::plein);
    return boites.ok();
}

const captures::Inscription anonyme{{"verrou_sans_fichier", captures::Compagnie::neuve, capturer_anonyme}};
const captures::Inscription sans_octets{{"verrou_sans_octets", captures::Compagnie::neuve, capturer_sans_octets}};
const captures::Inscription deplace{{"verrou_dossier_deplace", captures::Compagnie::neuve, capturer_dossier_deplace}};
const captures::Inscription sans_place{{"mise_a_jour_sans_place", captures::Compagnie::neuve, capturer_sans_place}};

}  // namespace
