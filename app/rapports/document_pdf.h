#pragma once
// How the year-end package draws one stored document as a PDF.

#ifndef Q_MOC_RUN
#include "moteur/rapports/paquet_comptable.h"
#endif

namespace app::rapports {

// Writes the PDF of a stored document at `chemin` exactly as its preview saves
// it (its pages, the printing settings), checked once written by the shared
// PDF writer. Safe to run on several threads at once, each with its own
// connection: the renderer reads only through `conn`, and lays the page out
// with no widget.
void ecrire_pdf_document(moteur::bd::Connexion& conn, std::int64_t facture_id, const std::filesystem::path& chemin);

}  // namespace app::rapports
