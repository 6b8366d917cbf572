// Encrypting the company base in place, against the bare export the
// encryption is built on. Rows as described in mesure.h.

#include "mesure.h"

#include "moteur/bd.h"
#include "moteur/coffre.h"

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace bd = moteur::bd;

namespace {

constexpr int REPETITIONS_CHIFFREMENT = 5;
const std::string CLE(64, 'c');

// The export alone: the plain base attached to a new file under the key,
// everything copied into it, nothing else.
void exporter_seul(const fs::path& base, const fs::path& cible) {
    bd::Connexion c = bd::Connexion::ouvrir(base, false);
    c.executer("ATTACH DATABASE ? AS enc KEY ?", {cible.string(), "x'" + CLE + "'"});
    c.executer("SELECT sqlcipher_export('enc')");
    c.executer("DETACH DATABASE enc");
}

void mesurer_chiffrement(const banc::Contexte& ctx) {
    const fs::path base = ctx.travail / "coffre.db";
    const fs::path exportee = ctx.travail / "exportee.db";
    auto base_claire = [&] { banc::copie_de_travail(ctx, base.filename().string()); };
    base_claire();
    const double seul = banc::mediane_ms([&] { exporter_seul(base, exportee); }, [&] { fs::remove(exportee); },
                                         REPETITIONS_CHIFFREMENT);
    fs::remove(exportee);
    const double chiffrement = banc::mediane_ms([&] { moteur::coffre::chiffrer_base(base, CLE); }, base_claire,
                                                REPETITIONS_CHIFFREMENT);
    if (!moteur::bd::est_chiffree(base)) throw std::runtime_error("la base n'a pas été chiffrée");
    banc::rapporter("sqlcipher_export seul", seul, "ms", "info");
    banc::rapporter("chiffrer_base", chiffrement, "ms", "info");
    banc::rapporter("chiffrer_base / sqlcipher_export seul", chiffrement / seul, "×", "max=1.5");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_coffre", mesurer_chiffrement); }
