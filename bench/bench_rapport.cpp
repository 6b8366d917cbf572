// The accountant's workbook and CSV pack for one calendar year, the last one
// closed (2024: the whole year at L, its second half at S), each against its
// floor: the rows they show read with hand-written SQL and written as they
// come, into one workbook sheet or one CSV file per query (each file flushed,
// as the pack's files are). Goals: the
// workbook under 1 s and within 2x its floor. Rows as described in mesure.h.

#include "mesure.h"

#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/bd.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace bd = moteur::bd;

namespace {

constexpr int REPETITIONS_RAPPORT = 5;
constexpr char DEBUT[] = "2024-01-01";
constexpr char FIN[] = "2024-12-31";

struct Lecture {
    std::string nom;
    std::string sql;
};

const std::string DE_LA_PERIODE =
    " WHERE f.type_doc IN ('facture','note_credit') AND f.date_emission BETWEEN ? AND ?";
const std::string DEPENSES =
    "SELECT d.id, d.date_depense, COALESCE(fo.nom, d.fournisseur_texte, ''), d.no_facture, d.description, "
    "d.categorie, d.montant_total, d.tps_payee, d.tvq_payee, d.methode FROM depense d "
    "LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id WHERE d.date_depense BETWEEN ? AND ? "
    "ORDER BY d.date_depense, d.id";
const std::string VENTILATION =
    "SELECT dl.depense_id, d.date_depense, dl.description, dl.categorie, dl.montant FROM depense d "
    "JOIN depense_ligne dl ON dl.depense_id = d.id WHERE d.date_depense BETWEEN ? AND ?";

// What the workbook shows: the documents with their client and last
// payment, their tax rows and lines, the expenses, the catalogue.
const std::vector<Lecture> CLASSEUR{
    {"documents",
     "SELECT f.id, f.type_doc, f.numero, f.date_emission, f.statut, f.regime_fige, "
     "COALESCE(f.nom_occasionnel, c.nom), c.motif_exoneration, f.sous_total, f.total, "
     "(SELECT MAX(p.date_paiement) FROM paiement p WHERE p.facture_id = f.id) "
     "FROM facture f LEFT JOIN client c ON c.id = f.client_id "
     "WHERE f.type_doc IN ('facture','note_credit') AND f.date_emission BETWEEN ? AND ? "
     "ORDER BY f.date_emission, f.sequence"},
    {"taxes", "SELECT ft.facture_id, ft.code_fige, ft.montant FROM facture f "
              "JOIN facture_taxe ft ON ft.facture_id = f.id" + DE_LA_PERIODE},
    {"lignes", "SELECT l.facture_id, l.nature, l.montant FROM facture f "
               "JOIN ligne_facture l ON l.facture_id = f.id" + DE_LA_PERIODE},
    {"depenses", DEPENSES},
    {"inventaire", "SELECT code, libelle_court, type_art, unite, prix_unitaire, prix_coutant FROM article"},
};

// What the CSV pack holds: the invoices, their taxes, the expenses and their split lines.
const std::vector<Lecture> PAQUET{
    {"factures",
     "SELECT f.numero, f.date_emission, c.nom, f.statut, f.sous_total, f.total_taxes, f.total FROM facture f "
     "JOIN client c ON c.id = f.client_id WHERE f.type_doc = 'facture' AND f.date_emission BETWEEN ? AND ? "
     "ORDER BY f.sequence, f.id"},
    {"taxes",
     "SELECT ft.code_fige, ft.montant FROM facture f JOIN facture_taxe ft ON ft.facture_id = f.id "
     "WHERE f.type_doc = 'facture' AND f.date_emission BETWEEN ? AND ?"},
    {"depenses", DEPENSES},
    {"ventilation", VENTILATION},
};

bd::Parametres parametres(const std::string& sql) {
    return std::count(sql.begin(), sql.end(), '?') == 2 ? bd::Parametres{DEBUT, FIN} : bd::Parametres{};
}

void classeur_a_la_main(bd::Connexion& conn, const fs::path& chemin) {
    lxw_workbook* wb = workbook_new(chemin.c_str());
    if (!wb) throw std::runtime_error("classeur impossible : " + chemin.string());
    for (const Lecture& lecture : CLASSEUR) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, lecture.nom.c_str());
        lxw_row_t r = 0;
        conn.pour_chaque(lecture.sql, parametres(lecture.sql), [&](const bd::Ligne& l) {
            for (std::size_t i = 0; i < l.taille(); ++i) {
                const auto col = static_cast<lxw_col_t>(i);
                if (l[i].est_texte()) worksheet_write_string(ws, r, col, l[i].texte().c_str(), nullptr);
                else if (!l[i].est_nul()) worksheet_write_number(ws, r, col, l[i].reel(), nullptr);
            }
            ++r;
        });
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("classeur non écrit : " + chemin.string());
}

void paquet_a_la_main(bd::Connexion& conn, const fs::path& dossier) {
    fs::create_directories(dossier);
    for (const Lecture& lecture : PAQUET) {
        const fs::path chemin = dossier / (lecture.nom + ".csv");
        std::FILE* f = std::fopen(chemin.c_str(), "wb");
        if (!f) throw std::runtime_error("fichier impossible : " + chemin.string());
        conn.pour_chaque(lecture.sql, parametres(lecture.sql), [&](const bd::Ligne& l) {
            for (std::size_t i = 0; i < l.taille(); ++i) {
                std::fputs(l[i].texte().c_str(), f);
                std::fputc(i + 1 < l.taille() ? ';' : '\r', f);
            }
            std::fputc('\n', f);
        });
        std::fclose(f);
        // The pack's files are on the disk before they take their names.
        moteur::plateforme::synchroniser_fichier(chemin);
    }
}

void mesurer_rapports(const banc::Contexte& ctx) {
    const fs::path base = banc::copie_de_travail(ctx, "rapport.db");
    bd::Connexion conn = bd::connexion(base);
    const fs::path dossier = ctx.travail / "rapports";
    const fs::path plancher = ctx.travail / "plancher";
    auto vider = [&] { fs::remove_all(dossier); };
    auto vider_plancher = [&] { fs::remove_all(plancher); fs::create_directories(plancher); };

    const banc::Paire classeur = banc::mediane_paire(
        {[&] { moteur::rapport_xlsx::generer(conn, DEBUT, FIN, dossier); }, vider},
        {[&] { classeur_a_la_main(conn, plancher / "classeur.xlsx"); }, vider_plancher}, REPETITIONS_RAPPORT);
    banc::rapporter_contre_plancher("classeur du comptable (année 2024)", classeur, "max=1000,plancher=2");

    const banc::Paire paquet = banc::mediane_paire(
        {[&] { moteur::rapport::generer(conn, DEBUT, FIN, dossier); }, vider},
        {[&] { paquet_a_la_main(conn, plancher); }, vider_plancher}, REPETITIONS_RAPPORT);
    banc::rapporter_contre_plancher("paquet CSV du comptable (année 2024)", paquet, "plancher=2");
}

}  // namespace

int main(int argc, char** argv) { return banc::executer(argc, argv, "zelo_bench_rapport", mesurer_rapports); }
