/*
 * Builds one workbook for a period, with a chosen set of sheets: summary, invoices, expenses,
 * taxes, income statement and inventory. The entry point at the end computes the period's totals
 * once and hands them to four of the sheet builders, while the invoices and inventory sheets read
 * their own rows. A builder adds its sheet, writes the common heading, then moves a row counter
 * downwards as it writes. Sums go out as formulas together with the exact result computed here, so
 * a formula and its value must be changed as a pair. Columns are fixed numbers shared by headings,
 * widths, cells and formulas, so moving one means changing them together.
 */
#include "moteur/rapports/rapport_xlsx.h"

#include "moteur/commun/saisies.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/commun/saisies.h"
#include "moteur/documents/taxes.h"
#include "moteur/fiches/depenses.h"
#include "moteur/plateforme/plateforme.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace moteur::rapport_xlsx {

// ---------------------------------------------------------------------------
// Sheet conventions

namespace {

// Cell styles shared by the sheets. This one is for amounts of money; bold or italic sums build
// their own variant from the same ARGENT format.
const Style MONEY = avec_format(Style{}, ARGENT);
const Style UNITAIRE = avec_format(Style{}, PRIX);
const Style NOTE = arial(false, true, 9);

// A range inside a single column, both ends included: column 3, rows 5 to 9, gives "C5:C9".
std::string plage(int colonne, int premiere, int derniere) {
    const std::string l = lettre_colonne(colonne);
    return l + std::to_string(premiere) + ":" + l + std::to_string(derniere);
}

// The sum of a column of the invoices sheet without its cancelled documents
// (their status, column E, reads "Annulée").
std::string somme_hors_annulees(int colonne, int premiere, int derniere) {
    // For column 9 and rows 5 to 8 this gives =SUMIF(E5:E8,"<>Annulée",I5:I8). The test is made on
    // the displayed label, so the word must stay identical to the one libelle_statut returns, and
    // the status must stay in column E.
    return "=SUMIF(" + plage(5, premiere, derniere) + ",\"<>Annulée\"," + plage(colonne, premiere, derniere) + ")";
}

// The Taxes and income statement sheets keep their amounts in column C, which is why their
// formulas need only a row number.
std::string cellule_c(int ligne) { return "C" + std::to_string(ligne); }

}  // namespace

// Keeps "nothing entered" apart from zero: a null or an empty text gives no value, while a stored
// 0 gives a decimal zero. The inventory sheet relies on this to leave unknown costs and quantities
// blank.
std::optional<Decimal> montant_opt(const bd::Valeur& v) {
    if (v.est_nul() || (v.est_texte() && v.texte().empty())) return std::nullopt;
    return v.decimal();
}

// The range must hold at least one row. With no rows under headings in row 4, the total would sit
// in row 5 and sum rows 5 to 4, a span that includes the total's own cell; callers therefore write
// a plain zero, or no total, in that case.
std::string somme(int colonne, int premiere, int derniere) {
    return "=SUM(" + plage(colonne, premiere, derniere) + ")";
}

// A missing value counts as 0.0 here, unlike in montant_opt. Any decimal zero is returned as the
// literal 0.0, so no sign carried by the decimal can reach the double.
double _f(const bd::Valeur& v) {
    const std::optional<Decimal> d = montant_opt(v);
    if (!d) return 0.0;
    return d->est_zero() ? 0.0 : d->en_double();
}

// The trade name comes first and the legal name replaces it when it is empty. The default wording
// serves only when the table has no row; a row with both names empty gives an empty string.
std::string _entreprise(bd::Connexion& conn) {
    const auto l = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    if (!l) return "Mon entreprise";
    const std::string commercial = (*l)[0].texte();
    return commercial.empty() ? (*l)[1].texte() : commercial;
}

// Company in row 1, title in row 2, and the period right-aligned in row 2 at column `largeur`,
// normally the sheet's last column. Passing both dates empty leaves the period out, as the
// inventory does.
int _entete(Feuille& ws, const std::string& entreprise, const std::string& titre, const std::string& debut,
            const std::string& fin, int largeur) {
    ws.texte(1, 1, entreprise, arial(true, false, 14));
    ws.texte(2, 1, titre, arial(true, false, 11));
    if (!debut.empty() || !fin.empty()) {
        Style periode = arial(false, true);
        periode.a_droite = true;
        ws.texte(2, largeur, "du " + debut + " au " + fin, periode);
    }
    // Headings or first figures go in row 4. Row 3 stays free for the warnings that the invoices
    // and taxes sheets may write after this call.
    return 4;
}

// Titles fill the row from column A without gaps, so a title's position in the vector fixes its
// column: index 0 is column 1.
void _rangee_titres(Feuille& ws, int r, const std::vector<std::string>& titres) {
    Style titre = arial(true);
    titre.fond = GRIS;
    titre.bordure_bas = LIGNE;
    for (std::size_t i = 0; i < titres.size(); ++i) ws.texte(r, static_cast<int>(i) + 1, titres[i], titre);
}

// Same order as the titles: the first width goes to column A. Columns past the end of the vector
// are left untouched.
void _largeurs(Feuille& ws, const std::vector<double>& largeurs) {
    for (std::size_t i = 0; i < largeurs.size(); ++i) ws.largeur(static_cast<int>(i) + 1, largeurs[i]);
}

// ---------------------------------------------------------------------------
// Invoices sheet

namespace {

// An unlisted status is shown as stored rather than hidden. The "Annulée" spelling is also the
// criterion of the total's SUMIF, so the two change together.
std::string libelle_statut(const std::string& statut) {
    if (statut == "emise") return "Émise";
    if (statut == "payee") return "Payée";
    if (statut == "annulee") return "Annulée";
    return statut;
}

// Unlike the status, an unlisted regime gives an empty label: its cell stays blank and its amounts
// are grouped under "—". These labels are also the keys that ecrire_sous_totaux looks up.
std::string libelle_regime(const std::string& regime) {
    if (regime == "petit_fournisseur") return "Petit fournisseur";
    if (regime == "inscrit") return "Inscrit";
    return {};
}

// Longer wording for the warning line, where the reader needs the effect on taxes; an unlisted
// code is kept as it is.
std::string libelle_changement(const std::string& regime) {
    if (regime == "petit_fournisseur") return "petit fournisseur (sans taxes)";
    if (regime == "inscrit") return "inscrit (TPS/TVQ)";
    return regime;
}

// Writes one line in row 3 listing the changes in the order received, for example "inscrit
// (TPS/TVQ) à partir du 2024-03-01", joined by " · ". Only a database error is absorbed; another
// exception still stops the workbook.
void avertir_changement_regime(Feuille& ws, bd::Connexion& conn, const std::string& debut, const std::string& fin) {
    std::vector<bd::Ligne> changements;
    try {
        changements = taxes::changements_regime(conn, debut, fin);
    } catch (const ErreurBD&) {
        return;  // the sheet goes on without its warning
    }
    if (changements.empty()) return;
    std::string texte = "⚠ Changement de régime durant la période — ";
    for (std::size_t i = 0; i < changements.size(); ++i) {
        if (i) texte += " · ";
        texte += libelle_changement(changements[i]["regime"].texte()) + " à partir du " +
                 changements[i]["date_effet"].texte();
    }
    Style avertissement = arial(false, true);
    avertissement.couleur = 0xB45309;
    ws.texte(3, 1, texte, avertissement);
}

// Signed sums of the counted documents of one regime.
struct CumulRegime {
    Decimal sous;
    // One sum per tax code, in the order of the sheet's tax columns. It starts empty and must be
    // resized to the number of codes before it is indexed.
    std::vector<Decimal> codes;
    Decimal total;
    int nb = 0;
    // Part of the subtotal that bore no tax, with the same sign as the document; it is not an
    // amount to add to the total.
    Decimal non_tax;
};

// Money columns of the invoices sheet: subtotal, untaxed part, each tax, total.
std::vector<int> colonnes_argent(int n) {
    // Column 11 is skipped because it holds the reason, which is text. The loop runs to n included
    // so that it also takes the Total column: with two taxes the result is 9, 10, 12, 13, 14.
    std::vector<int> colonnes{9, 10};
    for (int i = 0; i <= n; ++i) colonnes.push_back(12 + i);
    return colonnes;
}

// The TOTAL row right under the documents. A cancelled document stays listed
// but out of the sums.
void ecrire_total_factures(Feuille& ws, int r, int premiere, const std::vector<int>& colonnes,
                           std::map<int, Decimal>& totaux, bool aucun_document, bool avec_annulees) {
    // Each formula is stored with the sum built up from the documents. The lookup in `totaux`
    // yields zero for an absent column, which happens when every listed document is cancelled.
    const Style gras_argent = avec_format(arial(true), ARGENT);
    ws.texte(r, 8, "TOTAL", arial(true));
    for (int col : colonnes) {
        // Without documents the range would run backwards, from `premiere` to the row above it, so
        // plain zeros are written instead.
        if (aucun_document) {
            ws.montant(r, col, Decimal(), gras_argent);
            continue;
        }
        // The conditional sum is used only when a cancelled row is really there; otherwise the
        // simpler SUM gives the same figure.
        const std::string formule =
            avec_annulees ? somme_hors_annulees(col, premiere, r - 1) : somme(col, premiere, r - 1);
        ws.formule(r, col, formule, totaux[col], gras_argent);
    }
}

// One row per regime under the TOTAL row, in a fixed order.
void ecrire_sous_totaux(Feuille& ws, int r, const std::map<std::string, CumulRegime>& par_regime, int n) {
    // `r` is the row of the TOTAL, since it is advanced before each write. Rows hold values, not
    // formulas, and `codes` must have at least `n` entries in every regime passed.
    const Style italique = arial(false, true);
    const Style italique_argent = avec_format(italique, ARGENT);
    // These three labels must cover all the keys built by the invoices sheet: a regime under
    // another label would be skipped without a message. A label with no documents gets no row.
    for (const char* cle : {"Petit fournisseur", "Inscrit", "—"}) {
        const auto it = par_regime.find(cle);
        if (it == par_regime.end()) continue;
        const CumulRegime& c = it->second;
        ++r;
        ws.texte(r, 8, std::string("dont ") + cle + " (" + std::to_string(c.nb) + ") :", italique);
        ws.montant(r, 9, c.sous, italique_argent);
        ws.montant(r, 10, c.non_tax, italique_argent);
        for (int i = 0; i < n; ++i) ws.montant(r, 12 + i, c.codes[i], italique_argent);
        ws.montant(r, 12 + n, c.total, italique_argent);
    }
}

}  // namespace

std::vector<std::string> _codes_taxes(bd::Connexion& conn) { return taxes::codes_en_ordre(conn); }

namespace {
// Columns 1 to 11 are fixed, the taxes start at 12 and the total follows them: with two codes,
// taxes are in 12 and 13 and the total in 14. Each document is written first, then added to the
// column and regime sums if it counts.
void _onglet_factures(Classeur& wb, bd::Connexion& conn, const std::string& debut, const std::string& fin,
                      const std::string& entreprise) {
    const std::vector<std::string> codes = _codes_taxes(conn);
    const int n = static_cast<int>(codes.size());
    const int col_total = 12 + n;

    Feuille ws = wb.ajouter_feuille("Factures");
    int r = _entete(ws, entreprise, "Factures et notes de crédit émises", debut, fin, n + 12);
    avertir_changement_regime(ws, conn, debut, fin);

    std::vector<std::string> titres{"Type",      "Numéro",   "Date",        "Client",  "Statut", "Régime",
                                    "Payée le",  "Méthode",  "Sous-total", "Non taxable", "Pourquoi"};
    titres.insert(titres.end(), codes.begin(), codes.end());
    titres.push_back("Total");
    _rangee_titres(ws, r, titres);
    std::vector<double> largeurs{14, 14, 12, 30, 11, 15, 12, 16, 13, 13, 26};
    // One width per tax and one more for the Total column.
    largeurs.insert(largeurs.end(), n + 1, 13);
    _largeurs(ws, largeurs);

    const std::vector<rapport::DocumentPeriode> docs = rapport::documents_periode(conn, debut, fin, true);
    const int premiere = r + 1;
    // Column totals of the counted documents, by sheet column.
    std::map<int, Decimal> totaux;
    std::map<std::string, CumulRegime> par_regime;
    // Set as soon as one listed document does not count; it decides which sum formula the TOTAL
    // row uses.
    bool avec_annulees = false;

    for (const rapport::DocumentPeriode& d : docs) {
        ++r;
        // A credit note is written with negative amounts, so plain addition nets it: an invoice of
        // 100.00 and a credit note of 40.00 total 60.00.
        const Decimal signe(d.signe());
        const std::string regime = libelle_regime(d.regime_fige);
        const rapport::PartNonTaxee part = d.part_non_taxee();

        // Amounts keyed by sheet column, so that one loop can write them and another can add them
        // up. Column 10 is left out on purpose until the cells are written.
        std::map<int, Decimal> montants{{9, signe * d.sous_total}, {col_total, signe * d.total}};
        for (int i = 0; i < n; ++i) {
            const auto it = d.taxes.find(codes[i]);
            // A tax the document does not carry is shown as zero, not left blank, and keeps the
            // columns of all documents aligned.
            montants[12 + i] = it == d.taxes.end() ? Decimal() : signe * it->second;
        }
        const Decimal non_tax = signe * part.montant;

        ws.texte(r, 1, d.signe() < 0 ? "Note de crédit" : "Facture");
        ws.texte(r, 2, d.numero);
        ws.texte(r, 3, d.date_emission);
        ws.texte(r, 4, d.client);
        ws.texte(r, 5, d.creditee() ? "Créditée" : libelle_statut(d.statut));
        ws.texte(r, 6, regime);
        ws.texte(r, 7, d.payee_le);
        ws.texte(r, 8, d.methodes);
        // A zero untaxed part leaves a blank cell with the money style. This holds because column
        // 10 is not yet in `montants`; otherwise the loop below would write a zero over it.
        if (non_tax.est_zero()) ws.texte(r, 10, "", MONEY);
        else ws.montant(r, 10, non_tax, MONEY);
        ws.texte(r, 11, part.motif);
        for (const auto& [col, m] : montants) ws.montant(r, col, m, MONEY);

        // The row is already written at this point, so the document stays visible while its
        // amounts skip both the column totals and the regime sums.
        if (!d.compte()) {
            avec_annulees = true;
            continue;
        }
        // Added only now, after the cells, so that the untaxed part enters the totals like the
        // other money columns.
        montants[10] = non_tax;
        for (const auto& [col, m] : montants) totaux[col] += m;
        // An empty label becomes "—" so that these documents still get a subtotal row. The resize
        // below has an effect only on a regime's first document.
        CumulRegime& c = par_regime[regime.empty() ? "—" : regime];
        c.codes.resize(n);
        c.sous += montants[9];
        for (int i = 0; i < n; ++i) c.codes[i] += montants[12 + i];
        c.total += montants[col_total];
        c.non_tax += non_tax;
        ++c.nb;
    }

    // `r` is the last document row, or the heading row when there are none, so the TOTAL always
    // comes directly below.
    ecrire_total_factures(ws, r + 1, premiere, colonnes_argent(n), totaux, docs.empty(), avec_annulees);
    // With a single regime the subtotal would repeat the TOTAL row. The row passed is that of the
    // TOTAL; the subtotals start under it.
    if (par_regime.size() > 1) ecrire_sous_totaux(ws, r + 1, par_regime, n);
}
}  // namespace

// ---------------------------------------------------------------------------
// Expenses sheet

namespace {

// What the expenses of one regime add up to.
struct CumulDepenses {
    int nb = 0;
    Decimal cout, tps, tvq, total;

    void ajouter(const Decimal& c, const Decimal& t, const Decimal& q, const Decimal& p) {
        ++nb;
        cout += c;
        tps += t;
        tvq += q;
        total += p;
    }
    // Pairs each sum with its column, G to J. The total row and the regime rows both loop over
    // this, so a moved column must be changed here as well as in the row writes.
    std::vector<std::pair<int, Decimal>> colonnes() const { return {{7, cout}, {8, tps}, {9, tvq}, {10, total}}; }
};

// Rows short enough to print on the sheet's first page, columns A to C.
constexpr std::array<const char*, 3> NOTE_COUT{"Coût : le total payé moins les taxes récupérables.",
                                               "Les taxes payées quand l'entreprise n'était pas inscrite",
                                               "ne se récupèrent pas : elles font partie du coût."};

// Lists the period's expenses and returns how many there are. The date of an expense decides
// whether its taxes are recovered, and so what goes in column G.
ResultatDepenses _onglet_depenses(Classeur& wb, bd::Connexion& conn, const std::string& debut,
                                  const std::string& fin, const std::string& entreprise, const Totaux& t) {
    // Expenses dated while not registered say so: their taxes stay in their cost.
    const bool avec_regime = t.hors_declaration.nb_depenses > 0;
    // When some taxes are not recoverable, column G is no longer an amount before taxes: its
    // heading becomes "Coût" and the note at the bottom explains it.
    const bool cout = t.taxes_non_recuperables();
    Feuille ws = wb.ajouter_feuille("Dépenses");
    int r = _entete(ws, entreprise, "Dépenses", debut, fin, avec_regime ? 12 : 11);
    std::vector<std::string> titres{"Date",      "Fournisseur", "No facture", "Description",
                                    "Catégorie", "No compte",   cout ? "Coût" : "Avant taxes",
                                    "TPS payée", "TVQ payée",   "Total payé", "Méthode"};
    std::vector<double> largeurs{12, 24, 13, 30, 24, 10, 13, 12, 12, 13, 14};
    if (avec_regime) {
        titres.emplace_back("Régime");
        largeurs.push_back(16);
    }
    _rangee_titres(ws, r, titres);
    _largeurs(ws, largeurs);

    // The left joins keep an expense that has no supplier record or whose category is not in the
    // table; the supplier then falls back to the typed text. Both dates are included, and the id
    // settles the order of expenses of the same day.
    const bd::Resultat depenses = conn.executer(
        "SELECT d.date_depense, COALESCE(fo.nom, d.fournisseur_texte, '') AS fournisseur, d.no_facture, "
        "d.description, d.categorie, d.montant_total, d.tps_payee, d.tvq_payee, d.methode, cd.no_compte "
        "FROM depense d LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id "
        "LEFT JOIN categorie_depense cd ON cd.nom = d.categorie "
        "WHERE d.date_depense BETWEEN ? AND ? ORDER BY d.date_depense, d.id",
        {debut, fin});

    const int premiere = r + 1;
    CumulDepenses tout;
    std::map<std::string, CumulDepenses> par_regime;
    for (const bd::Ligne& l : depenses) {
        ++r;
        const std::string date = l["date_depense"].texte();
        const bool recuperees = t.regimes.declare_le(date);
        const Decimal m_tps = l["tps_payee"].decimal();
        const Decimal m_tvq = l["tvq_payee"].decimal();
        const Decimal m_total = l["montant_total"].decimal();
        // For a total of 114.98 with 5.00 of TPS and 9.98 of TVQ, the cost is 100.00 on a
        // registered date and 114.98 otherwise.
        const Decimal m_cout = recuperees ? m_total - m_tps - m_tvq : m_total;
        const std::string ligne = std::to_string(r);

        ws.texte(r, 1, date);
        ws.texte(r, 2, l["fournisseur"].texte());
        ws.texte(r, 3, l["no_facture"].texte());
        ws.texte(r, 4, l["description"].texte());
        ws.texte(r, 5, depenses::libelle_categorie(l["categorie"].texte_opt()));
        ws.texte(r, 6, l["no_compte"].texte());
        // The formula makes the same choice as `m_cout`: in row 5 it is =J5-H5-I5 when the taxes
        // are recovered, =J5 when they stay in the cost.
        ws.formule(r, 7, recuperees ? "=J" + ligne + "-H" + ligne + "-I" + ligne : "=J" + ligne, m_cout, MONEY);
        ws.montant(r, 8, m_tps, MONEY);
        ws.montant(r, 9, m_tvq, MONEY);
        ws.montant(r, 10, m_total, MONEY);
        ws.texte(r, 11, l["methode"].texte());
        if (avec_regime) ws.texte(r, 12, t.regimes.regime_le(date));
        tout.ajouter(m_cout, m_tps, m_tvq, m_total);
        // Grouped by the label regime_le returns, the same one shown in column 12. The subtotal
        // rows below look these labels up by their exact text.
        par_regime[t.regimes.regime_le(date)].ajouter(m_cout, m_tps, m_tvq, m_total);
    }

    ++r;
    ws.texte(r, 6, "TOTAL", arial(true));
    const Style gras_argent = avec_format(arial(true), ARGENT);
    for (const auto& [col, valeur] : tout.colonnes()) {
        // No expense means no range to sum, so zeros are written without a formula.
        if (depenses.vide()) ws.montant(r, col, Decimal(), gras_argent);
        else ws.formule(r, col, somme(col, premiere, r - 1), valeur, gras_argent);
    }
    // Under the total, each regime's part: the taxes the return claims, and
    // those that stay in the cost.
    if (par_regime.size() > 1) {
        Style italique = arial(false, true);
        italique.a_droite = true;
        const Style italique_argent = avec_format(arial(false, true), ARGENT);
        // Fixed order, registered part first. The lookup creates an empty entry for a missing
        // label, which would print as a row of zeros with a count of 0.
        for (const auto& [regime, suite] : {std::pair{"Inscrit", ""}, {"Petit fournisseur", " — taxes non récupérables"}}) {
            const CumulDepenses& c = par_regime[regime];
            ++r;
            ws.texte(r, 6, std::string("dont ") + regime + " (" + std::to_string(c.nb) + ")" + suite + " :", italique);
            for (const auto& [col, valeur] : c.colonnes()) ws.montant(r, col, valeur, italique_argent);
        }
    }
    if (cout) {
        // Skips one row: the loop advances before writing, so the note starts two rows under the
        // last figures.
        r += 1;
        for (const char* ligne : NOTE_COUT) ws.texte(++r, 1, ligne, NOTE);
    }
    return {static_cast<int>(depenses.taille())};
}
}  // namespace

// ---------------------------------------------------------------------------
// Taxes sheet

namespace {

// Row 3 of the Taxes sheet when part of the period lies outside the return.
void avertir_declaration_partielle(Feuille& ws, const Totaux& t) {
    // Nothing is written when the whole period is in the return. Otherwise the strongest case is
    // tested first: nothing to declare, then only credit notes of registered dates, then a partial
    // return with its dates.
    const rapport::RegimesPeriode& regimes = t.regimes;
    if (!regimes.partielle()) return;
    const std::string texte =
        t.rien_a_declarer() ? "⚠ Pas inscrite aux taxes durant la période : rien à déclarer (voir plus bas)."
        : regimes.aucune_declaree()
            ? "⚠ Pas inscrite aux taxes durant la période : la déclaration ne porte que sur les notes de crédit de "
              "factures datées d'une partie inscrite."
            : "⚠ Déclaration de la partie inscrite seulement : " + regimes.dates(true);
    Style avertissement = arial(false, true);
    avertissement.couleur = 0xB45309;
    ws.texte(3, 1, texte, avertissement);
}

// What the period holds outside the return, from row `r`; returns the row
// after it.
int ecrire_hors_declaration(Feuille& ws, int r, bd::Connexion& conn, const Totaux& t) {
    const rapport::PartiePeriode& hors = t.hors_declaration;
    // Short rows, so that the sheet prints on the width of a page.
    ws.texte(r++, 2, "Partie non inscrite — hors déclaration", arial(true, false, 12));
    ws.texte(r++, 2, "   " + t.dates_hors_declaration(), arial());
    // Writes one line and moves `r` down, which it captures by reference; the rows that follow
    // therefore need no arithmetic.
    const auto valeur = [&](const std::string& libelle, const Decimal& v) {
        ws.texte(r, 2, "   " + libelle, arial());
        ws.montant(r++, 3, v, avec_format(arial(), ARGENT));
    };
    valeur("Ventes (sans taxes)", hors.ventes);
    // Taxes charged while not registered are listed code by code for checking, and those that come
    // to zero are left out.
    for (const auto& [code, montant] : rapport::en_ordre(conn, hors.percues)) {
        if (!montant.est_zero()) valeur(code + " facturée sans inscription — à vérifier", montant);
    }
    valeur("Dépenses (total payé)", hors.dep_total);
    valeur("TPS payée — non récupérable", hors.dep_tps);
    valeur("TVQ payée — non récupérable", hors.dep_tvq);
    ws.texte(r++, 2,
             "L'entreprise n'était pas inscrite aux taxes à ces dates : ces ventes n'entrent pas à la case 101,",
             NOTE);
    ws.texte(r, 2, "et les taxes payées sur ces dépenses ne se réclament pas — elles font partie de leur coût.", NOTE);
    // `r` is still on the last note here, so adding 2 leaves one blank row before what the caller
    // writes next.
    return r + 2;
}

// Writes the amounts to remit, then the other taxes, the untaxed sales, the return box by box, and
// the part outside the return. The rows of the two net amounts are kept because the total and the
// boxes refer to them.
void _onglet_taxes(Classeur& wb, bd::Connexion& conn, const std::string& debut, const std::string& fin,
                   const std::string& entreprise, const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("Taxes");
    int r = _entete(ws, entreprise, "Taxes — TPS et TVQ, toujours détaillées", debut, fin, 4);
    _largeurs(ws, {8, 44, 16, 16});
    avertir_declaration_partielle(ws, t);

    // Label in column B and amount in column C; the formulas of this sheet are built on that,
    // through cellule_c.
    const auto valeur = [&](int ligne, const std::string& libelle, const Decimal& v, bool gras = false) {
        ws.texte(ligne, 2, libelle, arial(gras));
        ws.montant(ligne, 3, v, avec_format(arial(gras), ARGENT));
    };
    const auto formule = [&](int ligne, const std::string& libelle, const std::string& f, const Decimal& resultat,
                             bool gras = false) {
        ws.texte(ligne, 2, libelle, arial(gras));
        ws.formule(ligne, 3, f, resultat, avec_format(arial(gras), ARGENT));
    };

    // The return: documents and expenses dated while registered.
    const rapport::PartiePeriode& d = t.declaration;
    const Decimal tps_p = d.percue("TPS");
    const Decimal tvq_p = d.percue("TVQ");
    // The summary sheet makes the same call with the same arguments, so both sheets show the same
    // net amounts.
    const rapport::ARemettre remise = rapport::a_remettre(conn, d.percues, d.dep_tps, d.dep_tvq);

    // One tax's block: what was collected (one row per code), what was paid,
    // and what is left to remit; returns the row of the last.
    const auto bloc = [&](const std::vector<std::pair<std::string, Decimal>>& percues, const std::string& paye,
                          const Decimal& payee, const std::string& remettre, const Decimal& net) {
        // Traced from row 4 with TPS and one harmonised tax: the collected amounts go in C4 and
        // C5, the tax paid in C6, and row 7 gets =C4+C5-C6. The function returns 7 but leaves `r`
        // on 6, so the caller must place `r` again from the returned row.
        std::string f = "=";
        for (const auto& [code, percue] : percues) {
            valeur(r, code + " perçue sur vos ventes", percue);
            f += (f.size() > 1 ? "+" : "") + cellule_c(r++);
        }
        valeur(r, paye + " payée sur vos achats (dépenses)", payee);
        formule(r + 1, remettre + " — à remettre (négatif = remboursement)", f + "-" + cellule_c(r), net, true);
        return r + 1;
    };
    // The harmonised tax of another province is remitted with the TPS.
    std::vector<std::pair<std::string, Decimal>> federales{{"TPS", tps_p}};
    // Each harmonised code gets its own row inside the federal block, and so enters the same net
    // formula. The label mentions the TVH only when `avec_tvh` says so.
    for (const std::string& code : remise.harmonisees) federales.emplace_back(code, d.percue(code));
    const int ltps_n = bloc(federales, "TPS", d.dep_tps, remise.avec_tvh ? "TPS et TVH" : "TPS", remise.federal);
    // One blank row separates the two blocks, while the total comes right under the second. With
    // TPS alone the net amounts are in rows 6 and 10, and the total in row 11 is =C6+C10.
    r = ltps_n + 2;
    const int ltvq_n = bloc({{"TVQ", tvq_p}}, "TVQ", d.dep_tvq, "TVQ", remise.tvq);
    r = ltvq_n + 1;

    formule(r, "TOTAL à payer (négatif = à recevoir)", "=" + cellule_c(ltps_n) + "+" + cellule_c(ltvq_n),
            remise.total, true);
    r += 2;

    for (const auto& [code, montant] : rapport::en_ordre(conn, d.percues)) {
        const bool federale = std::find(remise.harmonisees.begin(), remise.harmonisees.end(), code) !=
                              remise.harmonisees.end();
        // Skips the codes already written in one of the two blocks. What remains is listed for
        // information, below the total and outside its formula.
        if (code == "TPS" || code == "TVQ" || federale) continue;
        valeur(r++, code + " perçue sur vos ventes", montant);
    }

    std::vector<rapport::DocumentPeriode> comptes = rapport::documents_comptes(conn, debut, fin);
    // Keeps the documents that belong to the return, judged by the date of supply and not by the
    // date of issue, so that this section covers the same part of the period as the figures above.
    std::erase_if(comptes, [&](const rapport::DocumentPeriode& doc) { return !t.declare(doc.date_fourniture); });
    const rapport::VentesNonTaxees ecarts = rapport::ventes_non_taxees(comptes);
    const auto en_partie = rapport::exonerees_en_partie(conn, comptes);
    // Partly exempt sales open the section by themselves, even when the fully untaxed total is
    // zero.
    if (!ecarts.total.est_zero() || !en_partie.empty()) {
        ws.texte(r++, 2, "Ventes qui n'ont pas porté de taxes", arial(true, false, 12));
        auto familles = ecarts.par_motif;
        // Largest amounts first, whatever their sign: a net credit of -500.00 comes before 200.00.
        // The stable sort keeps the received order between equal amounts.
        std::stable_sort(familles.begin(), familles.end(),
                         [](const auto& a, const auto& b) { return a.second.abs() > b.second.abs(); });
        for (const auto& [famille, montant] : familles) valeur(r++, "   " + famille, montant);
        valeur(r++, "   Total non taxé", ecarts.total, true);
        // Taxed, but not with every tax: that tax's base is lower by as much.
        for (const auto& [libelle, montant] : en_partie) valeur(r++, "   " + libelle, montant);
        ws.texte(r, 2,
                 "C'est l'écart entre votre chiffre d'affaires et la base sur laquelle les taxes ont été calculées.",
                 NOTE);
        r += 2;
    }

    ws.texte(r++, 2, "Chiffres pour votre déclaration TPS-TVQ, case par case", arial(true, false, 12));
    // Return lines: the usual box number, then a value or a formula pointing
    // at the "à remettre" row it repeats.
    struct Case {
        const char* numero;
        std::string libelle;
        Decimal montant;
        // Row of the cell to repeat. Zero means none, which cannot be mistaken for a row since
        // sheet rows start at 1.
        int renvoi = 0;
    };
    const std::vector<Case> cases{
        {"101", "Chiffre d'affaires (fournitures)", d.ventes},
        {"105", remise.avec_tvh ? "TPS et TVH perçues" : "TPS perçue", remise.federal_percu},
        {"108", "TPS payée (CTI)", d.dep_tps},
        {"113", "TPS nette", remise.federal, ltps_n},
        {"205", "TVQ perçue", tvq_p},
        {"208", "TVQ payée (RTI)", d.dep_tvq},
        {"213", "TVQ nette", remise.tvq, ltvq_n},
    };
    for (const Case& c : cases) {
        ws.texte(r, 1, c.numero, arial(true));
        // A net amount points at its row above, such as =C6 for box 113, so a correction made
        // there in the spreadsheet also reaches the box.
        if (c.renvoi) formule(r, c.libelle, "=" + cellule_c(c.renvoi), c.montant);
        else valeur(r, c.libelle, c.montant);
        ++r;
    }

    ++r;
    // The section gives back the next free row, which keeps the closing notes below it whether it
    // is shown or not.
    if (t.hors_declaration_montree()) r = ecrire_hors_declaration(ws, r, conn, t);
    ws.texte(r, 2,
             "Numéros de cases usuels de la déclaration combinée — vérifiez sur votre formulaire, ils peuvent "
             "changer.",
             NOTE);
    ws.texte(r + 1, 2, INFO, NOTE);
}
}  // namespace

// ---------------------------------------------------------------------------
// Income statement

namespace {
// Builds the statement from totals already computed, without reading the database. Formulas chain
// from the detail rows to the group totals, then to total expenses and net profit.
void _onglet_etat(Classeur& wb, bd::Connexion&, const std::string& debut, const std::string& fin,
                  const std::string& entreprise, const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("État des résultats");
    int r = _entete(ws, entreprise, "État des résultats", debut, fin, 4);
    _largeurs(ws, {10, 44, 16, 4});

    const auto titre = [&](int ligne, const std::string& libelle) { ws.texte(ligne, 2, libelle, arial(true)); };
    const auto valeur = [&](int ligne, const std::string& libelle, const Decimal& v,
                            const std::string& compte = {}) {
        // Column A receives the account number, and stays untouched when the category has none.
        if (!compte.empty()) ws.texte(ligne, 1, compte);
        ws.texte(ligne, 2, libelle, arial());
        ws.montant(ligne, 3, v, avec_format(arial(), ARGENT));
    };
    const auto formule = [&](int ligne, const std::string& libelle, const std::string& f, const Decimal& resultat) {
        ws.texte(ligne, 2, libelle, arial(true));
        ws.formule(ligne, 3, f, resultat, avec_format(arial(true), ARGENT));
    };

    titre(r++, "REVENUS");
    const int ligne_ventes = r;
    valeur(r++, "Ventes (factures moins notes de crédit)", t.ventes);
    // Written as zero for the user to fill in. Its cell is part of the net sales formula, so an
    // amount typed there carries through to the net profit.
    valeur(r++, "Autres revenus (pourboires, etc.) — à compléter au besoin", Decimal());
    const int ligne_nettes = r;
    formule(r, "VENTES NETTES", "=" + cellule_c(ligne_ventes) + "+" + cellule_c(ligne_ventes + 1), t.ventes);
    r += 2;

    titre(r++, t.taxes_non_recuperables() ? "DÉPENSES (sans les taxes récupérables — le reçu fait foi)"
                                          : "DÉPENSES (montants avant taxes — le reçu fait foi)");
    // Rows of the group totals, gathered while the groups are written, since their number and
    // position depend on the data.
    std::vector<int> lignes_totaux;
    Decimal depenses;
    // A category appears, and enters the total, through one of these two group codes; a new group
    // needs its entry here.
    const std::vector<std::pair<std::string, std::string>> groupes{{"cmv", "Coût des marchandises vendues"},
                                                                   {"frais_generaux", "Frais généraux"}};
    for (const auto& [code, nom] : groupes) {
        std::vector<const rapport::CategorieDepense*> entrees;
        for (const auto& c : t.par_categorie)
            if (c.groupe == code) entrees.push_back(&c);
        // A group without categories gets neither title nor total, which also avoids a sum over an
        // empty range.
        if (entrees.empty()) continue;
        titre(r++, nom);
        const int premiere = r;
        Decimal total_groupe;
        for (const rapport::CategorieDepense* c : entrees) {
            valeur(r++, c->categorie, c->avant_taxes, c->no_compte.value_or(""));
            total_groupe += c->avant_taxes;
        }
        formule(r, "Total — " + nom, somme(3, premiere, r - 1),
                total_groupe);
        lignes_totaux.push_back(r);
        depenses += total_groupe;
        r += 2;
    }

    const int ligne_depenses = r;
    std::string somme_groupes;
    // With two categories in the first group and one in the second, the group totals land in rows
    // 13 and 17 and the formula is =C13+C17. With no group at all it becomes =0, which is still a
    // valid formula.
    for (int ligne : lignes_totaux) somme_groupes += (somme_groupes.empty() ? "" : "+") + cellule_c(ligne);
    formule(r, "TOTAL DÉPENSES", "=" + (somme_groupes.empty() ? std::string("0") : somme_groupes), depenses);
    r += 2;
    // The stored result is computed from the same sums as the two cells it subtracts, so it agrees
    // with the formula before any edit in the spreadsheet.
    formule(r, "BÉNÉFICE NET", "=" + cellule_c(ligne_nettes) + "-" + cellule_c(ligne_depenses), t.ventes - depenses);
    r += 2;
    if (t.taxes_non_recuperables()) {
        ws.texte(r++, 2,
                 "Les taxes payées quand l'entreprise n'était pas inscrite aux taxes (" + t.regimes.dates(false) + ")",
                 NOTE);
        ws.texte(r++, 2, "ne se récupèrent pas : elles font partie du coût des dépenses.", NOTE);
    }
    ws.texte(r, 2, INFO, NOTE);
}
}  // namespace

// ---------------------------------------------------------------------------
// Inventory sheet

namespace {
// Adds no sheet when the catalogue cannot be read.
void _onglet_inventaire(Classeur& wb, bd::Connexion& conn, const std::string& entreprise) {
    bd::Resultat articles;
    try {
        // Text lines of the catalogue are not stock and are left out. Archived articles are kept
        // but sorted after the active ones, and an article with no active flag is sorted with the
        // active ones.
        articles = conn.executer(
            "SELECT a.code, a.libelle_court, a.description, a.unite, a.prix_unitaire, a.prix_coutant, "
            "a.quantite_stock, a.seuil_reappro, a.en_rupture, a.actif, COALESCE(f.nom, '') AS fournisseur "
            "FROM article a LEFT JOIN fournisseur f ON f.id = a.fournisseur_id "
            "WHERE a.type_art <> 'texte' ORDER BY COALESCE(a.actif, 1) DESC, a.code COLLATE FRANCAIS");
    } catch (const ErreurBD&) {
        return;  // an older catalogue: the workbook goes without this tab
    }

    Feuille ws = wb.ajouter_feuille("Inventaire");
    // Stock is a state of today, so the date goes in the title and the empty period leaves the
    // right of row 2 blank.
    int r = _entete(ws, entreprise, "Inventaire au " + horloge::aujourdhui_iso(), "", "", 10);
    _largeurs(ws, {14, 30, 10, 12, 14, 14, 14, 16, 22, 18});
    const std::vector<std::string> titres{"Code",    "Description", "Unité",             "Qté en stock", "Prix coûtant",
                                          "Prix vendant", "Marge $", "Valeur au coûtant", "Fournisseur",  "État"};
    for (std::size_t i = 0; i < titres.size(); ++i) ws.texte(r, static_cast<int>(i) + 1, titres[i], arial(true));

    const int premiere = r + 1;
    Decimal valeur_totale;
    for (const bd::Ligne& a : articles) {
        ++r;
        // A missing selling price counts as zero, while the cost, quantity and threshold stay
        // optional: their cells, and the margin and value that depend on them, are then left
        // blank.
        const Decimal vendant = a["prix_unitaire"].vrai() ? a["prix_unitaire"].decimal() : Decimal();
        const std::optional<Decimal> coutant = montant_opt(a["prix_coutant"]);
        const std::optional<Decimal> quantite = montant_opt(a["quantite_stock"]);
        const std::optional<Decimal> seuil = montant_opt(a["seuil_reappro"]);

        // States add up, so one article can read "archivé, RUPTURE, à recommander".
        std::vector<std::string> etats;
        if (!a["actif"].vrai()) etats.push_back("archivé");
        if (a["en_rupture"].vrai()) etats.push_back("RUPTURE");
        // The threshold itself triggers the reminder: a stock of 5 with a threshold of 5 is
        // marked. Without a known quantity or threshold there is nothing to compare, and no mark.
        if (quantite && seuil && *quantite <= *seuil) etats.push_back("à recommander");
        std::string etat;
        for (const std::string& e : etats) etat += (etat.empty() ? "" : ", ") + e;

        // The short label is preferred, with the full description as its replacement when it is
        // empty.
        std::string description = a["libelle_court"].texte();
        if (description.empty()) description = a["description"].texte();

        ws.texte(r, 1, a["code"].texte(), arial());
        ws.texte(r, 2, description);
        ws.texte(r, 3, a["unite"].texte());
        if (quantite) ws.montant(r, 4, *quantite);
        // Prices and margins keep their digits beyond the cent; a stock's
        // value is money, to the cent.
        if (coutant) ws.montant(r, 5, *coutant, UNITAIRE);
        ws.montant(r, 6, vendant, UNITAIRE);
        if (coutant) ws.montant(r, 7, vendant - *coutant, UNITAIRE);
        if (coutant && quantite) {
            // Rounded row by row before being added, so that the total equals the sum of the cells
            // shown: three articles worth 0.333 each give 0.33 three times and a total of 0.99,
            // not 1.00.
            const Decimal valeur = taxes::arrondir(*quantite * *coutant);
            ws.montant(r, 8, valeur, MONEY);
            valeur_totale += valeur;
        }
        ws.texte(r, 9, a["fournisseur"].texte());
        ws.texte(r, 10, etat);
    }

    // An empty catalogue gets no total row, as there is no range to sum. Rows left blank in the
    // value column count for nothing in the SUM.
    if (!articles.vide()) {
        ++r;
        ws.texte(r, 3, "TOTAL", arial(true));
        ws.formule(r, 8, somme(8, premiere, r - 1), valeur_totale, avec_format(arial(true), ARGENT));
    }
    r += 2;
    ws.texte(r, 1, "Photo du moment présent — un inventaire ne dépend pas de la période du rapport.", NOTE);
    ws.texte(r + 1, 1, "Le prix coûtant ne s'imprime jamais sur une facture : il est ici pour vous et votre comptable.",
             NOTE);
    ws.texte(r + 2, 1, INFO, NOTE);
}
}  // namespace

// ---------------------------------------------------------------------------
// The workbook

namespace {

// Repeats the key figures of the other sheets as plain values, not as links, since any of those
// sheets may be absent from the workbook.
void onglet_sommaire(Classeur& wb, bd::Connexion& conn, const std::string& debut, const std::string& fin,
                     const std::string& entreprise, const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("Sommaire");
    int r = _entete(ws, entreprise, "Sommaire", debut, fin, 3);
    _largeurs(ws, {44, 16, 4});
    const rapport::PartiePeriode& d = t.declaration;
    // Only the registered part of the period enters the taxes, whereas sales and expenses above
    // cover the totals of the period; the note added for a partial period tells the reader so.
    const rapport::ARemettre remise = rapport::a_remettre(conn, d.percues, d.dep_tps, d.dep_tvq);
    const std::vector<std::pair<std::string, Decimal>> chiffres{
        {"Ventes (avant taxes)", t.ventes},
        {t.taxes_non_recuperables() ? "Dépenses (sans les taxes récupérables)" : "Dépenses (avant taxes)",
         t.dep_avant_taxes},
        {"Bénéfice (avant autres revenus)", t.ventes - t.dep_avant_taxes},
        {remise.avec_tvh ? "TPS et TVH nettes (perçues − TPS payée)" : "TPS nette (perçue − payée)",
         remise.federal},
        {"TVQ nette (perçue − payée)", remise.tvq},
    };
    for (const auto& [libelle, montant] : chiffres) {
        ws.texte(r, 1, libelle, arial());
        ws.montant(r, 2, montant, MONEY);
        ++r;
    }
    if (t.regimes.partielle()) {
        const std::string dates = t.regimes.dates(true);
        // An empty text of dates means that no part of the period is registered, which calls for
        // another sentence.
        ws.texte(r++, 1,
                 dates.empty() ? "TPS et TVQ : aucune partie de la période n'est inscrite aux taxes — voir l'onglet Taxes."
                               : "TPS et TVQ : partie inscrite aux taxes seulement, " + dates + " — voir l'onglet Taxes.",
                 NOTE);
    }
    ++r;
    ws.texte(r, 1,
             "Généré le " + horloge::aujourdhui_iso() + " — chiffres calculés par Zelo à partir de vos données.",
             NOTE);
    ws.texte(r + 1, 1, INFO, NOTE);
}

}  // namespace

// Checks the request first, then creates the folder, computes the totals, builds the chosen sheets
// and saves. An exception from a sheet leaves before the save is reached.
fs::path generer(bd::Connexion& conn, const std::string& debut, const std::string& fin, const fs::path& dossier,
                 const std::vector<std::string>& inclure, const std::optional<std::string>& nom_fichier,
                 const Suivi& suivi) {
    const auto choisi = [&](std::string_view cle) {
        return std::find(inclure.begin(), inclure.end(), cle) != inclure.end();
    };
    // Counted over TOUS rather than over `inclure`: an unknown key is ignored and a repeated one
    // counts once, so the progress total matches the steps really run. A request with unknown keys
    // alone is refused like an empty one.
    const auto nb_choisis = static_cast<std::uint64_t>(std::count_if(TOUS.begin(), TOUS.end(), choisi));
    if (nb_choisis == 0) throw ErreurValidation("Aucun onglet choisi.");
    // Refused before any file: a period the wrong way round holds nothing.
    saisies::periode(debut, fin);

    plateforme::creer_dossier_prive(dossier);
    const std::string entreprise = _entreprise(conn);
    // A given name is used as it stands, extension included. In the default name, the company is
    // cleaned first because its text may hold characters a file name does not accept.
    const std::string nom = nom_fichier && !nom_fichier->empty()
                                ? *nom_fichier
                                : "Rapport " + noms_fichiers::nettoyer_nom_fichier(entreprise) + " — " + debut + " au " + fin + ".xlsx";
    avancer(suivi, 0, nb_choisis);
    // Computed once and shared, so the summary, expenses, taxes and income statement rest on the
    // same figures.
    const Totaux t = _totaux(conn, debut, fin);

    Classeur wb(dossier / nom);
    std::uint64_t faits = 0;
    // Each sheet in the order of TOUS; the workbook is only written once all are made.
    const auto onglet = [&](std::string_view cle, const auto& faire) {
        // An unchosen sheet costs nothing and reports nothing. Progress moves after the work is
        // done: with three sheets chosen it goes from 0 to 3 of 3, and the inventory step counts
        // even when it adds no sheet.
        if (!choisi(cle)) return;
        faire();
        avancer(suivi, ++faits, nb_choisis);
    };
    onglet("sommaire", [&] { onglet_sommaire(wb, conn, debut, fin, entreprise, t); });
    onglet("factures", [&] { _onglet_factures(wb, conn, debut, fin, entreprise); });
    onglet("depenses", [&] { _onglet_depenses(wb, conn, debut, fin, entreprise, t); });
    onglet("taxes", [&] { _onglet_taxes(wb, conn, debut, fin, entreprise, t); });
    onglet("etat_resultats", [&] { _onglet_etat(wb, conn, debut, fin, entreprise, t); });
    onglet("inventaire", [&] { _onglet_inventaire(wb, conn, entreprise); });
    return wb.enregistrer();
}

}  // namespace moteur::rapport_xlsx
