#pragma once
// The unlock dialog: the vault password or the printed recovery key, before
// anything reads an encrypted company. Every attempt is journaled by the
// vault; a refusal slows the next one (2, 4, 8, 16, then 30 s) but never
// locks the user out, and the user can always quit.

#include <QDialog>
#include <QString>

#ifndef Q_MOC_RUN
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#endif

class QLabel;
class QLineEdit;
class QPushButton;

namespace app::coffre {

class DialogueDeverrouillage : public QDialog {
public:
    explicit DialogueDeverrouillage(QWidget* parent = nullptr);
    ~DialogueDeverrouillage() override;

    // The master key, or none: when the vault file is missing (after saying
    // so) or when the user quits. `par_secours`, when given, tells whether
    // the recovery key is what opened.
    static std::optional<std::string> demander(QWidget* parent = nullptr, bool* par_secours = nullptr);

    // What one secret opens: the master key, or none. By default the data
    // folder's vault; a restore tries the vaults kept with its copy. The
    // password and the recovery key are each tried alone, the password first.
    using Essai = std::function<std::optional<std::string>(std::optional<std::string_view> mdp,
                                                           std::optional<std::string_view> secours)>;
    Essai essai;
    // Set by an attempt that settles the matter for good (a restore whose
    // copy no vault at hand opens): the dialog closes as refused.
    std::optional<QString> refus;
    // What a refusal adds after its count: by default, that the journal
    // notes it; a restore, which notes nothing, says what a refusal means.
    QString apres_refus;

    // One attempt; after a refusal, returns once the wait is over.
    void _essayer();
    // Enter in a field: one attempt, and the key press ends there.
    bool eventFilter(QObject* obj, QEvent* ev) override;

    // Names the company the dialog opens, in its title and above its fields;
    // an empty name names none. By default the name the data folder's vault
    // file keeps.
    void nommer(const QString& entreprise);

    // The wait after a refusal, in seconds, for a count of refusals.
    static int attente_pour(int echecs);
    // How a refusal's wait is spent: events processed until the monotonic
    // deadline. Tests put their own to not wait for real.
    using Attente = std::function<void(DialogueDeverrouillage&, int secondes)>;
    static Attente& attente();

    std::optional<std::string> cle;
    bool par_secours = false;
    int _echecs = 0;
    QLabel* lbl_entreprise = nullptr;
    QLabel* lbl_message = nullptr;
    QLineEdit* mdp = nullptr;
    QLineEdit* secours = nullptr;
    QLabel* lbl_sec = nullptr;
    QLabel* lbl_etat = nullptr;
    QPushButton* b_ouvrir = nullptr;

private:
    void refuser();
};

}  // namespace app::coffre
