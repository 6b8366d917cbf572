#pragma once
// Every recurring invoice template, with the action that runs one now
// (prepare a draft, or create and issue it at once) and the opening of the
// template itself in the invoice editor.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>

class QTableWidget;

namespace moteur::bd {
class Connexion;
class ConnexionActive;
}  // namespace moteur::bd

namespace app::parametres {

// Opens a document in the invoice editor, modal over `parent`, and returns
// once the editor is closed.
using OuvrirEditeur = std::function<void(QWidget* parent, std::int64_t facture_id)>;

class FenetreRecurrences : public QDialog {
public:
    FenetreRecurrences(moteur::bd::ConnexionActive& source, OuvrirEditeur ouvrir_editeur, QWidget* parent = nullptr);

    moteur::bd::Connexion& conn();
    QTableWidget* table = nullptr;

    // Fills the list again, the template acted on still the current row.
    void _recharger();
    // The template on the current row; none without a current row.
    std::optional<std::int64_t> _mid() const;
    void _ouvrir();
    void _executer();

private:
    void remplir();
    // The template on the current row; without one, the user is told to choose.
    std::optional<std::int64_t> modele_choisi();

    moteur::bd::ConnexionActive& source_;
    OuvrirEditeur ouvrir_editeur_;
};

}  // namespace app::parametres
