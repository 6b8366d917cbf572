#pragma once
// The issuer's GST and QST numbers, asked once when an issue is refused for
// their absence: stored on the issuer, journalled in the regime history and
// committed, so that the caller can retry the issue.

#include <QDialog>

#ifndef Q_MOC_RUN
#include "moteur/stockage/bd.h"
#endif

class QLineEdit;
class QPushButton;

namespace app::editeur {

class DialogueNumerosTaxes : public QDialog {
public:
    explicit DialogueNumerosTaxes(QWidget* editeur);

    // "Enregistrer et émettre": both numbers, or a warning and the dialog stays.
    void _valider();

    QLineEdit* tps = nullptr;
    QLineEdit* tvq = nullptr;
    QPushButton* b_plus_tard = nullptr;
    QPushButton* b_valider = nullptr;

private:
    QWidget* editeur_;
};

// True when the numbers were stored and committed; false when the user put
// it off ("Plus tard", Escape, closing) and nothing was stored.
bool demander_numeros_taxes(QWidget* editeur, moteur::bd::Connexion& conn);

}  // namespace app::editeur
