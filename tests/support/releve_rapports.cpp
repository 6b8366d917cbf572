#include "releve_rapports.h"

#include "moteur/documents/factures.h"
#include "moteur/documents/fermeture.h"
#include "moteur/documents/vues_listes.h"
#include "moteur/rapports/rapport.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <algorithm>

using namespace moteur;

namespace test {

namespace m = modele;

void Releve::comparer(const std::string& ou, const std::optional<Decimal>& lu, const Decimal& attendu,
                      bool absent_si_zero) {
    if (!lu) {
        if (absent_si_zero && attendu.est_zero()) return;
        ecarts.push_back(ou + " : introuvable, attendu " + attendu.texte_fixe());
        return;
    }
    if (*lu != attendu) ecarts.push_back(ou + " : lu " + lu->texte_fixe() + ", attendu " + attendu.texte_fixe());
}

namespace {

// The figure of a return line, by its box number in column A.
std::optional<Decimal> case_declaration(const FeuilleLue& f, const std::string& numero) {
    for (const std::string& ref : f.references()) {
        const auto [ligne, colonne] = position_cellule(ref);
        if (colonne == 1 && f.texte(ref) == numero) return cellule_argent(f, reference(ligne, 3));
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path LectureRapports::dossier_neuf() { return dossier_ / ("r" + std::to_string(++rapports_)); }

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
    releve_.comparer(ou + " Taxes TVH perçue", a_cote(t, "TVH perçue sur vos ventes"), c.percue("TVH"),
                     !c.avec_tvh());
    releve_.comparer(ou + " Taxes TOTAL à payer", a_cote(t, "TOTAL à payer (négatif = à recevoir)"),
                     c.a_payer());
    for (const std::string& code : m::CODES) {
        const auto it = c.percues_hors.find(code);
        releve_.comparer(ou + " Taxes " + code + " facturée sans inscription",
                         a_cote(t, code + " facturée sans inscription — à vérifier"),
                         it == c.percues_hors.end() ? Decimal() : it->second, true);
    }
    comparer_sans_taxes(ou, t, c.sans_taxes);
    if (!c.partielle) return;
    releve_.comparer(ou + " Taxes hors déclaration ventes", a_cote(t, "Ventes (sans taxes)"), c.ventes_hors);
    releve_.comparer(ou + " Taxes hors déclaration dépenses", a_cote(t, "Dépenses (total payé)"), c.dep_hors);
    releve_.comparer(ou + " Taxes hors déclaration TPS", a_cote(t, "TPS payée — non récupérable"),
                     c.dep_hors_tps);
    releve_.comparer(ou + " Taxes hors déclaration TVQ", a_cote(t, "TVQ payée — non récupérable"),
                     c.dep_hors_tvq);
}

// The section's rows, in any order: two reasons of one amount may come in
// either.
void LectureRapports::comparer_sans_taxes(const std::string& ou, const FeuilleLue& t,
                                          const std::vector<std::string>& attendu) {
    std::vector<std::string> lues = ventes_sans_taxes(t);
    std::sort(lues.begin(), lues.end());
    if (lues == attendu) return;
    const auto lister = [](const std::vector<std::string>& rangees) {
        std::string texte;
        for (const std::string& r : rangees) texte += (texte.empty() ? "" : " · ") + r;
        return "[" + texte + "]";
    };
    releve_.ecarts.push_back(ou + " Taxes ventes qui n'ont pas porté de taxes : lu " + lister(lues) + ", attendu " +
                             lister(attendu));
}

void LectureRapports::sans_taxes(const std::string& debut, const std::string& fin, const std::string& quoi) {
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf(), {"taxes"}));
    comparer_sans_taxes(quoi + " " + debut + " – " + fin, classeur.feuille("Taxes"), monde_.sans_taxes(debut, fin));
}

// The CSV pack's summary and its files added up by the regime they say.
void LectureRapports::paquet_csv(const std::string& ou, const std::string& debut, const std::string& fin,
                         const m::Chiffres& c) {
    const rapport::ResumePaquet pack = rapport::generer(conn_, debut, fin, dossier_neuf());
    const auto resume = lire_csv(pack.dossier / "resume.csv");
    const auto r = [&](const std::string& element, const Decimal& attendu, bool absent_si_zero = false) {
        releve_.comparer(ou + " resume.csv " + element, valeur_resume(resume, element), attendu,
                         absent_si_zero);
    };
    r("Total facturé", c.total_facture);
    r("Dépenses (total)", c.depenses);
    r("Chiffre d'affaires (fournitures)", c.declarees);
    r("TPS perçue", c.percue("TPS"), true);
    r("TVQ perçue", c.percue("TVQ"), true);
    r("TVH perçue", c.percue("TVH"), true);
    r("TPS payée (selon vos saisies)", c.tps_payee);
    r("TVQ payée (selon vos saisies)", c.tvq_payee);
    r(c.avec_tvh() ? "TPS et TVH — à remettre (négatif = remboursement)"
                   : "TPS — à remettre (négatif = remboursement)",
      c.tps_nette());
    r("TVQ — à remettre (négatif = remboursement)", c.tvq_nette());
    r("TOTAL à payer (négatif = à recevoir)", c.a_payer());
    if (c.partielle) {
        r("Ventes de la partie non inscrite (sans taxes)", c.ventes_hors);
        r("Dépenses de la partie non inscrite (total)", c.dep_hors);
        r("TPS payée non récupérable (partie non inscrite)", c.dep_hors_tps);
        r("TVQ payée non récupérable (partie non inscrite)", c.dep_hors_tvq);
    }
    Decimal taxes_declarees, taxes_hors;
    for (const auto& [code, v] : c.percues) taxes_declarees += v;
    for (const auto& [code, v] : c.percues_hors) taxes_hors += v;
    const auto factures = lire_csv(pack.dossier / "factures.csv");
    const auto depenses = lire_csv(pack.dossier / "depenses.csv");
    const auto somme = [&](const std::string& fichier, const std::vector<moteur::csv::Enregistrement>& rangees,
                           const std::string& titre, const std::string& regime, const Decimal& attendu) {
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
}

void LectureRapports::periode(const std::string& debut, const std::string& fin, const std::string& quoi) {
    const std::string ou = quoi + " " + debut + " – " + fin;
    const m::Chiffres c = monde_.chiffres(debut, fin);
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf(), {"taxes"}));
    taxes(ou, classeur.feuille("Taxes"), c);
    paquet_csv(ou, debut, fin, c);
}

void LectureRapports::annee(const std::string& debut, const std::string& fin, const std::string& aujourdhui) {
    const std::string ou = "année " + debut + " – " + fin;
    const m::Chiffres c = monde_.chiffres(debut, fin);
    const ClasseurLu classeur(rapport_xlsx::generer(conn_, debut, fin, dossier_neuf()));
    taxes(ou, classeur.feuille("Taxes"), c);
    const FeuilleLue& f = classeur.feuille("Factures");
    releve_.comparer(ou + " Factures TOTAL Sous-total", total_colonne(f, "Sous-total"), c.ventes);
    for (const std::string& code : m::CODES) {
        const auto it = c.taxes.find(code);
        releve_.comparer(ou + " Factures TOTAL " + code, total_colonne(f, code),
                         it == c.taxes.end() ? Decimal() : it->second, true);
    }
    releve_.comparer(ou + " Factures TOTAL Total", total_colonne(f, "Total"), c.total_facture);
    releve_.comparer(ou + " Factures TOTAL Non taxable", total_colonne(f, "Non taxable"), c.non_taxable, true);
    const FeuilleLue& e = classeur.feuille("État des résultats");
    releve_.comparer(ou + " État des résultats ventes", a_cote(e, "Ventes (factures moins notes de crédit)"),
                     c.ventes);
    releve_.comparer(ou + " État des résultats dépenses", a_cote(e, "TOTAL DÉPENSES"), c.cout, true);
    releve_.comparer(ou + " État des résultats bénéfice", a_cote(e, "BÉNÉFICE NET"), c.benefice);
    for (const auto& [categorie, cout] : c.cout_par_categorie)
        releve_.comparer(ou + " État des résultats " + categorie, a_cote(e, categorie), cout);
    const FeuilleLue& s = classeur.feuille("Sommaire");
    releve_.comparer(ou + " Sommaire ventes", cellule_argent(s, "B4"), c.ventes);
    releve_.comparer(ou + " Sommaire dépenses", cellule_argent(s, "B5"), c.cout);
    releve_.comparer(ou + " Sommaire bénéfice", cellule_argent(s, "B6"), c.benefice);
    releve_.comparer(ou + " Sommaire TPS nette", cellule_argent(s, "B7"), c.tps_nette());
    releve_.comparer(ou + " Sommaire TVQ nette", cellule_argent(s, "B8"), c.tvq_nette());
    paquet_csv(ou, debut, fin, c);

    const vues_listes::PiedDocuments pied = vues_listes::pied_documents(conn_, {debut, fin}, aujourdhui);
    releve_.comparer(ou + " pied de liste sous-total", pied.sous_total, c.ventes);
    releve_.comparer(ou + " pied de liste total", pied.total, c.total_facture);
    for (const std::string& code : m::CODES) {
        std::optional<Decimal> lu;
        for (const vues_listes::TaxePeriode& t : pied.taxes)
            if (t.code == code) lu = t.montant;
        const auto it = c.taxes.find(code);
        releve_.comparer(ou + " pied de liste " + code, lu, it == c.taxes.end() ? Decimal() : it->second, true);
    }
    const fermeture::ChiffresPeriode fermeture = fermeture::chiffres_periode(conn_, debut, fin);
    releve_.comparer(ou + " fermeture documents", fermeture.total_documents, c.total_facture);
    releve_.comparer(ou + " fermeture dépenses", fermeture.total_depenses, c.depenses);
}

void LectureRapports::tableau_de_bord(const std::string& aujourdhui) {
    const factures::TableauBord tb = factures::tableau_bord(conn_, aujourdhui);
    const std::string ou = "tableau de bord du " + aujourdhui;
    releve_.comparer(ou + " facturé de l'année", tb.facture_annee, monde_.facture_annee(tb.annee));
    releve_.comparer(ou + " dépenses de l'année", tb.depenses_annee, monde_.depenses_annee(tb.annee));
    releve_.comparer(ou + " à recevoir", tb.a_recevoir, monde_.a_recevoir());
    std::int64_t nombre = 0;
    releve_.comparer(ou + " en retard", tb.en_retard, monde_.en_retard(aujourdhui, nombre));
    if (tb.nb_retard != nombre)
        releve_.ecarts.push_back(ou + " factures en retard : " + std::to_string(tb.nb_retard) + ", attendu " +
                                 std::to_string(nombre));
}

}  // namespace test
