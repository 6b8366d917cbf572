/*
 * Looks up report figures in a sheet already loaded or in CSV rows, and hands each back as an
 * optional decimal that is empty when it can't be found or read. The workbook lookups find a cell
 * by its text, turn its reference into row and column numbers, build the reference of the wanted
 * cell and read that one through `cellule_argent`. The CSV lookups go through `montant_csv`. Tests
 * gather the results in `Controle` entries, and `verifier` turns an empty one into a test failure.
 */
#include "lecture_rapports.h"

#include "environnement.h"

#include "moteur/rapports/rapport_xlsx.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>

using moteur::Decimal;

namespace test {

void verifier(const std::vector<Controle>& controles) {
    for (const Controle& k : controles) {
        SCOPED_TRACE(k.ou + " — " + k.chiffre);
        // A missing figure is reported and skipped, since the checks below dereference it; the
        // remaining figures are still checked.
        if (!k.lu) {
            ADD_FAILURE() << "introuvable";
            continue;
        }
        EXPECT_TRUE(*k.lu == Decimal::depuis_texte(k.attendu)) << "lu " << k.lu->texte_fixe() << ", attendu " << k.attendu;
        EXPECT_TRUE(*k.lu == k.lu->quantize(-2)) << "pas au cent : " << k.lu->texte_fixe();
    }
}

void verifier_feuille(const FeuilleLue& f, const std::map<int, std::vector<std::string>>& attendu) {
    // The larger of both ends is taken, so that an expected row past the sheet's end is compared
    // too: with a sheet ending at row 10 and a row 12 expected, rows 11 and 12 are still read.
    const int derniere = std::max(f.derniere_ligne(), attendu.empty() ? 0 : attendu.rbegin()->first);
    for (int r = 1; r <= derniere; ++r) {
        const auto it = attendu.find(r);
        EXPECT_EQ(f.rangee(r), it == attendu.end() ? std::vector<std::string>{} : it->second)
            << f.nom << ", rangée " << r;
    }
}

std::string reference(int ligne, int colonne) {
    return moteur::rapport_xlsx::lettre_colonne(colonne) + std::to_string(ligne);
}

std::optional<Decimal> cellule_argent(const FeuilleLue& f, const std::string& ref) {
    const CelluleLue& c = f.cellule(ref);
    // A number stored as text counts as not found, even when it would parse.
    if (!c.presente || !c.numerique) return std::nullopt;
    try {
        return Decimal::depuis_texte(c.texte);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> ventes_sans_taxes(const FeuilleLue& taxes) {
    std::vector<std::string> rangees;
    int debut = 0;
    for (const std::string& ref : taxes.references()) {
        if (taxes.texte(ref) == "Ventes qui n'ont pas porté de taxes") debut = position_cellule(ref).first;
    }
    if (debut == 0) return rangees;
    for (int r = debut + 1; r <= taxes.derniere_ligne(); ++r) {
        const std::string libelle = taxes.texte(reference(r, 2));
        // The section has no end mark: its rows are those whose label starts with three spaces,
        // and the first label without them, or an empty one, closes it.
        if (libelle.rfind("   ", 0) != 0) break;
        const std::optional<Decimal> montant = cellule_argent(taxes, reference(r, 3));
        // An unreadable amount keeps its row as "?", so that the comparison shows the label
        // instead of a row short.
        std::string lu = "?";
        if (montant) lu = *montant == montant->quantize(-2) ? montant->quantize(-2).texte_fixe() : montant->texte_fixe() + " (pas au cent)";
        rangees.push_back(QString::fromStdString(libelle).trimmed().toStdString() + " = " + lu);
    }
    return rangees;
}

std::optional<Decimal> a_cote(const FeuilleLue& f, const std::string& libelle, int decalage) {
    for (const std::string& ref : f.references()) {
        if (QString::fromStdString(f.texte(ref)).trimmed().toStdString() != libelle) continue;
        const auto [ligne, colonne] = position_cellule(ref);
        // The first match decides: if the cell beside it holds no amount, no later cell with the
        // same label is tried.
        return cellule_argent(f, reference(ligne, colonne + decalage));
    }
    return std::nullopt;
}

std::optional<Decimal> total_colonne(const FeuilleLue& f, const std::string& titre) {
    // Zero means not found yet. Row and column are searched independently: TOTAL in row 18 and the
    // title in column 4 give the cell at row 18, column 4.
    int ligne_total = 0, colonne = 0;
    for (const std::string& ref : f.references()) {
        const auto [ligne, col] = position_cellule(ref);
        if (f.texte(ref) == "TOTAL" && ligne_total == 0) ligne_total = ligne;
        if (f.texte(ref) == titre && colonne == 0) colonne = col;
    }
    if (ligne_total == 0 || colonne == 0) return std::nullopt;
    return cellule_argent(f, reference(ligne_total, colonne));
}

std::vector<moteur::csv::Enregistrement> lire_csv(const std::filesystem::path& chemin) {
    std::string texte = lire_fichier(chemin);
    // The UTF-8 byte order mark would otherwise stay attached to the first heading, and a search
    // for that title would miss it.
    if (texte.rfind("\xEF\xBB\xBF", 0) == 0) texte.erase(0, 3);
    return moteur::csv::lire(texte, ';');
}

std::optional<Decimal> montant_csv(std::string texte) {
    std::replace(texte.begin(), texte.end(), ',', '.');
    try {
        return Decimal::depuis_texte(texte);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Decimal> somme_colonne(const std::vector<moteur::csv::Enregistrement>& rangees, const std::string& titre,
                                     const std::string& filtre_titre, const std::string& filtre_valeur) {
    if (rangees.empty()) return std::nullopt;
    const auto colonne_de = [&](const std::string& t) -> std::optional<std::size_t> {
        const auto it = std::find(rangees.front().begin(), rangees.front().end(), t);
        if (it == rangees.front().end()) return std::nullopt;
        return static_cast<std::size_t>(it - rangees.front().begin());
    };
    const std::optional<std::size_t> colonne = colonne_de(titre);
    const std::optional<std::size_t> filtre = filtre_titre.empty() ? std::nullopt : colonne_de(filtre_titre);
    // An unknown filter column gives no result, as ignoring it would add up every row.
    if (!colonne || (!filtre_titre.empty() && !filtre)) return std::nullopt;
    Decimal somme;
    for (std::size_t i = 1; i < rangees.size(); ++i) {
        if (filtre && rangees[i].at(*filtre) != filtre_valeur) continue;
        if (rangees[i].at(*colonne).empty()) continue;  // nothing entered
        const std::optional<Decimal> m = montant_csv(rangees[i].at(*colonne));
        // One unreadable amount voids the whole sum, so a partial total is never returned.
        if (!m) return std::nullopt;
        somme += *m;
    }
    return somme;
}

std::string texte_resume(const std::vector<moteur::csv::Enregistrement>& rangees, const std::string& element) {
    for (const auto& r : rangees) {
        // The size test comes first, so that rows with fewer than two fields are never indexed.
        if (r.size() == 2 && r[0] == element) return r[1];
    }
    return {};
}

std::optional<Decimal> valeur_resume(const std::vector<moteur::csv::Enregistrement>& rangees,
                                     const std::string& element) {
    for (const auto& r : rangees) {
        if (r.size() == 2 && r[0] == element) return montant_csv(r[1]);
    }
    return std::nullopt;
}

}  // namespace test
