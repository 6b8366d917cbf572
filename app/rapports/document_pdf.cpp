#include "document_pdf.h"

#include "app/apercu/rendu.h"

#include "moteur/rapports/pdf.h"

namespace app::rapports {

moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion& conn) {
    // The preview's rendering on the preview's page: the PDF it would save.
    // The margin is read once here; each drawing reads its document through
    // the connection of its own thread.
    const double marges = moteur::pdf::lire_reglages(conn).marges_mm;
    return [marges](moteur::bd::Connexion& lecture, std::int64_t id, const std::filesystem::path& chemin) {
        moteur::pdf::ecrire_html(chemin, apercu::construire_html(lecture, id), {marges});
    };
}

}  // namespace app::rapports
