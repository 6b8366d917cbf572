#pragma once
// Adds a tax (code, name, order of application), the two Quebec taxes
// offered as ready-made models. Its rate is entered afterwards.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace moteur::bd {
class Connexion;
}

namespace app::parametres {

class DialogueNouvelleTaxe : public QDialog {
public:
    explicit DialogueNouvelleTaxe(moteur::bd::Connexion& conn, QWidget* parent = nullptr);

    QComboBox* modele = nullptr;
    QLineEdit* code = nullptr;
    QLineEdit* nom = nullptr;
    QSpinBox* ordre = nullptr;

    // Fills the three fields from the chosen model ("Autre taxe" keeps them).
    void _modele_change();
    // Creates the tax and closes; false after a refusal (the dialog stays).
    bool _sauver();

private:
    moteur::bd::Connexion& conn;
};

}  // namespace app::parametres
