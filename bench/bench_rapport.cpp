// The accountant's full workbook for one year of a large company (scale L:
// about 5,000 documents, 1,500 expenses, 300 articles). Goal: under 2 s.
//
// Usage: bench_rapport [documents] [repetitions]

#include "moteur/bd.h"
#include "moteur/migrations_moteur.h"
#include "moteur/rapport_xlsx.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace moteur;

namespace {

std::string montant(int cents) {
    const int reste = std::abs(cents) % 100;
    return (cents < 0 ? "-" : "") + std::to_string(std::abs(cents) / 100) + (reste < 10 ? ".0" : ".") +
           std::to_string(reste);
}

// One year of documents, written the way the program leaves them: lines while
// a draft, then the frozen state, the tax rows and the payments.
void generer_annee(bd::Connexion& c, int nb_documents) {
    c.executer("INSERT INTO emetteur (nom_commercial, nom_legal, regime) VALUES ('Grande Entreprise', 'GE inc.', 'inscrit')");
    c.executer("INSERT INTO taxe (code, nom, ordre) VALUES ('TPS', 'TPS', 1), ('TVQ', 'TVQ', 2)");
    c.executer("INSERT INTO regime_historique (date_effet, regime) VALUES ('2024-01-01', 'inscrit')");
    for (int i = 0; i < 200; ++i) c.executer("INSERT INTO client (nom, motif_exoneration) VALUES (?, ?)",
                                             {"Client " + std::to_string(i), i % 40 == 0 ? bd::Valeur("OBNL") : bd::Valeur()});
    for (int i = 0; i < 30; ++i) c.executer("INSERT INTO fournisseur (nom) VALUES (?)", {"Fournisseur " + std::to_string(i)});

    const QDate debut(2025, 1, 1);
    const char* natures[] = {"taxable", "taxable", "detaxee", "exoneree"};
    for (int i = 0; i < nb_documents; ++i) {
        const bool credit = i % 25 == 0;
        const std::string date = debut.addDays(i * 365 / nb_documents).toString(Qt::ISODate).toStdString();
        const std::int64_t id =
            c.executer("INSERT INTO facture (client_id, type_doc, statut) VALUES (?, ?, 'brouillon')",
                       {2 + i % 200, credit ? "note_credit" : "facture"})
                .dernier_id;
        int sous_total = 0, taxable = 0;
        for (int l = 0; l < 3; ++l) {
            const int cents = 1000 + (i * 37 + l * 911) % 90000;
            const char* nature = natures[(i + l) % 4];
            c.executer("INSERT INTO ligne_facture (facture_id, position, description, nature, montant) VALUES (?,?,?,?,?)",
                       {id, l + 1, "Travaux", nature, montant(cents)});
            sous_total += cents;
            if (std::string(nature) == "taxable") taxable += cents;
        }
        const bool exempt = (i % 200) % 40 == 0;
        const int tps = exempt ? 0 : (taxable * 5 + 50) / 100;
        const int tvq = exempt ? 0 : (taxable * 9975 + 5000) / 10000;
        const bool payee = i % 3 != 0;
        c.executer("UPDATE facture SET statut=?, numero=?, sequence=?, serie='2025', date_emission=?, regime_fige='inscrit', "
                   "sous_total=?, total_taxes=?, total=? WHERE id=?",
                   {i % 97 == 0 ? "annulee" : payee ? "payee" : "emise", "2025-" + std::to_string(i + 1), i + 1, date,
                    montant(sous_total), montant(tps + tvq), montant(sous_total + tps + tvq), id});
        if (!exempt) {
            c.executer("INSERT INTO facture_taxe (facture_id, code_fige, montant) VALUES (?, 'TPS', ?), (?, 'TVQ', ?)",
                       {id, montant(tps), id, montant(tvq)});
        }
        if (payee) c.executer("INSERT INTO paiement (facture_id, date_paiement, montant, methode) VALUES (?,?,?,?)",
                              {id, date, montant(sous_total + tps + tvq), i % 2 ? "Interac" : "Chèque"});
    }

    const std::vector<std::string> categories{"Loyer", "Frais de bureau", "Achats de marchandises", "Publicité et promotion", ""};
    for (int i = 0; i < nb_documents * 3 / 10; ++i) {
        const int cents = 500 + (i * 53) % 50000;
        c.executer("INSERT INTO depense (date_depense, fournisseur_id, categorie, montant_total, tps_payee, tvq_payee) "
                   "VALUES (?,?,?,?,?,?)",
                   {debut.addDays(i % 365).toString(Qt::ISODate).toStdString(), 2 + i % 30,
                    categories[static_cast<std::size_t>(i) % categories.size()], montant(cents), montant(cents / 20),
                    montant(cents / 10)});
    }
    for (int i = 0; i < 300; ++i)
        c.executer("INSERT INTO article (code, libelle_court, type_art, prix_unitaire, prix_coutant, quantite_stock, "
                   "seuil_reappro) VALUES (?,?,'bien',?,?,?,5)",
                   {"A-" + std::to_string(1000 + i), "Article " + std::to_string(i), montant(1000 + i), montant(600 + i),
                    i % 20});
    c.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int nb_documents = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir dossier;
    const std::filesystem::path racine(dossier.path().toStdString());
    bd::Connexion c = bd::connexion(racine / "donnees.db");
    migrations_moteur::appliquer_migrations(c);
    generer_annee(c, nb_documents);

    std::vector<double> durees;
    for (int i = 0; i < repetitions; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        rapport_xlsx::generer(c, "2025-01-01", "2025-12-31", racine / "rapports");
        durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double meilleure = *std::min_element(durees.begin(), durees.end());
    std::printf("rapport_xlsx::generer, une année, %d documents : %.0f ms (objectif < 2000 ms) %s\n", nb_documents,
                meilleure, meilleure < 2000 ? "OK" : "TROP LENT");
    return meilleure < 2000 ? 0 : 1;
}
