#pragma once
// The card of one expense, the header of a supplier's invoice or receipt: a
// date and a total paid (taxes included), completed by the supplier, its
// invoice number, a description, a category of the chart of accounts with
// its explanation, the TPS and TVQ paid as printed, and the payment method.
// Saving resolves the typed supplier and payment method against their lists
// (asking first where the user must choose) and writes everything in one
// step; the taxes contained in the total can be pre-filled.

#include "moteur/fiches/depenses.h"
#include "moteur/stockage/bd.h"

#include <QCoreApplication>
#include <QDialog>

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace app::widgets_dates {
class ChampDate;
}

namespace app::fiches {

class DialogueDepense : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(DialogueDepense)
public:
    // No id (or 0): a new expense.
    DialogueDepense(moteur::bd::Connexion& conn, std::optional<std::int64_t> depense_id = std::nullopt,
                    QWidget* parent = nullptr);

    // Writes the card and commits; true when it did. A refusal, or a missing
    // supplier the user does not want as "Divers", writes nothing.
    bool _sauver();
    // Pre-fills the TPS and TVQ contained in the total, from the rates in
    // force on the expense's date, when both fields are empty or still hold
    // the last suggestion: a new total or date then suggests again.
    void _suggerer_taxes();
    // The category's account number and explanation under its field.
    void _maj_cat_info();

    const std::optional<std::int64_t>& did() const { return did_; }

private:
    void construire(QFormLayout* form);
    void remplir_fournisseurs();
    void remplir_categories();
    void charger(std::int64_t id);

    // The supplier named on the card: its id when picked from the list, else
    // the typed name and what the user chose to do with the list. None when
    // the user declined "Divers" for an empty supplier.
    struct Fournisseur {
        std::optional<std::int64_t> id;
        std::optional<moteur::depenses::NomSaisi> saisi;
    };
    std::optional<Fournisseur> _choisir_fournisseur();
    std::optional<moteur::depenses::NomSaisi> _choisir_methode();
    // True when the taxes fit in the total, or the user keeps them past it.
    bool taxes_acceptees(const moteur::Decimal& total, const moteur::depenses::Details& d);

    moteur::bd::Connexion& conn_;
    std::optional<std::int64_t> did_;
    QComboBox* fournisseur_ = nullptr;
    QLineEdit* montant_ = nullptr;
    widgets_dates::ChampDate* date_ = nullptr;
    QLineEdit* no_facture_ = nullptr;
    QLineEdit* description_ = nullptr;
    QComboBox* categorie_ = nullptr;
    QLabel* lbl_cat_info_ = nullptr;
    QLineEdit* tps_ = nullptr;
    QLineEdit* tvq_ = nullptr;
    QComboBox* methode_ = nullptr;
    // The TPS and TVQ texts last suggested, while the fields still hold them.
    std::optional<std::pair<QString, QString>> suggestion_;
};

}  // namespace app::fiches
