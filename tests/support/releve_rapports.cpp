/*
 * Generates the reports of a period, reads them back, and sets each figure read against the one
 * the model computes from the same dates. periode and annee are the ways in for a whole period:
 * they take the expected figures once from monde_, then hand them to the helpers for the Taxes
 * sheet, the invoices sheet and the CSV pack. Every difference ends as a line of text in
 * releve_.ecarts, opened by a label (`ou`) that grows with the report, the document and the
 * column, so one line tells where it arose. The connection, the model and the Releve are held by
 * reference and must outlive the reader. Reports are written in numbered folders, a new one for
 * each generation.
 */
#include "releve_rapports.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <algorithm>
#include <set>

using namespace moteur;

namespace test {

namespace m = modele;

void Releve::comparer(const std::string& ou, const std::optional<Decimal>& lu, m::Cents attendu, bool absent_si_zero) {
    if (!lu) {
        // Only an expected zero excuses a missing figure; a missing figure where 5.00 is expected
        // is noted even when absent_si_zero is set.
        if (absent_si_zero && attendu == 0) return;
        ecarts.push_back(ou + " : introuvable, attendu " + m::texte(attendu));
        return;
    }
    // The comparison is made in whole cents, without rounding: a figure such as 12.345 has no
    // value in cents and is noted as such rather than brought to the nearest one.
    const std::optional<m::Cents> cents = m::lire_cents(lu->texte());
    if (!cents) ecarts.push_back(ou + " : lu " + lu->texte() + ", pas au cent, attendu " + m::texte(attendu));
    else if (*cents != attendu) ecarts.push_back(ou + " : lu " + m::texte(*cents) + ", attendu " + m::texte(attendu));
}

void Releve::comparer(const std::string& ou, const std::string& lu, const std::string& attendu) {
    if (lu != attendu) ecarts.push_back(ou + " : lu « " + lu + " », attendu « " + attendu + " »");
}

namespace {

// The figure of a return line, by its box number in column A.
std::optional<Decimal> case_declaration(const FeuilleLue& f, const std::string& numero) {
    // The box number is looked for in column 1 only, so the same digits elsewhere in the sheet
    // don't match. The figure is then taken from column 3 of that row: "101" found in A7 gives the
    // amount in C7. No matching box gives no value, which comparer notes as not found.
    for (const std::string& ref : f.references()) {
        const auto [ligne, colonne] = position_cellule(ref);
        if (colonne == 1 && f.texte(ref) == numero) return cellule_argent(f, reference(ligne, 3));
    }
    return std::nullopt;
}

// A code missing from the map counts as 0, and the lookup adds no entry, as operator[] would.
template <class Carte>
m::Cents de(const Carte& carte, const std::string& code) {
    const auto it = carte.find(code);
    return it == carte.end() ? 0 : it->second;
}

// The rows of a sheet's table under its title row (the row holding every
// one of `titres`), each cell found by its column's title.
struct Tableau {
    // Points to the caller's sheet without owning it, so the sheet must outlive the table.
    const FeuilleLue* feuille = nullptr;
    // The row number of the titles, counted from 1; 0 means that no such row was found.
    int titres = 0;
    std::map<std::string, int> colonnes;

    // A missing column gives "?" and not an empty text, so that it can't pass for an empty cell
    // where an empty one is expected, as for the day paid of an unpaid invoice.
    std::string texte(int ligne, const std::string& titre) const {
        const auto it = colonnes.find(titre);
        return it == colonnes.end() ? "?" : feuille->texte(reference(ligne, it->second));
    }
    // A missing column gives no value, which comparer accepts only for columns that may be left
    // out at zero.
    std::optional<Decimal> argent(int ligne, const std::string& titre) const {
        const auto it = colonnes.find(titre);
        if (it == colonnes.end()) return std::nullopt;
        return cellule_argent(*feuille, reference(ligne, it->second));
    }
};

// Tries the rows from the top and stops at the first one holding all the titles; other texts of
// that row are kept too, which is how optional columns such as the tax codes are found later. If
// no row fits, titres stays 0 and colonnes empty.
Tableau tableau(const FeuilleLue& f, const std::vector<std::string>& titres) {
    Tableau t;
    t.feuille = &f;
    for (int r = 1; r <= f.derniere_ligne() && t.titres == 0; ++r) {
        std::map<std::string, int> colonnes;
        for (const std::string& ref : f.references()) {
            const auto [ligne, colonne] = position_cellule(ref);
            // A title met twice in the row keeps the column met first.
            if (ligne == r && !colonnes.count(f.texte(ref))) colonnes[f.texte(ref)] = colonne;
        }
        if (std::all_of(titres.begin(), titres.end(), [&](const std::string& x) { return colonnes.count(x) > 0; })) {
            t.titres = r;
            t.colonnes = colonnes;
        }
    }
    return t;
}

// A CSV file's column by its heading.
std::string champ(const std::vector<csv::Enregistrement>& rangees, std::size_t i, const std::string& titre) {
    // The first record holds the headings, so rangees must not be empty. A missing heading gives
    // "?", while a row too short for the column throws through at().
    const auto it = std::find(rangees.front().begin(), rangees.front().end(), titre);
    if (it == rangees.front().end()) return "?";
    return rangees.at(i).at(static_cast<std::size_t>(it - rangees.front().begin()));
}

std::optional<Decimal> montant_champ(const std::vector<csv::Enregistrement>& rangees, std::size_t i,
                                     const std::string& titre) {
    return montant_csv(champ(rangees, i, titre));
}

}  // namespace

// The counter goes up before use, giving r1, r2 and so on under dossier_, so that no report of
// this reader lands on an earlier one.
std::filesystem::path LectureRapports::dossier_neuf() { return dossier_ / ("r" + std::to_string(++rapports_)); }

// Both ends are included. Dates are compared as text, which holds only while text order is date
// order, as with year, month, day in fixed widths. The pointers returned are not owned by the
// caller.
std::vector<const m::Document*> LectureRapports::du_modele(const std::string& debut, const std::string& fin) const {
    std::vector<const m::Document*> r;
    for (const m::Document& d : monde_.documents())
        if (d.date >= debut && d.date <= fin) r.push_back(&d);
    return r;
}

// Gives null for a number the model doesn't know; the callers note it and go on to the next row.
const m::Document* LectureRapports::par_numero(const std::string& numero) const {
    for (const m::Document& d : monde_.documents())
        if (d.numero == numero) return &d;
    return nullptr;
}

// The return's lines in a Taxes sheet, and what lies outside it.
void LectureRapports::taxes(const std::string& ou, const FeuilleLue& t, const m::Chiffres& c) {
    releve_.comparer(ou + " Taxes 101", case_declaration(t, "101"), c.declarees);
    releve_.comparer(ou + " Taxes 105", case_declaration(t, "105"), c.federale());
    releve_.comparer(ou + " Taxes 108", case_declaration(t, "108"), c.tps_payee);
    releve_.comparer(ou + " Taxes 113", case_declaration(t, "113"), c.tps_nette());
    releve_.comparer(ou + " Taxes 205", case_declaration(t, "205"), c.percue("TVQ"));
    releve_.comparer(ou + " Taxes 208", case_declaration(t, "208"), c.tvq_payee);
    releve_.comparer(ou + " Taxes 213", case_declaration(t, "213"), c.tvq_nette());
    releve_.comparer(ou + " Taxes TPS perçue", a_cote(t, "TPS perçue sur vos ventes"), c.percue("TPS"));
    releve_.comparer(ou + " Taxes TVQ perçue", a_cote(t, "TVQ perçue sur vos ventes"), c.percue("TVQ"));
    for (const std::string& code : c.codes()) {
        // Only harmonised codes get a line of their own here; TPS and TVQ were compared just
        // above.
        if (!m::harmonisee(code)) continue;
        // The last argument lets the line be missing at zero only when percues has no entry for
        // the code. A code with an entry must have its line, even when its sales and credits
        // cancel out to 0.
        releve_.comparer(ou + " Taxes " + code + " perçue", a_cote(t, code + " perçue sur vos ventes"), c.percue(code),
                         !c.percues.count(code));
    }
    releve_.comparer(ou + " Taxes TOTAL à payer", a_cote(t, "TOTAL à payer (négatif = à recevoir)"), c.a_payer());
    for (const std::string& code : c.codes())
        releve_.comparer(ou + " Taxes " + code + " facturée sans inscription",
                         a_cote(t, code + " facturée sans inscription — à vérifier"), de(c.percues_hors, code), true);
    comparer_sans_taxes(ou, t, c.sans_taxes);
    // The lines for the part outside the return are compared only when the period has such a part;
    // otherwise the remaining figures are not looked for.
    if (!c.partielle) return;
    releve_.comparer(ou + " Taxes hors déclaration ventes", a_cote(t, "Ventes (sans taxes)"), c.ventes_hors);
    releve_.comparer(ou + " Taxes hors déclaration dépenses", a_cote(t, "Dépenses (total payé)"), c.dep_hors);
    releve_.comparer(ou + " Taxes hors déclaration TPS", a_cote(t, "TPS payée — non récupérable"), c.dep_hors_tps);
    releve_.comparer(ou + " Taxes hors déclaration TVQ", a_cote(t, "TVQ payée — non récupérable"), c.dep_hors_tvq);
}

// The section's rows, in any order: two reasons of one amount may come in
// either.
void LectureRapports::comparer_sans_taxes(const std::string& ou, const FeuilleLue& t,
                                          const std::vector<std::string>& attendu) {
    std::vector<std::string> lues = ventes_sans_taxes(t);
    // Only the rows read are sorted here, so attendu must already come in sorted order; otherwise
    // equal sets of rows would be noted as different.
    std::sort(lues.begin(), lues.end());
    if (lues == attendu) return;
    // Puts the rows on one line for the message: two rows a and b give "[a · b]", none gives "[]".
    const auto lister = [](const std::vector<std::string>& rangees) {
        std::string texte;
        for (const std::string& r : rangees) texte += (texte.empty() ? "" : " · ") + r;
        return "[" + texte + "]";
    };
    releve_.ecarts.push_back(ou + " Taxes ventes qui n'ont pas porté de taxes : lu " + lister(lues) + ", attendu " +
                             lister(attendu));
}

void LectureRapports::sans_taxes(const std::string& debut, const std::string& fin, const std::string& quoi) {
    // Only the Taxes sheet is asked for, since nothing else is read here.
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf(), {"taxes"}));
    comparer_sans_taxes(quoi + " " + debut + " – " + fin, classeur.feuille("Taxes"), monde_.sans_taxes(debut, fin));
}

// The invoices sheet, row by row: each document's status, regime, day paid
// and figures, signed; then its TOTAL row.
void LectureRapports::feuille_factures(const std::string& ou, const FeuilleLue& f, const std::string& debut,
                                       const std::string& fin, const m::Chiffres& c) {
    // These titles must all be present for the row to count as the title row. "Méthode", "Non
    // taxable" and the tax codes are not among them: the last two may be left out at zero, and a
    // missing "Méthode" shows up as a difference when it is read.
    const Tableau t = tableau(f, {"Type", "Numéro", "Statut", "Régime", "Payée le", "Sous-total", "Total"});
    if (t.titres == 0) return releve_.ecarts.push_back(ou + " Factures : pas de titres");
    std::size_t lus = 0;
    for (int r = t.titres + 1; r <= f.derniere_ligne(); ++r) {
        const std::string type = t.texte(r, "Type");
        // Passes over rows that aren't documents, such as the TOTAL row, which is compared after
        // the loop.
        if (type != "Facture" && type != "Note de crédit") continue;
        const std::string numero = t.texte(r, "Numéro");
        const std::string o = ou + " Factures " + numero;
        // A cancelled document is checked for its status alone. It must leave the loop before the
        // count and the search by number, as it has no part in the number of documents expected.
        if (monde_.annulees().count(numero)) {
            releve_.comparer(o + " statut", t.texte(r, "Statut"), "Annulée");
            continue;
        }
        // Counted before the search in the model, so a document unknown to it also shows in the
        // total count.
        ++lus;
        const m::Document* d = par_numero(numero);
        if (!d) {
            releve_.ecarts.push_back(o + " : inconnu du modèle");
            continue;
        }
        // Credited is tested first and so wins over paid: a paid invoice since credited is
        // expected as « Créditée ».
        const std::string statut = monde_.creditee(*d) ? "Créditée" : monde_.statut(*d) == "payee" ? "Payée" : "Émise";
        releve_.comparer(o + " statut", t.texte(r, "Statut"), statut);
        releve_.comparer(o + " régime", t.texte(r, "Régime"), d->inscrit ? "Inscrit" : "Petit fournisseur");
        // The day paid is that of the latest payment: payments on 2025-01-10 and 2025-02-03 give
        // 2025-02-03. It is expected only once the model holds the document as paid; after a
        // partial payment the cell must be empty.
        std::string payee_le;
        for (const m::Paiement& p : d->paiements) payee_le = std::max(payee_le, p.date);
        releve_.comparer(o + " payée le", t.texte(r, "Payée le"), monde_.statut(*d) == "payee" ? payee_le : "");
        // Compared as sets, so neither the order of the methods nor a method used twice matters.
        std::set<std::string> methodes, lues;
        for (const m::Paiement& p : d->paiements) methodes.insert(p.methode);
        const std::string texte = t.texte(r, "Méthode");
        // Splits the cell at its commas, without trimming spaces. When no comma is left, min turns
        // find's npos into the text's length, which ends the loop. An empty cell gives an empty
        // set, right for a document without payments. Inside this loop debut and fin are positions
        // in the text and hide the period's dates.
        for (std::size_t debut = 0; debut < texte.size();) {
            const std::size_t fin = std::min(texte.find(',', debut), texte.size());
            lues.insert(texte.substr(debut, fin - debut));
            debut = fin + 1;
        }
        if (lues != methodes) releve_.ecarts.push_back(o + " méthodes : lu « " + texte + " »");
        // The model's amounts are multiplied by the document's sign, so the row must show the
        // figure as it enters the totals.
        releve_.comparer(o + " sous-total", t.argent(r, "Sous-total"), d->signe() * d->sous_total);
        releve_.comparer(o + " total", t.argent(r, "Total"), d->signe() * d->total);
        releve_.comparer(o + " non taxable", t.argent(r, "Non taxable"), d->signe() * monde_.part_non_taxee(*d), true);
        for (const std::string& code : c.codes()) {
            // A tax the document doesn't bear is expected as 0, and its cell or its whole column
            // may then be missing.
            const auto it = d->taxes.find(code);
            releve_.comparer(o + " " + code, t.argent(r, code), it == d->taxes.end() ? 0 : d->signe() * it->second.montant,
                             true);
        }
    }
    // The rows compared above come from the sheet, so a document left out of it would go unnoticed
    // without this count.
    if (lus != du_modele(debut, fin).size())
        releve_.ecarts.push_back(ou + " Factures : " + std::to_string(lus) + " documents, attendu " +
                                 std::to_string(du_modele(debut, fin).size()));
    releve_.comparer(ou + " Factures TOTAL Sous-total", total_colonne(f, "Sous-total"), c.ventes);
    for (const std::string& code : c.codes())
        releve_.comparer(ou + " Factures TOTAL " + code, total_colonne(f, code), de(c.taxes, code), true);
    releve_.comparer(ou + " Factures TOTAL Total", total_colonne(f, "Total"), c.total_facture);
    releve_.comparer(ou + " Factures TOTAL Non taxable", total_colonne(f, "Non taxable"), c.non_taxable, true);
}

// The pack's invoices file, row by row.
void LectureRapports::factures_csv(const std::string& ou, const std::vector<csv::Enregistrement>& rangees,
                                   const std::string& debut, const std::string& fin) {
    // champ reads the headings from the first record, so an empty file has to stop here.
    if (rangees.empty()) return releve_.ecarts.push_back(ou + " factures.csv vide");
    for (std::size_t i = 1; i < rangees.size(); ++i) {
        const std::string numero = champ(rangees, i, "Numéro");
        const m::Document* d = par_numero(numero);
        const std::string o = ou + " factures.csv " + numero;
        if (!d) {
            releve_.ecarts.push_back(o + " : inconnu du modèle");
            continue;
        }
        // The file holds the status as the model's own code, such as "payee", unlike the sheet
        // with its French labels; only the credited case is put in its place.
        releve_.comparer(o + " statut", champ(rangees, i, "Statut"),
                         monde_.creditee(*d) ? "creditee" : monde_.statut(*d));
        // The regime expected here comes from the model's declare, while the invoices sheet is
        // compared with the document's own inscrit.
        releve_.comparer(o + " régime", champ(rangees, i, "Régime à la date"),
                         monde_.declare(*d) ? "Inscrit" : "Petit fournisseur");
        // The file has one column for the taxes together, so all the document's codes are added
        // up: 5.00 and 9.98 give 14.98.
        m::Cents taxes = 0;
        for (const auto& [code, t] : d->taxes) taxes += t.montant;
        releve_.comparer(o + " sous-total", montant_champ(rangees, i, "Sous-total"), d->signe() * d->sous_total);
        releve_.comparer(o + " taxes", montant_champ(rangees, i, "Taxes"), d->signe() * taxes);
        releve_.comparer(o + " total", montant_champ(rangees, i, "Total"), d->signe() * d->total);
    }
    // The first record is the heading row and isn't a document.
    if (rangees.size() - 1 != du_modele(debut, fin).size())
        releve_.ecarts.push_back(ou + " factures.csv : " + std::to_string(rangees.size() - 1) + " documents, attendu " +
                                 std::to_string(du_modele(debut, fin).size()));
}

// The CSV pack's summary and its files added up by the regime they say.
void LectureRapports::paquet_csv(const std::string& ou, const std::string& debut, const std::string& fin,
                                 const m::Chiffres& c) {
    const rapport::ResumePaquet pack = rapport::generer(conn_, debut, fin, dossier_neuf());
    const auto resume = lire_csv(pack.dossier / "resume.csv");
    // Looks up a line of the summary by its exact wording; a changed label is therefore noted as a
    // figure not found.
    const auto r = [&](const std::string& element, m::Cents attendu, bool absent_si_zero = false) {
        releve_.comparer(ou + " resume.csv " + element, valeur_resume(resume, element), attendu, absent_si_zero);
    };
    r("Total facturé", c.total_facture);
    r("Dépenses (total)", c.depenses);
    r("Chiffre d'affaires (fournitures)", c.declarees);
    r("TPS perçue", c.percue("TPS"), true);
    r("TVQ perçue", c.percue("TVQ"), true);
    for (const std::string& code : c.codes())
        if (m::harmonisee(code)) r(code + " perçue", c.percue(code), true);
    r("TPS payée (selon vos saisies)", c.tps_payee);
    r("TVQ payée (selon vos saisies)", c.tvq_payee);
    // The label depends on whether the period has harmonised tax, but the figure expected is
    // tps_nette in both cases.
    r(c.avec_tvh() ? "TPS et TVH — à remettre (négatif = remboursement)" : "TPS — à remettre (négatif = remboursement)",
      c.tps_nette());
    r("TVQ — à remettre (négatif = remboursement)", c.tvq_nette());
    r("TOTAL à payer (négatif = à recevoir)", c.a_payer());
    if (c.partielle) {
        releve_.comparer(ou + " resume.csv partie non inscrite", texte_resume(resume, "Partie non inscrite (hors déclaration)"),
                         monde_.dates_regime(debut, fin, false));
        const std::string inscrite = monde_.dates_regime(debut, fin, true);
        // A period can lie wholly outside registration; there are then no registered dates to
        // expect, and that line isn't looked for.
        if (!inscrite.empty())
            releve_.comparer(ou + " resume.csv partie inscrite",
                             texte_resume(resume, "Partie inscrite aux taxes (déclaration)"), inscrite);
        r("Ventes de la partie non inscrite (sans taxes)", c.ventes_hors);
        r("Dépenses de la partie non inscrite (total)", c.dep_hors);
        r("TPS payée non récupérable (partie non inscrite)", c.dep_hors_tps);
        r("TVQ payée non récupérable (partie non inscrite)", c.dep_hors_tvq);
    }
    // The Taxes column of factures.csv mixes all codes, so the model's amounts per code are added
    // up to match it, apart for each regime.
    m::Cents taxes_declarees = 0, taxes_hors = 0;
    for (const auto& [code, v] : c.percues) taxes_declarees += v;
    for (const auto& [code, v] : c.percues_hors) taxes_hors += v;
    const auto factures = lire_csv(pack.dossier / "factures.csv");
    const auto depenses = lire_csv(pack.dossier / "depenses.csv");
    // Adds up only the rows whose « Régime à la date » is the given one. A document filed under
    // the wrong regime thus shifts two sums, even when the overall total is right.
    const auto somme = [&](const std::string& fichier, const std::vector<csv::Enregistrement>& rangees,
                           const std::string& titre, const std::string& regime, m::Cents attendu) {
        releve_.comparer(ou + " " + fichier + " " + titre + " " + regime,
                         somme_colonne(rangees, titre, "Régime à la date", regime), attendu);
    };
    somme("factures.csv", factures, "Sous-total", "Inscrit", c.declarees);
    somme("factures.csv", factures, "Taxes", "Inscrit", taxes_declarees);
    somme("factures.csv", factures, "Sous-total", "Petit fournisseur", c.ventes_hors);
    somme("factures.csv", factures, "Taxes", "Petit fournisseur", taxes_hors);
    somme("depenses.csv", depenses, "TPS payée", "Inscrit", c.tps_payee);
    somme("depenses.csv", depenses, "TVQ payée", "Inscrit", c.tvq_payee);
    somme("depenses.csv", depenses, "Montant total", "Petit fournisseur", c.dep_hors);
    releve_.comparer(ou + " depenses.csv Montant total", somme_colonne(depenses, "Montant total"), c.depenses);
    factures_csv(ou, factures, debut, fin);
    // What was paid, taxes included, by category: a split expense by its lines.
    const auto categories = lire_csv(pack.dossier / "depenses_totaux_categories.csv");
    for (const auto& [categorie, paye] : c.paye_par_categorie) {
        // Stays empty when the category has no row, and comparer then notes it as not found. The
        // search starts at 1 to pass over the headings, which also keeps champ from being called
        // on an empty file.
        std::optional<Decimal> lu;
        for (std::size_t i = 1; i < categories.size(); ++i)
            if (champ(categories, i, "Catégorie") == categorie) lu = montant_champ(categories, i, "Montant");
        releve_.comparer(ou + " depenses_totaux_categories.csv " + categorie, lu, paye);
    }
}

void LectureRapports::periode(const std::string& debut, const std::string& fin, const std::string& quoi) {
    const std::string ou = quoi + " " + debut + " – " + fin;
    const m::Chiffres c = monde_.chiffres(debut, fin);
    // The workbook is limited to the Taxes sheet; the CSV pack below is generated apart, in its
    // own folder.
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf(), {"taxes"}));
    taxes(ou, classeur.feuille("Taxes"), c);
    paquet_csv(ou, debut, fin, c);
}

void LectureRapports::annee(const std::string& debut, const std::string& fin, const std::string& aujourdhui) {
    const std::string ou = "année " + debut + " – " + fin;
    const m::Chiffres c = monde_.chiffres(debut, fin);
    // No list of sheets is given here, unlike in periode, because the sheets for invoices,
    // expenses, income statement and summary are read as well.
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf()));
    taxes(ou, classeur.feuille("Taxes"), c);
    feuille_factures(ou, classeur.feuille("Factures"), debut, fin, c);
    const FeuilleLue& dep = classeur.feuille("Dépenses");
    releve_.comparer(ou + " Dépenses TOTAL Total payé", total_colonne(dep, "Total payé"), c.depenses);
    releve_.comparer(ou + " Dépenses TOTAL TPS payée", total_colonne(dep, "TPS payée"), c.depenses_tps);
    releve_.comparer(ou + " Dépenses TOTAL TVQ payée", total_colonne(dep, "TVQ payée"), c.depenses_tvq);
    const FeuilleLue& e = classeur.feuille("État des résultats");
    releve_.comparer(ou + " État des résultats ventes", a_cote(e, "Ventes (factures moins notes de crédit)"), c.ventes);
    // The statement and the summary are set against cout, not against depenses, the total paid
    // that the Dépenses sheet shows. The line may be missing when the cost is zero.
    releve_.comparer(ou + " État des résultats dépenses", a_cote(e, "TOTAL DÉPENSES"), c.cout, true);
    releve_.comparer(ou + " État des résultats bénéfice", a_cote(e, "BÉNÉFICE NET"), c.benefice);
    for (const auto& [categorie, cout] : c.cout_par_categorie)
        releve_.comparer(ou + " État des résultats " + categorie, a_cote(e, categorie), cout);
    const FeuilleLue& s = classeur.feuille("Sommaire");
    // These figures are read at fixed cells, B4 to B8, not by label: a row added above them in the
    // summary means changing the references here.
    releve_.comparer(ou + " Sommaire ventes", cellule_argent(s, "B4"), c.ventes);
    releve_.comparer(ou + " Sommaire dépenses", cellule_argent(s, "B5"), c.cout);
    releve_.comparer(ou + " Sommaire bénéfice", cellule_argent(s, "B6"), c.benefice);
    releve_.comparer(ou + " Sommaire TPS nette", cellule_argent(s, "B7"), c.tps_nette());
    releve_.comparer(ou + " Sommaire TVQ nette", cellule_argent(s, "B8"), c.tvq_nette());
    paquet_csv(ou, debut, fin, c);

    // The footer is worked out by a query of its own and depends on the day given, so it checks
    // the same sales by another path than the workbook.
    const vues_listes::PiedDocuments pied = vues_listes::pied_documents(conn_, {debut, fin}, aujourdhui);
    releve_.comparer(ou + " pied de liste sous-total", pied.sous_total, c.ventes);
    releve_.comparer(ou + " pied de liste total", pied.total, c.total_facture);
    if (pied.emises != c.nb_documents)
        releve_.ecarts.push_back(ou + " pied de liste : " + std::to_string(pied.emises) + " émis, attendu " +
                                 std::to_string(c.nb_documents));
    for (const std::string& code : c.codes()) {
        // A code missing from the footer leaves this empty, which passes only if the model expects
        // 0 for it.
        std::optional<Decimal> lu;
        for (const vues_listes::TaxePeriode& t : pied.taxes)
            if (t.code == code) lu = t.montant;
        releve_.comparer(ou + " pied de liste " + code, lu, de(c.taxes, code), true);
    }
    const vues_listes::TotauxDepenses dl = vues_listes::totaux_depenses(conn_, {debut, fin});
    releve_.comparer(ou + " liste des dépenses total", dl.total, c.depenses);
    releve_.comparer(ou + " liste des dépenses TPS", dl.tps, c.depenses_tps);
    releve_.comparer(ou + " liste des dépenses TVQ", dl.tvq, c.depenses_tvq);
    // The amount before taxes has no figure of its own in the model and is derived in cents:
    // 114.98 paid with 5.00 and 9.98 of taxes gives 100.00.
    releve_.comparer(ou + " liste des dépenses avant taxes", dl.avant_taxes,
                     c.depenses - c.depenses_tps - c.depenses_tvq);
    // The variable takes the name of the namespace. The call still resolves, because a name before
    // :: is looked up among namespaces and types only.
    const fermeture::ChiffresPeriode fermeture = fermeture::chiffres_periode(conn_, debut, fin);
    releve_.comparer(ou + " fermeture documents", fermeture.total_documents, c.total_facture);
    releve_.comparer(ou + " fermeture dépenses", fermeture.total_depenses, c.depenses);
    // Either count being wrong gives a single line that states both, with the two expected.
    if (fermeture.nb_documents != c.nb_documents || fermeture.nb_depenses != c.nb_depenses)
        releve_.ecarts.push_back(ou + " fermeture : " + std::to_string(fermeture.nb_documents) + " documents et " +
                                 std::to_string(fermeture.nb_depenses) + " dépenses, attendu " +
                                 std::to_string(c.nb_documents) + " et " + std::to_string(c.nb_depenses));
}

}  // namespace test
