#pragma once
// The first door of a new installation: start blank, bring back a backup,
// or visit the complete demonstration company in a new process.

#include <QDialog>
#include <QString>

#ifndef Q_MOC_RUN
#include "moteur/demarrage/demarrage.h"

#include <filesystem>
#include <optional>
#include <string>
#endif

class QPushButton;

namespace app::coffre {
class DialogueDeverrouillage;
}

namespace app::demarrage {

class DialogueBienvenue : public QDialog {
public:
    explicit DialogueBienvenue(const std::filesystem::path& chemin_bd, QWidget* parent = nullptr);
    ~DialogueBienvenue() override;

    void _nouvelle();
    void _restaurer();
    void _demo();

    // The relaunch's arguments: these (without the program path), less any
    // --demo and the word after it, then --demo complete.
    static QStringList arguments_demo(const QStringList& arguments);

    // The unlock dialog made to ask for an encrypted copy's secret: its title,
    // what to type, what a refusal means there (as the vaults within reach
    // tell it), and its way back to the welcome.
    static void preparer_secret_de_copie(
        coffre::DialogueDeverrouillage& dialogue,
        moteur::demarrage::SecretSansCoffre refus = moteur::demarrage::SecretSansCoffre::mal_tape);

    std::filesystem::path chemin_bd;
    // "nouvelle", "restaure", or none.
    std::optional<QString> mode;
    // The key of an encrypted copy restored by the secret typed for it, and
    // whether the recovery key was that secret.
    std::optional<std::string> cle;
    bool par_secours = false;
    // The restore door run in place of a company this version cannot open:
    // the copy replaces it, and the replaced files are kept (`gardee`).
    bool remplacement = false;
    std::optional<std::filesystem::path> gardee;

    QPushButton* b_nouvelle = nullptr;
    QPushButton* b_restaurer = nullptr;
    QPushButton* b_demo = nullptr;  // none inside a demonstration company
    QPushButton* b_quitter = nullptr;

private:
    // The backup chosen by the user, or the empty path when they stopped.
    std::filesystem::path choisir_source();
    // The vault that opens an encrypted copy, by the secret the user types;
    // none when they quit, or after saying that no vault at hand opens it.
    std::optional<moteur::demarrage::CoffreDeCopie> ouvrir_la_copie(const std::filesystem::path& source);
    // What the restored company holds, by kind.
    QString message_restauration() const;
    // Restores `source` at `chemin_bd` (over the company in place when
    // `remplacement`); the engine's refusals pass on.
    void poser(const std::filesystem::path& source, const std::optional<moteur::demarrage::CoffreDeCopie>& coffre);
};

}  // namespace app::demarrage
