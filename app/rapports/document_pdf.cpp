/*
 * Builds one stored document's HTML and passes it, with that document's page layout, to the PDF
 * writer.
 */
#include "document_pdf.h"

#include "app/apercu/rendu.h"

#include "moteur/rapports/pdf.h"

namespace app::rapports {

void ecrire_pdf_document(moteur::bd::Connexion& conn, std::int64_t facture_id, const std::filesystem::path& chemin) {
    moteur::pdf::ecrire_html(chemin, apercu::construire_html(conn, facture_id), apercu::mise_en_page(conn, facture_id));
}

}  // namespace app::rapports
