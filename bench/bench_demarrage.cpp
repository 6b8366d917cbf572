// The start-up sequence as the program runs it before its main window: the
// unlock when the base is encrypted (one key derivation), the analysis of
// the data file with its integrity check, then the opening with the
// migrations. Its floor is the same file opened and checked by hand, with
// one key derivation when encrypted. Rows as described in mesure.h.

#include "mesure.h"
#include "planchers.h"

#include "moteur/bd.h"
#include "moteur/coffre.h"
#include "moteur/demarrage.h"
#include "moteur/migrations_moteur.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace coffre = moteur::coffre;

namespace {

constexpr int REPETITIONS_DEMARRAGE = 9;
constexpr char VERSION[] = "banc";

void demarrer(const fs::path& base, bool chiffree) {
    std::optional<std::string> cle;
    if (chiffree) {
        cle = coffre::deverrouiller(std::string_view(banc::MOT_DE_PASSE));
        if (!cle) throw std::runtime_error("le coffre refuse son mot de passe");
    }
    const auto analyse = moteur::demarrage::analyser(base, VERSION, std::nullopt, cle);
    if (analyse.situation == moteur::demarrage::ABIMEE) throw std::runtime_error("base jugée abîmée");
    moteur::bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base, cle);
    moteur::demarrage::marquer_version(conn, VERSION);
}

void mesurer(const std::string& nom, const fs::path& base, const std::optional<std::string>& cle,
             const std::string& regle) {
    const banc::Paire p = banc::mediane_paire({[&] { demarrer(base, cle.has_value()); }}, {[&] {
                                                  if (cle) banc::deriver_une_cle();
                                                  banc::ouvrir_et_verifier(base, cle);
                                              }},
                                              REPETITIONS_DEMARRAGE);
    banc::rapporter_contre_plancher(nom, p, regle);
}

void mesurer_demarrages(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "demarrage.db");
    mesurer("démarrage (analyse, migrations)", base, std::nullopt, "max=500");
    const std::string cle = banc::activer_coffre(base);
    mesurer("démarrage chiffré (déverrouillage, analyse, migrations)", base, cle, "max=1000");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_demarrage", mesurer_demarrages); }
