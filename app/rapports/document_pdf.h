#pragma once
// How the year-end package draws one stored document as a PDF.

#ifndef Q_MOC_RUN
#include "moteur/rapports/paquet_comptable.h"
#endif

class QWidget;

namespace app::rapports {

// The PDF of a stored document exactly as its preview saves it, checked once
// written by the shared PDF writer.
moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn, QWidget* parent);

}  // namespace app::rapports
