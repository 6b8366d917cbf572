#pragma once
// Enters a dated rate for an existing tax: the tax's open rate closes the day
// before, issued documents keep their frozen rates. The Quebec rate of TPS
// or TVQ is suggested, never over a value the user typed.

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace moteur::bd {
class Connexion;
}

namespace app::widgets_dates {
class ChampDate;
}

namespace app::parametres {

class DialogueNouveauTaux : public QDialog {
public:
    // `code`: the tax chosen at opening (the first one when empty or unknown).
    explicit DialogueNouveauTaux(moteur::bd::Connexion& conn, QWidget* parent = nullptr, const QString& code = {});

    QComboBox* taxe = nullptr;
    QLineEdit* taux = nullptr;
    QComboBox* base = nullptr;
    widgets_dates::ChampDate* debut = nullptr;
    QLabel* lbl_sugg = nullptr;
    // The last suggestion written into `taux`; none before the first.
    std::optional<QString> _dernier_suggere;

    void _suggerer();
    // Records the rate and closes; false after a refusal (the dialog stays).
    bool _sauver();

private:
    moteur::bd::Connexion& conn;
};

}  // namespace app::parametres
