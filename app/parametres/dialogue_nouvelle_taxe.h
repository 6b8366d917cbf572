#pragma once
// Adds a tax (code, name, order of application), the two Quebec taxes
// offered as ready-made models. Its rate is entered afterwards. The active
// clients it would be charged to are told in words, and can be told at once
// that it does not apply to them (it is then neither charged nor printed).

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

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
    // The code of the tax created, once it is.
    std::optional<QString> code_cree() const { return code_cree_; }

private:
    // Asked when active clients would be charged the new tax: it does not
    // apply to them (with the note typed), or charge them; none to stay here.
    struct Exemption {
        bool exempter = false;
        QString motif;
    };
    std::optional<Exemption> demander_exemption(const QString& code, const std::vector<std::int64_t>& clients);

    moteur::bd::Connexion& conn;
    std::optional<QString> code_cree_;
};

}  // namespace app::parametres
