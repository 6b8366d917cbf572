// The client card, opened for a new client or from the clients tab; the
// documents it starts open in the invoice editor.

#include "fenetre_principale.h"

#include "app/editeur/editeur_facture.h"
#include "app/fiches/fiche_client.h"

#include <QComboBox>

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

void FenetrePrincipale::_document_client(const QString& type_doc, std::int64_t client_id) {
    _ouvrir_dialogue([&](QWidget* parent) -> std::unique_ptr<QDialog> {
        auto editeur = std::make_unique<editeur::EditeurFacture>(conn(), std::nullopt, type_doc.toStdString(), parent);
        // Chosen as the user would; a client absent from the list (archived)
        // leaves the choice empty.
        const int index = editeur->combo_client->findData(QVariant::fromValue<qlonglong>(client_id));
        if (index >= 0) editeur->combo_client->setCurrentIndex(index);
        return editeur;
    });
}

}  // namespace app
