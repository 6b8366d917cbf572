// The user's full backup, as the program makes it on closing: to the main
// folder and to a second place, each copy checked, the older copies thinned,
// the settings saved beside them; plain, then with the vault on. Its floor is
// the plain copy of the file to both places plus the check a backup must run
// on each (under the key when encrypted). Rows as described in mesure.h.

#include "mesure.h"
#include "planchers.h"

#include "generateur.h"
#include "moteur/commun/horloge.h"
#include "moteur/securite/coffre.h"
#include "moteur/securite/sauvegarde.h"
#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDateTime>
#include <QTime>

#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace bd = moteur::bd;

namespace {

constexpr int REPETITIONS_SAUVEGARDE = 7;

// Measures the backup of the open base against its floor. Each run is a day
// later than the one before, so that the thinning has copies of many days
// to look at, as it has on a computer in use.
void mesurer(const std::string& nom, bd::Connexion& conn, const fs::path& dossier,
             const std::optional<std::string>& cle) {
    const fs::path principale = dossier / "principale";
    const fs::path secondaire = dossier / "secondaire";
    const fs::path plancher = dossier / "plancher";
    fs::create_directories(plancher);
    QDate jour = banc::date_qt(banc::AUJOURDHUI);
    const banc::Paire p = banc::mediane_paire(
        {[&] {
             const auto r = moteur::sauvegarde::sauvegarder_destinations(conn, principale, secondaire);
             if (!r.principale || !r.secondaire) throw std::runtime_error("sauvegarde incomplète");
         },
         [&] {
             jour = jour.addDays(1);
             moteur::horloge::fixer(QDateTime(jour, QTime(17, 30)));
         }},
        {[&] {
             banc::copie_verifiee(conn.chemin(), plancher / "a.db", cle);
             banc::copie_verifiee(conn.chemin(), plancher / "b.db", cle);
         },
         [&] {
             fs::remove(plancher / "a.db");
             fs::remove(plancher / "b.db");
         }},
        REPETITIONS_SAUVEGARDE);
    banc::rapporter_contre_plancher(nom, p, "plancher=1.3");
    fs::remove_all(dossier);
}

void mesurer_sauvegardes(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "sauvegarde.db");
    {
        bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base);
        mesurer("sauvegarde complète (deux destinations, rétention)", conn, ctx.travail / "sauvegardes", std::nullopt);
    }
    const std::string cle = banc::activer_coffre(base);
    moteur::bd::CLE_SESSION.definir(cle);
    bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base, cle);
    mesurer("sauvegarde complète, coffre activé", conn, ctx.travail / "sauvegardes", cle);
    moteur::bd::CLE_SESSION.effacer();
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_sauvegarde", mesurer_sauvegardes); }
