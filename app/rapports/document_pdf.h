#pragma once
// How the year-end package draws one stored document as a PDF.

#ifndef Q_MOC_RUN
#include "moteur/paquet_comptable.h"
#endif

class QWidget;

namespace app::rapports {

// The PDF of a stored document as its preview prints it, checked once written.
moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn, QWidget* parent);

}  // namespace app::rapports
