#pragma once
// How the year-end package draws one stored document as a PDF.

#ifndef Q_MOC_RUN
#include "moteur/rapports/paquet_comptable.h"
#endif

namespace app::rapports {

// The PDF of a stored document exactly as its preview saves it, checked once
// written by the shared PDF writer, with the printing settings of `conn`.
// Safe to run on several threads at once: the renderer reads only through
// the connection it is given, and lays the page out with no widget.
moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn);

}  // namespace app::rapports
