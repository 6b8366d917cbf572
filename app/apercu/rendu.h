#pragma once
// The renderer: one document of any kind and status as the HTML text that
// the preview shows and that printing and PDF lay out. It reads everything
// itself and writes nothing. An issued document shows what was frozen at
// issue (number, tax numbers, taxes, totals, footer, logo); a draft shows what
// would be printed today, its taxes marked as estimated.

#include "page_document.h"

#include "moteur/documents/document_lu.h"
#include "moteur/rapports/pdf.h"
#include "moteur/stockage/bd.h"

#include <QString>

#include <cstdint>

namespace app::apercu {

// The decided page of a document already read.
PageDocument page_de(moteur::bd::Connexion& conn, const moteur::document_lu::Document& doc);

// The document as one HTML text. Fails when the document, its client or the
// issuer is missing; no partial text is ever returned.
QString construire_html(moteur::bd::Connexion& conn, std::int64_t facture_id);

// How the document's pages are set for print and PDF: the margin of the
// printing settings, the PDF's title ("Facture 2026-011") and the head line
// of its pages after the first ("FACTURE 2026-011 (suite)"); a draft says
// it is one in both.
moteur::pdf::MiseEnPage mise_en_page(moteur::bd::Connexion& conn, std::int64_t facture_id);

}  // namespace app::apercu
