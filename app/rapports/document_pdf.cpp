#include "document_pdf.h"

#include "app/apercu/rendu.h"

#include "moteur/rapports/pdf.h"

namespace app::rapports {

moteur::paquet_comptable::EcrirePdf pdf_document(moteur::bd::Connexion&) {
    // The preview's rendering on the preview's pages: the PDF it would save.
    // Each drawing reads its document and settings through the connection of
    // its own thread.
    return [](moteur::bd::Connexion& lecture, std::int64_t id, const std::filesystem::path& chemin) {
        moteur::pdf::ecrire_html(chemin, apercu::construire_html(lecture, id), apercu::mise_en_page(lecture, id));
    };
}

}  // namespace app::rapports
