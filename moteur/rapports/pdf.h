#pragma once
// The one PDF writer of the program: documents, list exports and the
// year-end package lay out their HTML or text on US Letter pages through it.
// A PDF is written under a temporary name, checked (printer state, file
// present, non-empty, ending with its trailer) and only then put in place, so
// a failure never claims success nor leaves half a file under the real name.
// Also the printing settings as the program reads them.

#include "moteur/stockage/bd.h"

#include <QPageLayout>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QPainter;
class QPrinter;
class QTextDocument;

namespace moteur::pdf {

// The printing settings (key `impression`): the printer to pre-select (empty:
// the system's default), the copies pre-filled in the print dialog, and the
// one margin in millimetres applied to the four sides, for print and PDF.
struct ReglagesImpression {
    std::string imprimante;
    int copies = 1;
    int marges_mm = 15;
};

// The stored settings; a missing entry or key takes the default. A copies or
// margin value that is no whole number raises Erreur naming the key.
ReglagesImpression lire_reglages(bd::Connexion& conn);

struct MiseEnPage {
    double marges_mm = 15;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The PDF's title, as a viewer shows it in its title bar; empty: none.
    QString titre{};
    // What the document is ("FACTURE 2026-011"), printed at the head of
    // pages 2 and later so a loose sheet still says what it belongs to;
    // empty: no head line.
    QString entete_suite{};
};

// An image whose width is written in percent (<img width='100%'>, a banner
// logo) spans the text width of the document as it is laid out now: the text
// engine reads no percentage on an image. Called again once the width
// changes (a view resized).
void etirer_images(QTextDocument& document);

// The document's text set without ligatures, as every page the program
// prints or saves is: a PDF's text layer holds the letters as typed
// (polices::sans_ligatures), and looks the same.
void sans_ligatures(QTextDocument& document);

// The width a document is laid out at on a Letter page inside the margins
// of `mise_en_page`, in the screen's 96 pixels to the inch, as `imprimer`
// lays it out.
double largeur_texte(const MiseEnPage& mise_en_page);

// Letter paper with the same margin in millimetres on the four sides.
QPrinter& page_lettre(QPrinter& imprimante, const MiseEnPage& mise_en_page = {});

// Prints the document on the printer's printable area, inside its margins
// and nothing more, paginated at that size, without ligatures. A document of several pages
// carries "page x / n" at the foot of each, and the head line of
// `mise_en_page` on pages 2 and later; its title names the print job and
// the PDF.
void imprimer(const QTextDocument& document, QPrinter& imprimante, const MiseEnPage& mise_en_page = {});

// "page x / n" at the foot of the page being drawn on `imprimante`,
// right-aligned and in the same font as `imprimer` writes it; `peintre` is
// in the printer's own pixels.
void numeroter(QPainter& peintre, const QPrinter& imprimante, int numero, int pages);

// Lays the document out on Letter pages into `chemin`, replacing a file of
// that name only once the new one is complete. The folder must exist: none
// is created. Raises ErreurFichier when the PDF could not be written whole;
// then no file is left behind and an earlier file of that name is untouched.
void ecrire(const std::filesystem::path& chemin, const QTextDocument& document, const MiseEnPage& mise_en_page = {});
// The same for pages that `dessiner` draws itself on the printer, set up for
// `mise_en_page`; a failure it raises leaves no file either.
void ecrire(const std::filesystem::path& chemin, const MiseEnPage& mise_en_page,
            const std::function<void(QPrinter&)>& dessiner);
void ecrire_html(const std::filesystem::path& chemin, const QString& html, const MiseEnPage& mise_en_page = {});
void ecrire_texte(const std::filesystem::path& chemin, const QString& texte, const MiseEnPage& mise_en_page = {});

// True when the file is a non-empty PDF that ends with its trailer (a file
// cut short by a full disk lacks it).
bool pdf_complet(const std::filesystem::path& chemin);

}  // namespace moteur::pdf
