#include "moteur/rapports/pdf_tableau.h"

#include "moteur/commun/polices.h"
#include "moteur/plateforme/memoire.h"
#include "moteur/rapports/rapport_xlsx.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace moteur::pdf_tableau {

namespace {

// Sizes in pixels of 96 to the inch, as the documents' pages give them.
constexpr double MARGE_PX = 4;     // the text's own margin inside the printable area
constexpr double PIED_PX = 24;     // the line of "page x / n", kept free on every page
constexpr double RETRAIT_PX = 4;   // between a cell's text and its lines
constexpr double TRAIT_PX = 0.5;   // the grid
constexpr double APRES_TITRE_PX = 12;
constexpr double AVANT_NOTE_PX = 12;
// How many rows between two reports of the work done.
constexpr std::size_t PAS_PROGRESSION = 256;

const QColor FOND_TITRES(0xEC, 0xF2, 0xF8);
const QColor COULEUR_TRAIT(0x80, 0x80, 0x80);
const QColor COULEUR_NOTE(0x55, 0x55, 0x55);

// The ranges (start, length) of the lines of a text.
using Coupe = std::vector<std::pair<qsizetype, qsizetype>>;

// Widths of texts in one font, as the sum of their characters' own widths,
// kept per character: kerning and ligatures only narrow a line by a hair,
// so a line measured so fits, and the text is shaped once, when drawn.
class Mesure {
public:
    explicit Mesure(const QFontMetricsF& fm) : fm_(fm), largeurs_(0x10000, -1.f) {}

    double largeur(QStringView texte) {
        double somme = 0;
        for (qsizetype i = 0; i < texte.size(); i += pas(texte, i)) somme += largeur_de(texte.mid(i, pas(texte, i)));
        return somme;
    }

    // The lines of `texte` within `largeur`: each ends where the text's own
    // rules allow a break (after a space, after a hyphen…) and, for a word
    // longer than the line, anywhere but inside a character. Blanks at the
    // end of a line take no room.
    Coupe couper(const QString& texte, double largeur) {
        QTextBoundaryFinder fins(QTextBoundaryFinder::Line, texte);
        std::vector<bool> permise(static_cast<std::size_t>(texte.size()) + 1, false);
        for (qsizetype p = fins.toNextBoundary(); p != -1; p = fins.toNextBoundary()) permise[p] = true;
        // After blanks too, as the text engine's own layout breaks there even
        // where those rules keep a run together ("581 555-0199").
        for (qsizetype p = 1; p < texte.size(); ++p)
            if (texte[p - 1] == u' ' && texte[p] != u' ') permise[p] = true;
        Coupe lignes;
        const qsizetype n = texte.size();
        for (qsizetype debut = 0; debut < n;) {
            double occupee = 0;
            double blancs = 0;  // counted once a letter follows them
            qsizetype i = debut;
            qsizetype derniere = -1;
            while (i < n) {
                const qsizetype p = pas(texte, i);
                const double l = largeur_de(QStringView(texte).mid(i, p));
                if (texte[i].isSpace()) {
                    blancs += l;
                } else {
                    if (occupee + blancs + l > largeur && !texte[i].isMark() && i > debut) break;
                    occupee += blancs + l;
                    blancs = 0;
                }
                i += p;
                if (permise[i]) derniere = i;
            }
            const qsizetype fin = i >= n ? n : derniere > debut ? derniere : i;
            lignes.emplace_back(debut, fin - debut);
            debut = fin;
        }
        return lignes;
    }

private:
    static qsizetype pas(QStringView texte, qsizetype i) {
        return texte[i].isHighSurrogate() && i + 1 < texte.size() ? 2 : 1;
    }

    double largeur_de(QStringView caractere) {
        if (caractere.size() > 1) return fm_.horizontalAdvance(caractere.toString());
        float& l = largeurs_[caractere[0].unicode()];
        if (l < 0) l = static_cast<float>(fm_.horizontalAdvance(caractere[0]));
        return l;
    }

    const QFontMetricsF& fm_;
    std::vector<float> largeurs_;
};

// The list's typeface on paper, in points: its letters as typed in the PDF's text.
QFont police_papier(double points, bool gras = false) { return polices::sans_ligatures(polices::police(points, gras)); }

// A piece of one row on one page: its lines [premiere, premiere + nb).
// Row index `lignes.size()` is the totals row, when there is one.
struct Morceau {
    std::size_t rangee;
    int premiere;
    int nb;
};

struct Page {
    std::vector<Morceau> morceaux;
    bool note = false;
};

class Dessin {
public:
    Dessin(QPrinter& imprimante, const Tableau& tableau, const Suivi& suivi)
        : imprimante_(imprimante),
          t_(tableau),
          suivi_(suivi),
          e_(imprimante.resolution() / 96.0),
          corps_(police_papier(9)),
          gras_(police_papier(9, true)),
          titre_(police_papier(15, true)),
          sous_titre_(police_papier(12, true)),
          note_(police_papier(8)),
          mc_(corps_, &imprimante),
          mg_(gras_, &imprimante),
          mesure_corps_(mc_),
          mesure_gras_(mg_),
          rangees_(t_.lignes.size() + (t_.totaux.empty() ? 0 : 1)),
          total_(2 * rangees_) {
        const QSizeF zone = imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size();
        gauche_ = MARGE_PX * e_;
        largeur_ = zone.width() - 2 * MARGE_PX * e_;
        bas_ = zone.height() - PIED_PX * e_;
        retrait_ = RETRAIT_PX * e_;
        hligne_ = std::max(mc_.height(), mg_.height());
    }

    void ecrire() {
        mesurer();
        planifier();
        dessiner();
        annoncer(total_, true);
    }

private:
    std::size_t nb_colonnes() const { return t_.colonnes.size(); }
    const QString& cellule(std::size_t rangee, std::size_t c) const {
        return rangee < t_.lignes.size() ? t_.lignes[rangee][c] : t_.totaux[c];
    }
    const QFont& police(std::size_t rangee) const { return rangee < t_.lignes.size() ? corps_ : gras_; }
    const QFontMetricsF& metriques(std::size_t rangee) const { return rangee < t_.lignes.size() ? mc_ : mg_; }
    Mesure& mesure(std::size_t rangee) { return rangee < t_.lignes.size() ? mesure_corps_ : mesure_gras_; }
    double interieur(std::size_t c) const { return largeurs_[c] - 2 * retrait_; }
    // Figures and the texts kept on one line: measured first, widened if need be.
    bool entiere(std::size_t c) const { return t_.colonnes[c].a_droite || t_.colonnes[c].insecable; }

    // `etapes` of the 2 per row are done.
    void annoncer(std::size_t etapes, bool toujours = false) {
        if (!suivi_ || (!toujours && etapes < annonce_ + PAS_PROGRESSION)) return;
        annonce_ = etapes;
        avancer(suivi_, std::min(etapes, total_) / 2, rangees_);
    }

    // Widths: each column its share, but a figure is never broken: a column
    // of figures takes from the others the width its longest one needs, and
    // so does a column kept on one line, up to twice its share.
    void mesurer() {
        const std::size_t n = nb_colonnes();
        const std::size_t rangees = rangees_;
        avances_.assign(rangees * n, 0.f);
        int parts = 0;
        for (const Colonne& c : t_.colonnes) parts += std::max(c.part, 1);
        largeurs_.clear();
        for (const Colonne& c : t_.colonnes) largeurs_.push_back(largeur_ * std::max(c.part, 1) / parts);

        // The figures first, for the widths; then the texts, in those widths.
        std::vector<double> besoin(n, 0);
        for (std::size_t c = 0; c < n; ++c) {
            if (!entiere(c)) continue;
            const double plafond = t_.colonnes[c].a_droite ? largeur_ : 2 * largeurs_[c];
            for (std::size_t r = 0; r < rangees; ++r) {
                const float a = static_cast<float>(mesure(r).largeur(cellule(r, c)));
                avances_[r * n + c] = a;
                if (a + 2 * retrait_ <= plafond) besoin[c] = std::max(besoin[c], a + 2 * retrait_);
            }
        }
        elargir(besoin);

        lignes_.assign(rangees, 1);
        for (std::size_t r = 0; r < rangees; ++r) {
            for (std::size_t c = 0; c < n; ++c) {
                const QString& texte = cellule(r, c);
                if (texte.isEmpty()) continue;
                float& a = avances_[r * n + c];
                if (!entiere(c)) a = static_cast<float>(mesure(r).largeur(texte));
                if (a <= interieur(c)) continue;
                const Coupe& coupe = coupes_[r * n + c] = mesure(r).couper(texte, interieur(c));
                a = -1;  // drawn line by line
                lignes_[r] = std::max(lignes_[r], static_cast<int>(coupe.size()));
            }
            annoncer(r + 1);
        }
        titres_.assign(n, {});
        lignes_titres_ = 1;
        for (std::size_t c = 0; c < n; ++c) {
            titres_[c] = mesure_gras_.couper(t_.colonnes[c].titre, interieur(c));
            lignes_titres_ = std::max(lignes_titres_, static_cast<int>(titres_[c].size()));
        }
    }

    // Takes the width the figures and the one-line texts lack from the other
    // text columns, in proportion to what each has.
    void elargir(const std::vector<double>& besoin) {
        double manque = 0;
        double textes = 0;
        for (std::size_t c = 0; c < nb_colonnes(); ++c) {
            if (besoin[c] > largeurs_[c]) manque += besoin[c] - largeurs_[c];
            else if (!entiere(c)) textes += largeurs_[c];
        }
        if (manque <= 0 || textes <= manque) return;
        for (std::size_t c = 0; c < nb_colonnes(); ++c) {
            if (besoin[c] > largeurs_[c]) largeurs_[c] = besoin[c];
            else if (!entiere(c)) largeurs_[c] -= manque * largeurs_[c] / textes;
        }
    }

    double hauteur(int lignes) const { return lignes * hligne_ + 2 * retrait_; }

    double hauteur_texte(const QFont& police, const QString& texte) const {
        return QFontMetricsF(police, &imprimante_)
            .boundingRect(QRectF(0, 0, largeur_, 1e9), Qt::TextWordWrap, texte)
            .height();
    }

    double haut_du_tableau() const {
        return MARGE_PX * e_ + hauteur_texte(titre_, t_.titre) + APRES_TITRE_PX * e_ +
               hauteur_texte(sous_titre_, t_.sous_titre) + APRES_TITRE_PX * e_;
    }

    // Every row in turn, each on the page where it fits whole; a row taller
    // than a page is cut between its lines, beginning where it comes.
    void planifier() {
        pages_.assign(1, {});
        const double haut_page = MARGE_PX * e_ + hauteur(lignes_titres_);
        const double place_entiere = bas_ - haut_page;
        double y = haut_du_tableau() + hauteur(lignes_titres_);
        for (std::size_t r = 0; r < lignes_.size(); ++r) {
            int premiere = 0;
            int reste = lignes_[r];
            for (;;) {
                const bool vide = pages_.back().morceaux.empty();
                const double libre = bas_ - y;
                const bool entiere_ailleurs = premiere == 0 && hauteur(reste) > libre && hauteur(reste) <= place_entiere;
                int nb = entiere_ailleurs ? 0 : std::min(reste, static_cast<int>(std::floor((libre - 2 * retrait_) / hligne_)));
                // A page too short for one line still takes one, or nothing would move on.
                if (vide) nb = std::max(nb, 1);
                if (nb > 0) {
                    pages_.back().morceaux.push_back({r, premiere, nb});
                    premiere += nb;
                    reste -= nb;
                    y += hauteur(nb);
                }
                if (reste == 0) break;
                pages_.emplace_back();
                y = haut_page;
            }
        }
        const double note = hauteur_texte(note_, t_.note);
        if (y + AVANT_NOTE_PX * e_ + note > bas_) {
            pages_.emplace_back();
            note_y_ = MARGE_PX * e_;
        } else {
            note_y_ = y + AVANT_NOTE_PX * e_;
        }
        pages_.back().note = true;
    }

    void dessiner() {
        QPainter peintre;
        if (!peintre.begin(&imprimante_)) return;
        const int nb_pages = static_cast<int>(pages_.size());
        for (int p = 0; p < nb_pages; ++p) {
            if (p > 0) imprimante_.newPage();
            const Page& page = pages_[p];
            double y = MARGE_PX * e_;
            if (p == 0) y = dessiner_titres(peintre);
            // The headings stand on the first page even over no row at all.
            if (!page.morceaux.empty() || p == 0) dessiner_tableau(peintre, page, y);
            if (page.note) {
                peintre.setFont(note_);
                peintre.setPen(COULEUR_NOTE);
                peintre.drawText(QRectF(gauche_, note_y_, largeur_, bas_ - note_y_), Qt::TextWordWrap, t_.note);
            }
            if (nb_pages > 1) pdf::numeroter(peintre, imprimante_, p + 1, nb_pages);
        }
        peintre.end();
    }

    double dessiner_titres(QPainter& peintre) {
        double y = MARGE_PX * e_;
        peintre.setPen(Qt::black);
        for (const auto& [police, texte] : {std::pair{&titre_, &t_.titre}, std::pair{&sous_titre_, &t_.sous_titre}}) {
            const double h = hauteur_texte(*police, *texte);
            peintre.setFont(*police);
            peintre.drawText(QRectF(gauche_, y, largeur_, h), Qt::TextWordWrap, *texte);
            y += h + APRES_TITRE_PX * e_;
        }
        return y;
    }

    void dessiner_tableau(QPainter& peintre, const Page& page, double haut) {
        const std::size_t n = nb_colonnes();
        // Headings, on a tinted band.
        const double h_titres = hauteur(lignes_titres_);
        peintre.fillRect(QRectF(gauche_, haut, largeur_, h_titres), FOND_TITRES);
        peintre.setPen(Qt::black);
        peintre.setFont(gras_);
        double x = gauche_;
        for (std::size_t c = 0; c < n; ++c) {
            dessiner_lignes(peintre, t_.colonnes[c].titre, titres_[c], {0, lignes_titres_}, {x, haut, largeurs_[c]}, mg_);
            x += largeurs_[c];
        }
        std::vector<double> bords{haut, haut + h_titres};
        double y = haut + h_titres;
        for (const Morceau& m : page.morceaux) {
            dessiner_morceau(peintre, m, y);
            y += hauteur(m.nb);
            bords.push_back(y);
            annoncer(rangees_ + m.rangee + 1);
        }
        // The grid over the whole piece of table.
        peintre.setPen(QPen(COULEUR_TRAIT, TRAIT_PX * e_));
        for (const double b : bords) peintre.drawLine(QPointF(gauche_, b), QPointF(gauche_ + largeur_, b));
        x = gauche_;
        for (std::size_t c = 0; c <= n; ++c) {
            peintre.drawLine(QPointF(x, haut), QPointF(x, y));
            if (c < n) x += largeurs_[c];
        }
    }

    struct Case {
        double x, y, largeur;
    };

    void dessiner_morceau(QPainter& peintre, const Morceau& m, double haut) {
        const std::size_t n = nb_colonnes();
        const QFontMetricsF& fm = metriques(m.rangee);
        peintre.setFont(police(m.rangee));
        peintre.setPen(Qt::black);
        double x = gauche_;
        for (std::size_t c = 0; c < n; ++c) {
            const Case ici{x, haut, largeurs_[c]};
            x += largeurs_[c];
            const QString& texte = cellule(m.rangee, c);
            const float a = avances_[m.rangee * n + c];
            const bool a_droite = t_.colonnes[c].a_droite;
            if (a < 0) {
                dessiner_lignes(peintre, texte, coupes_.at(m.rangee * n + c), {m.premiere, m.nb}, ici, fm, a_droite);
            } else if (!texte.isEmpty() && m.premiere == 0) {
                const double gauche = a_droite ? ici.x + ici.largeur - retrait_ - a : ici.x + retrait_;
                peintre.drawText(QPointF(gauche, haut + retrait_ + fm.ascent()), texte);
            }
        }
    }

    // The lines [premiere, premiere + nb) of a text broken as `lignes` say,
    // in the cell `ici`.
    void dessiner_lignes(QPainter& peintre, const QString& texte, const Coupe& lignes,
                         std::pair<int, int> choisies, const Case& ici, const QFontMetricsF& fm,
                         bool a_droite = false) {
        const auto [premiere, nb] = choisies;
        const int fin = std::min(static_cast<int>(lignes.size()), premiere + nb);
        for (int i = premiere; i < fin; ++i) {
            const QString ligne = texte.mid(lignes[i].first, lignes[i].second).trimmed();
            const double y = ici.y + retrait_ + (i - premiere) * hligne_ + fm.ascent();
            const double x = a_droite ? ici.x + ici.largeur - retrait_ - fm.horizontalAdvance(ligne) : ici.x + retrait_;
            peintre.drawText(QPointF(x, y), ligne);
        }
    }

    QPrinter& imprimante_;
    const Tableau& t_;
    const Suivi& suivi_;
    const double e_;
    const QFont corps_, gras_, titre_, sous_titre_, note_;
    const QFontMetricsF mc_, mg_;
    Mesure mesure_corps_, mesure_gras_;
    const std::size_t rangees_;
    const std::size_t total_;
    double gauche_ = 0, largeur_ = 0, bas_ = 0, retrait_ = 0, hligne_ = 0;
    std::vector<double> largeurs_;
    // The width of each cell's text on one line, rows after rows; -1 when it
    // is broken over several.
    std::vector<float> avances_;
    // The lines of the cells drawn over several, by the same index.
    std::unordered_map<std::size_t, Coupe> coupes_;
    std::vector<int> lignes_;
    std::vector<Coupe> titres_;
    int lignes_titres_ = 1;
    std::vector<Page> pages_;
    double note_y_ = 0;
    std::size_t annonce_ = 0;
};

}  // namespace

void ecrire(const std::filesystem::path& chemin, const Tableau& tableau, const pdf::MiseEnPage& mise_en_page,
            const Suivi& suivi) {
    const plateforme::MemoireGardee memoire;
    rapport_xlsx::retirer_restes(chemin);
    pdf::ecrire(chemin, mise_en_page, [&](QPrinter& imprimante) { Dessin(imprimante, tableau, suivi).ecrire(); });
}

}  // namespace moteur::pdf_tableau
