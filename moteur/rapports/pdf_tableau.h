#pragma once
// A long table on Letter pages, drawn row by row with the painter: a title
// and a subtitle on the first page, the column headings at the top of every
// page, cells that wrap within their column, a bold totals row, a closing
// note in small grey type, and "page x / n" at the foot of each page once
// there are several. The text engine's own table layout grows too fast with
// the rows for lists of thousands; this one costs little more than drawing
// the text itself.

#include "moteur/commun/avancement.h"
#include "moteur/rapports/pdf.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace moteur::pdf_tableau {

struct Colonne {
    QString titre;
    // Its share of the table's width, against the other columns' shares.
    int part = 1;
    // Figures are set against the right edge; a heading always on the left.
    bool a_droite = false;
    // Its texts are kept on one line, as figures are (a phone number): the
    // column takes from the others the width they need, up to twice its
    // share; a longer text wraps as any other.
    bool insecable = false;
};

struct Tableau {
    QString titre;
    QString sous_titre;
    std::vector<Colonne> colonnes;
    // One text per column; an empty text leaves its cell blank. A text is
    // drawn as it is: the caller gives it on one line, at a sensible length.
    std::vector<std::vector<QString>> lignes;
    // The last row, in bold, one text per column; none when empty.
    std::vector<QString> totaux;
    QString note;
};

// Writes the table as pdf::ecrire writes a document, and fails the same way.
// A row too tall for a page goes on over the next one. `suivi` is told now
// and then how many of the table's rows (the totals row included, if any) are done,
// each counting half once measured and half once drawn, the last time all
// of them; when it answers false the writing stops with TravailAnnule and
// leaves no file behind (an earlier file of that name stays as it was).
void ecrire(const std::filesystem::path& chemin, const Tableau& tableau, const pdf::MiseEnPage& mise_en_page,
            const Suivi& suivi = {});

}  // namespace moteur::pdf_tableau
