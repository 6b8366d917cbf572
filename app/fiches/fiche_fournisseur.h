#pragma once
// The card of one supplier: name, contact details, supplier category, the
// expense category its expenses get by default, notes and active flag, and
// for a stored supplier a one-line history of its expenses and articles.

#include "moteur/stockage/bd.h"

#include <QCoreApplication>
#include <QDialog>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace app::fiches {

class DialogueFournisseur : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DialogueFournisseur)
public:
    // No id (or 0): a new supplier.
    DialogueFournisseur(moteur::bd::Connexion& conn, std::optional<std::int64_t> fournisseur_id = std::nullopt,
                        QWidget* parent = nullptr);

    // Writes the card and commits; true when it did.
    bool _sauver();

    const std::optional<std::int64_t>& fid() const { return fid_; }

private:
    void construire(QFormLayout* form);
    void charger(std::int64_t id);
    void montrer_historique(std::int64_t id);

    moteur::bd::Connexion& conn_;
    std::optional<std::int64_t> fid_;
    QLineEdit* nom_ = nullptr;
    QLineEdit* tel_ = nullptr;
    QLineEdit* courriel_ = nullptr;
    QLineEdit* adresse_ = nullptr;
    QLineEdit* ville_ = nullptr;
    QLineEdit* province_ = nullptr;
    QLineEdit* code_postal_ = nullptr;
    QComboBox* categorie_fourn_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QTextEdit* notes_ = nullptr;
    QLabel* historique_ = nullptr;
    QCheckBox* actif_ = nullptr;
};

}  // namespace app::fiches
