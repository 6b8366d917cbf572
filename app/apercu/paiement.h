#pragma once
// Noting one payment received on an issued invoice: date, method from the
// managed list (a method can be added on the spot), optional reference and
// the amount, prefilled with the balance. A refused field, or an answer that
// asks to correct, brings the dialog back as it was left. The payment is
// recorded by the engine under its savepoint and committed; a refusal or a
// failure leaves nothing pending.

#include <QDate>
#include <QDialog>
#include <QString>

#ifndef Q_MOC_RUN
#include "moteur/documents/factures.h"
#include "moteur/stockage/bd.h"
#endif

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace app::widgets_dates {
class ChampDate;
}

namespace app::apercu {

class DialoguePaiement : public QDialog {
public:
    // The text of the list's last entry, which adds a method.
    static QString ajout();

    DialoguePaiement(moteur::bd::Connexion& conn, std::int64_t facture_id, QWidget* parent);

    // Refills the methods, selecting `choisir` when given.
    void _remplir(const std::optional<QString>& choisir = std::nullopt);
    // The reference field follows the method: a cheque asks for its number.
    void _mode_change(const QString& texte);
    // A choice in the list; the add entry asks for a name.
    void _choix_mode(const QString& texte);

    // The chosen method; none for the add entry or an empty list.
    std::optional<std::string> methode() const;

    // What the dialog holds once every check and question passed.
    struct Saisie {
        QDate date;
        moteur::Decimal recu;
        std::optional<std::string> methode;
        std::optional<std::string> reference;
    };
    // Reads what was typed for the payment of `facture_id`: a date that does
    // not exist or an amount refused is said, naming its field; a date before
    // the issue and an amount past the balance are asked. None, the focus on
    // the field to mend, when the user is to correct it.
    std::optional<Saisie> _lire(std::int64_t facture_id);

    widgets_dates::ChampDate* dt = nullptr;
    QComboBox* mode = nullptr;
    QLabel* lbl_ref = nullptr;
    QLineEdit* ref = nullptr;
    QLineEdit* montant = nullptr;
    QDialogButtonBox* bb = nullptr;

private:
    void revenir_au_montant();
    bool depassement_accepte(std::int64_t facture_id, const moteur::Decimal& recu);

    moteur::bd::Connexion& conn_;
};

// Runs the dialog and records the payment. `apres` (the preview redrawing
// the document, hiding its button once paid) runs once the payment is
// committed, before the closing message. The engine's answer, or nothing
// when no payment was recorded (cancelled, refused, failed).
using ApresPaiement = std::function<void(const moteur::factures::ResultatPaiement&)>;
std::optional<moteur::factures::ResultatPaiement> marquer_payee(QWidget* parent, moteur::bd::Connexion& conn,
                                                               std::int64_t facture_id,
                                                               const ApresPaiement& apres = {});

}  // namespace app::apercu
