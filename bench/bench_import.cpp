// Importing a client file of 20,000 rows into the company (2,000 clients at
// both scales), one row in twenty the same person as a client there. Goal: a
// few seconds, however many clients the company and the file hold. Rows as described in mesure.h.

#include "mesure.h"

#include "moteur/echange/echange.h"
#include "moteur/stockage/bd.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int LIGNES = 20000;

std::vector<std::vector<std::string>> fichier_clients(moteur::bd::Connexion& conn) {
    std::vector<std::pair<std::string, std::string>> existants;
    conn.pour_chaque("SELECT COALESCE(nom_famille, nom), COALESCE(prenom, '') FROM client WHERE systeme IS NULL "
                     "ORDER BY id",
                     {}, [&](const moteur::bd::Ligne& l) { existants.emplace_back(l[0].texte(), l[1].texte()); });
    if (existants.empty()) throw std::runtime_error("aucun client dans la base");
    std::vector<std::vector<std::string>> lignes;
    lignes.reserve(LIGNES);
    for (int i = 0; i < LIGNES; ++i) {
        const std::string n = std::to_string(i);
        if (i % 20 == 0) {
            const auto& [famille, prenom] = existants[static_cast<std::size_t>(i) % existants.size()];
            lignes.push_back({famille, prenom, "", "", ""});
            continue;
        }
        lignes.push_back({"Importé " + n, "Prénom " + n, "Compagnie importée " + n,
                          "819 " + std::to_string(1000000 + i), "client" + n + "@exemple.ca"});
    }
    return lignes;
}

void mesurer_import(const banc::Contexte& ctx) {
    const auto base = banc::copie_de_travail(ctx, "import.db");
    moteur::bd::Connexion conn = moteur::bd::connexion(base);
    const auto lignes = fichier_clients(conn);
    const std::vector<std::string> entetes{"Nom", "Prénom", "Compagnie", "Téléphone", "Courriel"};
    moteur::echange::RapportClients r;
    const double ms = banc::duree_ms([&] { r = moteur::echange::importer_clients(conn, entetes, lignes); });
    conn.rollback();
    if (r.importes + static_cast<std::int64_t>(r.doublons.size()) != LIGNES) throw std::runtime_error("lignes perdues");
    banc::rapporter("importer_clients (20 000 lignes)", ms, "ms", "max=3000");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_import", mesurer_import); }
