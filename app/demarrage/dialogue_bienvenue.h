#pragma once
// The first door of a new installation: start blank, bring back a backup,
// or visit the complete demonstration company in a new process.

#include <QDialog>
#include <QString>

#ifndef Q_MOC_RUN
#include <filesystem>
#include <optional>
#endif

class QPushButton;

namespace app::demarrage {

class DialogueBienvenue : public QDialog {
public:
    explicit DialogueBienvenue(const std::filesystem::path& chemin_bd, QWidget* parent = nullptr);

    void _nouvelle();
    void _restaurer();
    void _demo();

    // The relaunch's arguments: these (without the program path), less any
    // --demo and the word after it, then --demo complete.
    static QStringList arguments_demo(const QStringList& arguments);

    std::filesystem::path chemin_bd;
    // "nouvelle", "restaure", or none.
    std::optional<QString> mode;

    QPushButton* b_nouvelle = nullptr;
    QPushButton* b_restaurer = nullptr;
    QPushButton* b_demo = nullptr;  // none inside a demonstration company
    QPushButton* b_quitter = nullptr;

private:
    // The backup chosen by the user, or the empty path when they stopped.
    std::filesystem::path choisir_source();
    // What the restored company holds, by kind; `lisible` is false for an
    // encrypted copy still waiting for its unlock.
    QString message_restauration(bool lisible) const;
};

}  // namespace app::demarrage
