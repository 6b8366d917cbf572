#include "document_pdf.h"

#include "app/apercu/rendu.h"

#include "moteur/rapports/pdf.h"

namespace app::rapports {

moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn, QWidget*) {
    // The preview's rendering on the preview's page: the PDF it would save.
    const double marges = moteur::pdf::lire_reglages(conn).marges_mm;
    return [&conn, marges](std::int64_t id, const std::filesystem::path& chemin) {
        moteur::pdf::ecrire_html(chemin, apercu::construire_html(conn, id), {marges});
    };
}

}  // namespace app::rapports
