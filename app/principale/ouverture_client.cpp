// The client card, opened for a new client or from the clients tab; the
// documents it starts go through the window's own document entries.

#include "fenetre_principale.h"

#include "app/fiches/fiche_client.h"

namespace app {

void FenetrePrincipale::nouveau_client() { _ouvrir_client(); }

void FenetrePrincipale::_ouvrir_client(std::optional<std::int64_t> client_id) {
    _ouvrir_dialogue([&](QWidget* parent) -> std::unique_ptr<QDialog> {
        auto fiche = std::make_unique<fiches::DialogueClient>(conn(), client_id, parent);
        fiche->definir_documents({[this](const QString& type_doc, std::int64_t id) { _document_client(type_doc, id); },
                                  [this](std::int64_t facture_id) { _ouvrir_editeur(facture_id); }});
        return fiche;
    });
}

void FenetrePrincipale::_document_client(const QString& type_doc, std::int64_t) {
    if (type_doc == QLatin1String("soumission")) {
        nouvelle_soumission();
    } else {
        nouvelle_facture();
    }
}

}  // namespace app
