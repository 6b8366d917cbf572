#include "moteur/rapports/pdf.h"

#include "moteur/commun/erreurs.h"
#include "moteur/commun/json.h"
#include "moteur/rapports/rapport_xlsx.h"
#include "moteur/stockage/config.h"

#include <QFile>
#include <QFont>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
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

QPrinter& page_lettre(QPrinter& imprimante, const MiseEnPage& mise_en_page) {
    imprimante.setPageSize(QPageSize(QPageSize::Letter));
    imprimante.setPageOrientation(mise_en_page.orientation);
    const double m = mise_en_page.marges_mm;
    imprimante.setPageMargins(QMarginsF(m, m, m, m), QPageLayout::Millimeter);
    return imprimante;
}

bool pdf_complet(const fs::path& chemin) {
    QFile f(QString::fromStdString(chemin.string()));
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return false;
    if (f.read(5) != "%PDF-") return false;
    f.seek(std::max<qint64>(0, f.size() - 64));
    return f.readAll().contains("%%EOF");
}

void imprimer(const QTextDocument& document, QPrinter& imprimante) {
    // Left without a page size, the text engine adds 2 cm of its own inside
    // the printer's margins: the pages are laid out here on the printable
    // area itself, at the screen's 96 pixels to the inch, so the margin
    // printed is the one configured and a banner as wide as the page fits.
    // The foot of each page keeps a line for its number.
    constexpr double PIED_PX = 24;
    const std::unique_ptr<QTextDocument> copie(document.clone());
    const double echelle = imprimante.resolution() / 96.0;
    const QSizeF zone = QSizeF(imprimante.pageLayout().paintRectPixels(imprimante.resolution()).size()) / echelle;
    const QSizeF page(zone.width(), zone.height() - PIED_PX);
    copie->setPageSize(page);
    QPainter peintre;
    if (!peintre.begin(&imprimante)) return;
    peintre.scale(echelle, echelle);
    // Sizes in the pixels of the layout: a font in points would follow the
    // printer's resolution on top of the scale.
    QFont police = copie->defaultFont();
    police.setPixelSize(12);
    peintre.setFont(police);
    const int pages = copie->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0) imprimante.newPage();
        const QRectF vue(0, i * page.height(), page.width(), page.height());
        peintre.save();
        peintre.translate(0, -vue.top());
        copie->drawContents(&peintre, vue);
        peintre.restore();
        if (pages > 1)
            peintre.drawText(QRectF(0, page.height(), page.width(), PIED_PX), Qt::AlignRight | Qt::AlignBottom,
                             QString::number(i + 1));
    }
    peintre.end();
}

void ecrire(const fs::path& chemin, const QTextDocument& document, const MiseEnPage& mise_en_page) {
    const fs::path temporaire = rapport_xlsx::nom_temporaire(chemin);
    rapport_xlsx::abandonner_fichier(temporaire);

    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(QString::fromStdString(temporaire.string()));
    page_lettre(imprimante, mise_en_page);
    imprimer(document, imprimante);

    // The printer reports nothing when it cannot write: check the file itself.
    std::error_code ignore;
    if (imprimante.printerState() == QPrinter::Error || !fs::is_regular_file(temporaire, ignore) ||
        !pdf_complet(temporaire)) {
        rapport_xlsx::abandonner_fichier(temporaire);
        throw ErreurFichier("Le PDF n'a pas pu être écrit : « " + chemin.string() + " ».", chemin,
                            "impression refusée ou fichier incomplet");
    }
    rapport_xlsx::remplacer_par(temporaire, chemin);
}

void ecrire_html(const fs::path& chemin, const QString& html, const MiseEnPage& mise_en_page) {
    QTextDocument document;
    document.setHtml(html);
    ecrire(chemin, document, mise_en_page);
}

void ecrire_texte(const fs::path& chemin, const QString& texte, const MiseEnPage& mise_en_page) {
    QTextDocument document;
    document.setPlainText(texte);
    ecrire(chemin, document, mise_en_page);
}

}  // namespace moteur::pdf
