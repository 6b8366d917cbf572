#include "moteur/rapports/rapport_xlsx.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/documents/taxes.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/xlsx_nombres.h"

#include <xlsxwriter.h>

#include <QString>

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace moteur::rapport_xlsx {

// ---------------------------------------------------------------------------
// Writer

namespace {

// The library's reason is English and vague: what the disk says, when it
// says something, is the reason given.
[[noreturn]] void echec_ecriture(const fs::path& cible, const std::string& raison,
                                 PanneDisque panne = PanneDisque::aucune) {
    const std::string dite = panne == PanneDisque::aucune ? raison : plateforme::cause_en_francais(panne);
    throw ErreurFichier("Impossible d'enregistrer « " + cible.string() + " » : " + dite + ".", cible, dite, panne);
}

void verifier(lxw_error e, const fs::path& cible) {
    if (e != LXW_NO_ERROR) echec_ecriture(cible, lxw_strerror(e));
}

// libxlsxwriter prints the numbers of the file with printf: under a French
// locale, which the graphical toolkit sets from the environment, "49.82"
// would become "49,82" and the workbook would be damaged. While alive, this
// thread formats numbers the C way; the other categories stay as they are.
class NombresALaC {
public:
    NombresALaC()
        : c_(newlocale(LC_NUMERIC_MASK, "C", duplocale(LC_GLOBAL_LOCALE))),
          precedente_(c_ != nullptr ? uselocale(c_) : nullptr) {}
    ~NombresALaC() {
        if (c_ == nullptr) return;
        uselocale(precedente_);
        freelocale(c_);
    }
    NombresALaC(const NombresALaC&) = delete;
    NombresALaC& operator=(const NombresALaC&) = delete;

private:
    locale_t c_;
    locale_t precedente_;
};

lxw_row_t rangee(int ligne) { return static_cast<lxw_row_t>(ligne - 1); }
lxw_col_t colonne_lxw(int colonne) { return static_cast<lxw_col_t>(colonne - 1); }

}  // namespace

Style arial(bool gras, bool italique, double taille) {
    Style s;
    s.arial = true;
    s.gras = gras;
    s.italique = italique;
    s.taille = taille;
    return s;
}

Style avec_format(Style s, std::string format) {
    s.format = std::move(format);
    return s;
}

std::string lettre_colonne(int colonne) {
    std::string lettres;
    for (int n = colonne; n > 0; n = (n - 1) / 26) lettres.insert(lettres.begin(), static_cast<char>('A' + (n - 1) % 26));
    return lettres;
}

std::string texte_cellule(std::string_view valeur) {
    // Counted in UTF-16 units, as the spreadsheet counts; this also keeps the
    // writer's own count of code points within the limit.
    const QString texte = QString::fromUtf8(valeur.data(), static_cast<qsizetype>(valeur.size()));
    if (texte.size() <= CARACTERES_CELLULE_MAX) return std::string(valeur);
    const QString marque = QString::fromUtf8(MARQUE_COUPE);
    qsizetype garde = CARACTERES_CELLULE_MAX - marque.size();
    if (texte[garde - 1].isHighSurrogate()) --garde;
    return (texte.left(garde) + marque).toStdString();
}

void Feuille::texte(int ligne, int colonne, std::string_view valeur, const Style& style) {
    verifier(worksheet_write_string(ws_, rangee(ligne), colonne_lxw(colonne), texte_cellule(valeur).c_str(),
                                    classeur_->format(style)),
             classeur_->cible_);
}

void Feuille::nombre(int ligne, int colonne, double valeur, const Style& style) {
    verifier(worksheet_write_number(ws_, rangee(ligne), colonne_lxw(colonne), valeur, classeur_->format(style)),
             classeur_->cible_);
}

namespace {

// The number a cell holds: a money figure to the cent, so that the
// spreadsheet's own sums never meet a fraction of a cent; a zero unsigned.
double valeur_cellule(const Decimal& valeur, const Style& style) {
    const Decimal d = style.format == ARGENT ? valeur.quantize(-2, Arrondi::DemiEloigne) : valeur;
    return d.est_zero() ? 0.0 : d.en_double();
}

}  // namespace

void Feuille::montant(int ligne, int colonne, const Decimal& valeur, const Style& style) {
    nombre(ligne, colonne, valeur_cellule(valeur, style), style);
}

void Feuille::formule(int ligne, int colonne, const std::string& formule, const Decimal& resultat,
                      const Style& style) {
    verifier(worksheet_write_formula_num(ws_, rangee(ligne), colonne_lxw(colonne), formule.c_str(),
                                         classeur_->format(style), valeur_cellule(resultat, style)),
             classeur_->cible_);
}

void Feuille::largeur(int colonne, double largeur) {
    verifier(worksheet_set_column(ws_, colonne_lxw(colonne), colonne_lxw(colonne), largeur, nullptr), classeur_->cible_);
}

Classeur::Classeur(fs::path cible)
    : cible_(std::move(cible)),
      temporaire_(nom_temporaire(cible_)),
      wb_(workbook_new(temporaire_.c_str())) {
    if (wb_ == nullptr) echec_ecriture(cible_, "mémoire insuffisante");
    // Made at the program's moment, like everything it dates: the same data
    // on the same day give the same bytes.
    lxw_doc_properties proprietes{};
    proprietes.created = static_cast<time_t>(horloge::maintenant().toSecsSinceEpoch());
    verifier(workbook_set_properties(wb_, &proprietes), cible_);
}

Classeur::~Classeur() {
    if (wb_ != nullptr) lxw_workbook_free(wb_);
}

Feuille Classeur::ajouter_feuille(const std::string& nom) {
    const std::string court = QString::fromStdString(nom).left(31).toStdString();
    lxw_worksheet* ws = workbook_add_worksheet(wb_, court.c_str());
    if (ws == nullptr) echec_ecriture(cible_, "onglet refusé « " + court + " »");
    ++nb_feuilles_;
    return Feuille(*this, ws);
}

lxw_format* Classeur::format(const Style& style) {
    if (style == Style{}) return nullptr;
    const auto trouve = formats_.find(style);
    if (trouve != formats_.end()) return trouve->second;

    lxw_format* f = workbook_add_format(wb_);
    if (style.arial) format_set_font_name(f, "Arial");
    if (style.gras) format_set_bold(f);
    if (style.italique) format_set_italic(f);
    if (style.taille > 0) format_set_font_size(f, style.taille);
    if (style.couleur) format_set_font_color(f, *style.couleur);
    if (style.fond) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, *style.fond);
    }
    if (style.bordure_bas) {
        format_set_bottom(f, LXW_BORDER_THIN);
        format_set_bottom_color(f, *style.bordure_bas);
    }
    if (style.a_droite) format_set_align(f, LXW_ALIGN_RIGHT);
    if (!style.format.empty()) format_set_num_format(f, style.format.c_str());
    formats_.emplace(style, f);
    return f;
}

fs::path Classeur::enregistrer() {
    const lxw_error e = [this] {
        const NombresALaC nombres;
        return workbook_close(wb_);  // frees the workbook whatever happens
    }();
    wb_ = nullptr;
    if (e != LXW_NO_ERROR) {
        const PanneDisque panne = plateforme::constater_panne(cible_.parent_path());
        abandonner_fichier(temporaire_);
        echec_ecriture(cible_, lxw_strerror(e), panne);
    }
    try {
        xlsx_nombres::reecrire(temporaire_);
    } catch (const ErreurFichier& e) {
        const PanneDisque panne = plateforme::constater_panne(cible_.parent_path());
        abandonner_fichier(temporaire_);
        echec_ecriture(cible_, e.raison(), panne);
    }
    remplacer_par(temporaire_, cible_);
    return cible_;
}

void abandonner_fichier(const fs::path& chemin) {
    std::error_code ignore;
    if (fs::is_regular_file(chemin, ignore)) fs::remove(chemin, ignore);
}

fs::path nom_temporaire(const fs::path& cible) {
    return cible.parent_path() / (cible.filename().string() + ".en_cours");
}

void remplacer_par(const fs::path& temporaire, const fs::path& cible) {
    std::error_code err;
    fs::permissions(temporaire, plateforme::DROITS_PRIVES, err);
    if (!err) fs::rename(temporaire, cible, err);
    if (err) {
        abandonner_fichier(temporaire);
        echec_ecriture(cible, plateforme::raison_en_francais(err), plateforme::panne_disque(err));
    }
}

// ---------------------------------------------------------------------------
// Sheet conventions

namespace {

const Style MONEY = avec_format(Style{}, ARGENT);
const Style UNITAIRE = avec_format(Style{}, PRIX);
const Style NOTE = arial(false, true, 9);

std::string plage(int colonne, int premiere, int derniere) {
    const std::string l = lettre_colonne(colonne);
    return l + std::to_string(premiere) + ":" + l + std::to_string(derniere);
}

// The sum of a column of the invoices sheet without its cancelled documents
// (their status, column E, reads "Annulée").
std::string somme_hors_annulees(int colonne, int premiere, int derniere) {
    return "=SUMIF(" + plage(5, premiere, derniere) + ",\"<>Annulée\"," + plage(colonne, premiere, derniere) + ")";
}

std::string cellule_c(int ligne) { return "C" + std::to_string(ligne); }

}  // namespace

std::optional<Decimal> montant_opt(const bd::Valeur& v) {
    if (v.est_nul() || (v.est_texte() && v.texte().empty())) return std::nullopt;
    return v.decimal();
}

std::string somme(int colonne, int premiere, int derniere) {
    return "=SUM(" + plage(colonne, premiere, derniere) + ")";
}

double _f(const bd::Valeur& v) {
    const std::optional<Decimal> d = montant_opt(v);
    if (!d) return 0.0;
    return d->est_zero() ? 0.0 : d->en_double();
}

std::string _entreprise(bd::Connexion& conn) {
    const auto l = conn.premiere("SELECT nom_commercial, nom_legal FROM emetteur LIMIT 1");
    if (!l) return "Mon entreprise";
    const std::string commercial = (*l)[0].texte();
    return commercial.empty() ? (*l)[1].texte() : commercial;
}

int _entete(Feuille& ws, const std::string& entreprise, const std::string& titre, const std::string& debut,
            const std::string& fin, int largeur) {
    ws.texte(1, 1, entreprise, arial(true, false, 14));
    ws.texte(2, 1, titre, arial(true, false, 11));
    if (!debut.empty() || !fin.empty()) {
        Style periode = arial(false, true);
        periode.a_droite = true;
        ws.texte(2, largeur, "du " + debut + " au " + fin, periode);
    }
    return 4;
}

void _rangee_titres(Feuille& ws, int r, const std::vector<std::string>& titres) {
    Style titre = arial(true);
    titre.fond = GRIS;
    titre.bordure_bas = LIGNE;
    for (std::size_t i = 0; i < titres.size(); ++i) ws.texte(r, static_cast<int>(i) + 1, titres[i], titre);
}

void _largeurs(Feuille& ws, const std::vector<double>& largeurs) {
    for (std::size_t i = 0; i < largeurs.size(); ++i) ws.largeur(static_cast<int>(i) + 1, largeurs[i]);
}

// ---------------------------------------------------------------------------
// Invoices sheet

namespace {

std::string libelle_statut(const std::string& statut) {
    if (statut == "emise") return "Émise";
    if (statut == "payee") return "Payée";
    if (statut == "annulee") return "Annulée";
    return statut;
}

std::string libelle_regime(const std::string& regime) {
    if (regime == "petit_fournisseur") return "Petit fournisseur";
    if (regime == "inscrit") return "Inscrit";
    return {};
}

std::string libelle_changement(const std::string& regime) {
    if (regime == "petit_fournisseur") return "petit fournisseur (sans taxes)";
    if (regime == "inscrit") return "inscrit (TPS/TVQ)";
    return regime;
}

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
    std::vector<Decimal> codes;
    Decimal total;
    int nb = 0;
    Decimal non_tax;
};

// Money columns of the invoices sheet: subtotal, untaxed part, each tax, total.
std::vector<int> colonnes_argent(int n) {
    std::vector<int> colonnes{9, 10};
    for (int i = 0; i <= n; ++i) colonnes.push_back(12 + i);
    return colonnes;
}

// The TOTAL row right under the documents. A cancelled document stays listed
// but out of the sums.
void ecrire_total_factures(Feuille& ws, int r, int premiere, const std::vector<int>& colonnes,
                           std::map<int, Decimal>& totaux, bool aucun_document, bool avec_annulees) {
    const Style gras_argent = avec_format(arial(true), ARGENT);
    ws.texte(r, 8, "TOTAL", arial(true));
    for (int col : colonnes) {
        if (aucun_document) {
            ws.montant(r, col, Decimal(), gras_argent);
            continue;
        }
        const std::string formule =
            avec_annulees ? somme_hors_annulees(col, premiere, r - 1) : somme(col, premiere, r - 1);
        ws.formule(r, col, formule, totaux[col], gras_argent);
    }
}

// One row per regime under the TOTAL row, in a fixed order.
void ecrire_sous_totaux(Feuille& ws, int r, const std::map<std::string, CumulRegime>& par_regime, int n) {
    const Style italique = arial(false, true);
    const Style italique_argent = avec_format(italique, ARGENT);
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
    largeurs.insert(largeurs.end(), n + 1, 13);
    _largeurs(ws, largeurs);

    const std::vector<rapport::DocumentPeriode> docs = rapport::documents_periode(conn, debut, fin, true);
    const int premiere = r + 1;
    // Column totals of the counted documents, by sheet column.
    std::map<int, Decimal> totaux;
    std::map<std::string, CumulRegime> par_regime;
    bool avec_annulees = false;

    for (const rapport::DocumentPeriode& d : docs) {
        ++r;
        const Decimal signe(d.signe());
        const std::string regime = libelle_regime(d.regime_fige);
        const rapport::PartNonTaxee part = d.part_non_taxee();

        std::map<int, Decimal> montants{{9, signe * d.sous_total}, {col_total, signe * d.total}};
        for (int i = 0; i < n; ++i) {
            const auto it = d.taxes.find(codes[i]);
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
        if (non_tax.est_zero()) ws.texte(r, 10, "", MONEY);
        else ws.montant(r, 10, non_tax, MONEY);
        ws.texte(r, 11, part.motif);
        for (const auto& [col, m] : montants) ws.montant(r, col, m, MONEY);

        if (!d.compte()) {
            avec_annulees = true;
            continue;
        }
        montants[10] = non_tax;
        for (const auto& [col, m] : montants) totaux[col] += m;
        CumulRegime& c = par_regime[regime.empty() ? "—" : regime];
        c.codes.resize(n);
        c.sous += montants[9];
        for (int i = 0; i < n; ++i) c.codes[i] += montants[12 + i];
        c.total += montants[col_total];
        c.non_tax += non_tax;
        ++c.nb;
    }

    ecrire_total_factures(ws, r + 1, premiere, colonnes_argent(n), totaux, docs.empty(), avec_annulees);
    if (par_regime.size() > 1) ecrire_sous_totaux(ws, r + 1, par_regime, n);
}
}  // namespace

// ---------------------------------------------------------------------------
// Expenses sheet

namespace {
ResultatDepenses _onglet_depenses(Classeur& wb, bd::Connexion& conn, const std::string& debut,
                                  const std::string& fin, const std::string& entreprise) {
    Feuille ws = wb.ajouter_feuille("Dépenses");
    int r = _entete(ws, entreprise, "Dépenses", debut, fin, 11);
    _rangee_titres(ws, r, {"Date", "Fournisseur", "No facture", "Description", "Catégorie", "No compte",
                           "Avant taxes", "TPS payée", "TVQ payée", "Total payé", "Méthode"});
    _largeurs(ws, {12, 24, 13, 30, 24, 10, 13, 12, 12, 13, 14});

    const bd::Resultat depenses = conn.executer(
        "SELECT d.date_depense, COALESCE(fo.nom, d.fournisseur_texte, '') AS fournisseur, d.no_facture, "
        "d.description, d.categorie, d.montant_total, d.tps_payee, d.tvq_payee, d.methode, cd.no_compte "
        "FROM depense d LEFT JOIN fournisseur fo ON fo.id = d.fournisseur_id "
        "LEFT JOIN categorie_depense cd ON cd.nom = d.categorie "
        "WHERE d.date_depense BETWEEN ? AND ? ORDER BY d.date_depense, d.id",
        {debut, fin});

    const int premiere = r + 1;
    Decimal avant, tps, tvq, total;
    for (const bd::Ligne& l : depenses) {
        ++r;
        const Decimal m_tps = l["tps_payee"].decimal();
        const Decimal m_tvq = l["tvq_payee"].decimal();
        const Decimal m_total = l["montant_total"].decimal();
        const std::string categorie = l["categorie"].texte();
        const std::string ligne = std::to_string(r);

        ws.texte(r, 1, l["date_depense"].texte());
        ws.texte(r, 2, l["fournisseur"].texte());
        ws.texte(r, 3, l["no_facture"].texte());
        ws.texte(r, 4, l["description"].texte());
        ws.texte(r, 5, categorie.empty() ? "(Sans catégorie)" : categorie);
        ws.texte(r, 6, l["no_compte"].texte());
        ws.formule(r, 7, "=J" + ligne + "-H" + ligne + "-I" + ligne, m_total - m_tps - m_tvq, MONEY);
        ws.montant(r, 8, m_tps, MONEY);
        ws.montant(r, 9, m_tvq, MONEY);
        ws.montant(r, 10, m_total, MONEY);
        ws.texte(r, 11, l["methode"].texte());
        avant += m_total - m_tps - m_tvq;
        tps += m_tps;
        tvq += m_tvq;
        total += m_total;
    }

    ++r;
    ws.texte(r, 6, "TOTAL", arial(true));
    const Style gras_argent = avec_format(arial(true), ARGENT);
    const std::vector<std::pair<int, Decimal>> colonnes{{7, avant}, {8, tps}, {9, tvq}, {10, total}};
    for (const auto& [col, valeur] : colonnes) {
        if (depenses.vide()) ws.montant(r, col, Decimal(), gras_argent);
        else ws.formule(r, col, somme(col, premiere, r - 1), valeur, gras_argent);
    }
    return {static_cast<int>(depenses.taille())};
}
}  // namespace

// ---------------------------------------------------------------------------
// Taxes sheet

namespace {
void _onglet_taxes(Classeur& wb, bd::Connexion& conn, const std::string& debut, const std::string& fin,
                   const std::string& entreprise, const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("Taxes");
    int r = _entete(ws, entreprise, "Taxes — TPS et TVQ, toujours détaillées", debut, fin, 4);
    _largeurs(ws, {8, 44, 16, 16});

    const auto valeur = [&](int ligne, const std::string& libelle, const Decimal& v, bool gras = false) {
        ws.texte(ligne, 2, libelle, arial(gras));
        ws.montant(ligne, 3, v, avec_format(arial(gras), ARGENT));
    };
    const auto formule = [&](int ligne, const std::string& libelle, const std::string& f, const Decimal& resultat,
                             bool gras = false) {
        ws.texte(ligne, 2, libelle, arial(gras));
        ws.formule(ligne, 3, f, resultat, avec_format(arial(gras), ARGENT));
    };

    const Decimal tps_p = t.percue("TPS");
    const Decimal tvq_p = t.percue("TVQ");
    const rapport::ARemettre remise = rapport::a_remettre(t.percues, t.dep_tps, t.dep_tvq);

    // One tax's block: what was collected (one row per code), what was paid,
    // and what is left to remit; returns the row of the last.
    const auto bloc = [&](const std::vector<std::pair<std::string, Decimal>>& percues, const std::string& paye,
                          const Decimal& payee, const std::string& remettre, const Decimal& net) {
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
    if (remise.avec_tvh) federales.emplace_back(rapport::CODE_TVH, t.percue(rapport::CODE_TVH));
    const int ltps_n = bloc(federales, "TPS", t.dep_tps, remise.avec_tvh ? "TPS et TVH" : "TPS", remise.federal);
    r = ltps_n + 2;
    const int ltvq_n = bloc({{"TVQ", tvq_p}}, "TVQ", t.dep_tvq, "TVQ", remise.tvq);
    r = ltvq_n + 1;

    formule(r, "TOTAL à payer (négatif = à recevoir)", "=" + cellule_c(ltps_n) + "+" + cellule_c(ltvq_n),
            remise.total, true);
    r += 2;

    for (const auto& [code, montant] : rapport::en_ordre(conn, t.percues)) {
        if (code == "TPS" || code == "TVQ" || code == rapport::CODE_TVH) continue;
        valeur(r++, code + " perçue sur vos ventes", montant);
    }

    const std::vector<rapport::DocumentPeriode> comptes = rapport::documents_comptes(conn, debut, fin);
    const rapport::VentesNonTaxees ecarts = rapport::ventes_non_taxees(comptes);
    const auto en_partie = rapport::exonerees_en_partie(conn, comptes, debut, fin);
    if (!ecarts.total.est_zero() || !en_partie.empty()) {
        ws.texte(r++, 2, "Ventes qui n'ont pas porté de taxes", arial(true, false, 12));
        auto familles = ecarts.par_motif;
        std::stable_sort(familles.begin(), familles.end(),
                         [](const auto& a, const auto& b) { return a.second.abs() > b.second.abs(); });
        for (const auto& [famille, montant] : familles) valeur(r++, "   " + famille, montant);
        valeur(r++, "   Total non taxé", ecarts.total, true);
        // Taxed, but not with every tax: that tax's base is lower by as much.
        for (const auto& [code, montant] : en_partie)
            valeur(r++, "   " + std::string(rapport::MOTIF_CLIENT_EXONERE) + " de la " + code + " seulement", montant);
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
        int renvoi = 0;
    };
    const std::vector<Case> cases{
        {"101", "Chiffre d'affaires (fournitures)", t.ventes},
        {"105", remise.avec_tvh ? "TPS et TVH perçues" : "TPS perçue", remise.federal_percu},
        {"108", "TPS payée (CTI)", t.dep_tps},
        {"113", "TPS nette", remise.federal, ltps_n},
        {"205", "TVQ perçue", tvq_p},
        {"208", "TVQ payée (RTI)", t.dep_tvq},
        {"213", "TVQ nette", remise.tvq, ltvq_n},
    };
    for (const Case& c : cases) {
        ws.texte(r, 1, c.numero, arial(true));
        if (c.renvoi) formule(r, c.libelle, "=" + cellule_c(c.renvoi), c.montant);
        else valeur(r, c.libelle, c.montant);
        ++r;
    }

    ++r;
    ws.texte(r, 2,
             "Numéros de cases usuels de la déclaration combinée — vérifiez sur VOTRE formulaire, ils peuvent "
             "changer.",
             NOTE);
    ws.texte(r + 1, 2, INFO, NOTE);
}
}  // namespace

// ---------------------------------------------------------------------------
// Income statement

namespace {
void _onglet_etat(Classeur& wb, bd::Connexion&, const std::string& debut, const std::string& fin,
                  const std::string& entreprise, const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("État des résultats");
    int r = _entete(ws, entreprise, "État des résultats", debut, fin, 4);
    _largeurs(ws, {10, 44, 16, 4});

    const auto titre = [&](int ligne, const std::string& libelle) { ws.texte(ligne, 2, libelle, arial(true)); };
    const auto valeur = [&](int ligne, const std::string& libelle, const Decimal& v,
                            const std::string& compte = {}) {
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
    valeur(r++, "Autres revenus (pourboires, etc.) — à compléter au besoin", Decimal());
    const int ligne_nettes = r;
    formule(r, "VENTES NETTES", "=" + cellule_c(ligne_ventes) + "+" + cellule_c(ligne_ventes + 1), t.ventes);
    r += 2;

    titre(r++, "DÉPENSES (montants avant taxes — le reçu fait foi)");
    std::vector<int> lignes_totaux;
    Decimal depenses;
    const std::vector<std::pair<std::string, std::string>> groupes{{"cmv", "Coût des marchandises vendues"},
                                                                   {"frais_generaux", "Frais généraux"}};
    for (const auto& [code, nom] : groupes) {
        std::vector<const rapport::CategorieDepense*> entrees;
        for (const auto& c : t.par_categorie)
            if (c.groupe == code) entrees.push_back(&c);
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
    for (int ligne : lignes_totaux) somme_groupes += (somme_groupes.empty() ? "" : "+") + cellule_c(ligne);
    formule(r, "TOTAL DÉPENSES", "=" + (somme_groupes.empty() ? std::string("0") : somme_groupes), depenses);
    r += 2;
    formule(r, "BÉNÉFICE NET", "=" + cellule_c(ligne_nettes) + "-" + cellule_c(ligne_depenses), t.ventes - depenses);
    r += 2;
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
        articles = conn.executer(
            "SELECT a.code, a.libelle_court, a.description, a.unite, a.prix_unitaire, a.prix_coutant, "
            "a.quantite_stock, a.seuil_reappro, a.en_rupture, a.actif, COALESCE(f.nom, '') AS fournisseur "
            "FROM article a LEFT JOIN fournisseur f ON f.id = a.fournisseur_id "
            "WHERE a.type_art <> 'texte' ORDER BY COALESCE(a.actif, 1) DESC, a.code COLLATE FRANCAIS");
    } catch (const ErreurBD&) {
        return;  // an older catalogue: the workbook goes without this tab
    }

    Feuille ws = wb.ajouter_feuille("Inventaire");
    int r = _entete(ws, entreprise, "Inventaire au " + horloge::aujourdhui_iso(), "", "", 10);
    _largeurs(ws, {14, 30, 10, 12, 14, 14, 14, 16, 22, 18});
    const std::vector<std::string> titres{"Code",    "Description", "Unité",             "Qté en stock", "Prix coûtant",
                                          "Prix vendant", "Marge $", "Valeur au coûtant", "Fournisseur",  "État"};
    for (std::size_t i = 0; i < titres.size(); ++i) ws.texte(r, static_cast<int>(i) + 1, titres[i], arial(true));

    const int premiere = r + 1;
    Decimal valeur_totale;
    for (const bd::Ligne& a : articles) {
        ++r;
        const Decimal vendant = a["prix_unitaire"].vrai() ? a["prix_unitaire"].decimal() : Decimal();
        const std::optional<Decimal> coutant = montant_opt(a["prix_coutant"]);
        const std::optional<Decimal> quantite = montant_opt(a["quantite_stock"]);
        const std::optional<Decimal> seuil = montant_opt(a["seuil_reappro"]);

        std::vector<std::string> etats;
        if (!a["actif"].vrai()) etats.push_back("archivé");
        if (a["en_rupture"].vrai()) etats.push_back("RUPTURE");
        if (quantite && seuil && *quantite <= *seuil) etats.push_back("à recommander");
        std::string etat;
        for (const std::string& e : etats) etat += (etat.empty() ? "" : ", ") + e;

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
            const Decimal valeur = taxes::arrondir(*quantite * *coutant);
            ws.montant(r, 8, valeur, MONEY);
            valeur_totale += valeur;
        }
        ws.texte(r, 9, a["fournisseur"].texte());
        ws.texte(r, 10, etat);
    }

    if (!articles.vide()) {
        ++r;
        ws.texte(r, 3, "TOTAL", arial(true));
        ws.formule(r, 8, somme(8, premiere, r - 1), valeur_totale, avec_format(arial(true), ARGENT));
    }
    r += 2;
    ws.texte(r, 1, "Photo du moment présent — un inventaire ne dépend pas de la période du rapport.", NOTE);
    ws.texte(r + 1, 1, "Le prix coûtant ne s'imprime JAMAIS sur une facture : il est ici pour vous et votre comptable.",
             NOTE);
    ws.texte(r + 2, 1, INFO, NOTE);
}
}  // namespace

// ---------------------------------------------------------------------------
// The workbook

namespace {

void onglet_sommaire(Classeur& wb, const std::string& debut, const std::string& fin, const std::string& entreprise,
                     const Totaux& t) {
    Feuille ws = wb.ajouter_feuille("Sommaire");
    int r = _entete(ws, entreprise, "Sommaire", debut, fin, 3);
    _largeurs(ws, {44, 16, 4});
    const rapport::ARemettre remise = rapport::a_remettre(t.percues, t.dep_tps, t.dep_tvq);
    const std::vector<std::pair<std::string, Decimal>> chiffres{
        {"Ventes (avant taxes)", t.ventes},
        {"Dépenses (avant taxes)", t.dep_avant_taxes},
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
    ++r;
    ws.texte(r, 1,
             "Généré le " + horloge::aujourdhui_iso() + " — chiffres calculés par Zelo à partir de vos données.",
             NOTE);
    ws.texte(r + 1, 1, INFO, NOTE);
}

}  // namespace

fs::path generer(bd::Connexion& conn, const std::string& debut, const std::string& fin, const fs::path& dossier,
                 const std::vector<std::string>& inclure, const std::optional<std::string>& nom_fichier) {
    const auto choisi = [&](std::string_view cle) {
        return std::find(inclure.begin(), inclure.end(), cle) != inclure.end();
    };
    if (std::none_of(TOUS.begin(), TOUS.end(), choisi)) throw ErreurValidation("Aucun onglet choisi.");

    plateforme::creer_dossier_prive(dossier);
    const std::string entreprise = _entreprise(conn);
    const Totaux t = _totaux(conn, debut, fin);
    const std::string nom = nom_fichier && !nom_fichier->empty()
                                ? *nom_fichier
                                : "Rapport " + noms_fichiers::nettoyer_nom_fichier(entreprise) + " — " + debut + " au " + fin + ".xlsx";

    Classeur wb(dossier / nom);
    if (choisi("sommaire")) onglet_sommaire(wb, debut, fin, entreprise, t);
    if (choisi("factures")) _onglet_factures(wb, conn, debut, fin, entreprise);
    if (choisi("depenses")) _onglet_depenses(wb, conn, debut, fin, entreprise);
    if (choisi("taxes")) _onglet_taxes(wb, conn, debut, fin, entreprise, t);
    if (choisi("etat_resultats")) _onglet_etat(wb, conn, debut, fin, entreprise, t);
    if (choisi("inventaire")) _onglet_inventaire(wb, conn, entreprise);
    return wb.enregistrer();
}

}  // namespace moteur::rapport_xlsx
