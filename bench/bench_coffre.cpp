// Turning the vault on (creation with its key derivations, then the base
// encrypted in place) and off (unlock, then the base decrypted in place),
// each against its floor: the key derivations the step cannot avoid plus the
// bare export the conversion is built on. Rows as described in mesure.h.

#include "mesure.h"
#include "planchers.h"

#include "moteur/securite/coffre.h"
#include "moteur/stockage/bd.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace coffre = moteur::coffre;

namespace {

constexpr int REPETITIONS_COFFRE = 3;

// `fs::remove` does not fail on a missing file, so this also works when no vault exists.
void retirer_coffre() {
    fs::remove(coffre::chemin_coffre());
    fs::remove(coffre::chemin_journal());
}

void mesurer_activation(const banc::Contexte& ctx) {
    const fs::path base = ctx.travail / "coffre.db";
    const fs::path exportee = ctx.travail / "exportee.db";
    const std::string cle_plancher(64, 'c');
    // Each pair of braces holds a step, then the function that restores what it needs. Activation
    // needs a base in plain form and no vault; the floor needs its export file gone, and a fresh
    // copy as its source.
    const banc::Paire p = banc::mediane_paire(
        {[&] { banc::activer_coffre(base); },
         [&] {
             retirer_coffre();
             banc::copie_de_travail(ctx, base.filename().string());
         }},
        // A password envelope and a recovery envelope: two derivations.
        {[&] {
             banc::deriver_une_cle();
             banc::deriver_une_cle();
             banc::exporter(base, std::nullopt, exportee, cle_plancher);
         },
         [&] {
             fs::remove(exportee);
             banc::copie_de_travail(ctx, base.filename().string());
         }},
        REPETITIONS_COFFRE);
    // Reads the state the runs left behind. Both preparations write a fresh copy to `base`, so the
    // check needs an activation to be the last to touch it.
    if (!moteur::bd::est_chiffree(base) || !coffre::actif()) throw std::runtime_error("le coffre n'a pas été activé");
    banc::rapporter_contre_plancher("activer le coffre (création, chiffrement)", p, "plancher=1.5");
    fs::remove(exportee);
}

void mesurer_desactivation(const banc::Contexte& ctx) {
    const fs::path base = ctx.travail / "coffre.db";
    const fs::path modele = ctx.travail / "modele_chiffre.db";
    const fs::path coffre_modele = ctx.travail / "modele_coffre.json";
    const fs::path exportee = ctx.travail / "exportee.db";
    // An activation measured earlier leaves its vault in place; the model has to start without
    // one.
    retirer_coffre();
    banc::copie_de_travail(ctx, modele.filename().string());
    const std::string cle = banc::activer_coffre(modele);
    // The encrypted model and its vault file come from the same activation and must stay together:
    // the password opens the base through that vault. Activating once here spares each run the
    // cost of doing it again.
    fs::copy_file(coffre::chemin_coffre(), coffre_modele, fs::copy_options::overwrite_existing);
    // Turning the vault off changes `base`, so the base and the vault file are both put back from
    // the models before another run.
    auto base_chiffree = [&] {
        fs::copy_file(modele, base, fs::copy_options::overwrite_existing);
        fs::copy_file(coffre_modele, coffre::chemin_coffre(), fs::copy_options::overwrite_existing);
    };
    const banc::Paire p = banc::mediane_paire(
        {[&] {
             // A refused password comes back as `false`, not as an exception; unchecked, the time
             // of a mere refusal would pass for a measurement.
             if (!coffre::desactiver(std::string_view(banc::MOT_DE_PASSE), std::nullopt, base)) {
                 throw std::runtime_error("le coffre refuse son mot de passe");
             }
         },
         base_chiffree},
        {[&] {
             // One derivation here against two for the activation, as a single password is tried.
             // The export reads `modele`, which stays encrypted throughout, where `base` may
             // already be decrypted.
             banc::deriver_une_cle();
             banc::exporter(modele, cle, exportee, "");
         },
         [&] { fs::remove(exportee); }},
        REPETITIONS_COFFRE);
    if (moteur::bd::est_chiffree(base)) throw std::runtime_error("la base est restée chiffrée");
    banc::rapporter_contre_plancher("désactiver le coffre (déverrouillage, déchiffrement)", p, "plancher=1.5");
    fs::remove(exportee);
}

void mesurer_coffre(const banc::Contexte& ctx) {
    // The order is free of hidden ties: the second measurement clears the vault and builds its own
    // models.
    mesurer_activation(ctx);
    mesurer_desactivation(ctx);
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_coffre", mesurer_coffre); }
