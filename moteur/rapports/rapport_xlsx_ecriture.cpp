// The spreadsheet writer behind the accountant's workbook: cells, styles
// and the file put in place only once complete.

#include "moteur/rapports/rapport_xlsx.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/noms_fichiers.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/xlsx_nombres.h"
#include "moteur/stockage/chemins.h"

#include <xlsxwriter.h>

#include <QString>

#include <clocale>
#include <locale.h>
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

// The library writes each part of the workbook to a temporary file first:
// in a folder of this write's own, so that a write stopped on its way leaves
// nothing in the system's temporary folder. Without one (the data folder
// refuses it) the library's default serves: the workbook matters more.
std::optional<plateforme::DossierBrouillon> brouillon_du_classeur() {
    try {
        return std::optional<plateforme::DossierBrouillon>(std::in_place, chemins::dossier_brouillons());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

lxw_workbook* nouveau_classeur(const fs::path& temporaire, const std::optional<plateforme::DossierBrouillon>& brouillon) {
    lxw_workbook_options options{};
    // The folder's own path, alive as long as the workbook.
    options.tmpdir = brouillon ? const_cast<char*>(brouillon->chemin().c_str()) : nullptr;
    return workbook_new_opt(temporaire.c_str(), &options);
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
    : cible_((plateforme::exiger_ordinaire_ou_absent(cible), retirer_restes(cible), std::move(cible))),
      temporaire_(nom_temporaire(cible_)),
      tenu_(temporaire_),
      brouillon_(brouillon_du_classeur()),
      wb_(nouveau_classeur(temporaire_, brouillon_)) {
    if (wb_ == nullptr) {
        abandonner_fichier(temporaire_);
        echec_ecriture(cible_, "mémoire insuffisante");
    }
    // Made at the program's moment, like everything it dates: the same data
    // on the same day give the same bytes.
    lxw_doc_properties proprietes{};
    proprietes.created = static_cast<time_t>(horloge::maintenant().toSecsSinceEpoch());
    try {
        verifier(workbook_set_properties(wb_, &proprietes), cible_);
    } catch (...) {
        lxw_workbook_free(wb_);
        abandonner_fichier(temporaire_);
        throw;
    }
}

Classeur::~Classeur() {
    if (wb_ == nullptr) return;
    // Never saved (a cancel, a failure): nothing of it stays.
    lxw_workbook_free(wb_);
    abandonner_fichier(temporaire_);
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
        // The rewrite's own reason says the disk's failure when it met one.
        const PanneDisque vue = e.panne() != PanneDisque::aucune ? e.panne() : plateforme::constater_panne(cible_.parent_path());
        abandonner_fichier(temporaire_);
        echec_ecriture(cible_, e.raison(), vue);
    }
    remplacer_par(temporaire_, cible_);
    return cible_;
}

void abandonner_fichier(const fs::path& chemin) {
    std::error_code ignore;
    if (fs::is_regular_file(chemin, ignore)) fs::remove(chemin, ignore);
}

void retirer_restes(const fs::path& cible) {
    const std::string final = cible.filename().string();
    plateforme::retirer_restes(cible, [&](const std::string& nom) { return noms_fichiers::est_nom_en_cours(nom, final); });
}

fs::path nom_temporaire(const fs::path& cible) {
    return cible.parent_path() / noms_fichiers::nom_en_cours(cible.filename().string());
}

void remplacer_par(const fs::path& temporaire, const fs::path& cible) {
    try {
        plateforme::exiger_ordinaire_ou_absent(cible);
    } catch (...) {
        abandonner_fichier(temporaire);
        throw;
    }
    std::error_code err;
    fs::permissions(temporaire, plateforme::DROITS_PRIVES, err);
    if (!err) fs::rename(temporaire, cible, err);
    if (err) {
        abandonner_fichier(temporaire);
        echec_ecriture(cible, plateforme::raison_en_francais(err), plateforme::panne_disque(err));
    }
}

}  // namespace moteur::rapport_xlsx
