#pragma once
// Every report of a period read back from its file, and each figure set
// against what the model of the rules gives: the Taxes sheet, the Factures
// sheet row by row and its totals, the income statement and the summary of
// the workbook, the CSV pack, its files row by row and its summary, the
// invoices list's footer and rows, the clients list, the closing's figures,
// the dashboard and the small-supplier threshold; and each issued document
// as the database holds it: status, payments, balance. What differs is
// noted, not asserted, so that a long random life can stop at the first
// difference and say how it got there.

#include "lecture_rapports.h"
#include "modele_fiscal.h"

#include "moteur/stockage/bd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct Releve {
    std::vector<std::string> ecarts;

    // A figure not found counts as a difference, unless it may be left out
    // when it is zero; a figure not to the cent always does.
    void comparer(const std::string& ou, const std::optional<moteur::Decimal>& lu, modele::Cents attendu,
                  bool absent_si_zero = false);
    void comparer(const std::string& ou, const std::string& lu, const std::string& attendu);
};

class LectureRapports {
public:
    LectureRapports(moteur::bd::Connexion& conn, const modele::Monde& monde, Releve& releve,
                    std::filesystem::path dossier)
        : conn_(conn), monde_(monde), releve_(releve), dossier_(std::move(dossier)) {}

    // The Taxes sheet and the CSV pack of any period.
    void periode(const std::string& debut, const std::string& fin, const std::string& quoi);
    // Every report of a fiscal year.
    void annee(const std::string& debut, const std::string& fin, const std::string& aujourdhui);
    void tableau_de_bord(const std::string& aujourdhui);
    // The Taxes sheet's sales that bore no tax alone, as after a card changed.
    void sans_taxes(const std::string& debut, const std::string& fin, const std::string& quoi);
    // Each issued document in the database and in the invoices list on `jour`.
    void documents(const std::string& jour);
    // The clients list's workbook: each client's row and the totals.
    void clients();
    // The threshold on `jour` (the banner's and the list footer's), its
    // figure and level for the amounts set.
    void seuil(const std::string& jour, modele::Cents legal = 3000000, modele::Cents alerte = 2600000);

private:
    std::filesystem::path dossier_neuf();
    void taxes(const std::string& ou, const FeuilleLue& t, const modele::Chiffres& c);
    void comparer_sans_taxes(const std::string& ou, const FeuilleLue& t, const std::vector<std::string>& attendu);
    void paquet_csv(const std::string& ou, const std::string& debut, const std::string& fin,
                    const modele::Chiffres& c);
    void feuille_factures(const std::string& ou, const FeuilleLue& f, const std::string& debut,
                          const std::string& fin, const modele::Chiffres& c);
    void factures_csv(const std::string& ou, const std::vector<moteur::csv::Enregistrement>& rangees,
                      const std::string& debut, const std::string& fin);
    // The period's documents, as the model holds them, by number.
    std::vector<const modele::Document*> du_modele(const std::string& debut, const std::string& fin) const;
    const modele::Document* par_numero(const std::string& numero) const;

    moteur::bd::Connexion& conn_;
    const modele::Monde& monde_;
    Releve& releve_;
    std::filesystem::path dossier_;
    int rapports_ = 0;
};

}  // namespace test
