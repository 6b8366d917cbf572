#include "moteur/rapports/pdf.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/commun/polices.h"
#include "moteur/plateforme/pannes_disque.h"
#include "moteur/plateforme/plateforme.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/config.h"

#include <QFile>
#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <cmath>

namespace fs = std::filesystem;

namespace moteur::pdf {

namespace {

// A whole number as the settings page stores it (3), or as an older copy may
// have it (3.0, "3").
int entier_reglage(const Json& cfg, const char* cle, int defaut) {
    const Json valeur = json_membre(cfg, cle);
    if (!cfg.is_object() || !cfg.contains(cle)) return defaut;
    if (valeur.is_number_integer()) return valeur.get<int>();
    if (valeur.is_number_float() && std::isfinite(valeur.get<double>())) return static_cast<int>(valeur.get<double>());
    if (valeur.is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(valeur.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return n;
    }
    throw Erreur(std::string("Réglage d'impression illisible : ") + cle);
}

}  // namespace

ReglagesImpression lire_reglages(bd::Connexion& conn) {
    const Json cfg = config::lire(conn, "impression", Json::object());
    ReglagesImpression r;
    r.imprimante = json_membre(cfg, "imprimante").is_string() ? json_membre(cfg, "imprimante").get<std::string>() : "";
    r.copies = entier_reglage(cfg, "copies", r.copies);
    r.marges_mm = entier_reglage(cfg, "marges_mm", r.marges_mm);
    return r;
}

double largeur_texte(const MiseEnPage& mise_en_page) {
    // A printer's resolution: the width at 96 pixels keeps its fraction.
    constexpr int RESOLUTION = 1200;
    const double m = mise_en_page.marges_mm;
    const QPageLayout page(QPageSize(QPageSize::Letter), mise_en_page.orientation, QMarginsF(m, m, m, m),
                           QPageLayout::Millimeter);
    return page.paintRectPixels(RESOLUTION).width() * 96.0 / RESOLUTION;
}

QPrinter& page_lettre(QPrinter& imprimante, const MiseEnPage& mise_en_page) {
    imprimante.setPageSize(QPageSize(QPageSize::Letter));
    imprimante.setPageOrientation(mise_en_page.orientation);
    const double m = mise_en_page.marges_mm;
    imprimante.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    return imprimante;
}

bool pdf_complet(const fs::path& chemin) {
    try {
        plateforme::Fichier f = plateforme::Fichier::lire(chemin);
        const std::uintmax_t taille = f.taille();
        std::string debut(5, '\0');
        if (taille == 0 || f.lire_a(debut.data(), debut.size(), 0) != debut.size() || debut != "%PDF-") return false;
        std::string fin(64, '\0');
        const std::uintmax_t depuis = taille > fin.size() ? taille - fin.size() : 0;
        fin.resize(f.lire_a(fin.data(), fin.size(), depuis));
        return fin.find("%%EOF") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Sizes in the pixels of the layout, 96 to the inch: the foot of each page
// keeps a line for its number, the head of the pages after the first a line
// for what the document is.
constexpr double PIED_PX = 24;
constexpr double ENTETE_PX = 30;
// The text engine's own margin around a document, which the foot lines up with.
constexpr double BORD_PX = 4;
// Set on an image once stretched: its percentage is gone from the format.
constexpr int PLEINE_LARGEUR = QTextFormat::UserProperty + 1;

QFont police_marges() {
    // In pixels of the layout: a font in points would follow the printer's
    // resolution on top of the scale.
    QFont police = polices::sans_ligatures(polices::police(9));
    police.setPixelSize(12);
    return police;
}

// Both lines stand in the text's own margin, level with its edges.
void dessiner_pied(QPainter& peintre, const QSizeF& zone, qreal bord, int numero, int pages) {
    peintre.drawText(QRectF(bord, zone.height() - PIED_PX, zone.width() - 2 * bord, PIED_PX),
                     Qt::AlignRight | Qt::AlignBottom, QStringLiteral("page %1 / %2").arg(numero).arg(pages));
}

// The printer's pixels to one pixel of the layout, and the printable area in
// those pixels.
double echelle_de(const QPrinter& imprimante) { return imprimante.resolution() / 96.0; }
QSizeF zone_de(const QPrinter& imprimante) {
    return QSizeF(imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size()) / echelle_de(imprimante);
}

void dessiner_entete(QPainter& peintre, const QSizeF& zone, qreal bord, const QString& texte) {
    peintre.save();
    peintre.setPen(QColor(0x47, 0x55, 0x69));
    peintre.drawText(QRectF(bord, 0, zone.width() - 2 * bord, ENTETE_PX - 10), Qt::AlignLeft | Qt::AlignVCenter, texte);
    peintre.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 1));
    peintre.drawLine(QPointF(bord, ENTETE_PX - 8), QPointF(zone.width() - bord, ENTETE_PX - 8));
    peintre.restore();
}

}  // namespace

void etirer_images(QTextDocument& document) {
    const qreal largeur = document.textWidth() - 2 * document.documentMargin();
    if (largeur <= 0) return;
    // Gathered first: changing a format splits the fragments being walked.
    std::vector<std::pair<int, int>> etendues;
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
            if (!image.isValid()) continue;
            // A width the text engine could not read as a number was a percentage.
            const bool relative = image.property(PLEINE_LARGEUR).toBool() ||
                                  (image.hasProperty(QTextFormat::ImageWidth) && image.width() < 0);
            if (relative && image.width() != largeur) etendues.emplace_back(it.fragment().position(), it.fragment().length());
        }
    }
    for (const auto& [debut, longueur] : etendues) {
        QTextCursor curseur(&document);
        curseur.setPosition(debut);
        curseur.setPosition(debut + longueur, QTextCursor::KeepAnchor);
        QTextImageFormat image = curseur.charFormat().toImageFormat();
        image.setWidth(largeur);
        image.setProperty(PLEINE_LARGEUR, true);
        curseur.setCharFormat(image);
    }
}

void sans_ligatures(QTextDocument& document) {
    document.setDefaultFont(polices::sans_ligatures(document.defaultFont()));
    // A text whose format names its own font (a title, a cell) keeps its
    // size and family, and loses its ligatures too.
    QTextCharFormat simple;
    simple.setFontLetterSpacingType(QFont::PercentageSpacing);
    simple.setFontLetterSpacing(100);
    QTextCursor tout(&document);
    tout.select(QTextCursor::Document);
    tout.mergeCharFormat(simple);
}

void imprimer(const QTextDocument& document, QPrinter& imprimante, const MiseEnPage& mise_en_page) {
    // Left without a page size, the text engine adds 2 cm of its own inside
    // the printer's margins: the pages are laid out here on the printable
    // area itself, at the screen's 96 pixels to the inch, so the margin
    // printed is the one configured and a banner as wide as the page fits.
    const std::unique_ptr<QTextDocument> copie(document.clone());
    sans_ligatures(*copie);
    const double echelle = echelle_de(imprimante);
    const QSizeF zone = zone_de(imprimante);
    const bool entete = !mise_en_page.entete_suite.isEmpty();
    const double haut = entete ? ENTETE_PX : 0;
    // Every page holds the same height of text: the first one, without a
    // head line, leaves that height blank above its foot.
    const QSizeF page(zone.width(), zone.height() - PIED_PX - haut);
    copie->setPageSize(page);
    etirer_images(*copie);
    if (!mise_en_page.titre.isEmpty()) imprimante.setDocName(mise_en_page.titre);
    QPainter peintre;
    if (!peintre.begin(&imprimante)) return;
    peintre.scale(echelle, echelle);
    peintre.setFont(police_marges());
    const int pages = copie->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) imprimante.newPage();
        const QRectF vue(0, i * page.height(), page.width(), page.height());
        peintre.save();
        peintre.translate(0, (i > 0 ? haut : 0) - vue.top());
        copie->drawContents(&peintre, vue);
        peintre.restore();
        if (pages == 1) continue;
        dessiner_pied(peintre, zone, copie->documentMargin(), i + 1, pages);
        if (i > 0 && entete) dessiner_entete(peintre, zone, copie->documentMargin(), mise_en_page.entete_suite);
    }
    peintre.end();
}

void numeroter(QPainter& peintre, const QPrinter& imprimante, int numero, int pages) {
    const double echelle = echelle_de(imprimante);
    peintre.save();
    peintre.scale(echelle, echelle);
    peintre.setFont(police_marges());
    peintre.setPen(Qt::black);
    dessiner_pied(peintre, zone_de(imprimante), BORD_PX, numero, pages);
    peintre.restore();
}

void ecrire(const fs::path& chemin, const QTextDocument& document, const MiseEnPage& mise_en_page) {
    ecrire(chemin, mise_en_page, [&](QPrinter& imprimante) { imprimer(document, imprimante, mise_en_page); });
}

void ecrire(const fs::path& chemin, const MiseEnPage& mise_en_page, const std::function<void(QPrinter&)>& dessiner) {
    const fs::path temporaire = rapport_xlsx::nom_temporaire(chemin);
    rapport_xlsx::abandonner_fichier(temporaire);
    // Private from its first byte, and held: the printer writes into this
    // file as it is.
    const plateforme::FichierTenu tenu(temporaire);

    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(QString::fromStdString(temporaire.string()));
    page_lettre(imprimante, mise_en_page);
    if (!mise_en_page.titre.isEmpty()) imprimante.setDocName(mise_en_page.titre);
    try {
        dessiner(imprimante);
    } catch (...) {
        rapport_xlsx::abandonner_fichier(temporaire);
        throw;
    }

    // The printer reports nothing when it cannot write: check the file itself,
    // and ask the folder why while what was written still takes its room.
    std::error_code ignore;
    if (imprimante.printerState() == QPrinter::Error || !fs::is_regular_file(temporaire, ignore) ||
        !pdf_complet(temporaire)) {
        const PanneDisque panne = plateforme::constater_panne(chemin.parent_path());
        rapport_xlsx::abandonner_fichier(temporaire);
        const std::string raison =
            panne == PanneDisque::aucune ? "impression refusée ou fichier incomplet" : plateforme::cause_en_francais(panne);
        throw ErreurFichier("Le PDF n'a pas pu être écrit : " + raison + " (« " + chemin.string() + " »).", chemin,
                            raison, panne);
    }
    rapport_xlsx::remplacer_par(temporaire, chemin);
}

void ecrire_html(const fs::path& chemin, const QString& html, const MiseEnPage& mise_en_page) {
    QTextDocument document;
    document.setDefaultFont(polices::en_famille(document.defaultFont()));
    document.setHtml(html);
    ecrire(chemin, document, mise_en_page);
}

void ecrire_texte(const fs::path& chemin, const QString& texte, const MiseEnPage& mise_en_page) {
    QTextDocument document;
    document.setDefaultFont(polices::en_famille(document.defaultFont()));
    document.setPlainText(texte);
    ecrire(chemin, document, mise_en_page);
}

}  // namespace moteur::pdf
