#pragma once
// Enters a dated rate for an existing tax: the tax's open rate closes the day
// before, issued documents keep their frozen rates. The Quebec rate of TPS
// or TVQ is suggested, never over a value the user typed.

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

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
    // The province of a harmonised tax's rate; shown for that tax only.
    QComboBox* province = nullptr;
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
    // The province chosen for the harmonised tax; "" for any other tax.
    QString province_choisie() const;
    // The rate to suggest for the tax (and province) chosen on the start
    // date, with the line that says whose it is; empty for none.
    std::pair<QString, QString> suggestion() const;

    moteur::bd::Connexion& conn;
    QWidget* libelle_province_ = nullptr;
};

}  // namespace app::parametres
