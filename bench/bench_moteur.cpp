// The engine's interactive steps at one scale, plus the consistent copy
// against a plain file copy. Rows as described in mesure.h.

#include "mesure.h"

#include "moteur/a_faire.h"
#include "moteur/bd.h"
#include "moteur/factures.h"
#include "moteur/migrations_moteur.h"
#include "moteur/plateforme.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bd = moteur::bd;
namespace factures = moteur::factures;
using moteur::Decimal;

namespace {

constexpr int TAILLE_LISTE = 400;
constexpr int REPETITIONS_COPIE = 7;

// `nombre` document ids matching `condition`, spread over the whole history:
// the oldest pages count as much as the newest.
std::vector<std::int64_t> documents_repartis(bd::Connexion& conn, const std::string& condition, int nombre) {
    std::vector<std::int64_t> ids;
    conn.pour_chaque("SELECT id FROM facture WHERE " + condition + " ORDER BY id", {},
                     [&](const bd::Ligne& l) { ids.push_back(l[0].entier()); });
    if (ids.empty()) throw std::runtime_error("aucun document : " + condition);
    std::vector<std::int64_t> choisis;
    for (int i = 0; i < nombre; ++i) choisis.push_back(ids[ids.size() * static_cast<std::size_t>(i) / nombre]);
    return choisis;
}

// Cycles through a list of ids, one per run.
class Tour {
public:
    explicit Tour(std::vector<std::int64_t> ids) : ids_(std::move(ids)) {}
    std::int64_t suivant() { return ids_[n_++ % ids_.size()]; }

private:
    std::vector<std::int64_t> ids_;
    std::size_t n_ = 0;
};

void mesurer_ouverture(const fs::path& base) {
    banc::rapporter_interactif("ouvrir_et_migrer (base à jour)", banc::mediane_ms([&] {
        bd::Connexion c = moteur::migrations_moteur::ouvrir_et_migrer(base);
    }));
}

void mesurer_tableau_bord(bd::Connexion& conn) {
    banc::rapporter_interactif("tableau_bord", banc::mediane_ms([&] { factures::tableau_bord(conn); }));
}

void mesurer_resume(bd::Connexion& conn) {
    banc::rapporter_interactif("a_faire::resume", banc::mediane_ms([&] { moteur::a_faire::resume(conn); }));
}

// What the document list shows: the latest documents, each with its status.
void mesurer_liste(bd::Connexion& conn) {
    const std::string requete =
        "SELECT f.id, f.numero, f.type_doc, f.statut, f.date_emission, f.date_echeance, f.total, c.nom "
        "FROM facture f JOIN client c ON c.id = f.client_id "
        "ORDER BY f.date_emission DESC, f.id DESC LIMIT " + std::to_string(TAILLE_LISTE);
    std::vector<bd::Ligne> lignes;
    std::size_t en_retard = 0;
    auto statuts = [&] {
        en_retard = 0;
        for (const bd::Ligne& l : lignes) en_retard += factures::statut_document(l).code == "en_retard";
    };
    banc::rapporter_interactif("liste de 400 documents avec statut_document", banc::mediane_ms([&] {
        lignes = conn.executer(requete).lignes;
        statuts();
    }));
    if (lignes.size() != TAILLE_LISTE) throw std::runtime_error("liste incomplète");
    banc::rapporter_interactif("statut_document × 400", banc::mediane_ms(statuts));
}

void mesurer_solde(bd::Connexion& conn) {
    Tour tour(documents_repartis(conn, "type_doc='facture' AND statut IN ('emise','payee')", 50));
    banc::rapporter_interactif("solde", banc::mediane_ms([&] { factures::solde(conn, tour.suivant()); }));
}

void mesurer_finaliser(bd::Connexion& conn) {
    std::int64_t brouillon = 0;
    auto preparer = [&] {
        brouillon = factures::creer_brouillon(conn, 2);
        for (int i = 1; i <= 10; ++i) {
            factures::ajouter_ligne(conn, brouillon, std::nullopt, Decimal(i), Decimal(), "taxable", i);
        }
        conn.commit();
    };
    banc::rapporter_interactif("finaliser (10 lignes)",
                               banc::mediane_ms([&] { factures::finaliser(conn, brouillon); }, preparer));
}

void mesurer_marquer_payee(bd::Connexion& conn) {
    Tour tour(documents_repartis(conn, "type_doc='facture' AND statut='emise'", banc::REPETITIONS + 2));
    banc::rapporter_interactif("marquer_payee (solde entier, avec commit)", banc::mediane_ms([&] {
        factures::marquer_payee(conn, tour.suivant(), std::nullopt, std::string("Interac"));
        conn.commit();
    }));
}

// A copy only counts once it is on the disk: the plain copy is flushed too,
// as the consistent copy is before it takes its name.
void mesurer_copies(bd::Connexion& conn, const fs::path& base, const fs::path& dossier) {
    const fs::path cible = dossier / "copie.db";
    auto effacer = [&] { fs::remove(cible); };
    auto copier = [&] { fs::copy_file(base, cible); };
    const double sans_synchro = banc::mediane_ms(copier, effacer, REPETITIONS_COPIE);
    const double simple = banc::mediane_ms(
        [&] {
            copier();
            moteur::plateforme::synchroniser_fichier(cible);
        },
        effacer, REPETITIONS_COPIE);
    const double coherente = banc::mediane_ms(
        [&] {
            const fs::path ecrite = bd::sauvegarder(conn, cible);
            bd::verifier_sauvegarde(ecrite);
        },
        effacer, REPETITIONS_COPIE);
    effacer();
    banc::rapporter("copie simple du fichier, sans la vider sur disque", sans_synchro, "ms", "info");
    banc::rapporter("copie simple du fichier", simple, "ms", "info");
    banc::rapporter("sauvegarder + verifier_sauvegarde", coherente, "ms", "info");
    banc::rapporter("copie cohérente vérifiée / copie simple", coherente / simple, "×", "max=2");
}

}  // namespace

int main(int argc, char** argv) {
    return banc::executer(argc, argv, "zelo_bench_moteur", [](const banc::Contexte& ctx) {
        const fs::path base = banc::copie_de_travail(ctx, "moteur.db");
        mesurer_ouverture(base);
        bd::Connexion conn = moteur::migrations_moteur::ouvrir_et_migrer(base);
        mesurer_tableau_bord(conn);
        mesurer_resume(conn);
        mesurer_liste(conn);
        mesurer_solde(conn);
        mesurer_finaliser(conn);
        mesurer_marquer_payee(conn);
        mesurer_copies(conn, base, ctx.travail);
    });
}
