// The upgrade of a company an older release left (the scale's base brought
// back to schema 11, as that release held it) as the start-up runs it: the
// copy taken before it, checked, then every script with the steps they
// cannot write in SQL. Its floor: the file copied, flushed and checked by
// hand, then the same scripts' statements run as they are, each in its
// transaction with its version, without those steps. Rows as described in
// mesure.h.

#include "base_ancienne.h"
#include "mesure.h"
#include "planchers.h"

#include "moteur/stockage/bd.h"
#include "moteur/stockage/migrations_moteur.h"

#include <QDir>
#include <QFile>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace migrations = moteur::migrations_moteur;

namespace {

constexpr int VERSION_ANCIENNE = 11;
constexpr int REPETITIONS_MISE_A_JOUR = 7;

// The program's scripts above `version`, as they are.
std::vector<std::pair<int, std::string>> scripts_apres(int version) {
    migrations::version_max();  // makes the scripts' resource readable
    const QDir dossier(migrations::DOSSIER_MIGRATIONS);
    std::vector<std::pair<int, std::string>> r;
    for (const QString& nom : dossier.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const int numero = nom.left(3).toInt();
        if (numero <= version) continue;
        QFile f(dossier.filePath(nom));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("script illisible : " + nom.toStdString());
        r.emplace_back(numero, f.readAll().toStdString());
    }
    return r;
}

void scripts_a_la_main(const fs::path& base, const std::vector<std::pair<int, std::string>>& scripts) {
    moteur::bd::Connexion c = moteur::bd::Connexion::ouvrir(base, false);
    c.script("PRAGMA foreign_keys = OFF");
    for (const auto& [numero, sql] : scripts) {
        c.script("BEGIN");
        c.script_dans_transaction(sql);
        c.script_dans_transaction("PRAGMA user_version = " + std::to_string(numero));
        c.commit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return banc::executer(argc, argv, "zelo_bench_mise_a_jour", [](const banc::Contexte& ctx) {
        const fs::path ancienne = ctx.travail / "ancienne_v011.db";
        banc::ramener_a_la_version(ctx.base, ancienne, VERSION_ANCIENNE);
        const fs::path base = ctx.travail / "donnees.db";
        const fs::path copies = ctx.travail / "sauvegardes_internes";
        const auto scripts = scripts_apres(VERSION_ANCIENNE);
        const auto preparer = [&] {
            fs::remove_all(copies);
            fs::remove(base);
            fs::copy_file(ancienne, base);
        };
        const banc::Paire p = banc::mediane_paire(
            {[&] {
                 moteur::bd::Connexion c = moteur::bd::connexion(base);
                 migrations::appliquer_migrations(c, migrations::DOSSIER_MIGRATIONS, copies);
             },
             preparer},
            {[&] {
                 fs::create_directories(copies);
                 banc::copie_verifiee(base, copies / "copie.db");
                 scripts_a_la_main(base, scripts);
             },
             preparer},
            REPETITIONS_MISE_A_JOUR);
        banc::rapporter_contre_plancher("mise à jour d'une base v11 (copie, scripts et étapes)", p,
                                        "maxL=1600;ratio=10,plancher=3");
    });
}
