#include "document_pdf.h"

#include "app/apercu/rendu.h"

#include "moteur/rapports/pdf.h"

namespace app::rapports {

moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn, QWidget*) {
    // The preview's rendering on the preview's pages: the PDF it would save.
    return [&conn](std::int64_t id, const std::filesystem::path& chemin) {
        moteur::pdf::ecrire_html(chemin, apercu::construire_html(conn, id), apercu::mise_en_page(conn, id));
    };
}

}  // namespace app::rapports
