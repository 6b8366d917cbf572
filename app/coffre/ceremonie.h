#pragma once
// The activation ceremony: the vault password typed twice, three boxes that
// state what it costs to lose it, and "JE COMPRENDS" typed by hand. The
// dialog only collects the password; it encrypts and writes nothing.

#include <QDialog>

#ifndef Q_MOC_RUN
#include <optional>
#include <string>
#endif

class QCheckBox;
class QLineEdit;

namespace app::coffre {

class DialogueCeremonie : public QDialog {
public:
    explicit DialogueCeremonie(QWidget* parent = nullptr);
    ~DialogueCeremonie() override;

    // Accepts only when every check passes; otherwise one warning, and the
    // dialog stays as the user left it.
    void _valider();
    // Empties both password fields (once the caller has taken `mdp`).
    void effacer_champs();

    // The chosen password, as typed; none until the dialog accepts.
    std::optional<std::string> mdp;
    QLineEdit* m1 = nullptr;
    QLineEdit* m2 = nullptr;
    QCheckBox* c1 = nullptr;
    QCheckBox* c2 = nullptr;
    QCheckBox* c3 = nullptr;
    QLineEdit* je = nullptr;
};

}  // namespace app::coffre
